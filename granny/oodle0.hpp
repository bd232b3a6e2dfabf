// Oodle0: LZ back-references and literals coded with a bitwise arithmetic
// coder over adaptive frequency models. The decoder must match the original
// bit for bit, so the model's update rules are exposed here for the test
// encoder to drive in exactly the same order.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "granny/error.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
    // The entry whose cumulative range holds t, or none when the tables do not cover t.
    bool locate(uint32_t t, Slot& slot) const
    {
        if (used_ < kDirectScan) {
            // A model of few entries is scanned from entry 0: the loads and running sums need not wait
            // for t or a bucket, only the comparisons do, which is sooner than finding the bucket first.
            uint32_t entry = 0;
            uint32_t acc = 0;
            if (!scan(0, 0, t, entry, acc)) return false;
            slot = Slot{acc, counts_[entry], cumulative_[15], entry, bucket_of(entry)};
            return true;
        }
        const uint32_t b = buckets_within(t);
        if (b == 16) return false;
        const uint32_t start = scan_start(b);
        // Selected rather than branched on: the bucket varies from symbol to symbol.
        const uint32_t base = cumulative_[(b - 1) & 15] & (b == 0 ? 0u : 0xFFFFu);
        uint32_t entry = 0;
        uint32_t acc = 0;
        if (!scan(start, base, t, entry, acc)) return false;
        slot = Slot{acc, counts_[entry], cumulative_[15], entry, b};
        return true;
    }
    // The entry holding `symbol`, else the escape; none when it is absent and the escape is off.
    std::optional<Slot> slot_of_symbol(uint32_t symbol) const;
    // Counts the coded entry. On Escape the caller decodes the new value and calls `store_new_symbol`;
    // Overflow means the lists are full (only a damaged stream gets there).
    Outcome update(const Slot& slot)
    {
        count_from_bucket(slot.bucket);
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
    // Entries scanned at once, and the zero counts kept after the lists so that a scan may read past them.
    static constexpr uint32_t kScanWidth = 16;
    // Models with fewer entries than this are located without their buckets.
    static constexpr uint32_t kDirectScan = 4 * kScanWidth;

    Outcome add_entry();
    // How many of the 16 totals are at most t (16 when t is not below the model's total).
    uint32_t buckets_within(uint32_t t) const;
    // Adds 1 to the totals of bucket b and every later one.
    void count_from_bucket(uint32_t b);
    // From entry `start`, whose preceding entries sum to `base`, the first entry whose running sum
    // passes t, with the sum before it; false when no entry within the lists does.
    bool scan(uint32_t start, uint32_t base, uint32_t t, uint32_t& entry, uint32_t& before) const;
    uint32_t bucket_of(uint32_t entry) const { return entry < bucket_limit_ ? (entry >> bucket_shift_) : 15u; }
    // Entry bucket << shift, but bucket_limit for bucket 15. Below shift 13 that limit is 15 << shift, and
    // a model with shift 15 (limit 0) keeps every entry in bucket 15, so the smaller of the two is both.
    uint32_t scan_start(uint32_t bucket) const { return std::min<uint32_t>(bucket << bucket_shift_, bucket_limit_); }

    uint16_t limit_;
    uint16_t used_ = 0;
    uint16_t bucket_shift_ = 15;
    uint16_t bucket_limit_ = 0;
    uint32_t capacity_;  // entries in `counts` and `symbols`
    alignas(16) std::array<uint16_t, 16> cumulative_{};
    std::vector<uint16_t> counts_;  // capacity_ entries, then kScanWidth zeros
    std::vector<uint16_t> symbols_;
};

#if defined(__SSE2__)

// The totals never decrease from bucket to bucket and stay below 2^15, as do the running sums of the
// counts, which add up to the model's total: that lets 16-bit lanes compare and sum them.
inline uint32_t AdaptiveModel::buckets_within(uint32_t t) const
{
    const __m128i tv = _mm_set1_epi16(static_cast<int16_t>(t));
    const auto* c = reinterpret_cast<const __m128i*>(cumulative_.data());
    const __m128i above =
        _mm_packs_epi16(_mm_cmpgt_epi16(_mm_load_si128(c), tv), _mm_cmpgt_epi16(_mm_load_si128(c + 1), tv));
    // The totals above t are the last ones: the first of them is the bucket.
    return static_cast<uint32_t>(std::countr_zero(static_cast<uint32_t>(_mm_movemask_epi8(above)) | 0x10000u));
}

inline void AdaptiveModel::count_from_bucket(uint32_t b)
{
    const __m128i before = _mm_set1_epi16(static_cast<int16_t>(b) - 1);
    auto* c = reinterpret_cast<__m128i*>(cumulative_.data());
    // Lanes at or after b compare as -1: subtracting it adds 1.
    _mm_store_si128(c,
                    _mm_sub_epi16(_mm_load_si128(c), _mm_cmpgt_epi16(_mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7), before)));
    _mm_store_si128(c + 1, _mm_sub_epi16(_mm_load_si128(c + 1),
                                         _mm_cmpgt_epi16(_mm_setr_epi16(8, 9, 10, 11, 12, 13, 14, 15), before)));
}

inline bool AdaptiveModel::scan(uint32_t start, uint32_t base, uint32_t t, uint32_t& entry, uint32_t& before) const
{
    const uint16_t* c = counts_.data();
    uint32_t acc = base;
    for (uint32_t i = start; i < capacity_; i += kScanWidth) {
        // Running sums of 16 counts, from acc on; the first above t is the entry.
        __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c + i));
        __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c + i + 8));
        lo = _mm_add_epi16(lo, _mm_slli_si128(lo, 2));
        hi = _mm_add_epi16(hi, _mm_slli_si128(hi, 2));
        lo = _mm_add_epi16(lo, _mm_slli_si128(lo, 4));
        hi = _mm_add_epi16(hi, _mm_slli_si128(hi, 4));
        lo = _mm_add_epi16(lo, _mm_slli_si128(lo, 8));
        hi = _mm_add_epi16(hi, _mm_slli_si128(hi, 8));
        lo = _mm_add_epi16(lo, _mm_set1_epi16(static_cast<int16_t>(acc)));
        hi = _mm_add_epi16(hi, _mm_shuffle_epi32(_mm_shufflehi_epi16(lo, 0xFF), 0xFF));
        const __m128i tv = _mm_set1_epi16(static_cast<int16_t>(t));
        const auto above =
            static_cast<uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(_mm_cmpgt_epi16(lo, tv), _mm_cmpgt_epi16(hi, tv))));
        if (above != 0) {
            const uint32_t j = static_cast<uint32_t>(std::countr_zero(above));
            if (i + j >= capacity_) return false;
            alignas(16) uint16_t sums[16];
            _mm_store_si128(reinterpret_cast<__m128i*>(sums), lo);
            _mm_store_si128(reinterpret_cast<__m128i*>(sums + 8), hi);
            entry = i + j;
            before = sums[j] - c[i + j];
            return true;
        }
        acc = static_cast<uint16_t>(_mm_extract_epi16(hi, 7));
    }
    return false;
}

#else

inline uint32_t AdaptiveModel::buckets_within(uint32_t t) const
{
    uint32_t b = 0;
    for (uint32_t k = 0; k < 16; ++k) b += cumulative_[k] <= t ? 1u : 0u;
    return b;
}

inline void AdaptiveModel::count_from_bucket(uint32_t b)
{
    for (uint32_t k = b; k < 16; ++k) cumulative_[k] = static_cast<uint16_t>(cumulative_[k] + 1);
}

inline bool AdaptiveModel::scan(uint32_t start, uint32_t base, uint32_t t, uint32_t& entry, uint32_t& before) const
{
    const uint16_t* c = counts_.data();
    uint32_t i = start;
    uint32_t acc = base;
    while (i < capacity_ && acc + c[i] <= t) acc += c[i++];
    if (i >= capacity_) return false;
    entry = i;
    before = acc;
    return true;
}

#endif

// Expands one stored section. stop0/stop1 end the first and second sub-streams.
GrannyResult<std::vector<uint8_t>> oodle0_decompress(std::span<const uint8_t> stored, uint32_t expanded_size,
                                                     uint32_t stop0, uint32_t stop1);

}  // namespace vask
