/*
 * Checks the arguments and the game folder, then has write_pack join the running executable and
 * the folder's files into a new executable. Each check returns on its first failure with a message
 * on the error stream, so nothing is written until all of them pass. Only success prints to the
 * normal output.
 */
#include "engine/app/pack_command.hpp"

#include <fmt/format.h>

#include <ostream>

#include "base/utf8_path.hpp"
#include "engine/files/game_dir.hpp"
#include "engine/files/pack.hpp"

namespace vask {

namespace fs = std::filesystem;

namespace {

// Whole units, the largest that is at least one: a small game reads "48 kB"
// rather than "0 MB".
std::string size_text(uint64_t bytes)
{
    // Division drops the rest: 1'999'999 bytes read "1 MB" and 999'999 read "999 kB".
    if (bytes >= 1'000'000) return fmt::format("{} MB", bytes / 1'000'000);
    if (bytes >= 1'000) return fmt::format("{} kB", bytes / 1'000);
    return fmt::format("{} bytes", bytes);
}

}  // namespace

int run_pack_command(std::span<const std::string> args, const std::optional<fs::path>& exe, std::ostream& out,
                     std::ostream& err)
{
    if (args.size() != 2) {
        err << "usage: vask --pack <installed game folder> <output.exe>\n";
        return 2;
    }
    const fs::path folder = normalize_game_dir(path_from_utf8(args[0]));
    // Asked before is_game_dir, so that a folder that cannot be reached gets its own reason rather
    // than being called the wrong folder.
    if (auto unreachable = unreachable_folder_reason(folder)) {
        err << fmt::format("{}: {}\n", path_text(folder), *unreachable);
        return 1;
    }
    if (!is_game_dir(folder)) {
        err << fmt::format("{} does not look like the installed game (expected qj3.omt, Scenes/, Sceneart/)\n",
                           path_text(folder));
        return 1;
    }
    if (!exe) {
        err << "packing failed: the path of the running executable is unknown\n";
        return 1;
    }
    auto r = write_pack(*exe, folder, path_from_utf8(args[1]));
    if (!r) {
        err << fmt::format("packing failed: {}\n", r.error().text());
        return 1;
    }
    out << fmt::format("wrote {}: {} game files, {} of data\n", args[1], r->files, size_text(r->bytes));
    return 0;
}

}  // namespace vask
