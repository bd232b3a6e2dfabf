/*
 * Compresses bytes by replacing repeats with back-references and arithmetic coding the result as
 * three sub-streams. oodle0_tokenize finds the repeats through hash chains; oodle0_encode writes
 * the parameter words, then passes each token through adaptive models into one bit stream shared
 * by the sub-streams. Models and the count of bytes made start afresh in each sub-stream, and that
 * count bounds how far back a match may point. Model calls must keep their order, since a decoder
 * stays in step only by making the same updates.
 */
#include "tools/oodle0_encoder.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <optional>

#include "base/bytes.hpp"

namespace vask {

namespace {

constexpr uint32_t kMask31 = 0x7FFFFFFF;
constexpr uint32_t kBit30 = 0x40000000;
constexpr uint32_t kBit29 = 0x20000000;
constexpr uint32_t kLongLengths[4] = {128, 192, 256, 512};

// Mirror of the decoder's interval arithmetic; bits go out least significant first in each byte.
class ArithmeticEncoder {
public:
    // Bits start at the current end of out, after the header words already there. The vector is
    // held by reference and must outlive the encoder.
    explicit ArithmeticEncoder(std::vector<uint8_t>& out) : out_(out), bit_(out.size() * 8) {}

    // Narrows the interval to the slice from start to start + size out of total. From the full
    // interval, encode(0, 1, 4) leaves 0 to 0x1FFFFFFF, so two zero bits go out and the interval
    // is full again. A size of zero would leave it empty.
    void encode(uint32_t start, uint32_t size, uint32_t total)
    {
        const uint64_t range = uint64_t{high_} - low_ + 1;
        const uint64_t old_low = low_;
        high_ = static_cast<uint32_t>(old_low + range * (uint64_t{start} + size) / total - 1) & kMask31;
        low_ = static_cast<uint32_t>(old_low + range * start / total) & kMask31;
        while (((low_ ^ high_) & kBit30) == 0) {
            emit((low_ >> 30) & 1);
            low_ = (low_ << 1) & kMask31;
            high_ = ((high_ << 1) | 1) & kMask31;
        }
        // Here low begins with bits 01 and high with 10, so the next bit is still undecided.
        // Widening around the middle keeps the interval above 2^29 values for the next division,
        // and pending_ counts the opposite bits owed after the next one emitted.
        while ((low_ & kBit29) != 0 && (high_ & kBit29) == 0) {
            ++pending_;
            low_ = ((low_ << 1) - kBit30) & kMask31;
            high_ = ((high_ << 1) - kBit30 + 1) & kMask31;
        }
    }

    // Bits after the end read as zeros, so one more bit pins the value inside the interval.
    void finish()
    {
        // The ending is 01 when low is below 2^29 and 10 otherwise. Followed by zeros these mean
        // 2^29 and 2^30, and the interval holds the one chosen.
        ++pending_;
        emit(low_ < kBit29 ? 0 : 1);
    }

private:
    void put(uint32_t b)
    {
        if ((bit_ >> 3) >= out_.size()) out_.push_back(0);
        if (b) out_[bit_ >> 3] = static_cast<uint8_t>(out_[bit_ >> 3] | (1u << (bit_ & 7)));
        ++bit_;
    }
    void emit(uint32_t b)
    {
        put(b);
        for (; pending_ > 0; --pending_) put(b ^ 1);
    }

    std::vector<uint8_t>& out_;
    uint64_t bit_;
    uint32_t low_ = 0;
    uint32_t high_ = kMask31;
    uint64_t pending_ = 0;
};

// Codes `value` with `model`, through the escape when the model does not hold it yet.
std::optional<std::string> code(ArithmeticEncoder& enc, AdaptiveModel& model, uint32_t value, uint32_t escape_range)
{
    model.prepare();
    const auto slot = model.slot_of_symbol(value);
    if (!slot) return fmt::format("value {} is new but the escape is off", value);
    // Entry 0 is the escape. After it the value itself is coded as one of escape_range equal
    // slots, so it must be below that range.
    if (slot->entry == 0 && value >= escape_range) {
        return fmt::format("value {} is outside the new-symbol range {}", value, escape_range);
    }
    enc.encode(slot->start, slot->size, slot->total);
    switch (model.update(*slot)) {
        case AdaptiveModel::Outcome::Symbol:
            return std::nullopt;
        case AdaptiveModel::Outcome::Overflow:
            return std::string("symbol lists full");
        case AdaptiveModel::Outcome::Escape:
            break;
    }
    enc.encode(value, 1, escape_range);
    model.store_new_symbol(static_cast<uint16_t>(value));
    return std::nullopt;
}

}  // namespace

// Symbol 0 gives 1, 3 gives 4, 60 gives 61, and 61 to 64 index the table; a larger symbol would
// read past its end.
uint32_t oodle0_length_of(uint32_t symbol)
{
    return symbol <= 60 ? symbol + 1 : kLongLengths[symbol - 61];
}

Oodle0Params oodle0_default_params(uint32_t window)
{
    Oodle0Params p;
    p.literal_range = 256;
    p.literal_limit = 256;
    p.window = window;
    // Distances are coded in units of four plus a remainder, so a window of 65536 gives a limit of
    // 16385. The cap keeps it within 16 bits.
    p.high_limit = std::min<uint32_t>((window >> 2) + 1, 0xFFFF);
    p.control_limits = {65, 65, 65, 65};
    return p;
}

Oodle0Encoded oodle0_encode(std::span<const Oodle0SubStream> subs)
{
    Oodle0Encoded result;
    ByteWriter w;
    for (size_t k = 0; k < 3; ++k) {
        const auto words = k < subs.size() ? subs[k].params.words() : Oodle0Params{}.words();
        for (uint32_t word : words) w.put(word);
    }
    result.bytes = w.take();
    ArithmeticEncoder enc(result.bytes);

    for (size_t k = 0; k < subs.size() && k < 3 && result.error.empty(); ++k) {
        const Oodle0Params& p = subs[k].params;
        std::vector<AdaptiveModel> control;
        // One control model for each possible previous symbol, so context indexes the vector
        // directly.
        for (unsigned m = 0; m < 65; ++m) control.emplace_back(p.control_limit(m));
        AdaptiveModel literal(static_cast<uint16_t>(p.literal_limit));
        AdaptiveModel low(static_cast<uint16_t>(p.low_range()));
        AdaptiveModel high(static_cast<uint16_t>(p.high_limit & 0xFFFF));
        uint32_t context = 0;
        uint32_t made = 0;
        for (size_t i = 0; i < subs[k].tokens.size(); ++i) {
            const Oodle0Token& t = subs[k].tokens[i];
            auto fail = [&](const std::string& why) {
                result.error = fmt::format("sub-stream {} token {}: {}", k, i, why);
            };
            if (t.symbol > 64) {
                fail("length symbol above 64");
                break;
            }
            if (auto e = code(enc, control[context], t.symbol, 65)) {
                fail(*e);
                break;
            }
            context = t.symbol;
            if (t.symbol == 0) {
                if (auto e = code(enc, literal, t.value, p.literal_range)) {
                    fail(*e);
                    break;
                }
                made += 1;
                continue;
            }
            if (t.value == 0) {
                fail("distance 0");
                break;
            }
            const uint32_t lo = (t.value - 1) & 3;
            const uint32_t hi = (t.value - 1) >> 2;
            if (auto e = code(enc, low, lo, p.low_range())) {
                fail(*e);
                break;
            }
            // The range follows the bytes made so far. After 10 bytes it is 3, so distance 10,
            // split into lo = 1 and hi = 2, fits, while distance 13 with hi = 3 is refused.
            if (auto e = code(enc, high, hi, (std::min(made, p.window) >> 2) + 1)) {
                fail(*e);
                break;
            }
            made += oodle0_length_of(t.symbol);
        }
    }
    enc.finish();
    return result;
}

std::array<Oodle0SubStream, 3> oodle0_tokenize(std::span<const uint8_t> data, uint32_t stop0, uint32_t stop1,
                                               const Oodle0Params& params)
{
    std::array<Oodle0SubStream, 3> subs;
    constexpr uint32_t kHashBits = 16;
    constexpr int kChain = 8;
    std::vector<int64_t> head(size_t{1} << kHashBits, -1);
    std::vector<int64_t> prev(data.size(), -1);
    auto hash_at = [&](size_t i) {
        const uint32_t v = load_le<uint32_t>(data.data() + i);
        return (v * 2654435761u) >> (32 - kHashBits);
    };
    // Positions are inserted in ascending order, so a chain runs from newest to oldest. The last
    // three positions have no four bytes to hash and stay out.
    auto insert = [&](size_t i) {
        if (i + 4 > data.size()) return;
        const uint32_t h = hash_at(i);
        prev[i] = head[h];
        head[h] = static_cast<int64_t>(i);
    };

    size_t pos = 0;
    const size_t ends[3] = {stop0, stop1, data.size()};
    for (int k = 0; k < 3; ++k) {
        subs[k].params = params;
        uint32_t made = 0;
        while (pos < ends[k]) {
            const size_t reach = std::min<size_t>(std::min(made, params.window), pos);
            size_t best_len = 0;
            size_t best_dist = 0;
            if (pos + 4 <= data.size() && reach > 0) {
                int64_t cand = head[hash_at(pos)];
                for (int c = 0; c < kChain && cand >= 0; ++c, cand = prev[static_cast<size_t>(cand)]) {
                    const size_t dist = pos - static_cast<size_t>(cand);
                    // Later candidates in the chain are older and so even farther away.
                    if (dist > reach) break;
                    size_t len = 0;
                    // The source may overlap the bytes being matched: a run of one repeated byte
                    // matches at distance 1.
                    const size_t max_len = std::min<size_t>(512, data.size() - pos);
                    while (len < max_len && data[static_cast<size_t>(cand) + len] == data[pos + len]) ++len;
                    if (len > best_len) {
                        best_len = len;
                        best_dist = dist;
                    }
                }
            }
            // Lengths round down to one a symbol can express: 200 becomes 192 and 100 becomes 61,
            // and the rest is searched again from the new position. Below 4 a literal is used.
            uint32_t symbol = 0;
            if (best_len >= 512)
                symbol = 64;
            else if (best_len >= 256)
                symbol = 63;
            else if (best_len >= 192)
                symbol = 62;
            else if (best_len >= 128)
                symbol = 61;
            else if (best_len >= 4)
                symbol = static_cast<uint32_t>(std::min<size_t>(best_len, 61) - 1);
            if (symbol == 0) {
                subs[k].tokens.push_back({0, data[pos]});
                insert(pos);
                pos += 1;
                made += 1;
            } else {
                const uint32_t len = oodle0_length_of(symbol);
                subs[k].tokens.push_back({symbol, static_cast<uint32_t>(best_dist)});
                // Inserting the covered positions too lets later matches start inside this one.
                for (uint32_t i = 0; i < len; ++i) insert(pos + i);
                pos += len;
                made += len;
            }
        }
    }
    return subs;
}

std::vector<uint8_t> oodle0_compress(std::span<const uint8_t> data, uint32_t stop0, uint32_t stop1,
                                     const Oodle0Params& params)
{
    const auto subs = oodle0_tokenize(data, stop0, stop1, params);
    auto enc = oodle0_encode(subs);
    return std::move(enc.bytes);
}

}  // namespace vask
