/*
 * Builds small Bink files in memory and checks how they are parsed and split. parse_bink_header
 * reads the picture, track and index data, and split_frame_packets then uses that result, together
 * with the file bytes, to cut one frame into its audio packets and a video packet. Some tests
 * first patch or shorten the bytes and compare the exact error text, often with a file offset.
 * Those offsets rest on the layout: 44 fixed bytes, 12 per audio track, then 4 per index entry,
 * with one entry more than there are frames.
 */
#include "bink/lib.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>

#include "tests/bink/bink_fixtures.hpp"

namespace vask {
namespace {

using bink_test::frame_bytes;
using bink_test::movie;
using bink_test::TrackSpec;

std::vector<uint8_t> bytes_of(std::string_view s)
{
    return {s.begin(), s.end()};
}

// Overwrites four bytes in place, little-endian. Nothing is checked here, so at + 4 must not
// exceed b.size().
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    store_le<uint32_t>(b.data() + at, v);
}

// Folds success and failure into one string, so a table of cases can hold both as plain text.
std::string error_of(const std::vector<uint8_t>& b)
{
    auto h = parse_bink_header(b);
    return h.has_value() ? std::string("ok") : h.error().message();
}

TEST(BinkContainer, reads_the_header_tracks_and_frame_index)
{
    // Each audio packet has a 4-byte length before it, so this frame takes 4 + 3 + 4 + 0 + 3 = 14
    // bytes. Bit 0 of an index entry is the keyframe flag, which is why an odd offset would not
    // do.
    const std::vector<uint8_t> f0 = frame_bytes({{1, 2, 3}, {}}, {9, 9, 9});  // offsets stay even
    const std::vector<uint8_t> f1 = frame_bytes({{4, 4}, {5, 6}}, {});
    auto file = movie('g', 320, 200, 0x120000, {{44100, 0x3000}, {22050, 0x1000}}, {f0, f1}, 0b01);
    // The end entry's keyframe bit means nothing.
    const size_t index_at = 44 + 12 * 2;
    // The entries sit at 68, 72 and 76, and this sets bit 0 of the last. If the parser kept that
    // bit in the offset, the size of frame 1 would come out as 13 instead of 12.
    put32(file, index_at + 8, load_le<uint32_t>(file.data() + index_at + 8) | 1);

    auto h = parse_bink_header(file);
    ASSERT_TRUE(h.has_value()) << h.error().message();
    EXPECT_EQ(h->revision, 'g');
    EXPECT_EQ(h->width, 320u);
    EXPECT_EQ(h->height, 200u);
    EXPECT_EQ(h->frame_rate_num, 30u);
    EXPECT_EQ(h->frame_rate_den, 1u);
    EXPECT_TRUE(h->has_alpha());
    EXPECT_TRUE(h->greyscale());
    ASSERT_EQ(h->audio_tracks.size(), 2u);
    EXPECT_EQ(h->audio_tracks[0].sample_rate, 44100u);
    EXPECT_EQ(h->audio_tracks[0].flags, 0x3000);
    EXPECT_EQ(h->audio_tracks[0].largest_decoded_size, 4096u);
    EXPECT_EQ(h->audio_tracks[1].track_id, 8u);
    ASSERT_EQ(h->frame_count(), 2u);
    EXPECT_EQ(h->frames[0].offset, index_at + 12);
    EXPECT_EQ(h->frames[0].size, f0.size());
    EXPECT_TRUE(h->frames[0].keyframe);
    EXPECT_FALSE(h->frames[1].keyframe);
    EXPECT_EQ(h->frames[1].size, f1.size());

    auto p0 = split_frame_packets(*h, file, 0);
    ASSERT_TRUE(p0.has_value());
    ASSERT_EQ(p0->audio.size(), 2u);
    EXPECT_EQ(std::vector<uint8_t>(p0->audio[0].begin(), p0->audio[0].end()), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_TRUE(p0->audio[1].empty());
    EXPECT_EQ(std::vector<uint8_t>(p0->video.begin(), p0->video.end()), (std::vector<uint8_t>{9, 9, 9}));
    EXPECT_TRUE(p0->keyframe);

    // Audio packets that fill the frame leave an empty video packet.
    auto p1 = split_frame_packets(*h, file, 1);
    ASSERT_TRUE(p1.has_value());
    EXPECT_EQ(p1->audio[1].size(), 2u);
    EXPECT_TRUE(p1->video.empty());

    EXPECT_EQ(split_frame_packets(*h, file, 2).error().message(), "no frame 2");
}

TEST(BinkContainer, an_empty_index_needs_its_end_entry)
{
    auto file = movie('i', 8, 8, 0, {}, {});
    // 44 fixed bytes plus the lone 4-byte end entry; cutting to 44 below removes just that entry.
    ASSERT_EQ(file.size(), 48u);
    auto h = parse_bink_header(file);
    ASSERT_TRUE(h.has_value());
    EXPECT_EQ(h->frame_count(), 0u);
    file.resize(44);
    EXPECT_EQ(error_of(file), "truncated frame index at offset 0x2c");
}

TEST(BinkContainer, refuses_bad_headers_with_their_messages)
{
    // The base file has 56 bytes: index entries at 44 and 48, then four payload bytes from 52. The
    // patch offsets below count on this.
    auto base = [] { return movie('i', 8, 8, 0, {}, {{1, 2, 3, 4}}); };
    auto with32 = [&](size_t at, uint32_t v) {
        auto b = base();
        put32(b, at, v);
        return b;
    };
    auto sized = [&](size_t n) {
        auto b = base();
        b.resize(n);
        return b;
    };
    auto with_byte = [&](size_t at, uint8_t v) {
        auto b = base();
        b[at] = v;
        return b;
    };
    // One audio track, cut inside its table: the first missing field is reported.
    auto one_track = [](size_t n) {
        // The track's fields start at 44 (4 bytes), 48 (2), 50 (2) and 52 (4), so a cut at 49
        // leaves half of the rate and is reported at 0x30.
        auto b = movie('i', 8, 8, 0, {{}}, {});
        b.resize(n);
        return b;
    };
    // Offsets in the messages name the field that could not be read, not the end of the data. The
    // base file has room for three index entries after byte 44, so a count of 1000 is refused at
    // the index start (0x2c), while a count of 3 fits and only its end entry, at 56 (0x38), is
    // missing.
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* message;
    } cases[] = {
        {"empty", {}, "not a Bink file (missing BIK magic)"},
        {"magic only", bytes_of("BIK"), "not a Bink file (missing BIK magic)"},
        {"wrong magic",
         bytes_of("BIG"
                  "i"
                  "0000000000000000000000000000000000000000"),
         "not a Bink file (missing BIK magic)"},
        {"revision j", with_byte(3, 'j'), "unsupported Bink revision 'j'"},
        {"revision c", with_byte(3, 'c'), "unsupported Bink revision 'c'"},
        {"revision NUL", with_byte(3, 0), "unsupported Bink revision '\\0'"},
        {"4 bytes", sized(4), "truncated header at offset 0x8"},
        {"16 bytes", sized(16), "truncated header at offset 0x14"},
        {"43 bytes", sized(43), "truncated header at offset 0x28"},
        {"width 0", with32(20, 0), "invalid bitstream: implausible frame size"},
        {"width 7681", with32(20, 7681), "invalid bitstream: implausible frame size"},
        {"height 4801", with32(24, 4801), "invalid bitstream: implausible frame size"},
        {"huge width", with32(20, 0xFFFFFFFF), "invalid bitstream: implausible frame size"},
        {"257 tracks", with32(40, 257), "invalid bitstream: implausible audio track count"},
        {"track sizes cut", one_track(46), "truncated audio header at offset 0x2c"},
        {"track rate cut", one_track(49), "truncated audio header at offset 0x30"},
        {"track flags cut", one_track(51), "truncated audio header at offset 0x32"},
        {"track id cut", one_track(55), "truncated audio header at offset 0x34"},
        {"more frames than entries", with32(8, 1000), "truncated frame index at offset 0x2c"},
        {"end entry missing", with32(8, 3), "truncated frame index at offset 0x38"},
        {"frame ends before it starts", with32(48, 40), "frame index entry 0 is invalid"},
        {"frame ends past the file", with32(48, 4096), "frame index entry 0 is invalid"},
    };
    for (const auto& c : cases) EXPECT_EQ(error_of(c.bytes), c.message) << c.name;

    // The limits themselves and the unread fields at 4 and 16 are fine.
    EXPECT_EQ(error_of(with32(20, 7680)), "ok");
    EXPECT_EQ(error_of(with32(24, 4800)), "ok");
    EXPECT_EQ(error_of(with32(16, 0xFFFFFFFF)), "ok");
    // The highest track count needs a real table behind it, so the file is built with 256 tracks
    // instead of patching the count.
    EXPECT_EQ(error_of(movie('d', 8, 8, 0, std::vector<TrackSpec>(256), {})), "ok");
}

TEST(BinkContainer, refuses_audio_packets_that_leave_their_frame)
{
    auto split_error = [](const std::vector<uint8_t>& frame, size_t tracks) {
        auto file = movie('i', 8, 8, 0, std::vector<TrackSpec>(tracks), {frame});
        auto h = parse_bink_header(file);
        // ASSERT_TRUE would not compile here, because it returns void and this lambda returns a
        // string.
        EXPECT_TRUE(h.has_value());
        auto p = split_frame_packets(*h, file, 0);
        return p.has_value() ? std::string("ok") : p.error().message();
    };
    // Errors give the position in the file of the packet's length field, here 44 + 12 + 8 = 64,
    // even when the length is readable and only the data after it is short.
    const size_t first = 44 + 12 + 8;  // one track, one frame
    EXPECT_EQ(split_error({}, 1), fmt::format("truncated audio packet at offset {:#x}", first));
    EXPECT_EQ(split_error({3, 0, 0}, 1), fmt::format("truncated audio packet at offset {:#x}", first));
    EXPECT_EQ(split_error({5, 0, 0, 0, 1, 2}, 1), fmt::format("truncated audio packet at offset {:#x}", first));
    // The largest 32-bit length must fail as too long and not wrap round to a small end offset.
    EXPECT_EQ(split_error({0xFF, 0xFF, 0xFF, 0xFF, 1}, 1),
              fmt::format("truncated audio packet at offset {:#x}", first));
    // The second track's count field is cut off.
    EXPECT_EQ(split_error({1, 0, 0, 0, 7, 0, 0}, 2),
              fmt::format("truncated audio packet at offset {:#x}", 44 + 24 + 8 + 5));
    // Without tracks a zero-size frame is an empty video packet.
    EXPECT_EQ(split_error({}, 0), "ok");
}

TEST(BinkContainer, a_header_that_outlives_its_file_cannot_split_past_it)
{
    auto file = movie('i', 8, 8, 0, {}, {{1, 2, 3, 4}});
    auto h = parse_bink_header(file);
    ASSERT_TRUE(h.has_value());
    // The frame covers bytes 52 to 56 and the file now ends at 54. The header still holds the old
    // size, so the splitter has to check it against the bytes it is given.
    file.resize(file.size() - 2);
    EXPECT_EQ(split_frame_packets(*h, file, 0).error(), BinkError::invalid_frame_index(0));
}

}  // namespace
}  // namespace vask
