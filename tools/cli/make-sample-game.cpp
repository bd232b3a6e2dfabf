// make-sample-game: writes the synthetic sample game into a folder, so the
// program can run without an installed copy of the game.
//
//   make-sample-game <folder>
//
// Exit status 0 when every file was written, 1 on a write error, 2 on usage.
#include <cstdio>
#include <exception>

#include "tools/sample_game.hpp"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-sample-game <folder>\n");
        return 2;
    }
    try {
        const auto files = vask::write_sample_game(argv[1]);
        std::printf("wrote %zu files to %s\n", files.size(), argv[1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make-sample-game: %s\n", e.what());
        return 1;
    }
    return 0;
}
