// oodle0_random: writes random Oodle0 streams made with the test encoder, in
// the batch input layout of oodle0_decode.
//
//   oodle0_random <seed> <count> <output> [<expected>]
//
// Each record (little-endian u32 fields): expanded size, stop0, stop1, stored length, stored bytes.
// Records come in three flavours, chosen at random: a valid stream from random tokens and parameter
// blocks (literals, every length symbol, overlapping copies, copies across sub-stream ends, small
// symbol limits that switch escapes off, long runs that rescale); the same with random bits flipped,
// bytes cut off or sizes and stops changed; and entirely random bytes. Every record has a defined
// result, a byte string or an error text.
//
// <expected>, when given, receives oodle0_decode's batch output for the records. For valid records the
// tool first checks the decoder against what the tokens mean and stops with status 1 on a mismatch.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "base/bytes.hpp"
#include "base/files.hpp"
#include "granny/oodle0.hpp"
#include "tools/oodle0_encoder.hpp"

namespace {

using vask::Oodle0Params;
using vask::Oodle0SubStream;
using vask::Oodle0Token;

struct Record {
    uint32_t size = 0, stop0 = 0, stop1 = 0;
    std::vector<uint8_t> stored;
    std::vector<uint8_t> meant;  // valid records only
    bool valid = false;
};

uint32_t pick(std::mt19937& rng, uint32_t lo, uint32_t hi)
{
    return lo + static_cast<uint32_t>(rng() % (hi - lo + 1));
}

// Parameters and alphabets that keep every token codable: each model either has room for every value
// it may see, or sees no more distinct values than its limit allows.
Oodle0SubStream random_sub_stream(std::mt19937& rng, std::vector<uint8_t>& out, uint32_t target)
{
    Oodle0Params p;
    p.literal_range = pick(rng, 1, 511);
    const uint32_t literal_alphabet = pick(rng, 1, std::min<uint32_t>(p.literal_range, rng() % 4 ? 300 : 3));
    p.literal_limit = literal_alphabet <= 3 && rng() % 3 == 0 ? 0 : pick(rng, literal_alphabet, 511);
    p.window = rng() % 8 == 0 ? pick(rng, 1, 3) : pick(rng, 4, rng() % 2 ? 64 : 0x3FFF8);
    const uint32_t high_values = (p.window >> 2) + 1;
    p.high_limit = std::min<uint32_t>(0xFFFF, high_values + pick(rng, 0, 10)) | (pick(rng, 0, 127) << 16);
    // Control symbols: 0 and a few lengths; every control model holds at least that many.
    std::vector<uint32_t> symbols{0};
    const uint32_t extra = rng() % 4 == 0 ? 64 : pick(rng, 0, 6);
    for (uint32_t i = 0; i < extra; ++i) symbols.push_back(pick(rng, 1, 64));
    std::sort(symbols.begin(), symbols.end());
    symbols.erase(std::unique(symbols.begin(), symbols.end()), symbols.end());
    const auto n = static_cast<uint32_t>(symbols.size());
    for (auto& c : p.control_limits) c = static_cast<uint8_t>(n <= 3 && rng() % 4 == 0 ? 0 : pick(rng, n, 255));

    std::vector<uint32_t> literals(literal_alphabet);
    for (auto& l : literals) l = pick(rng, 0, p.literal_range - 1);

    Oodle0SubStream s{p, {}};
    uint32_t made = 0;
    while (out.size() < target) {
        const uint32_t sym = symbols[rng() % symbols.size()];
        const uint32_t reach = std::min<uint32_t>(made, p.window);
        if (sym == 0 || out.empty() || reach == 0) {
            const uint32_t v = literals[rng() % literals.size()];
            s.tokens.push_back({0, v});
            out.push_back(static_cast<uint8_t>(v));
            made += 1;
            continue;
        }
        // A distance whose low part fits the window's low range and whose high part is within reach.
        uint32_t dist = 1 + static_cast<uint32_t>(rng() % std::min<uint64_t>(out.size(), reach));
        if (p.low_range() < 4) dist = 1 + 4 * ((dist - 1) >> 2) + static_cast<uint32_t>(rng() % p.low_range());
        if (dist > out.size()) continue;
        s.tokens.push_back({sym, dist});
        for (uint32_t i = 0; i < vask::oodle0_length_of(sym); ++i) out.push_back(out[out.size() - dist]);
        made += vask::oodle0_length_of(sym);
    }
    return s;
}

Record valid_record(std::mt19937& rng)
{
    Record r;
    r.valid = true;
    const uint32_t size = rng() % 8 == 0 ? pick(rng, 20000, 60000) : pick(rng, 1, 3000);
    uint32_t stop0 = rng() % 5 == 0 ? 0 : pick(rng, 0, size);
    uint32_t stop1 = rng() % 5 == 0 ? stop0 : pick(rng, stop0, size);
    std::vector<Oodle0SubStream> subs;
    subs.push_back(random_sub_stream(rng, r.meant, stop0));
    // A copy may run past a stop; the next sub-stream begins wherever the output reached.
    subs.push_back(random_sub_stream(rng, r.meant, stop1));
    subs.push_back(random_sub_stream(rng, r.meant, size));
    auto enc = vask::oodle0_encode(subs);
    if (!enc.error.empty()) {
        std::fprintf(stderr, "encoder refused a generated token: %s\n", enc.error.c_str());
        std::exit(1);
    }
    // The last copy may overshoot; the expanded size is whatever the tokens made.
    r.size = static_cast<uint32_t>(r.meant.size());
    r.stop0 = stop0;
    r.stop1 = stop1;
    r.stored = std::move(enc.bytes);
    return r;
}

Record damaged_record(std::mt19937& rng)
{
    Record r = valid_record(rng);
    r.valid = false;
    switch (rng() % 4) {
        case 0:
            for (int i = 0, n = pick(rng, 1, 4); i < n; ++i) {
                const size_t bit = rng() % (r.stored.size() * 8);
                r.stored[bit / 8] = static_cast<uint8_t>(r.stored[bit / 8] ^ (1u << (bit % 8)));
            }
            break;
        case 1:
            r.stored.resize(rng() % (r.stored.size() + 1));
            break;
        case 2:
            r.size = pick(rng, 0, r.size + 600);
            r.stop0 = pick(rng, 0, r.size + 2);
            r.stop1 = pick(rng, 0, r.size + 2);
            break;
        default:
            vask::store_le<uint32_t>(r.stored.data() + 4 * (rng() % 9), static_cast<uint32_t>(rng()));
            break;
    }
    return r;
}

Record random_record(std::mt19937& rng)
{
    Record r;
    r.stored.resize(pick(rng, 0, 200));
    for (auto& b : r.stored) b = static_cast<uint8_t>(rng());
    r.size = pick(rng, 0, 5000);
    r.stop0 = pick(rng, 0, r.size);
    r.stop1 = pick(rng, r.stop0, r.size);
    return r;
}

bool write_file(const char* path, const std::vector<uint8_t>& bytes)
{
    return static_cast<bool>(vask::write_file_in_place(path, bytes));
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: oodle0_random <seed> <count> <output> [<expected>]\n");
        return 2;
    }
    std::mt19937 rng(static_cast<uint32_t>(std::strtoul(argv[1], nullptr, 10)));
    const long count = std::strtol(argv[2], nullptr, 10);
    vask::ByteWriter records, expected;
    for (long i = 0; i < count; ++i) {
        const uint32_t kind = rng() % 10;
        Record r = kind < 6 ? valid_record(rng) : kind < 9 ? damaged_record(rng) : random_record(rng);
        records.put<uint32_t>(r.size);
        records.put<uint32_t>(r.stop0);
        records.put<uint32_t>(r.stop1);
        records.put<uint32_t>(static_cast<uint32_t>(r.stored.size()));
        records.put_bytes(r.stored);

        auto result = vask::oodle0_decompress(r.stored, r.size, r.stop0, r.stop1);
        if (r.valid && (!result.has_value() || result.value() != r.meant)) {
            std::fprintf(stderr, "record %ld: the decoder disagrees with the tokens (%s)\n", i,
                         result.has_value() ? "different bytes" : result.error().message().c_str());
            return 1;
        }
        if (result.has_value()) {
            expected.put<uint8_t>(0);
            expected.put<uint32_t>(static_cast<uint32_t>(result->size()));
            expected.put_bytes(result.value());
        } else {
            const std::string text = result.error().message();
            expected.put<uint8_t>(1);
            expected.put<uint32_t>(static_cast<uint32_t>(text.size()));
            expected.put_string(text);
        }
    }
    if (!write_file(argv[3], records.bytes())) return 2;
    if (argc == 5 && !write_file(argv[4], expected.bytes())) return 2;
    return 0;
}
