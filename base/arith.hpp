// Arithmetic the game code needs, in one place: the original game's 16-bit
// wrap-around, float-to-integer conversions that never hit undefined
// behaviour, and 64-bit checked sums for sizes and offsets read from files.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <type_traits>

namespace vask {

// Wrapping 16-bit arithmetic (two's complement, as the original game's shorts).
constexpr int16_t wrap16(int64_t v) { return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint64_t>(v))); }
constexpr int16_t wrapping_add16(int16_t a, int16_t b) { return wrap16(int64_t{a} + b); }
constexpr int16_t wrapping_sub16(int16_t a, int16_t b) { return wrap16(int64_t{a} - b); }
constexpr int16_t wrapping_mul16(int16_t a, int16_t b) { return wrap16(int64_t{a} * b); }
constexpr int16_t wrapping_neg16(int16_t a) { return wrap16(-int64_t{a}); }

// Wrapping 32-bit arithmetic.
constexpr int32_t wrap32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }
constexpr int32_t wrapping_add32(int32_t a, int32_t b) { return wrap32(int64_t{a} + b); }
constexpr int32_t wrapping_sub32(int32_t a, int32_t b) { return wrap32(int64_t{a} - b); }
constexpr int32_t wrapping_mul32(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

// Saturating integer narrowing.
template <class To, class From>
constexpr To saturate_int(From v)
{
    static_assert(std::is_integral_v<To> && std::is_integral_v<From>);
    if constexpr (std::is_signed_v<From> == std::is_signed_v<To>) {
        if (v < std::numeric_limits<To>::min()) return std::numeric_limits<To>::min();
        if (v > std::numeric_limits<To>::max()) return std::numeric_limits<To>::max();
        return static_cast<To>(v);
    } else if constexpr (std::is_signed_v<From>) {
        if (v < 0) return 0;
        if (static_cast<std::make_unsigned_t<From>>(v) > std::numeric_limits<To>::max())
            return std::numeric_limits<To>::max();
        return static_cast<To>(v);
    } else {
        if (v > static_cast<std::make_unsigned_t<To>>(std::numeric_limits<To>::max()))
            return std::numeric_limits<To>::max();
        return static_cast<To>(v);
    }
}

// Float to integer, truncated toward zero, saturated to the target's range;
// NaN gives 0. A bare cast of an out-of-range float is undefined in C++.
template <class To, class F>
constexpr To saturating_cast(F v)
{
    static_assert(std::is_integral_v<To> && std::is_floating_point_v<F>);
    if (v != v) return 0;
    // Compare in long double so the bounds are exact for every target up to 64 bits.
    const long double x = static_cast<long double>(v);
    constexpr long double lo = static_cast<long double>(std::numeric_limits<To>::min());
    constexpr long double hi = static_cast<long double>(std::numeric_limits<To>::max());
    if (x <= lo) return std::numeric_limits<To>::min();
    if (x >= hi) return std::numeric_limits<To>::max();
    return static_cast<To>(x);
}

// Float to integer, rounded to nearest (halves away from zero), saturated; NaN gives 0.
template <class To, class F>
To saturating_round(F v)
{
    return saturating_cast<To>(std::round(v));
}

// Float to integer, rounded toward negative infinity, saturated; NaN gives 0.
template <class To, class F>
To saturating_floor(F v)
{
    return saturating_cast<To>(std::floor(v));
}

// Sizes and offsets from files: 64-bit sums that report overflow instead of wrapping.
constexpr std::optional<uint64_t> checked_add(uint64_t a, uint64_t b)
{
    uint64_t r = a + b;
    if (r < a) return std::nullopt;
    return r;
}
constexpr std::optional<uint64_t> checked_mul(uint64_t a, uint64_t b)
{
    if (a != 0 && b > std::numeric_limits<uint64_t>::max() / a) return std::nullopt;
    return a * b;
}
// True when [offset, offset + size) lies inside a buffer of `total` bytes.
constexpr bool range_fits(uint64_t offset, uint64_t size, uint64_t total)
{
    return offset <= total && size <= total - offset;
}

}  // namespace vask
