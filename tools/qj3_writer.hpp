// Writers of line files and script text, for tests, benchmarks and the sample game.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "gamedata/qj3.hpp"

namespace vask {

// A line file of raw records: each record is the UTF-8 text of one record
// exactly as it decodes (Latin-1 range only), newline included where wanted.
// Throws std::invalid_argument for more than 65535 records or a record longer
// than 65535 bytes.
std::vector<uint8_t> write_line_records(const std::vector<std::string>& records, uint8_t key = kDefaultScrambleKey);

// A line file of lines: '\n' is added after every line but the last (after the
// last too when asked).
std::vector<uint8_t> write_line_file(const std::vector<std::string>& lines, uint8_t key = kDefaultScrambleKey,
                                     bool newline_after_last = false);

// One command as a tab-separated script line that parses back to it. Texts
// holding tabs and non-finite floats cannot be written (std::invalid_argument).
std::string format_command(const ScriptCommand& command);

// A script file: a line file of the given lines, fields joined by tabs.
std::vector<uint8_t> write_script_lines(const std::vector<std::vector<std::string>>& lines,
                                        uint8_t key = kDefaultScrambleKey);
std::vector<uint8_t> write_script(const std::vector<ScriptCommand>& commands, uint8_t key = kDefaultScrambleKey);

}  // namespace vask
