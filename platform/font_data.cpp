#include "platform/font_data.hpp"

#ifndef VASK_DEJAVU_SANS_PATH
#error "the build must define VASK_DEJAVU_SANS_PATH (platform/CMakeLists.txt)"
#endif

// The assembler copies the font file in as read-only data.
#ifdef _WIN32
#define VASK_RODATA_SECTION ".section .rdata,\"dr\"\n"
// PE/COFF has no section stack; the compiler names its section before each function anyway.
#define VASK_PREVIOUS_SECTION ".text\n"
#else
#define VASK_RODATA_SECTION ".section .rodata\n"
#define VASK_PREVIOUS_SECTION ".previous\n"
#endif

__asm__(VASK_RODATA_SECTION
        ".balign 16\n"
        ".globl vask_dejavu_sans_begin\n"
        "vask_dejavu_sans_begin:\n"
        ".incbin \"" VASK_DEJAVU_SANS_PATH
        "\"\n"
        ".globl vask_dejavu_sans_end\n"
        "vask_dejavu_sans_end:\n"
        ".byte 0\n" VASK_PREVIOUS_SECTION);

extern "C" const uint8_t vask_dejavu_sans_begin[];
extern "C" const uint8_t vask_dejavu_sans_end[];

namespace vask {

std::span<const uint8_t> embedded_font_dejavu_sans()
{
    return {vask_dejavu_sans_begin, static_cast<size_t>(vask_dejavu_sans_end - vask_dejavu_sans_begin)};
}

}  // namespace vask
