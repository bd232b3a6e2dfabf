// A check of the whole command line, so that a mistyped option or value is
// reported rather than turned into a run that waits for ever.
#pragma once

#include <span>
#include <string>
#include <vector>

namespace vask {

// One "ignored {what}: {why}" line for every argument the program will not
// use as written: unknown options, options without their value, values the
// option cannot use, repeats of a single-value option and stray arguments.
// Unusable values of scripted inputs are left to parse_scripted_inputs, which
// reports them itself.
std::vector<std::string> check_command_line(std::span<const std::string> args);

}  // namespace vask
