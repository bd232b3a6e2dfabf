#include "granny/oodle0.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cstring>

#include "base/bytes.hpp"

namespace vask {

namespace {

constexpr uint32_t kMask31 = 0x7FFFFFFF;
constexpr uint32_t kBit30 = 0x40000000;
constexpr uint32_t kBit29 = 0x20000000;
constexpr uint32_t kControlModels = 65;

uint32_t list_capacity(uint16_t limit)
{
    return (uint32_t{limit} + 5) & ~3u;
}

}  // namespace

Oodle0Params Oodle0Params::from_words(uint32_t w0, uint32_t w1, uint32_t w2)
{
    Oodle0Params p;
    p.literal_range = w0 & 0x1FF;
    p.window = w0 >> 9;
    p.literal_limit = w1 & 0x1FF;
    p.high_limit = w1 >> 9;
    p.control_limits = {static_cast<uint8_t>(w2 >> 24), static_cast<uint8_t>(w2 >> 16), static_cast<uint8_t>(w2 >> 8),
                        static_cast<uint8_t>(w2)};
    return p;
}

std::array<uint32_t, 3> Oodle0Params::words() const
{
    return {(literal_range & 0x1FF) | (window << 9), (literal_limit & 0x1FF) | (high_limit << 9),
            (uint32_t{control_limits[0]} << 24) | (uint32_t{control_limits[1]} << 16) |
                (uint32_t{control_limits[2]} << 8) | control_limits[3]};
}

uint16_t Oodle0Params::control_limit(unsigned model) const
{
    // Model 64 shares the last byte with models 48-63.
    return control_limits[model >= 64 ? 3 : model / 16];
}

AdaptiveModel::AdaptiveModel(uint16_t limit)
    : limit_(limit), capacity_(list_capacity(limit)), counts_(capacity_ + kScanWidth, 0), symbols_(capacity_, 0)
{
    counts_[0] = 3;
    if (limit < 5) {
        bucket_shift_ = 15;
        bucket_limit_ = 0;
        cumulative_[15] = 3;
    } else {
        bucket_shift_ = choose_bucket_shift(uint32_t{limit} + 1);
        bucket_limit_ = static_cast<uint16_t>(15u << bucket_shift_);
        cumulative_.fill(3);
    }
}

uint16_t AdaptiveModel::choose_bucket_shift(uint32_t m)
{
    uint16_t best = 0;
    int64_t best_size = 0xFFFFFFFF;
    for (uint16_t i = 0; i <= 15; ++i) {
        const int64_t p = int64_t{1} << i;
        const int64_t buckets = std::min<int64_t>((int64_t{m} + p - 1) / p, 16);
        const int64_t last = std::max<int64_t>(int64_t{m} - (buckets - 1) * p, p);
        if (last < best_size) {
            best = i;
            best_size = last;
        }
        if (p > int64_t{m}) break;
    }
    return best;
}

std::optional<AdaptiveModel::Slot> AdaptiveModel::slot_of_symbol(uint32_t symbol) const
{
    uint32_t entry = 0;
    if (symbol <= 0xFFFF) {
        for (uint32_t j = 1; j <= used_; ++j) {
            if (symbols_[j] == symbol) {
                entry = j;
                break;
            }
        }
    }
    if (counts_[entry] == 0) return std::nullopt;
    const uint32_t b = bucket_of(entry);
    uint32_t acc = b == 0 ? 0 : cumulative_[b - 1];
    for (uint32_t i = scan_start(b); i < entry; ++i) acc += counts_[i];
    return Slot{acc, counts_[entry], cumulative_[15], entry, b};
}

AdaptiveModel::Outcome AdaptiveModel::add_entry()
{
    if (uint32_t{used_} + 1 >= capacity_) return Outcome::Overflow;
    ++used_;
    for (uint32_t k = bucket_of(used_); k < 16; ++k) cumulative_[k] = static_cast<uint16_t>(cumulative_[k] + 2);
    counts_[used_] = static_cast<uint16_t>(counts_[used_] + 2);
    if (used_ == limit_) {
        // Every possible symbol is known: the escape's share goes away.
        const uint16_t e = counts_[0];
        if (bucket_limit_ != 0) {
            for (auto& c : cumulative_) c = static_cast<uint16_t>(c - e);
        } else {
            cumulative_[15] = static_cast<uint16_t>(cumulative_[15] - e);
        }
        counts_[0] = 0;
    }
    return Outcome::Escape;
}

void AdaptiveModel::rescale()
{
    uint32_t escape_bucket = 15;
    if (used_ < 5) {
        bucket_shift_ = 15;
        bucket_limit_ = 0;
    } else {
        bucket_shift_ = choose_bucket_shift(uint32_t{used_} + 1);
        bucket_limit_ = static_cast<uint16_t>(15u << bucket_shift_);
        escape_bucket = 0;
    }
    std::array<uint32_t, 16> sums{};
    counts_[0] = static_cast<uint16_t>(counts_[0] >> 1);
    sums[escape_bucket] = counts_[0];

    uint32_t max_count = 0;
    uint32_t max_index = 0;
    for (uint32_t j = 1; j <= used_;) {
        bool ended = false;
        // Entries seen at most once drop out; the last entry fills the hole.
        while (counts_[j] <= 1) {
            if (j < used_) {
                counts_[j] = counts_[used_];
                symbols_[j] = symbols_[used_];
                counts_[used_] = 0;
                --used_;
            } else {
                counts_[j] = 0;
                --used_;
                ended = true;
                break;
            }
        }
        if (ended) break;
        counts_[j] = static_cast<uint16_t>(counts_[j] >> 1);
        if (counts_[j] > max_count) {
            max_count = counts_[j];
            max_index = j;
        }
        sums[bucket_of(j)] += counts_[j];
        ++j;
    }

    if (max_count > 0) {
        uint32_t target = used_ < bucket_limit_ ? (uint32_t{used_} >> bucket_shift_) << bucket_shift_ : bucket_limit_;
        if (target == 0) target = 1;
        if (max_index != target) {
            const uint32_t diff = uint32_t{counts_[max_index]} - counts_[target];
            std::swap(counts_[max_index], counts_[target]);
            std::swap(symbols_[max_index], symbols_[target]);
            sums[bucket_of(max_index)] -= diff;
            sums[bucket_of(target)] += diff;
        }
    }

    if (used_ != limit_ && counts_[0] == 0) {
        counts_[0] = 2;
        sums[escape_bucket] += 2;
    }

    uint32_t running = 0;
    for (uint32_t b = 0; b < 16; ++b) {
        running += sums[b];
        cumulative_[b] = static_cast<uint16_t>(running);
    }
}

namespace {

// Model totals at decoding time lie in 1..16383: prepare() rescales at 16384.
constexpr uint32_t kTotalLimit = 16384;

// m(d) = ceil(2^63 / d) for every model total d. Then floor(a / d) = (a * m(d)) >> 63 exactly whenever
// a * d < 2^63: m(d) exceeds 2^63 / d by less than 1, so the product overshoots a / d by less than
// a / 2^63 < 1 / d, the least distance from a / d up to the next integer. Narrowing divides
// a < 2^31 * 2^14, so the condition holds; one table keeps a division off every symbol.
constexpr std::array<uint64_t, kTotalLimit> kTotalReciprocals = [] {
    std::array<uint64_t, kTotalLimit> t{};
    for (uint64_t d = 1; d < kTotalLimit; ++d) t[d] = ((uint64_t{1} << 63) - 1) / d + 1;
    return t;
}();

__extension__ typedef unsigned __int128 Product128;

inline uint64_t divide_by_reciprocal(uint64_t a, uint64_t reciprocal)
{
    return static_cast<uint64_t>((static_cast<Product128>(a) * reciprocal) >> 63);
}

inline uint64_t reverse_bits(uint64_t w)
{
    w = ((w >> 1) & 0x5555555555555555ull) | ((w & 0x5555555555555555ull) << 1);
    w = ((w >> 2) & 0x3333333333333333ull) | ((w & 0x3333333333333333ull) << 2);
    w = ((w >> 4) & 0x0F0F0F0F0F0F0F0Full) | ((w & 0x0F0F0F0F0F0F0F0Full) << 4);
    return __builtin_bswap64(w);
}

enum class Fault { None, ModelState, ListsFull, EmptyRange };

// Where the stream's bytes come from. Touched only by refills, it stays in memory and leaves the
// registers to the decoding loop.
struct ByteSource {
    const uint8_t* bytes;
    uint64_t size;
    uint64_t next_byte;  // the first byte not yet counted in the decoder's cache

    // The next eight bytes, bits reversed so that the stream's first bit is on top (each byte's lowest
    // bit comes first); bytes past the end read as 0. Counts `whole` of them as taken.
    [[gnu::noinline]] uint64_t fetch(unsigned whole)
    {
        uint64_t w = 0;
        if (next_byte < size && size - next_byte >= 8) {
            w = load_le<uint64_t>(bytes + next_byte);
        } else {
            for (uint64_t i = 0; i < 8 && next_byte + i < size; ++i) w |= uint64_t{bytes[next_byte + i]} << (8 * i);
        }
        next_byte += whole;
        return reverse_bits(w);
    }
};

// The 31-bit arithmetic decoder (low, high and value keep bits 0-30) and its bit cache. The decoding
// loop keeps one in a local and every member is inlined into it, so its state stays in registers.
struct Coder {
    ByteSource* source;
    uint64_t cache = 0;  // upcoming stream bits, the next one at the top
    unsigned cached = 0;
    uint32_t low = 0;
    uint32_t high = kMask31;
    uint32_t value = 0;
    Fault fault = Fault::None;

    explicit Coder(ByteSource& from) : source(&from) { value = static_cast<uint32_t>(take(31)); }

    // Tops the cache up to 56 bits or more. Bits of the byte after the counted ones may land too:
    // they are that byte's own bits, so the next refill adds them again unchanged.
    [[gnu::always_inline]] void refill()
    {
        cache |= source->fetch((63 - cached) >> 3) >> cached;
        cached |= 56;
    }

    // The next n (0..56) stream bits, the first one most significant.
    [[gnu::always_inline]] uint64_t take(unsigned n)
    {
        if (cached < n) refill();
        const uint64_t bits = (cache >> 1) >> (63 - n);
        cache <<= n;
        cached -= n;
        return bits;
    }

    // While bit 30 of low and high agree, both double and value takes the next bit. Then, while low
    // is 01... and high 10..., each step doubles and subtracts 0x40000000, which leaves bit 30 toggled
    // after the shift (low 01 over high 10 makes at least one such step). All steps at once and
    // without branches, as how many a symbol takes is a coin toss. A symbol shrinks the interval by at
    // most its total (below 2^22) and the interval starts out above 2^29, so they number at most 24.
    [[gnu::always_inline]] void renormalise()
    {
        const uint32_t differ = low ^ high;
        const uint32_t straddle = low & ~high;  // low 1 over high 0
        // From bit 30 down, the steps run over the bits low and high agree on, then the first bit they
        // differ in, then the straddling bits after it: the first 1 here is where they stop. The low
        // bit set keeps the count within 31 without a test for zero.
        const uint32_t stop = differ & ~(straddle << 1);
        const auto n = static_cast<unsigned>(std::countl_zero((stop << 1) | 1u));
        const auto same = static_cast<unsigned>(std::countl_zero((differ << 1) | 1u));
        // Whether the bit after the first difference straddles: bit 30 then ends up toggled.
        const uint32_t flip = static_cast<uint32_t>(uint64_t{straddle} << (same + 2)) >> 31 << 30;
        low = static_cast<uint32_t>((uint64_t{low} << n) & kMask31) ^ flip;
        high = static_cast<uint32_t>(((uint64_t{high} << n) | ((uint64_t{1} << n) - 1)) & kMask31) ^ flip;
        value = static_cast<uint32_t>(((uint64_t{value} << n) | take(n)) & kMask31) ^ flip;
    }

    // t in [0, total) of the current interval. value never leaves [low, high], so the numerator is
    // never negative; the guard keeps a broken state from wrapping.
    [[gnu::always_inline]] uint64_t target(uint64_t range, uint32_t total) const
    {
        if (value < low) return 0;
        return ((uint64_t{value} - low + 1) * total - 1) / range;
    }

    // A value in [0, n), n >= 1. The range of a new symbol is not a model total, so it divides.
    [[gnu::always_inline]] uint32_t decode_uniform(uint32_t n)
    {
        const uint64_t range = uint64_t{high} - low + 1;
        const uint64_t t = std::min<uint64_t>(target(range, n), n - 1);
        const uint64_t old_low = low;
        high = static_cast<uint32_t>(old_low + range * (t + 1) / n - 1) & kMask31;
        low = static_cast<uint32_t>(old_low + range * t / n) & kMask31;
        renormalise();
        return static_cast<uint32_t>(t);
    }

    // One symbol of a model; on the escape a fresh value is drawn from [0, escape_range) and stored.
    // False, with `fault` set, when the stream cannot be decoded.
    [[gnu::always_inline]] bool decode(AdaptiveModel& model, uint32_t escape_range, uint32_t& out)
    {
        model.prepare();
        const uint32_t total = model.total();
        if (total == 0 || total >= kTotalLimit) {
            fault = Fault::ModelState;
            return false;
        }
        const uint64_t range = uint64_t{high} - low + 1;
        const uint64_t t = std::min<uint64_t>(target(range, total), total);
        AdaptiveModel::Slot slot;
        if (!model.locate(static_cast<uint32_t>(t), slot)) {
            fault = Fault::ModelState;
            return false;
        }
        const uint64_t reciprocal = kTotalReciprocals[total];
        const uint64_t old_low = low;
        high = static_cast<uint32_t>(old_low +
                                     divide_by_reciprocal(range * (uint64_t{slot.start} + slot.size), reciprocal) - 1) &
               kMask31;
        low = static_cast<uint32_t>(old_low + divide_by_reciprocal(range * slot.start, reciprocal)) & kMask31;
        renormalise();
        switch (model.update(slot)) {
            case AdaptiveModel::Outcome::Symbol:
                out = model.symbol(slot.entry);
                return true;
            case AdaptiveModel::Outcome::Overflow:
                fault = Fault::ListsFull;
                return false;
            case AdaptiveModel::Outcome::Escape:
                break;
        }
        if (escape_range == 0) {
            fault = Fault::EmptyRange;
            return false;
        }
        out = decode_uniform(escape_range);
        model.store_new_symbol(static_cast<uint16_t>(out));
        return true;
    }
};

GrannyError fault_error(Fault fault)
{
    switch (fault) {
        case Fault::ListsFull:
            return GrannyError::corrupt("Oodle0 model takes more symbols than its lists hold");
        case Fault::EmptyRange:
            return GrannyError::corrupt("Oodle0 new symbol with an empty range");
        case Fault::ModelState:
        case Fault::None:
            break;
    }
    return GrannyError::corrupt("Oodle0 model state out of step");
}

struct SubStreamModels {
    std::vector<AdaptiveModel> control;
    AdaptiveModel literal;
    AdaptiveModel low;
    AdaptiveModel high;

    explicit SubStreamModels(const Oodle0Params& p)
        : literal(static_cast<uint16_t>(p.literal_limit)),
          low(static_cast<uint16_t>(p.low_range())),
          high(static_cast<uint16_t>(p.high_limit & 0xFFFF))
    {
        control.reserve(kControlModels);
        for (unsigned m = 0; m < kControlModels; ++m) control.emplace_back(p.control_limit(m));
    }
};

constexpr uint32_t kLongLengths[4] = {128, 192, 256, 512};

// A back-reference may run up to 512 bytes past the expanded size before the size check refuses it,
// and copies move 8 bytes at a time: the buffer has that much room behind the end.
constexpr size_t kCopySlack = 512 + 8;

}  // namespace

GrannyResult<std::vector<uint8_t>> oodle0_decompress(std::span<const uint8_t> stored, uint32_t expanded_size,
                                                     uint32_t stop0, uint32_t stop1)
{
    if (expanded_size == 0) return std::vector<uint8_t>{};
    if (stored.size() < kOodle0HeaderSize)
        return Unexpected{GrannyError::truncated("Oodle0 parameter blocks", stored.size())};
    if (stop0 > stop1 || stop1 > expanded_size) {
        return Unexpected{GrannyError::corrupt(
            fmt::format("Oodle0 sub-stream bounds {:#x}/{:#x} exceed size {:#x}", stop0, stop1, expanded_size))};
    }
    if (expanded_size > kMaxExpandedSection) {
        return Unexpected{GrannyError::corrupt(
            fmt::format("Oodle0 expanded size {:#x} above the limit of {:#x}", expanded_size, kMaxExpandedSection))};
    }

    std::vector<uint8_t> out(size_t{expanded_size} + kCopySlack);
    uint8_t* const o = out.data();
    size_t length = 0;
    ByteSource source{stored.data(), stored.size(), kOodle0HeaderSize};
    Coder coder(source);
    const uint32_t ends[3] = {stop0, stop1, expanded_size};

    for (int k = 0; k < 3; ++k) {
        const uint8_t* pb = stored.data() + 12 * k;
        const Oodle0Params params =
            Oodle0Params::from_words(load_le<uint32_t>(pb), load_le<uint32_t>(pb + 4), load_le<uint32_t>(pb + 8));
        SubStreamModels models(params);
        const size_t end = ends[k];
        uint32_t context = 0;
        const size_t begin = length;
        while (length < end) {
            uint32_t s = 0;
            if (!coder.decode(models.control[context], kControlModels, s)) return Unexpected{fault_error(coder.fault)};
            if (s >= kControlModels) {
                return Unexpected{GrannyError::corrupt(fmt::format("Oodle0 length symbol {} out of range", s))};
            }
            context = s;
            if (s == 0) {
                uint32_t v = 0;
                if (!coder.decode(models.literal, params.literal_range, v)) {
                    return Unexpected{fault_error(coder.fault)};
                }
                o[length++] = static_cast<uint8_t>(v);
                continue;
            }
            const uint32_t run = s <= 60 ? s + 1 : kLongLengths[s - 61];
            uint32_t lo = 0;
            if (!coder.decode(models.low, params.low_range(), lo)) return Unexpected{fault_error(coder.fault)};
            uint32_t hi = 0;
            // The bytes this sub-stream made before this back-reference.
            const auto made = static_cast<uint32_t>(length - begin);
            const uint32_t high_range = (std::min(made, params.window) >> 2) + 1;
            if (!coder.decode(models.high, high_range, hi)) return Unexpected{fault_error(coder.fault)};
            const uint64_t distance = uint64_t{4} * hi + lo + 1;
            if (distance > length) {
                return Unexpected{GrannyError::corrupt(
                    fmt::format("Oodle0 match distance {} before start of output at {:#x}", distance, length))};
            }
            uint8_t* to = o + length;
            const uint8_t* from = to - distance;
            if (distance >= 8) {
                // Each 8-byte step reads only bytes already in place, as a byte-by-byte copy would.
                for (uint32_t i = 0; i < run; i += 8) std::memcpy(to + i, from + i, 8);
            } else {
                // A distance below 8 repeats what was just copied.
                for (uint32_t i = 0; i < run; ++i) to[i] = from[i];
            }
            length += run;
        }
    }
    if (length != expanded_size) {
        return Unexpected{
            GrannyError::corrupt(fmt::format("Oodle0 produced {:#x} bytes, expected {:#x}", length, expanded_size))};
    }
    out.resize(expanded_size);
    return out;
}

}  // namespace vask
