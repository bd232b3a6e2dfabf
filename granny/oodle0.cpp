#include "granny/oodle0.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <bit>

#include "platform/base/bytes.hpp"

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

namespace {

constexpr std::array<uint8_t, 256> kReversed = [] {
    std::array<uint8_t, 256> t{};
    for (unsigned i = 0; i < 256; ++i) {
        unsigned r = 0;
        for (unsigned b = 0; b < 8; ++b) r |= ((i >> b) & 1u) << (7 - b);
        t[i] = static_cast<uint8_t>(r);
    }
    return t;
}();

}  // namespace

ArithmeticDecoder::ArithmeticDecoder(std::span<const uint8_t> bytes, size_t start) : bytes_(bytes), next_byte_(start)
{
    value_ = next_bits(31);
}

void ArithmeticDecoder::refill()
{
    while (cached_ <= 56) {
        const uint64_t byte = next_byte_ < bytes_.size() ? kReversed[bytes_[next_byte_]] : 0;
        ++next_byte_;
        cache_ |= byte << (56 - cached_);
        cached_ += 8;
    }
}

namespace {

// floor(a / b) for a < 2^53: a double estimate is off by at most one, then made exact.
// Integer division is the slowest step of decoding; this keeps results bit-identical.
inline uint64_t quotient(uint64_t a, uint64_t b, double inv_b)
{
    auto q = static_cast<uint64_t>(static_cast<double>(a) * inv_b);
    if (q * b > a) {
        --q;
    } else if ((q + 1) * b <= a) {
        ++q;
    }
    return q;
}

}  // namespace

uint64_t ArithmeticDecoder::target(uint32_t total) const
{
    // value stays inside [low, high] for every input, so the numerator is never negative.
    if (value_ < low_) return 0;
    const uint64_t num = (uint64_t{value_} - low_ + 1) * total - 1;
    const uint64_t den = uint64_t{high_} - low_ + 1;
    // One division rather than a reciprocal then a product: it sits on the critical path.
    auto q = static_cast<uint64_t>(static_cast<double>(num) / static_cast<double>(den));
    if (q * den > num) {
        --q;
    } else if ((q + 1) * den <= num) {
        ++q;
    }
    return q;
}

void ArithmeticDecoder::narrow(uint32_t start, uint32_t size, uint32_t total)
{
    const uint64_t range = uint64_t{high_} - low_ + 1;
    const uint64_t old_low = low_;
    const double inv = 1.0 / static_cast<double>(total);
    high_ = static_cast<uint32_t>(old_low + quotient(range * (uint64_t{start} + size), total, inv) - 1) & kMask31;
    low_ = static_cast<uint32_t>(old_low + quotient(range * start, total, inv)) & kMask31;
    // Shift out the leading bits low and high agree on, all at once: while bit 30 matches, double.
    // Both steps run unconditionally (a shift of 0 changes nothing): their branches would be unpredictable.
    const unsigned same = std::min(std::countl_zero((low_ ^ high_) << 1), 31);
    low_ = (low_ << same) & kMask31;
    high_ = ((high_ << same) | ((1u << same) - 1)) & kMask31;
    value_ = ((value_ << same) | next_bits_or_none(same)) & kMask31;
    // Then, while low is 01... and high 10..., widen around the middle: each step doubles and
    // subtracts 0x40000000, which leaves bit 30 toggled after the shift. Low 01 over high 10 makes
    // the straddle count at least 1.
    const bool straddles = (low_ & kBit29) != 0 && (high_ & kBit29) == 0;
    const unsigned k = straddles ? std::min<unsigned>(std::countl_one((low_ & ~high_) << 2), 30u) : 0u;
    const uint32_t flip = straddles ? kBit30 : 0u;
    low_ = ((low_ << k) & kMask31) ^ flip;
    high_ = (((high_ << k) | ((1u << k) - 1)) & kMask31) ^ flip;
    value_ = (((value_ << k) | next_bits_or_none(k)) & kMask31) ^ flip;
}

uint32_t ArithmeticDecoder::decode_uniform(uint32_t n)
{
    const uint64_t t = std::min<uint64_t>(target(n), n - 1);
    narrow(static_cast<uint32_t>(t), 1, n);
    return static_cast<uint32_t>(t);
}

AdaptiveModel::AdaptiveModel(uint16_t limit)
    : limit_(limit), counts_(list_capacity(limit), 0), symbols_(list_capacity(limit), 0)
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
    if (uint32_t{used_} + 1 >= counts_.size()) return Outcome::Overflow;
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

GrannyError state_error()
{
    return GrannyError::corrupt("Oodle0 model state out of step");
}

// One symbol of a model; on the escape a fresh value is drawn from [0, escape_range).
// Returns false with `error` set when the stream cannot be decoded.
inline bool decode_symbol(ArithmeticDecoder& dec, AdaptiveModel& model, uint32_t escape_range, uint32_t& out,
                          std::optional<GrannyError>& error)
{
    model.prepare();
    const uint32_t total = model.total();
    if (total == 0) {
        error = state_error();
        return false;
    }
    uint64_t num = 0;
    uint64_t den = 0;
    dec.target_fraction(total, num, den);
    const auto slot = model.find(num, den);
    if (!slot || slot->size == 0) {
        error = state_error();
        return false;
    }
    dec.narrow(slot->start, slot->size, total);
    switch (model.update(*slot)) {
        case AdaptiveModel::Outcome::Symbol:
            out = model.symbol(slot->entry);
            return true;
        case AdaptiveModel::Outcome::Overflow:
            error = GrannyError::corrupt("Oodle0 model takes more symbols than its lists hold");
            return false;
        case AdaptiveModel::Outcome::Escape:
            break;
    }
    if (escape_range == 0) {
        error = GrannyError::corrupt("Oodle0 new symbol with an empty range");
        return false;
    }
    out = dec.decode_uniform(escape_range);
    model.store_new_symbol(static_cast<uint16_t>(out));
    return true;
}

constexpr uint32_t kLongLengths[4] = {128, 192, 256, 512};

}  // namespace

GrannyResult<std::vector<uint8_t>> oodle0_decompress(std::span<const uint8_t> stored, uint32_t expanded_size,
                                                     uint32_t stop0, uint32_t stop1)
{
    if (expanded_size == 0) return std::vector<uint8_t>{};
    if (stored.size() < kOodle0HeaderSize) return GrannyError::truncated("Oodle0 parameter blocks", stored.size());
    if (stop0 > stop1 || stop1 > expanded_size) {
        return GrannyError::corrupt(
            fmt::format("Oodle0 sub-stream bounds {:#x}/{:#x} exceed size {:#x}", stop0, stop1, expanded_size));
    }
    if (expanded_size > kMaxExpandedSection) {
        return GrannyError::corrupt(
            fmt::format("Oodle0 expanded size {:#x} above the limit of {:#x}", expanded_size, kMaxExpandedSection));
    }

    ArithmeticDecoder dec(stored, kOodle0HeaderSize);
    // A back-reference may run up to 512 bytes past the end before the size check refuses it;
    // with that room reserved the buffer never moves while bytes are copied within it.
    std::vector<uint8_t> out;
    out.reserve(size_t{expanded_size} + 512);
    const uint32_t ends[3] = {stop0, stop1, expanded_size};
    std::optional<GrannyError> error;

    for (int k = 0; k < 3; ++k) {
        const uint8_t* pb = stored.data() + 12 * k;
        const Oodle0Params params =
            Oodle0Params::from_words(load_le<uint32_t>(pb), load_le<uint32_t>(pb + 4), load_le<uint32_t>(pb + 8));
        SubStreamModels models(params);
        const size_t end = ends[k];
        uint32_t context = 0;
        uint32_t made = 0;
        while (out.size() < end) {
            uint32_t s = 0;
            if (!decode_symbol(dec, models.control[context], kControlModels, s, error)) return *error;
            if (s >= kControlModels) {
                return GrannyError::corrupt(fmt::format("Oodle0 length symbol {} out of range", s));
            }
            context = s;
            if (s == 0) {
                uint32_t v = 0;
                if (!decode_symbol(dec, models.literal, params.literal_range, v, error)) return *error;
                out.push_back(static_cast<uint8_t>(v));
                made += 1;
                continue;
            }
            const uint32_t length = s <= 60 ? s + 1 : kLongLengths[s - 61];
            uint32_t lo = 0;
            if (!decode_symbol(dec, models.low, params.low_range(), lo, error)) return *error;
            uint32_t hi = 0;
            const uint32_t high_range = (std::min(made, params.window) >> 2) + 1;
            if (!decode_symbol(dec, models.high, high_range, hi, error)) return *error;
            made += length;
            const uint64_t distance = uint64_t{4} * hi + lo + 1;
            if (distance > out.size()) {
                return GrannyError::corrupt(
                    fmt::format("Oodle0 match distance {} before start of output at {:#x}", distance, out.size()));
            }
            // Byte by byte: a distance below the length repeats what was just copied.
            const size_t from = out.size() - distance;
            for (uint32_t i = 0; i < length; ++i) out.push_back(out[from + i]);
        }
    }
    if (out.size() != expanded_size) {
        return GrannyError::corrupt(
            fmt::format("Oodle0 produced {:#x} bytes, expected {:#x}", out.size(), expanded_size));
    }
    return out;
}

}  // namespace vask
