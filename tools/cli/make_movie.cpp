// make_movie: writes a Bink test movie of one colour.
//
//   make_movie <output> <width> <height> <frames> [<rrggbb> [<sample rate>]]
//
// The colour is hexadecimal RGB (default 000000); with a sample rate the movie
// carries one silent mono track of that rate.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "tools/bink_writer.hpp"

int main(int argc, char** argv)
{
    if (argc < 5 || argc > 7) {
        std::fprintf(stderr, "usage: make_movie <output> <width> <height> <frames> [<rrggbb> [<sample rate>]]\n");
        return 2;
    }
    const unsigned long w = std::strtoul(argv[2], nullptr, 10);
    const unsigned long h = std::strtoul(argv[3], nullptr, 10);
    const unsigned long frames = std::strtoul(argv[4], nullptr, 10);
    const unsigned long rgb = argc > 5 ? std::strtoul(argv[5], nullptr, 16) : 0;
    const unsigned long rate = argc > 6 ? std::strtoul(argv[6], nullptr, 10) : 0;
    if (w < 1 || w > 7680 || h < 1 || h > 4800 || frames > 100000 || rgb > 0xFFFFFF || rate > 65535) {
        std::fprintf(stderr, "make_movie: size, frame count, colour or rate out of range\n");
        return 2;
    }
    const auto bytes =
        vask::make_solid_movie(static_cast<uint32_t>(w), static_cast<uint32_t>(h), static_cast<uint32_t>(frames),
                               static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8),
                               static_cast<uint8_t>(rgb), static_cast<uint32_t>(rate));
    std::ofstream out(argv[1], std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "make_movie: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
