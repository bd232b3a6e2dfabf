// The program's second use: "--pack <installed game folder> <output.exe>".
#pragma once

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>

namespace vask {

// `args` are the arguments after "--pack"; `exe` is the running executable,
// when the platform could find it. Returns the exit code: 0 done, 1 failed,
// 2 usage.
int run_pack_command(std::span<const std::string> args, const std::optional<std::filesystem::path>& exe,
                     std::ostream& out, std::ostream& err);

}  // namespace vask
