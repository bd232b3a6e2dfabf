/*
 * Turns a GrannyError into display text chosen by its kind; only Truncated prints the offset, in
 * hex, and BadMagic ignores the text.
 */
#include "granny/error.hpp"

#include <fmt/format.h>

namespace vask {

std::string GrannyError::message() const
{
    switch (kind) {
        case Kind::Io:
            return fmt::format("I/O error: {}", text);
        case Kind::BadMagic:
            return "not a Granny 2 file (bad magic)";
        case Kind::Unsupported:
            return fmt::format("unsupported: {}", text);
        case Kind::Truncated:
            return fmt::format("truncated {} at offset {:#x}", text, offset);
        case Kind::Corrupt:
            return fmt::format("corrupt: {}", text);
    }
    // Reached only if kind holds none of the listed values.
    return text;
}

}  // namespace vask
