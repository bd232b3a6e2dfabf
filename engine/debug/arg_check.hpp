// A check of the whole command line, so that a mistyped option or value is
// reported rather than turned into a run that waits for ever.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vask {

struct CommandLine;

// One "ignored {what}: {why}" line for every argument the program will not
// use as written: unknown options, options without their value, values the
// option cannot use, repeats of a single-value option and stray arguments.
// Unusable values of scripted inputs are left to parse_scripted_inputs, which
// reports them itself.
std::vector<std::string> check_command_line(std::span<const std::string> args);

// The options whose value is taken as the first usable one: a value the check
// rejects does not hide a good one after it ("--quit-at 5s --quit-at 4" quits at 4).
inline constexpr std::string_view kFirstUsableOptions[] = {"--at",   "--burst",   "--quit-at", "--state",
                                                           "--user", "--options", "--progress"};

// The first value of `option` (one of kFirstUsableOptions) that the check
// accepts; none when there is none.
std::optional<std::string> first_usable_value(const CommandLine& line, std::string_view option);

// Sets each of those options' field to its first usable value, for the consumers that read the fields.
void use_first_usable_values(CommandLine& line);

}  // namespace vask
