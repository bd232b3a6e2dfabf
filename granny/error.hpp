// The error value of the Granny 2 readers (container, value tree, Oodle0) and
// the small result type they return.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <variant>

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

// A value or a GrannyError. `ok()` before `value()`; `error()` only when not ok.
template <class T>
class GrannyResult {
public:
    GrannyResult(T value) : v_(std::in_place_index<0>, std::move(value)) {}
    GrannyResult(GrannyError error) : v_(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return v_.index() == 0; }
    explicit operator bool() const { return ok(); }
    T& value() & { return std::get<0>(v_); }
    const T& value() const& { return std::get<0>(v_); }
    T&& value() && { return std::get<0>(std::move(v_)); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    const GrannyError& error() const { return std::get<1>(v_); }

private:
    std::variant<T, GrannyError> v_;
};

}  // namespace vask
