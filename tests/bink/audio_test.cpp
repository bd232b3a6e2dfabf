/*
 * Checks the Bink audio decoder by assembling packets bit by bit and comparing the decoded samples
 * with a cosine sum worked out directly in double precision. Coefficients described per channel
 * are written out as blocks, the blocks are joined into a packet, and the decoder appends its
 * samples to the caller's vector. A decoder carries the tail of its last block into the next call,
 * so a test that needs a clean start makes a new one. The later tests cover clipping, truncated
 * packets, the size limit and a track read out of a whole movie.
 */
#include "bink/audio.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/bink/bink_fixtures.hpp"

namespace vask {
namespace {

using bink_test::BitWriter;

constexpr double kPi = 3.14159265358979323846;

BinkAudioTrack track(uint32_t rate, bool stereo = false)
{
    BinkAudioTrack t;
    t.sample_rate = rate;
    // The DCT flag is set on every track made here, because the decoder refuses a track without
    // it.
    t.flags = static_cast<uint16_t>(kBinkAudioDct | (stereo ? kBinkAudioStereo : 0));
    return t;
}

BinkAudioDecoder decoder(uint32_t rate, bool stereo = false)
{
    auto d = init_audio_decoder(track(rate, stereo));
    EXPECT_TRUE(d.has_value());
    return std::move(d).value();
}

// 5-bit exponent e, 23-bit mantissa m: m * 2^(e - 23).
void put_float29(BitWriter& w, double v)
{
    // At exponent 23 the scale is 2^0, so a value below 2^23 is stored as its own whole part and
    // any fraction is dropped. Each halving is made good by one more in the exponent. With the
    // exponent capped at 31, magnitudes must stay below 2^31 or the mantissa would lose its top
    // bits. The sign is the 29th bit and is written even for 0.
    uint32_t e = 23;
    double m = std::fabs(v);
    while (m >= (1 << 23) && e < 31) {
        m /= 2;
        ++e;
    }
    w.put(e, 5).put(static_cast<uint32_t>(m), 23).bit(v < 0);
}

// One channel's coefficients: the two float coefficients, one quantiser index per band, and
// runs that code `values` (index -> integer) with every other coefficient 0.
struct Channel {
    double c0 = 0;
    double c1 = 0;
    std::vector<int> band_index = {};  // missing bands use index 0 (quantiser 1.0)
    // Indices start at 2, since 0 and 1 are c0 and c1; a smaller index here would not be written.
    // Magnitudes must fit the 12 bits put_channel gives them.
    std::vector<std::pair<uint32_t, int>> values = {};
};

// Writes one channel in the order the decoder reads it: two floats, an 8-bit quantiser index per
// band, then the coefficients from 2 up in runs of eight. `d` only supplies the band count and the
// frame length, and its state is left alone.
void put_channel(BitWriter& w, const BinkAudioDecoder& d, const Channel& ch)
{
    put_float29(w, ch.c0);
    put_float29(w, ch.c1);
    for (uint32_t b = 0; b < d.num_bands; ++b) w.put(b < ch.band_index.size() ? ch.band_index[b] : 0, 8);
    const uint32_t n = d.frame_length;
    uint32_t i = 2;
    auto value_at = [&](uint32_t k) {
        for (auto [idx, v] : ch.values)
            if (idx == k) return v;
        return 0;
    };
    while (i < n) {
        // The last run is short: with 1024 coefficients the runs start at 2, 10 and so on up to
        // 1018, which leaves six. The decoder has to stop at the frame's end in the same way.
        const uint32_t j = std::min(i + 8, n);
        bool any = false;
        for (uint32_t k = i; k < j; ++k) any = any || value_at(k) != 0;
        // A clear flag means a run of eight with no length code after it. The 4-bit width follows,
        // and width 0 makes the whole run zero with no further bits.
        w.bit(false);
        if (!any) {
            w.put(0, 4);
        } else {
            w.put(12, 4);
            for (uint32_t k = i; k < j; ++k) {
                const int v = value_at(k);
                w.put(static_cast<uint32_t>(std::abs(v)), 12);
                // A zero has no sign bit; writing one would shift everything after it.
                if (v != 0) w.bit(v < 0);
            }
        }
        i = j;
    }
}

// A packet of blocks, each block one Channel per decoder channel.
std::vector<uint8_t> packet(const BinkAudioDecoder& d, const std::vector<std::vector<Channel>>& blocks)
{
    BitWriter w;
    for (const auto& block : blocks) {
        w.put(0, 2);
        for (const Channel& ch : block) put_channel(w, d, ch);
        // Every block ends on a 32-bit boundary. The four bytes put in front of the blocks are 32
        // bits themselves, so counting from the packet's start gives the same boundaries.
        w.align32();
    }
    // The blocks start after four bytes whose content must not matter to the decoder: they are
    // arbitrary here and zero in the packets other tests build by hand.
    std::vector<uint8_t> out = {0xAA, 0xBB, 0xCC, 0xDD};
    out.insert(out.end(), w.bytes.begin(), w.bytes.end());
    return out;
}

// The transform's output as a direct double sum: 2 / sqrt(N) * sum_k x[k] cos(pi k (2m + 1) / 2N).
std::vector<double> cosine_sum(uint32_t n, const std::vector<std::pair<uint32_t, double>>& x)
{
    // With N = 1024 and x[1] = 16000 the factor is 2 * 16000 / 32 = 1000, so the output falls from
    // nearly 1000 to nearly -1000 over the block. Coefficient 0 has the same weight as the others.
    std::vector<double> out(n);
    for (uint32_t m = 0; m < n; ++m) {
        double s = 0;
        for (auto [k, v] : x) s += v * std::cos(kPi * k * (2.0 * m + 1) / (2.0 * n));
        out[m] = 2.0 / std::sqrt(double(n)) * s;
    }
    return out;
}

// Turns a status into text, so that a failed comparison prints the decoder's message and not just
// false.
std::string status_text(const BinkStatus& s)
{
    return s.has_value() ? std::string("ok") : s.error().message();
}

TEST(BinkAudio, frame_length_overlap_and_bands_follow_the_rate)
{
    const struct {
        uint32_t rate;
        bool stereo;
        // `n` is the frame length and `l` the overlap, a sixteenth of it. A last_inner_edge of 0
        // means the case does not check that edge.
        uint32_t n, l, bands, last_inner_edge;
    } cases[] = {
        {11025, false, 512, 32, 20, 0},
        {22050, false, 1024, 64, 23, 882},
        {44100, true, 2048, 128, 25, 1438},
        {48000, false, 2048, 128, 25, 0},
    };
    for (const auto& c : cases) {
        BinkAudioDecoder d = decoder(c.rate, c.stereo);
        EXPECT_EQ(d.frame_length, c.n) << c.rate;
        EXPECT_EQ(d.overlap_length, c.l) << c.rate;
        EXPECT_EQ(d.channels, c.stereo ? 2 : 1);
        EXPECT_EQ(d.num_bands, c.bands) << c.rate;
        EXPECT_EQ(d.band_edges.front(), 2u);
        EXPECT_EQ(d.band_edges.back(), c.n);
        if (c.last_inner_edge) {
            EXPECT_EQ(d.band_edges[d.band_edges.size() - 2], c.last_inner_edge) << c.rate;
        }
    }
    // At 22050 Hz a frame has half as many coefficients for half the rate, so the edges fall at
    // the same indices and the list is only cut sooner: 882 is the last one below 1024, which
    // leaves 23 bands. At 11025 Hz the last below 512 is 492, which leaves 20. There is always one
    // more edge than there are bands.
    EXPECT_EQ(decoder(44100).band_edges,
              (std::vector<uint32_t>{2,   8,   18,  26,  36,  46,  58,  70,  84,  100, 116,  136,  158,
                                     184, 214, 250, 292, 342, 408, 492, 594, 714, 882, 1114, 1438, 2048}));
    const BinkAudioDecoder d = decoder(44100);
    // Index i stands for 10^(0.0664 i), so index 0 is 1 and index 95 is 10^6.308, about 2.03
    // million.
    EXPECT_EQ(d.quantisers[0], 1.0f);
    EXPECT_NEAR(d.quantisers[95], 2.0324e6, 0.0001e6);
}

TEST(BinkAudio, refuses_tracks_it_cannot_decode)
{
    BinkAudioTrack rdft = track(22050);
    rdft.flags = kBinkAudioStereo;
    EXPECT_EQ(init_audio_decoder(rdft).error().message(), "unsupported: RDFT Bink audio");
    EXPECT_EQ(init_audio_decoder(track(0)).error().message(), "invalid bitstream: audio sample rate 0");
    BinkHeader h;
    h.audio_tracks.push_back(track(22050));
    EXPECT_EQ(decode_audio_track(h, {}, 1).error().message(), "no audio track 1");
}

TEST(BinkAudio, a_single_coefficient_matches_a_direct_cosine_sum)
{
    const struct {
        uint32_t rate;
        Channel ch;
        // The coefficients as the transform should receive them, after the quantiser: 100 at index
        // 5 becomes about 215.
        std::vector<std::pair<uint32_t, double>> x;
    } cases[] = {
        {22050, {.c0 = 0, .c1 = 16000}, {{1, 16000}}},
        {22050, {.c0 = -7000}, {{0, -7000}}},
        {22050, {.values = {{10, 1000}}}, {{10, 1000}}},
        {11025, {.values = {{300, -2500}}}, {{300, -2500}}},
        {44100, {.c0 = 3000, .values = {{77, 1500}, {2040, -900}}}, {{0, 3000}, {77, 1500}, {2040, -900}}},
        // Quantiser index 5 (10^0.332) on the band that starts at 18.
        {44100, {.band_index = {0, 0, 5}, .values = {{20, 100}}}, {{20, 100 * std::pow(10.0f, 5 * 0.0664f)}}},
    };
    for (const auto& c : cases) {
        BinkAudioDecoder d = decoder(c.rate);
        std::vector<int16_t> out;
        ASSERT_EQ(status_text(decode_audio_packet(d, packet(d, {{c.ch}}), out)), "ok");
        const uint32_t n = d.frame_length;
        // A block yields all but its last sixteenth, which is held back to fade into the next
        // block: 1024 - 64 = 960 samples. Nothing comes before this first block, so it is compared
        // without a fade.
        ASSERT_EQ(out.size(), n - n / 16);
        const auto expect = cosine_sum(n, c.x);
        for (size_t m = 0; m < out.size(); ++m) ASSERT_NEAR(out[m], expect[m], 1.0) << c.rate << " sample " << m;
    }
}

TEST(BinkAudio, band_quantisers_carry_across_empty_runs_and_cap_at_95)
{
    // At 44100 Hz the bands start at 2, 8, 18, 26, 36, 46, 58. A zero run from 2 to 50 crosses
    // the edges up to 46, so the coefficient at 50 uses band 5's quantiser.
    BinkAudioDecoder d = decoder(44100);
    auto run_packet = [&](int band5) {
        BitWriter w;
        w.put(0, 2);
        put_float29(w, 0);
        put_float29(w, 0);
        for (uint32_t b = 0; b < d.num_bands; ++b) w.put(b == 5 ? band5 : 0, 8);
        w.bit(true).put(4, 4).put(0, 4);              // 2..49, run length 6 x 8
        w.bit(false).put(2, 4).put(3, 2).bit(false);  // 50 = 3, then 51..57 = 0
        // The seven zeros that fill up this run of eight take two bits each and no sign.
        for (int i = 0; i < 7; ++i) w.put(0, 2);
        // Length code 15 is a run of 512. Four of them start at 58, 570, 1082 and 1594, and the
        // last would reach 2106, so the decoder must cut it at 2048.
        for (uint32_t i = 58; i < 2048; i += 512) w.bit(true).put(15, 4).put(0, 4);
        w.align32();
        std::vector<uint8_t> p(4, 0);
        p.insert(p.end(), w.bytes.begin(), w.bytes.end());
        return p;
    };
    auto decode_first = [&](int band5) {
        // A new decoder for each call keeps the tail of an earlier one from fading into the
        // result.
        BinkAudioDecoder fresh = decoder(44100);
        std::vector<int16_t> out;
        EXPECT_EQ(status_text(decode_audio_packet(fresh, run_packet(band5), out)), "ok");
        return out;
    };
    const auto expect = cosine_sum(2048, {{50, 3 * std::pow(10.0f, 12 * 0.0664f)}});
    const auto out = decode_first(12);
    for (size_t m = 0; m < out.size(); ++m) ASSERT_NEAR(out[m], expect[m], 1.0) << m;
    // Indices above 95 count as 95. Both 94 and 95 drive the wave far past the 16-bit range, so
    // their clipped outputs differ only near the zero crossings, and the second check shows that
    // clipping does not hide a change of index.
    EXPECT_EQ(decode_first(200), decode_first(95));
    EXPECT_NE(decode_first(94), decode_first(95));
}

TEST(BinkAudio, blocks_cross_fade_and_channels_interleave)
{
    // Coefficient 0 alone gives a flat block of 2 c / sqrt(N).
    BinkAudioDecoder d = decoder(22050, true);
    const uint32_t n = 1024;
    const uint32_t l = 64;
    const double a0 = 8000;   // channel 0, first block: 500
    const double a1 = -4000;  // channel 1: -250
    const double b0 = 16000;  // second block: 1000 and 500
    const double b1 = 8000;
    auto flat = [&](double c) { return 2 * c / std::sqrt(double(n)); };
    std::vector<int16_t> out;
    ASSERT_EQ(status_text(decode_audio_packet(d, packet(d, {{{.c0 = a0}, {.c0 = a1}}, {{.c0 = b0}, {.c0 = b1}}}), out)),
              "ok");
    // Two channels, two blocks and 960 samples each: 3840 values, with the channels alternating.
    ASSERT_EQ(out.size(), 2u * 2 * (n - l));
    for (uint32_t i = 0; i < n - l; ++i) {
        EXPECT_NEAR(out[2 * i], flat(a0), 1.0);
        EXPECT_NEAR(out[2 * i + 1], flat(a1), 1.0);
    }
    const int16_t* second = out.data() + 2 * (n - l);
    for (uint32_t j = 0; j < l; ++j) {
        for (uint32_t c = 0; c < 2; ++c) {
            // The fade weight counts interleaved samples, so channel 1 is always one step ahead of
            // channel 0. There are 128 steps: channel 0 starts at weight 0 with the old 500, and
            // at j = 32 it is halfway at 64 / 128, which gives 750.
            const double m = j * 2 + c;
            const double count = 2.0 * l;
            const double prev = flat(c == 0 ? a0 : a1);
            const double cur = flat(c == 0 ? b0 : b1);
            EXPECT_NEAR(second[2 * j + c], (m * cur + (count - m) * prev) / count, 1.0) << j << " " << c;
        }
    }
    for (uint32_t j = l; j < n - l; ++j) EXPECT_NEAR(second[2 * j], flat(b0), 1.0);

    // The same two blocks split over two packets fade the same way.
    BinkAudioDecoder e = decoder(22050, true);
    std::vector<int16_t> split;
    ASSERT_TRUE(decode_audio_packet(e, packet(e, {{{.c0 = a0}, {.c0 = a1}}}), split).has_value());
    const std::vector<uint8_t> short_packet = {1, 2, 3, 4};
    ASSERT_TRUE(decode_audio_packet(e, short_packet, split).has_value());  // too short: skipped
    ASSERT_TRUE(decode_audio_packet(e, packet(e, {{{.c0 = b0}, {.c0 = b1}}}), split).has_value());
    // The result can only match if the held-back tail outlives the call and the skipped packet
    // leaves it untouched.
    EXPECT_EQ(split, out);
}

TEST(BinkAudio, samples_saturate_at_the_16_bit_range)
{
    BinkAudioDecoder d = decoder(22050);
    std::vector<int16_t> out;
    // The flat level would be 2 * 4e6 / 32 = 250000, so the sample has to be clamped and not
    // wrapped.
    ASSERT_TRUE(decode_audio_packet(d, packet(d, {{{.c0 = 4e6}}}), out).has_value());
    EXPECT_EQ(out.front(), 32767);
    BinkAudioDecoder e = decoder(22050);
    out.clear();
    ASSERT_TRUE(decode_audio_packet(e, packet(e, {{{.c0 = -4e6}}}), out).has_value());
    EXPECT_EQ(out.back(), -32768);
}

TEST(BinkAudio, refuses_packets_that_end_inside_a_block)
{
    BinkAudioDecoder ref = decoder(22050);
    const std::vector<uint8_t> good = packet(ref, {{{.c0 = 100}}});
    auto error_of = [](std::vector<uint8_t> p) {
        BinkAudioDecoder d = decoder(22050);
        std::vector<int16_t> out;
        auto s = decode_audio_packet(d, p, out);
        // The suffix records whether samples were delivered before the error, which a message
        // alone would not show.
        return status_text(s) + (out.empty() ? "" : " +samples");
    };
    auto cut = [&](size_t bytes) { return std::vector<uint8_t>(good.begin(), good.end() - bytes); };
    auto padded = [&](size_t bytes) {
        auto p = good;
        p.insert(p.end(), bytes, 0);
        return p;
    };
    EXPECT_EQ(error_of(good), "ok +samples");
    EXPECT_EQ(error_of({}), "ok");
    EXPECT_EQ(error_of({1, 2, 3, 4}), "ok");
    EXPECT_EQ(error_of({1, 2, 3, 4, 5}), "invalid bitstream: audio block truncated");
    // A block's fixed fields at this rate take 2 + 2 * 29 + 23 * 8 = 244 bits. These 256 bits
    // cover them and leave 12, enough for two empty runs of 5 bits but not for the whole frame.
    EXPECT_EQ(error_of(std::vector<uint8_t>(4 + 32, 0)), "invalid bitstream: audio coefficients truncated");
    // The good block has 244 bits of fixed fields and 128 runs, 640 bits of them, so 884 in all,
    // padded to 896. Without its last 8 bytes it has 832.
    EXPECT_EQ(error_of(cut(8)), "invalid bitstream: audio coefficients truncated");
    // A block whose bits fit but whose 32-bit aligned end does not: 262 bits in 33 bytes.
    BitWriter w;
    w.put(0, 2);
    put_float29(w, 100);
    put_float29(w, 0);
    w.put(0, 8 * 23);  // 23 bands at 22050 Hz
    // Two runs of 512 cover the frame in 18 bits, which brings 244 to 262. The aligned end would
    // be at bit 288, and only 264 are there.
    w.bit(true).put(15, 4).put(0, 4).bit(true).put(15, 4).put(0, 4);
    ASSERT_EQ(w.bytes.size(), 33u);
    std::vector<uint8_t> unaligned(4, 0);
    unaligned.insert(unaligned.end(), w.bytes.begin(), w.bytes.end());
    EXPECT_EQ(error_of(unaligned), "invalid bitstream: audio block runs past the end of the packet");
    // A further block that lacks its fixed fields; the first block's samples stay.
    EXPECT_EQ(error_of(padded(4)), "invalid bitstream: audio block truncated +samples");
}

TEST(BinkAudio, a_track_past_its_size_bound_fails)
{
    BinkAudioDecoder d = decoder(22050);
    // A block is 960 samples of two bytes. Reaching the limit exactly is allowed; the third block
    // would pass it and fails, while the samples of the first two stay.
    d.byte_limit = 2 * 960 * 2;  // two blocks
    std::vector<int16_t> out;
    const auto p = packet(d, {{{.c0 = 1}}, {{.c0 = 1}}, {{.c0 = 1}}});
    EXPECT_EQ(status_text(decode_audio_packet(d, p, out)), "unsupported: audio track too long");
    EXPECT_EQ(out.size(), 2u * 960);
    EXPECT_EQ(kBinkAudioByteLimit, uint64_t{1} << 30);
}

TEST(BinkAudio, decodes_one_track_of_a_whole_movie)
{
    BinkAudioDecoder d = decoder(22050);
    const auto p0 = packet(d, {{{.c0 = 8000}}});
    const auto p1 = packet(d, {{{.c0 = 16000}}, {{.c0 = 16000}}});
    // Only 32 bits follow the first four bytes, too few for a block's fixed fields, so reading
    // this as audio must fail.
    const auto junk = std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8};
    // Each frame holds one packet per track in track order, so reading track 1 means stepping over
    // track 0's junk by its stored size. The 9s stand in the second frame's video part and must
    // not be taken for audio.
    auto file = bink_test::movie('i', 8, 8, 0, {{44100, 0x3000}, {22050, 0x1000}},
                                 {bink_test::frame_bytes({junk, p0}, {}), bink_test::frame_bytes({junk, p1}, {9, 9})});
    auto h = parse_bink_header(file);
    ASSERT_TRUE(h.has_value());
    auto a = decode_audio_track(*h, file, 1);
    ASSERT_TRUE(a.has_value()) << a.error().message();
    EXPECT_EQ(a->sample_rate, 22050u);
    EXPECT_EQ(a->channels, 1);
    ASSERT_EQ(a->samples.size(), 3u * 960);
    EXPECT_NEAR(a->samples[0], 500, 1);
    EXPECT_NEAR(a->samples.back(), 1000, 1);

    // Track 0's packets are not valid audio, and the error ends the whole track.
    EXPECT_EQ(decode_audio_track(*h, file, 0).error().message(), "invalid bitstream: audio block truncated");
}

}  // namespace
}  // namespace vask
