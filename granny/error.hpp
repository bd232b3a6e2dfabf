// The error value of the Granny 2 readers (container, value tree, Oodle0) and
// their result type.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "base/expected.hpp"

namespace vask {

struct GrannyError {
    enum class Kind { Io, BadMagic, Unsupported, Truncated, Corrupt };

    Kind kind = Kind::Corrupt;
    std::string text;     // Io, Unsupported, Corrupt: the message; Truncated: what was cut short
    uint64_t offset = 0;  // Truncated only

    static GrannyError io(std::string text) { return {Kind::Io, std::move(text), 0}; }
    static GrannyError bad_magic() { return {Kind::BadMagic, {}, 0}; }
    static GrannyError unsupported(std::string text) { return {Kind::Unsupported, std::move(text), 0}; }
    static GrannyError truncated(std::string what, uint64_t offset)
    {
        return {Kind::Truncated, std::move(what), offset};
    }
    static GrannyError corrupt(std::string text) { return {Kind::Corrupt, std::move(text), 0}; }

    // The display form, e.g. "truncated section word at offset 0x10".
    std::string message() const;

    bool operator==(const GrannyError&) const = default;
};

// A value or a GrannyError; failures are built with Unexpected{...}.
template <class T>
using GrannyResult = Expected<T, GrannyError>;

}  // namespace vask
