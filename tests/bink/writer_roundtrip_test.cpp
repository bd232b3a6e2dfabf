// Movies from the writer through the decoder, against expectations worked out
// here: by hand for single blocks, by a direct cosine sum for audio, and by the
// writer's own picture for frames that mix every block kind.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "bink/audio.hpp"
#include "bink/lib.hpp"
#include "bink/video.hpp"
#include "tools/bink_writer.hpp"

namespace vask {
namespace {

using Kind = BinkBlockKind;

// Visible pixels of one decoder plane, tightly packed.
std::vector<uint8_t> visible(const BinkVideoDecoder& dec, uint32_t p)
{
    // Going through at() leaves the decoder's own row layout out of the result, so it compares
    // directly with a picture of width times height bytes.
    const BinkPlane& pl = dec.plane(p);
    std::vector<uint8_t> out;
    for (uint32_t y = 0; y < pl.height; ++y)
        for (uint32_t x = 0; x < pl.width; ++x) out.push_back(pl.at(x, y));
    return out;
}

// The bytes stay beside the header because packets are cut from them later, frame by frame, using
// the header.
struct Decoded {
    BinkHeader header;
    std::vector<uint8_t> file;
};

// A file that does not parse is recorded as a failure but does not stop the test: the caller gets
// a default header with the same bytes. The header is read before the bytes are moved into the
// result.
Decoded parse(std::vector<uint8_t> file)
{
    auto h = parse_bink_header(file);
    EXPECT_TRUE(h.has_value()) << (h.has_value() ? "" : h.error().message());
    return {h.has_value() ? *h : BinkHeader{}, std::move(file)};
}

// Decodes every frame, calling `check(frame, decoder)` after each.
template <class F>
void decode_all(const Decoded& d, F check)
{
    // One decoder serves the whole movie and the frames go in order, because skip, motion and
    // inter blocks build on the picture the frame before left in it.
    BinkVideoDecoder dec = bink_video_decoder_new(d.header);
    for (uint64_t f = 0; f < d.header.frame_count(); ++f) {
        auto pk = split_frame_packets(d.header, d.file, f);
        // A fatal assertion here leaves only this function: later frames go unchecked, but the
        // calling test carries on.
        ASSERT_TRUE(pk.has_value()) << pk.error().message();
        auto st = decode_video_frame(dec, pk->video);
        ASSERT_TRUE(st.has_value()) << "frame " << f << ": " << st.error().message();
        check(f, dec);
    }
}

// Gives every plane one block, which suits an 8x8 movie. Only the luma block gets the wanted kind;
// the others keep their default.
BinkFrameCode one_block(Kind kind)
{
    BinkFrameCode f;
    for (auto& p : f.planes) p.blocks.resize(1);
    f.planes[0].blocks[0].kind = kind;
    return f;
}

TEST(BinkWriterRoundTrip, ContainerTracksAndPackets)
{
    BinkWriterMovie m;
    m.revision = 'g';
    m.width = 33;
    m.height = 17;
    m.rate_num = 30000;
    m.rate_den = 1001;
    m.video_flags = 0x100000;
    // The rates are 11025, 22050 and 33075, and only the middle track is stereo. Packet sizes over
    // the three frames are 3, 0 and t bytes, so frame 1 has no payload in any track, and track 0
    // is empty in frame 2 as well.
    for (uint32_t t = 0; t < 3; ++t) {
        BinkWriterTrack tr;
        tr.sample_rate = static_cast<uint16_t>(11025 * (t + 1));
        tr.stereo = t == 1;
        tr.track_id = 100 + t;
        tr.packets = {{1, 2, 3}, {}, std::vector<uint8_t>(t, 9)};
        m.tracks.push_back(tr);
    }
    m.video = {{7, 7}, {}, {1}};
    Decoded d = parse(write_bink_movie(m));
    EXPECT_EQ(d.header.revision, 'g');
    EXPECT_EQ(d.header.width, 33u);
    EXPECT_EQ(d.header.height, 17u);
    EXPECT_EQ(d.header.frame_rate_num, 30000u);
    EXPECT_EQ(d.header.frame_rate_den, 1001u);
    EXPECT_TRUE(d.header.has_alpha());
    ASSERT_EQ(d.header.audio_tracks.size(), 3u);
    // Track 1 is the stereo one. The whole flag word is compared, so an extra flag fails here too.
    EXPECT_EQ(d.header.audio_tracks[1].flags, 0x3000);
    EXPECT_EQ(d.header.audio_tracks[2].sample_rate, 33075u);
    EXPECT_EQ(d.header.audio_tracks[2].track_id, 102u);
    ASSERT_EQ(d.header.frame_count(), 3u);
    EXPECT_TRUE(d.header.frames[0].keyframe);
    EXPECT_FALSE(d.header.frames[1].keyframe);
    for (uint64_t f = 0; f < 3; ++f) {
        auto pk = split_frame_packets(d.header, d.file, f);
        ASSERT_TRUE(pk.has_value());
        for (uint32_t t = 0; t < 3; ++t) {
            // Audio packets must come back at their exact length, the odd 3-byte one and the empty
            // ones included.
            const auto& want = m.tracks[t].packets[f];
            EXPECT_EQ(std::vector<uint8_t>(pk->audio[t].begin(), pk->audio[t].end()), want) << f << " " << t;
        }
        // Odd frames are padded with one zero byte on the video packet so offsets stay even.
        std::vector<uint8_t> video = m.video[f];
        // Adding a single zero still checks the length: a packet two bytes longer, or one padded
        // with another value, does not match.
        if (video.size() != pk->video.size()) video.push_back(0);
        EXPECT_EQ(std::vector<uint8_t>(pk->video.begin(), pk->video.end()), video) << f;
    }
}

// Single luma blocks with results known by hand: DC 8v gives v, inter adds
// modulo 256, fill and raw write their colours, motion copies the previous frame.
TEST(BinkWriterRoundTrip, SingleBlocksByHand)
{
    BinkWriterMovie m;
    m.width = 8;
    m.height = 8;
    m.video_flags = 0x20000;
    // One writer makes all five frames, since the inter blocks are coded on top of what earlier
    // frames left. Its size and flags repeat those of the movie, whose header sets up the decoder.
    BinkVideoWriter w(8, 8, 'i', 0x20000);

    BinkFrameCode intra = one_block(Kind::Intra);
    intra.planes[0].blocks[0].dct.coefficients[0] = 8 * 250;
    m.video.push_back(w.encode_frame(intra));

    BinkFrameCode inter = one_block(Kind::Inter);
    inter.planes[0].blocks[0].dct.coefficients[0] = 8 * 10;
    m.video.push_back(w.encode_frame(inter));

    // i * 4 runs from 0 to 252 without wrapping, so all 64 pixels differ and swapped rows or
    // columns would show.
    BinkFrameCode raw = one_block(Kind::Raw);
    for (uint32_t i = 0; i < 64; ++i) raw.planes[0].blocks[0].pixels[i] = static_cast<uint8_t>(i * 4);
    m.video.push_back(w.encode_frame(raw));

    // Makes the block flat again after the raw ramp, so the inter block that follows has a single
    // base value and a single expected result.
    BinkFrameCode fill = one_block(Kind::Fill);
    fill.planes[0].blocks[0].colour = 0x10;
    m.video.push_back(w.encode_frame(fill));

    BinkFrameCode inter_neg = one_block(Kind::Inter);
    inter_neg.planes[0].blocks[0].dct.coefficients[0] = -8 * 20;
    m.video.push_back(w.encode_frame(inter_neg));

    // The frames form a chain: 2000 / 8 = 250; 250 + 10 = 260, which wraps to 4; the raw ramp; the
    // fill of 16; 16 - 20 = -4, which wraps to 252. The raw entry is empty because that frame is
    // not flat and is checked by its own branch.
    const std::vector<std::vector<uint8_t>> want = {std::vector<uint8_t>(64, 250),
                                                    std::vector<uint8_t>(64, 4),
                                                    {},
                                                    std::vector<uint8_t>(64, 0x10),
                                                    std::vector<uint8_t>(64, 252)};
    decode_all(parse(write_bink_movie(m)), [&](uint64_t f, const BinkVideoDecoder& dec) {
        std::vector<uint8_t> got = visible(dec, 0);
        if (f == 2) {
            for (uint32_t i = 0; i < 64; ++i) EXPECT_EQ(got[i], i * 4) << i;
        } else {
            EXPECT_EQ(got, want[f]) << "frame " << f;
        }
    });
}

TEST(BinkWriterRoundTrip, MotionCopiesThePreviousFrame)
{
    // A 16x16 luma of four raw blocks, then every block moved by (-3, -2) or (+1, +1) where it stays inside.
    BinkVideoWriter w(16, 16, 'i', 0x20000);
    BinkPicture pic;
    pic.planes[0].resize(256);
    // As 7 is odd, i * 7 + 3 takes each of the 256 byte values exactly once. Every pixel is
    // therefore unique, and a copy from any wrong place shows up.
    for (uint32_t i = 0; i < 256; ++i) pic.planes[0][i] = static_cast<uint8_t>(i * 7 + 3);
    BinkWriterMovie m;
    m.width = m.height = 16;
    m.video_flags = 0x20000;
    m.video.push_back(w.encode_picture(pic));
    BinkFrameCode mv;
    mv.planes[0].blocks.resize(4);
    // In block order: top left, top right, bottom left, bottom right. Each source square stays
    // inside the 16x16 plane; the last block, for example, starts at (8, 8) and reads x 5..12 and
    // y 6..13.
    const int8_t off[4][2] = {{1, 1}, {-3, 0}, {2, -2}, {-3, -2}};
    for (uint32_t b = 0; b < 4; ++b) {
        mv.planes[0].blocks[b].kind = Kind::Motion;
        mv.planes[0].blocks[b].motion_x = off[b][0];
        mv.planes[0].blocks[b].motion_y = off[b][1];
    }
    m.video.push_back(w.encode_frame(mv));
    decode_all(parse(write_bink_movie(m)), [&](uint64_t f, const BinkVideoDecoder& dec) {
        std::vector<uint8_t> got = visible(dec, 0);
        for (uint32_t y = 0; y < 16; ++y)
            for (uint32_t x = 0; x < 16; ++x) {
                const uint32_t b = (y / 8) * 2 + x / 8;
                // A negative offset becomes a huge unsigned number, but the sum wraps back to the
                // right place: 8 plus -3 gives 5. Frame 0 is checked against its own position,
                // which also proves the source of the copies is exact.
                const uint32_t sx = f == 0 ? x : x + off[b][0], sy = f == 0 ? y : y + off[b][1];
                EXPECT_EQ(got[y * 16 + x], pic.planes[0][sy * 16 + sx]) << f << " " << x << "," << y;
            }
    });
}

// The picture mode of the writer against the decoder: every block kind, in
// every plane, over three frames, for each revision with and without alpha
// and greyscale, and with every prefix-code table for the symbol maps.
struct MixCase {
    uint8_t revision;
    uint32_t flags;
    // Passed to set_symbol_table; mix_cases uses 0 to 15.
    uint8_t table;
};

class BinkWriterMix : public ::testing::TestWithParam<MixCase> {};

// Fills each 8x8 block with one of four textures, so that the various block kinds meet content
// that suits them and content that does not. Plane 3 is left empty without alpha.
BinkPicture test_picture(uint32_t w, uint32_t h, uint32_t frame, bool alpha)
{
    BinkPicture pic;
    for (uint32_t p = 0; p < (alpha ? 4u : 3u); ++p) {
        const BinkPlaneGeometry g = bink_plane_geometry(w, h, p);
        pic.planes[p].resize(size_t{g.width} * g.height);
        for (uint32_t y = 0; y < g.height; ++y)
            for (uint32_t x = 0; x < g.width; ++x) {
                const uint32_t bx = x / 8, by = y / 8;
                uint8_t v;
                // Adding the frame number moves each block on to the next texture every frame.
                // Block (1, 0) of plane 0 is two-coloured in frame 0, striped in frame 1 and
                // many-coloured in frame 2.
                switch ((bx + by * 3 + frame + p) % 4) {
                    case 0:
                        v = static_cast<uint8_t>(40 * p + 10 * frame + 17);
                        break;  // flat
                    case 1:
                        v = static_cast<uint8_t>(((x ^ y) & 1) ? 200 : 31 + frame);
                        break;  // two colours
                    case 2:
                        // The value holds for cells 3 pixels wide and 2 high, which gives short
                        // runs along a row; larger sums wrap to a byte.
                        v = static_cast<uint8_t>((x / 3 + y / 2) * 23 + frame * 5);
                        break;  // stripes for runs
                    default:
                        v = static_cast<uint8_t>((x * 131 + y * 71 + frame * 13 + p) & 0xFF);
                        break;
                }
                pic.planes[p][size_t{y} * g.width + x] = v;
            }
    }
    return pic;
}

// Encodes three planned frames, keeps the writer's own reconstruction of each, then decodes the
// file and compares plane by plane. The reference is the reconstruction, not the source picture,
// because a planned kind need not reproduce its block exactly.
TEST_P(BinkWriterMix, EveryBlockKindMatchesTheWritersPicture)
{
    const MixCase c = GetParam();
    // Neither side is a multiple of 8 (44 = 5 * 8 + 4, 37 = 4 * 8 + 5), so the blocks at the right
    // and bottom edges are only partly visible.
    const uint32_t width = 44, height = 37;
    const bool alpha = (c.flags & 0x100000) != 0;
    const bool grey = (c.flags & 0x20000) != 0;
    BinkVideoWriter w(width, height, c.revision, c.flags);
    w.set_symbol_table(c.table);
    BinkWriterMovie m;
    m.revision = c.revision;
    m.width = width;
    m.height = height;
    m.video_flags = c.flags;
    std::vector<BinkPicture> expected;
    const Kind kinds[] = {Kind::Skip,  Kind::Scaled, Kind::Motion, Kind::Run,     Kind::Residue,
                          Kind::Intra, Kind::Fill,   Kind::Inter,  Kind::Pattern, Kind::Raw};
    const Kind subs[] = {Kind::Run, Kind::Intra, Kind::Fill, Kind::Pattern, Kind::Raw};
    for (uint32_t f = 0; f < 3; ++f) {
        BinkVideoWriter::Plan plan;
        // Plans all four planes even without alpha; plane 3 is then left out of the comparison.
        for (uint32_t p = 0; p < 4; ++p) {
            const BinkPlaneGeometry g = bink_plane_geometry(width, height, p);
            for (uint32_t by = 0; by < g.blocks_y; ++by)
                for (uint32_t bx = 0; bx < g.blocks_x; ++bx) {
                    const uint32_t i = by * g.blocks_x + bx;
                    BinkVideoWriter::PlanEntry e;
                    // In plane 0 of frame 0, remainders 0, 2, 4 and 7 would be Skip, Motion,
                    // Residue and Inter, which build on a previous picture, so Raw takes their
                    // place. Otherwise the kind moves on 3 places per frame: block 4 of plane 2 in
                    // frame 1 gets (4 + 3 + 2) % 10 = 9, Raw.
                    e.kind = f == 0 && (i % 10 == 0 || i % 10 == 2 || i % 10 == 4 || i % 10 == 7)
                                 ? Kind::Raw
                                 : kinds[(i + f * 3 + p) % 10];
                    // This moves 1 place per frame against 3 for the kind, so the pairing changes.
                    // In plane 0, Scaled falls on remainders 1, 8 and 5 in frames 0, 1 and 2, and
                    // is paired with Intra, Raw and Fill.
                    e.sub_kind = subs[(i + f) % 5];
                    e.run_pattern = static_cast<uint8_t>((i * 5 + f) % 16);
                    // Offsets that stay inside the plane's bytes; -1 at the left edge reads the row above.
                    e.motion_x = static_cast<int8_t>(bx == 0 ? (by > 0 ? -1 : 1) : -1 - static_cast<int>(f));
                    // The top row of blocks has nothing above it, so it moves down by the frame
                    // number, 0 to 2 rows; the others read one row up.
                    e.motion_y = static_cast<int8_t>(by == 0 ? static_cast<int>(f) : -1);
                    // Entries go in row by row, so an entry's position in the plan equals i.
                    plan[p].push_back(e);
                }
        }
        m.video.push_back(w.encode_picture(test_picture(width, height, f, alpha), &plan));
        // Taken straight after the encode, before the next frame changes the writer's picture.
        expected.push_back(w.decoded());
    }
    decode_all(parse(write_bink_movie(m)), [&](uint64_t f, const BinkVideoDecoder& dec) {
        for (uint32_t p = 0; p < 4; ++p) {
            if (p == 3 && !alpha) continue;
            if ((p == 1 || p == 2) && grey) {
                // Greyscale movies must show neutral chroma, 128 throughout, whatever the source
                // picture held there. Both chroma planes have the same size, so plane 1 gives the
                // count for either.
                EXPECT_EQ(visible(dec, p), std::vector<uint8_t>(expected[f].planes[1].size(), 128));
                continue;
            }
            EXPECT_EQ(visible(dec, p), expected[f].planes[p]) << "frame " << f << " plane " << p;
        }
    });
}

// Six revisions times four flag sets with table 0 make 24 cases; tables 1 to 15 add 15 more, odd
// ones on 'i' and even ones on 'f', for 39 in all.
std::vector<MixCase> mix_cases()
{
    std::vector<MixCase> out;
    for (uint8_t rev = 'd'; rev <= 'i'; ++rev)
        for (uint32_t flags : {0u, 0x100000u, 0x20000u, 0x120000u}) out.push_back({rev, flags, 0});
    for (uint8_t t = 1; t < 16; ++t) out.push_back({static_cast<uint8_t>(t % 2 ? 'i' : 'f'), 0, t});
    return out;
}

INSTANTIATE_TEST_SUITE_P(All, BinkWriterMix, ::testing::ValuesIn(mix_cases()), [](const auto& info) {
    const MixCase& c = info.param;
    // Test names must be unique and hold only letters, digits and underscores. Revision 'g' with
    // both flags becomes "g_alpha_grey_table0".
    return std::string(1, static_cast<char>(c.revision)) + (c.flags & 0x100000 ? "_alpha" : "") +
           (c.flags & 0x20000 ? "_grey" : "") + "_table" + std::to_string(c.table);
});

// ---- audio ----

// 2/sqrt(N) * sum of c[k] cos(pi k (2m+1) / 2N), in double precision.
std::vector<double> cosine_block(uint32_t n, const std::vector<std::pair<uint32_t, double>>& coefs)
{
    // Coefficient 0 gives a constant: with n = 2048 and c = 100, every sample is 200 / 45.25,
    // about 4.42.
    std::vector<double> out(n, 0.0);
    for (uint32_t m = 0; m < n; ++m)
        for (auto [k, c] : coefs)
            out[m] += 2.0 / std::sqrt(double(n)) * c * std::cos(std::numbers::pi * k * (2.0 * m + 1) / (2.0 * n));
    return out;
}

// A refused track is recorded as a failure and comes back as a default BinkAudio, so callers still
// check the sample count before they index.
BinkAudio decode_track(const std::vector<uint8_t>& file, uint64_t track)
{
    Decoded d = parse(file);
    auto a = decode_audio_track(d.header, d.file, track);
    EXPECT_TRUE(a.has_value()) << (a.has_value() ? "" : a.error().message());
    return a.has_value() ? *a : BinkAudio{};
}

TEST(BinkWriterAudio, SingleCoefficientMatchesCosineSum)
{
    // Coefficient 1 goes through the stored float, 5 and 600 through quantised runs.
    for (auto [rate, k, value] : std::vector<std::tuple<uint16_t, uint32_t, float>>{
             {22050, 5, 20000.0f}, {22050, 1, 12345.0f}, {11025, 300, -9000.0f}, {44100, 600, 31000.0f}}) {
        const uint32_t n = bink_audio_frame_length(rate);
        BinkWriterMovie m;
        BinkWriterTrack t;
        t.sample_rate = rate;
        t.packets = {encode_bink_audio_packet(rate, false, {bink_audio_tone_block(rate, false, k, value, 0)})};
        m.tracks.push_back(t);
        // Audio packets travel with frames, so the movie needs a frame for each of them. The video
        // packet can be empty, as no picture is decoded here.
        m.video = {{}};
        BinkAudio a = decode_track(write_bink_movie(m), 0);
        // The last sixteenth of a block is held back to be blended with the next one. At 22050 a
        // block is 1024 samples long, so 960 come out.
        ASSERT_EQ(a.samples.size(), n - n / 16) << rate;
        EXPECT_EQ(a.channels, 1);
        const std::vector<double> want = cosine_block(n, {{k, value}});
        for (uint32_t i = 0; i < a.samples.size(); ++i)
            ASSERT_NEAR(a.samples[i], want[i], 1.0) << rate << " k " << k << " sample " << i;
    }
}

TEST(BinkWriterAudio, StereoBlocksCrossFade)
{
    const uint16_t rate = 44100;
    // l is the overlap, n / 16. Each block yields n - l = 1920 samples per channel.
    const uint32_t n = 2048, l = 128;
    BinkAudioBlock a = bink_audio_tone_block(rate, true, 3, 5000, 0);
    // The channels get different coefficients, so swapped or mixed channels cannot pass.
    a.coefficients[1][10] = -7000;
    BinkAudioBlock b = bink_audio_tone_block(rate, true, 20, 4000, 0);
    b.coefficients[1][0] = 100;
    BinkWriterMovie m;
    BinkWriterTrack t;
    t.sample_rate = rate;
    t.stereo = true;
    // The second block in a packet of its own, the frame after.
    t.packets = {encode_bink_audio_packet(rate, true, {a}), encode_bink_audio_packet(rate, true, {b})};
    m.tracks.push_back(t);
    m.video = {{}, {}};
    BinkAudio got = decode_track(write_bink_movie(m), 0);
    ASSERT_EQ(got.channels, 2);
    // Two blocks of two channels, 7680 interleaved values in all.
    ASSERT_EQ(got.samples.size(), 2 * 2 * (n - l));
    const std::vector<double> a0 = cosine_block(n, {{3, 5000}}), a1 = cosine_block(n, {{10, -7000}});
    const std::vector<double> b0 = cosine_block(n, {{20, 4000}}), b1 = cosine_block(n, {{0, 100}});
    // The first block has nothing before it to blend with, so it must match the plain cosine sum
    // from sample 0.
    for (uint32_t j = 0; j < n - l; ++j) {
        ASSERT_NEAR(got.samples[2 * j], a0[j], 1.0) << j;
        ASSERT_NEAR(got.samples[2 * j + 1], a1[j], 1.0) << j;
    }
    for (uint32_t j = 0; j < n - l; ++j)
        for (uint32_t c = 0; c < 2; ++c) {
            double want = c == 0 ? b0[j] : b1[j];
            if (j < l) {
                // The weight follows the interleaved position, so the two channels differ by one
                // step of 256. At j = 0 the left sample is all old block and the right one has
                // 1/256 of the new; at j = 64 the left is half and half. The old part is the tail
                // held back from the first block, which must survive the packet boundary.
                const double mm = j * 2.0 + c, count = 2.0 * l;
                const double prev = c == 0 ? a0[n - l + j] : a1[n - l + j];
                want = (mm * want + (count - mm) * prev) / count;
            }
            ASSERT_NEAR(got.samples[2 * (n - l + j) + c], want, 1.0) << j << " ch " << c;
        }
}

TEST(BinkWriterAudio, SilenceAndManyBlocksPerPacket)
{
    // Two tracks: silence, and a tone of four blocks in one packet; the silent
    // solid movie helper carries enough blocks for its frames.
    const uint16_t rate = 22050;
    BinkWriterMovie m;
    BinkWriterTrack silent, tone;
    silent.sample_rate = tone.sample_rate = rate;
    silent.packets = {encode_bink_audio_packet(
        rate, false, std::vector<BinkAudioBlock>(3, bink_audio_tone_block(rate, false, 0, 0, 0)))};
    // The same tone block four times, so every join blends the tail of one with the start of an
    // equal one.
    tone.packets = {encode_bink_audio_packet(
        rate, false, std::vector<BinkAudioBlock>(4, bink_audio_tone_block(rate, false, 64, 8000, 0)))};
    m.tracks = {silent, tone};
    m.video = {{}};
    const auto file = write_bink_movie(m);
    BinkAudio s = decode_track(file, 0);
    EXPECT_EQ(s.samples, std::vector<int16_t>(3 * 960, 0));
    BinkAudio t = decode_track(file, 1);
    ASSERT_EQ(t.samples.size(), 4u * 960);
    // Coefficient 64 repeats every 2N/(2*64+1) ... check the peak instead: the tone keeps its amplitude.
    int peak = 0;
    for (int16_t v : t.samples) peak = std::max(peak, std::abs(int{v}));
    // 32 is the square root of the 1024-sample block, so the amplitude is 500. The samples fall
    // beside the crest, where the cosine reaches at most cos(pi / 32) = 0.995, so the peak is
    // about 497.6 and the tolerance leaves little to spare.
    EXPECT_NEAR(peak, 2.0 * 8000 / 32.0, 2.0);

    BinkAudio solid = decode_track(make_solid_movie(16, 16, 15, 0, 0, 0, 22050), 0);
    // A lower bound, because samples come in whole blocks: 22050 is not a multiple of 960, and 23
    // blocks already give 22080.
    EXPECT_GE(solid.samples.size(), 22050u);
    EXPECT_TRUE(std::all_of(solid.samples.begin(), solid.samples.end(), [](int16_t v) { return v == 0; }));
}

TEST(BinkWriterAudio, TrackWithoutTheDctFlagIsRefused)
{
    BinkWriterMovie m;
    BinkWriterTrack t;
    t.rdft = true;
    t.packets = {encode_bink_audio_packet(22050, false, {bink_audio_tone_block(22050, false, 5, 100, 0)})};
    m.tracks = {t};
    m.video = {{}};
    Decoded d = parse(write_bink_movie(m));
    // Called directly, since decode_track would record the expected refusal as a failure. The
    // movie itself still parses; the refusal comes only when the track is decoded.
    auto a = decode_audio_track(d.header, d.file, 0);
    ASSERT_FALSE(a.has_value());
    EXPECT_EQ(a.error().message(), "unsupported: RDFT Bink audio");
}

TEST(BinkWriterRoundTrip, SolidMovieShowsItsColour)
{
    Decoded d = parse(make_solid_movie(23, 11, 3, 200, 40, 90));
    decode_all(d, [&](uint64_t, const BinkVideoDecoder& dec) {
        const std::vector<uint8_t> rgba = frame_to_rgba(dec);
        ASSERT_EQ(rgba.size(), 23u * 11 * 4);
        // Checked after every frame, not just the first. The colours may be off by 2 from the
        // conversion to luma and chroma and back, but alpha must be exact.
        for (size_t i = 0; i < rgba.size(); i += 4) {
            EXPECT_NEAR(rgba[i], 200, 2);
            EXPECT_NEAR(rgba[i + 1], 40, 2);
            EXPECT_NEAR(rgba[i + 2], 90, 2);
            EXPECT_EQ(rgba[i + 3], 255);
        }
    });
}

// Rows of 40 blocks: long runs of one kind (the repeat symbols for 4, 8, 12
// and 32 blocks), and DC values in several groups of 8, some all equal.
TEST(BinkWriterRoundTrip, LongRowsOfKindsAndDcValues)
{
    const uint32_t width = 320, height = 32, bw = 40;
    BinkVideoWriter w(width, height, 'i', 0x20000);
    BinkWriterMovie m;
    m.width = width;
    m.height = height;
    m.video_flags = 0x20000;
    std::vector<BinkPicture> expected;
    for (uint32_t f = 0; f < 2; ++f) {
        BinkPicture pic;
        pic.planes[0].resize(width * height);
        BinkVideoWriter::Plan plan;
        for (uint32_t by = 0; by < 4; ++by)
            for (uint32_t bx = 0; bx < bw; ++bx) {
                // Row 0 has 33 Fill, 1 Raw and 6 Intra blocks; row 1 has 12 Skip and 28 Intra; row
                // 2 has 9 Fill, 5 Skip and 26 Inter. Row 3 starts with 4 Skip and then changes
                // kind after at most two blocks, which leaves no long runs.
                Kind k;
                if (by == 0)
                    k = bx < 33 ? Kind::Fill : bx == 33 ? Kind::Raw : Kind::Intra;
                else if (by == 1)
                    k = bx < 12 ? Kind::Skip : Kind::Intra;
                else if (by == 2)
                    k = bx < 9 ? Kind::Fill : bx < 14 ? Kind::Skip : Kind::Inter;
                else
                    k = bx < 4 ? Kind::Skip : bx % 3 ? Kind::Inter : Kind::Fill;
                BinkVideoWriter::PlanEntry e;
                e.kind = k;
                plan[0].push_back(e);
                // Blocks 12 to 19 of row 1 share the value 77, which gives eight equal DC values
                // in a row. The other values wrap to a byte, and f * 150 shifts them between the
                // frames.
                const uint8_t v =
                    static_cast<uint8_t>(by == 1 && bx >= 12 && bx < 20 ? 77 : (bx * 37 + by * 61 + f * 150));
                for (uint32_t y = 0; y < 8; ++y)
                    for (uint32_t x = 0; x < 8; ++x) pic.planes[0][(by * 8 + y) * width + bx * 8 + x] = v;
            }
        m.video.push_back(w.encode_picture(pic, &plan));
        // Skip blocks keep earlier content instead of pic's values, so the writer's result is the
        // reference.
        expected.push_back(w.decoded());
    }
    decode_all(parse(write_bink_movie(m)), [&](uint64_t f, const BinkVideoDecoder& dec) {
        EXPECT_EQ(visible(dec, 0), expected[f].planes[0]) << "frame " << f;
    });
    // Intra blocks are flat at the block's value.
    EXPECT_EQ(expected[0].planes[0][8 * width + 15 * 8], 77);
}

TEST(BinkWriterRoundTrip, RgbaPictureComesBackWithinRounding)
{
    // Colours flat over each 2x2 square, so chroma averaging loses nothing; alpha varies per pixel.
    RgbaImage img(19, 13);
    for (uint32_t y = 0; y < img.height; ++y)
        for (uint32_t x = 0; x < img.width; ++x) {
            uint8_t* px = img.at(x, y);
            // No channel wraps at this size: red ends at 9 * 25 = 225, green at 255 - 180 = 75,
            // blue at 15 * 17 = 255 and alpha at 18 * 13 + 12 = 246. With odd sides, the last
            // column and row are squares cut in half.
            px[0] = static_cast<uint8_t>(x / 2 * 25);
            px[1] = static_cast<uint8_t>(255 - y / 2 * 30);
            px[2] = static_cast<uint8_t>((x / 2 + y / 2) * 17);
            px[3] = static_cast<uint8_t>(x * 13 + y);
        }
    BinkVideoWriter w(img.width, img.height, 'i', 0x100000);
    BinkWriterMovie m;
    m.width = img.width;
    m.height = img.height;
    m.video_flags = 0x100000;
    m.video.push_back(w.encode_picture(bink_picture_from_rgba(img)));
    decode_all(parse(write_bink_movie(m)), [&](uint64_t, const BinkVideoDecoder& dec) {
        const std::vector<uint8_t> rgba = frame_to_rgba(dec);
        ASSERT_EQ(rgba.size(), img.pixels.size());
        // Alpha is a plane of its own with no colour conversion, so it must come back exactly; the
        // colours may be off by 3.
        for (size_t i = 0; i < rgba.size(); ++i) ASSERT_NEAR(rgba[i], img.pixels[i], i % 4 == 3 ? 0 : 3) << i;
    });
}

}  // namespace
}  // namespace vask
