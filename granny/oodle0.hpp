// Oodle0: LZ back-references and literals coded with a bitwise arithmetic
// coder over adaptive frequency models. The decoder must match the original
// bit for bit, so the model's update rules are exposed here for the test
// encoder to drive in exactly the same order.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "granny/error.hpp"

namespace vask {

// Sections expand to at most this many bytes; larger claims are refused before allocation.
inline constexpr uint64_t kMaxExpandedSection = uint64_t{256} << 20;

// Byte layout of a compressed section: three 12-byte parameter blocks, then the bit stream.
inline constexpr size_t kOodle0HeaderSize = 36;

// One 12-byte parameter block (three little-endian words) of a sub-stream.
struct Oodle0Params {
    uint32_t literal_range = 0;  // word 0, bits 0-8
    uint32_t window = 0;         // word 0, bits 9-31
    uint32_t literal_limit = 0;  // word 1, bits 0-8
    uint32_t high_limit = 0;     // word 1, bits 9-31 (the model uses the low 16 bits)
    // Word 2, bytes from the top: limits of control models 0-15, 16-31, 32-47, 48-63 (and 64).
    std::array<uint8_t, 4> control_limits{};

    static Oodle0Params from_words(uint32_t w0, uint32_t w1, uint32_t w2);
    std::array<uint32_t, 3> words() const;
    uint16_t control_limit(unsigned model) const;
    uint32_t low_range() const { return window < 4 ? window : 4; }
};

// 31-bit arithmetic decoder reading bits least-significant first from each byte.
class ArithmeticDecoder {
public:
    // The first 31-bit value starts at byte `start`; bits past the end read as 0.
    ArithmeticDecoder(std::span<const uint8_t> bytes, size_t start);

    // t in [0, total) of the current interval.
    uint64_t target(uint32_t total) const;
    // target(total) as the fraction num / den, before its division.
    void target_fraction(uint32_t total, uint64_t& num, uint64_t& den) const
    {
        den = uint64_t{high_} - low_ + 1;
        num = value_ < low_ ? 0 : (uint64_t{value_} - low_ + 1) * total - 1;
    }
    void narrow(uint32_t start, uint32_t size, uint32_t total);
    // A value in [0, n); n must not be 0.
    uint32_t decode_uniform(uint32_t n);

private:
    // The next n (1..31) stream bits, the first one most significant.
    uint32_t next_bits(unsigned n)
    {
        if (cached_ < n) refill();
        const auto bits = static_cast<uint32_t>(cache_ >> (64 - n));
        cache_ <<= n;
        cached_ -= n;
        return bits;
    }
    // Like next_bits, but 0 bits is allowed and gives 0.
    uint32_t next_bits_or_none(unsigned n)
    {
        if (cached_ < n) refill();
        const auto bits = static_cast<uint32_t>((cache_ >> (63 - n)) >> 1);
        cache_ <<= n;
        cached_ -= n;
        return bits;
    }
    void refill();

    std::span<const uint8_t> bytes_;
    uint32_t low_ = 0;
    uint32_t high_ = 0x7FFFFFFF;
    uint32_t value_ = 0;
    uint64_t next_byte_ = 0;  // stream bits are taken a byte at a time, least significant bit first
    uint64_t cache_ = 0;      // upcoming bits, the next one at the top
    unsigned cached_ = 0;
};

// One adaptive frequency model. Entry 0 is the escape, 1..used the real symbols.
class AdaptiveModel {
public:
    explicit AdaptiveModel(uint16_t limit);

    // The entry a symbol is coded as: its cumulative range [start, start + size) of `total`.
    struct Slot {
        uint32_t start = 0;
        uint32_t size = 0;
        uint32_t total = 0;
        uint32_t entry = 0;
        uint32_t bucket = 0;
    };
    enum class Outcome { Symbol, Escape, Overflow };

    // Rescales when the total reached 16384; call before every symbol.
    void prepare()
    {
        if (cumulative_[15] >= 16384) rescale();
    }
    uint32_t total() const { return cumulative_[15]; }
    // The entry whose range holds t = floor(num / den), or none when the tables do not cover t.
    // Comparing x <= t as x * den <= num keeps a division off the decoder's critical path.
    std::optional<Slot> find(uint64_t num, uint64_t den) const
    {
        uint32_t b = 0;
        for (uint32_t k = 0; k < 15; ++k) b += num >= cumulative_[k] * den ? 1u : 0u;
        uint32_t i = scan_start(b);
        uint64_t acc = b == 0 ? 0 : cumulative_[b - 1];
        const auto cap = static_cast<uint32_t>(counts_.size());
        const uint16_t* c = counts_.data();
        // Skip four entries at a time while even their sum stays within t: counts are never
        // negative, so no entry inside such a group can be the one holding t.
        while (i + 4 <= cap) {
            const uint64_t group = uint64_t{c[i]} + c[i + 1] + c[i + 2] + c[i + 3];
            if ((acc + group) * den > num) break;
            acc += group;
            i += 4;
        }
        while (i < cap && (acc + c[i]) * den <= num) acc += c[i++];
        if (i >= cap) return std::nullopt;
        return Slot{static_cast<uint32_t>(acc), counts_[i], cumulative_[15], i, b};
    }
    // The entry holding `symbol`, else the escape; none when it is absent and the escape is off.
    std::optional<Slot> slot_of_symbol(uint32_t symbol) const;
    // Counts the coded entry. On Escape the caller decodes the new value and calls `store_new_symbol`;
    // Overflow means the lists are full (only a damaged stream gets there).
    Outcome update(const Slot& slot)
    {
        // Over all 16 with a 0/1 step, which vectorises, rather than a loop of varying length.
        for (uint32_t k = 0; k < 16; ++k) cumulative_[k] = static_cast<uint16_t>(cumulative_[k] + (k >= slot.bucket));
        counts_[slot.entry] = static_cast<uint16_t>(counts_[slot.entry] + 1);
        if (slot.entry > 0) return Outcome::Symbol;
        return add_entry();
    }
    void store_new_symbol(uint16_t value) { symbols_[used_] = value; }
    uint16_t symbol(uint32_t entry) const { return symbols_[entry]; }
    uint16_t used() const { return used_; }
    bool escape_on() const { return counts_[0] != 0; }
    void rescale();

    static uint16_t choose_bucket_shift(uint32_t m);

private:
    Outcome add_entry();
    uint32_t bucket_of(uint32_t entry) const { return entry < bucket_limit_ ? (entry >> bucket_shift_) : 15u; }
    uint32_t scan_start(uint32_t bucket) const { return bucket < 15 ? (bucket << bucket_shift_) : bucket_limit_; }

    uint16_t limit_;
    uint16_t used_ = 0;
    uint16_t bucket_shift_ = 15;
    uint16_t bucket_limit_ = 0;
    std::array<uint16_t, 16> cumulative_{};
    std::vector<uint16_t> counts_;
    std::vector<uint16_t> symbols_;
};

// Expands one stored section. stop0/stop1 end the first and second sub-streams.
GrannyResult<std::vector<uint8_t>> oodle0_decompress(std::span<const uint8_t> stored, uint32_t expanded_size,
                                                     uint32_t stop0, uint32_t stop1);

}  // namespace vask
