// The error value of the game-data readers (line files, script commands, scene
// files). Readers return it and log nothing; the code that wanted the data logs.
#pragma once

#include <fmt/format.h>

#include <cstdint>
#include <string>
#include <utility>

#include "base/expected.hpp"

namespace vask {

struct GamedataError {
    enum class Kind : uint8_t {
        Io,         // an operating-system I/O error; `text` is its message
        Truncated,  // the data ends where `what` should begin, at byte `offset`
        Format,     // inconsistent data; `text` is the whole message
    };

    Kind kind = Kind::Format;
    std::string text;  // Io and Format: the message; Truncated: what was cut short
    uint64_t offset = 0;

    static GamedataError io(std::string message) { return {Kind::Io, std::move(message), 0}; }
    static GamedataError truncated(std::string what, uint64_t offset)
    {
        return {Kind::Truncated, std::move(what), offset};
    }
    static GamedataError format(std::string message) { return {Kind::Format, std::move(message), 0}; }

    // "I/O error: {}", "truncated {} at offset {:#x}" or the format message itself.
    std::string to_string() const
    {
        switch (kind) {
            case Kind::Io:
                return fmt::format("I/O error: {}", text);
            case Kind::Truncated:
                return fmt::format("truncated {} at offset {:#x}", text, offset);
            case Kind::Format:
                break;
        }
        return text;
    }

    friend bool operator==(const GamedataError&, const GamedataError&) = default;
};

template <class T>
using GamedataResult = Expected<T, GamedataError>;

inline Unexpected<GamedataError> gamedata_error(GamedataError e)
{
    return Unexpected<GamedataError>{std::move(e)};
}

}  // namespace vask

template <>
struct fmt::formatter<vask::GamedataError> : fmt::formatter<std::string> {
    auto format(const vask::GamedataError& e, format_context& ctx) const
    {
        return fmt::formatter<std::string>::format(e.to_string(), ctx);
    }
};
