#include "granny/oodle0.hpp"

#include <gtest/gtest.h>

#include <random>

#include "tools/oodle0_encoder.hpp"

namespace vask {
namespace {

// What a token list means, worked out without the coder: literals append their low byte, a
// back-reference copies byte by byte from `distance` back.
std::vector<uint8_t> apply_tokens(std::span<const Oodle0SubStream> subs)
{
    std::vector<uint8_t> out;
    for (const auto& s : subs) {
        for (const auto& t : s.tokens) {
            if (t.symbol == 0) {
                out.push_back(static_cast<uint8_t>(t.value));
                continue;
            }
            for (uint32_t i = 0; i < oodle0_length_of(t.symbol); ++i) out.push_back(out[out.size() - t.value]);
        }
    }
    return out;
}

std::vector<uint8_t> decode_ok(std::span<const uint8_t> stored, uint32_t size, uint32_t stop0, uint32_t stop1)
{
    auto r = oodle0_decompress(stored, size, stop0, stop1);
    EXPECT_TRUE(r.has_value()) << (r.has_value() ? "" : r.error().message());
    return r.has_value() ? r.value() : std::vector<uint8_t>{};
}

std::vector<uint8_t> random_bytes(size_t n, uint32_t alphabet, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::vector<uint8_t> v(n);
    for (auto& b : v) b = static_cast<uint8_t>(rng() % alphabet);
    return v;
}

TEST(Oodle0, compressed_data_of_every_character_round_trips)
{
    std::string text;
    for (int i = 0; i < 400; ++i) text += "the reef rescue " + std::to_string(i % 17) + (i % 5 ? " " : "\n");
    struct Case {
        const char* name;
        std::vector<uint8_t> data;
    } cases[] = {
        {"one byte", {42}},
        {"zeros", std::vector<uint8_t>(5000, 0)},
        {"random bytes", random_bytes(7000, 256, 1)},
        {"few symbols", random_bytes(30000, 3, 2)},
        {"text", std::vector<uint8_t>(text.begin(), text.end())},
    };
    for (const auto& c : cases) {
        const auto n = static_cast<uint32_t>(c.data.size());
        const std::pair<uint32_t, uint32_t> stops[] = {{0, 0}, {n, n}, {n / 3, n / 3 * 2}, {n / 2, n / 2}};
        for (auto [s0, s1] : stops) {
            for (uint32_t window : {0x3FFF8u, 64u}) {
                auto stored = oodle0_compress(c.data, s0, s1, oodle0_default_params(window));
                EXPECT_EQ(decode_ok(stored, n, s0, s1), c.data) << c.name << " stops " << s0 << "/" << s1;
            }
        }
    }
}

TEST(Oodle0, every_length_symbol_and_overlapping_copies_decode)
{
    auto p = oodle0_default_params();
    p.literal_range = 0x1FF;
    p.literal_limit = 0x1FF;
    Oodle0SubStream s{p, {}};
    for (uint32_t i = 0; i < 8; ++i) s.tokens.push_back({0, 'a' + i});
    // Distance 1 repeats the last byte; distance 3 with a longer length repeats a pattern.
    s.tokens.push_back({9, 1});
    s.tokens.push_back({20, 3});
    for (uint32_t sym = 1; sym <= 64; ++sym) {
        s.tokens.push_back({sym, 1 + sym % 7});
        s.tokens.push_back({0, 0x100 | sym});  // a literal keeps the low 8 bits of its value
    }
    const Oodle0SubStream subs[3] = {s, {p, {}}, {p, {}}};
    auto enc = oodle0_encode(subs);
    ASSERT_EQ(enc.error, "");
    const auto expected = apply_tokens(subs);
    const auto n = static_cast<uint32_t>(expected.size());
    EXPECT_EQ(decode_ok(enc.bytes, n, n, n), expected);
    EXPECT_EQ(expected[8], 'h');
    EXPECT_EQ(std::vector<uint8_t>(expected.begin() + 8, expected.begin() + 18), std::vector<uint8_t>(10, 'h'));
}

TEST(Oodle0, a_copy_across_the_first_stop_stays_and_the_next_sub_stream_continues_after_it)
{
    const auto p = oodle0_default_params();
    Oodle0SubStream a{p, {{0, 'x'}, {0, 'y'}, {0, 'z'}, {0, 'w'}, {0, 'v'}, {9, 5}}};  // 5 + 10 bytes
    // Sub-stream 1 starts with fresh models: its first distance may reach only (made >> 2) * 4 + 4 back.
    Oodle0SubStream b{p, {{0, '1'}, {0, '2'}, {3, 4}}};
    Oodle0SubStream c{p, {{0, '!'}}};
    const Oodle0SubStream subs[3] = {a, b, c};
    auto enc = oodle0_encode(subs);
    ASSERT_EQ(enc.error, "");
    const auto expected = apply_tokens(subs);
    ASSERT_EQ(expected.size(), 22u);
    EXPECT_EQ(decode_ok(enc.bytes, 22, 8, 21), expected);
    // The same stream with stop1 inside the copy of sub-stream 0 skips sub-stream 1 entirely, so the
    // next token read is sub-stream 1's first one, decoded with sub-stream 2's fresh models.
    auto skipped = oodle0_decompress(enc.bytes, 16, 8, 12);
    ASSERT_TRUE(skipped.has_value()) << skipped.error().message();
    EXPECT_EQ(std::vector<uint8_t>(skipped->begin(), skipped->begin() + 15),
              std::vector<uint8_t>(expected.begin(), expected.begin() + 15));
    EXPECT_EQ((*skipped)[15], '1');
}

TEST(Oodle0, models_switch_their_escape_off_at_their_limit_and_rescale_under_load)
{
    // Two literal values only: after both are known the escape goes away, and a third is refused.
    auto p = oodle0_default_params();
    p.literal_limit = 2;
    p.control_limits = {1, 1, 1, 1};
    Oodle0SubStream s{p, {}};
    std::mt19937 rng(7);
    for (int i = 0; i < 40000; ++i) s.tokens.push_back({0, static_cast<uint32_t>('a' + (rng() & 1))});
    const Oodle0SubStream empty{p, {}};
    Oodle0SubStream subs[3] = {s, empty, empty};
    auto enc = oodle0_encode(subs);
    ASSERT_EQ(enc.error, "");
    const auto expected = apply_tokens(subs);
    EXPECT_EQ(decode_ok(enc.bytes, 40000, 40000, 40000), expected);

    subs[0].tokens.push_back({0, 'c'});
    EXPECT_NE(oodle0_encode(subs).error, "");

    // Many distinct symbols with skewed counts: rescales drop rare entries, which come back through the escape.
    Oodle0SubStream wide{oodle0_default_params(1024), {}};
    for (int i = 0; i < 60000; ++i) {
        const auto v = static_cast<uint32_t>(rng() % 8 == 0 ? rng() % 256 : rng() % 4);
        if (i > 16 && rng() % 3 == 0) {
            wide.tokens.push_back({static_cast<uint32_t>(1 + rng() % 64), static_cast<uint32_t>(1 + rng() % 16)});
        } else {
            wide.tokens.push_back({0, v});
        }
    }
    const Oodle0SubStream subs2[3] = {wide, {oodle0_default_params(1024), {}}, {oodle0_default_params(1024), {}}};
    auto enc2 = oodle0_encode(subs2);
    ASSERT_EQ(enc2.error, "");
    const auto expected2 = apply_tokens(subs2);
    const auto n = static_cast<uint32_t>(expected2.size());
    EXPECT_EQ(decode_ok(enc2.bytes, n, n, n), expected2);
}

TEST(Oodle0, bucket_shift_minimises_the_last_bucket)
{
    EXPECT_EQ(AdaptiveModel::choose_bucket_shift(65), 2);
    EXPECT_EQ(AdaptiveModel::choose_bucket_shift(6), 0);
    EXPECT_EQ(AdaptiveModel::choose_bucket_shift(257), 4);  // 16 buckets of 16, last holds 17
}

TEST(Oodle0, parameter_words_split_into_their_fields)
{
    const auto p = Oodle0Params::from_words(0x00000A00u | 0x1FF, (0x1234u << 9) | 0x101, 0x41424344);
    EXPECT_EQ(p.literal_range, 0x1FFu);
    EXPECT_EQ(p.window, 5u);
    EXPECT_EQ(p.low_range(), 4u);
    EXPECT_EQ(p.literal_limit, 0x101u);
    EXPECT_EQ(p.high_limit, 0x1234u);
    EXPECT_EQ(p.control_limit(0), 0x41);
    EXPECT_EQ(p.control_limit(16), 0x42);
    EXPECT_EQ(p.control_limit(47), 0x43);
    EXPECT_EQ(p.control_limit(48), 0x44);
    EXPECT_EQ(p.control_limit(64), 0x44);
    EXPECT_EQ(Oodle0Params::from_words(p.words()[0], p.words()[1], p.words()[2]).words(), p.words());
}

std::vector<uint8_t> header(const Oodle0Params& p, size_t stream_bytes, uint8_t fill)
{
    std::vector<uint8_t> out;
    for (int k = 0; k < 3; ++k) {
        for (uint32_t w : p.words()) {
            for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(w >> (8 * i)));
        }
    }
    out.resize(out.size() + stream_bytes, fill);
    return out;
}

TEST(Oodle0, hand_worked_streams)
{
    // Zero bits keep value at low: every decode takes the first count, an escape, and every new
    // value is 0, so the output is zero literals (and goes on past the end of the input).
    EXPECT_EQ(decode_ok(header(oodle0_default_params(), 0, 0), 3000, 1000, 2000), std::vector<uint8_t>(3000, 0));

    // One bits: the first control symbol is the escape and then the top of decode_uniform(65), 64 (a
    // back-reference); the low part is the top of 4, 3, and the high part can only be 0: distance 4
    // before any output.
    const auto ones = Oodle0Params::from_words(0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF);
    auto r = oodle0_decompress(header(ones, 8, 0xFF), 16, 16, 16);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().message(), "corrupt: Oodle0 match distance 4 before start of output at 0x0");
}

TEST(Oodle0, damaged_input_gives_an_error_value)
{
    const auto p = oodle0_default_params();
    auto stream = [](std::vector<Oodle0Token> tokens, Oodle0Params params) {
        const Oodle0SubStream subs[3] = {{params, std::move(tokens)}, {params, {}}, {params, {}}};
        return oodle0_encode(subs).bytes;
    };
    auto no_literal_range = p;
    no_literal_range.literal_range = 0;
    auto no_window = p;
    no_window.window = 0;
    auto limit0 = p;
    limit0.literal_limit = 0;
    auto literals = [](int n) {
        std::vector<Oodle0Token> t;
        for (int i = 0; i < n; ++i) t.push_back({0, static_cast<uint32_t>(i)});
        return t;
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> stored;
        uint32_t size, stop0, stop1;
        std::string message;
    } cases[] = {
        {"empty output needs no input", {1, 2, 3}, 0, 0, 0, ""},
        {"35 bytes", std::vector<uint8_t>(35), 5, 5, 5, "truncated Oodle0 parameter blocks at offset 0x23"},
        {"stops out of order", header(p, 4, 0), 16, 9, 8, "corrupt: Oodle0 sub-stream bounds 0x9/0x8 exceed size 0x10"},
        {"stop past the end", header(p, 4, 0), 16, 8, 17,
         "corrupt: Oodle0 sub-stream bounds 0x8/0x11 exceed size 0x10"},
        {"distance before the start", stream({{0, 'a'}, {3, 2}}, p), 5, 5, 5,
         "corrupt: Oodle0 match distance 2 before start of output at 0x1"},
        {"copy runs past the end", stream({{0, 'a'}, {9, 1}}, p), 6, 6, 6,
         "corrupt: Oodle0 produced 0xb bytes, expected 0x6"},
        {"literal escape with no range", header(no_literal_range, 8, 0), 4, 4, 4,
         "corrupt: Oodle0 new symbol with an empty range"},
        {"symbol lists overflow", stream(literals(4), limit0), 4, 4, 4,
         "corrupt: Oodle0 model takes more symbols than its lists hold"},
        {"above the size limit", header(p, 4, 0), 0x10000001, 0, 0,
         "corrupt: Oodle0 expanded size 0x10000001 above the limit of 0x10000000"},
    };
    for (const auto& c : cases) {
        auto r = oodle0_decompress(c.stored, c.size, c.stop0, c.stop1);
        if (c.message.empty()) {
            EXPECT_TRUE(r.has_value()) << c.name;
            if (r.has_value()) {
                EXPECT_EQ(r->size(), c.size) << c.name;
            }
        } else {
            ASSERT_FALSE(r.has_value()) << c.name;
            EXPECT_EQ(r.error().message(), c.message) << c.name;
        }
    }
    // A window of 0 gives the low-distance model nothing to draw a new value from.
    const Oodle0SubStream bad[3] = {{no_window, {{0, 'a'}, {3, 1}}}, {no_window, {}}, {no_window, {}}};
    auto enc = oodle0_encode(bad);
    EXPECT_NE(enc.error, "");
    auto r = oodle0_decompress(enc.bytes, 5, 5, 5);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().message(), "corrupt: Oodle0 new symbol with an empty range");
}

TEST(Oodle0, random_bit_streams_never_crash_and_always_give_a_result)
{
    std::mt19937 rng(99);
    for (int i = 0; i < 300; ++i) {
        std::vector<uint8_t> stored(36 + rng() % 64);
        for (auto& b : stored) b = static_cast<uint8_t>(rng());
        const auto size = static_cast<uint32_t>(rng() % 2000);
        const auto s0 = static_cast<uint32_t>(size ? rng() % (size + 1) : 0);
        const auto s1 = static_cast<uint32_t>(s0 + (size - s0 ? rng() % (size - s0 + 1) : 0));
        auto r = oodle0_decompress(stored, size, s0, s1);
        if (r.has_value()) {
            EXPECT_EQ(r->size(), size);
        }
    }
}

}  // namespace
}  // namespace vask
