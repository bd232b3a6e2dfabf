/*
 * Checks how archives are loaded and cached, and how their entries become images and sounds. The
 * cache tests read real files from a scratch folder through the game's file layer, while the
 * others build an archive in memory with the writers and parse it back. A name that is not found
 * is a quiet miss, but an entry that is found and cannot be used must leave one warning, so most
 * tests hold a LogCapture while they load. The sound tests compare the rewritten bytes with a
 * fixed 44-byte header followed by the data.
 */
#include "engine/files/assets.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/bytes.hpp"
#include "omt/canvas.hpp"
#include "platform/log.hpp"
#include "tools/omt_writer.hpp"
#include "tools/pack_fixture.hpp"
#include "tools/wav_writer.hpp"

namespace vask {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes str(std::string_view s)
{
    return {s.begin(), s.end()};
}

// Builds the archive by a round trip through the writer and the parser. It uses EXPECT because
// gtest's ASSERT macros return without a value and do not compile in a function that returns one.
OmtArchive archive_of(const std::vector<OmtWriterEntry>& entries)
{
    auto r = parse_omt(write_omt(entries));
    EXPECT_TRUE(r);
    return std::move(r).value();
}

// Gives every test a fresh folder with one good archive and one whose magic ends in 1 instead of
// 2, so that it is found but fails to parse.
class OmtCacheTest : public ::testing::Test {
protected:
    ScratchDir dir{"omt-cache"};
    void SetUp() override
    {
        // The entry's content is no valid canvas, which does not matter here: the cache parses the
        // archive's structure, and nothing decodes the entry.
        write_test_file(dir / "Sceneart/Hub.omt", write_omt({{"Canv", 1, "bg", str("x")}}));
        write_test_file(dir / "Sceneart/Bad.omt", std::string_view("0MF1"));
    }
};

TEST_F(OmtCacheTest, parses_an_archive_once_per_key)
{
    auto vfs = open_game_folder(dir.path());
    ASSERT_TRUE(vfs) << vfs.error().text();
    OmtCache cache;
    auto a = load_omt_cached(cache, *vfs, "Sceneart/Hub.omt");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->entries.size(), 1u);
    // With the file gone, a second read could not succeed, so the equal pointer below has to come
    // from the cache.
    std::filesystem::remove(dir / "Sceneart/Hub.omt");
    // Any spelling of the same key is served from the cache, without touching the file again.
    EXPECT_EQ(load_omt_cached(cache, *vfs, "\\SCENEART\\hub.OMT"), a);
    EXPECT_EQ(cache.archives.size(), 1u);
    // The stored key is in lower case, with forward slashes and no leading slash, which is how the
    // backslash spelling above finds it.
    EXPECT_EQ(cache.archives.count("sceneart/hub.omt"), 1u);
}

TEST_F(OmtCacheTest, failures_are_logged_once_and_not_cached)
{
    auto vfs = open_game_folder(dir.path());
    ASSERT_TRUE(vfs);
    OmtCache cache;
    LogCapture log;
    EXPECT_EQ(load_omt_cached(cache, *vfs, "Sceneart/Nope.omt"), nullptr);
    // The warning shows the path as the caller spelled it, not the normalised key.
    EXPECT_TRUE(log.contains(LogLevel::warn, "vask::assets", "game file not found: Sceneart/Nope.omt"));
    // The other spelling leads to the same key, so the miss is reported again to the caller but
    // not to the log.
    EXPECT_EQ(load_omt_cached(cache, *vfs, "Sceneart/nope.OMT"), nullptr);
    EXPECT_EQ(log.count(LogLevel::warn, "vask::assets", "game file not found"), 1u);
    // A damaged archive asked for at every scene load (the font) warns once.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(load_omt_cached(cache, *vfs, "Sceneart/BAD.omt"), nullptr);
    EXPECT_EQ(log.count(LogLevel::warn, "vask::assets", "Sceneart/BAD.omt: not an OMT file (missing 0MF2 magic)"), 1u);
    // Neither failure leaves an entry, so an archive found in the map is one that was parsed.
    EXPECT_TRUE(cache.archives.empty());
}

TEST(CanvasImage, converts_a_canvas_and_warns_only_about_broken_ones)
{
    CanvasContent content;
    content.width = 2;
    content.height = 1;
    // Two 15-bit pixels with five bits per channel: 0x7C00 has all red bits set and 0x001F all
    // blue bits. A full channel of 31 becomes 255, which gives the eight RGBA bytes checked below.
    content.values = {0x7C00, 0x001F};
    const OmtArchive a = archive_of({{"Canv", 1, "dot", write_canvas(content)},
                                     {"Canv", 2, "broken", str("OmCv")},
                                     {"Wave", 3, "other", write_canvas(content)}});
    LogCapture log;
    auto image = canvas_to_image(a, "dot");
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 2u);
    EXPECT_EQ(image->height, 1u);
    ASSERT_EQ(image->levels.size(), 1u);
    EXPECT_EQ(image->levels[0], (Bytes{255, 0, 0, 255, 0, 0, 255, 255}));

    // An entry of another type does not count as a canvas even when its name matches, and canvas
    // names are matched with their case, unlike sound names.
    EXPECT_FALSE(canvas_to_image(a, "other"));
    EXPECT_FALSE(canvas_to_image(a, "DOT"));
    // This has to stand before the broken canvas is loaded, since that load adds the one warning
    // expected.
    EXPECT_TRUE(log.lines().empty());
    EXPECT_FALSE(canvas_to_image(a, "broken"));
    EXPECT_EQ(log.count_text("canvas broken: canvas: missing OmCv/OmGW magic"), 1u);

    Assets<Image> images;
    auto added = add_canvas_image(a, images, "dot");
    ASSERT_TRUE(added);
    EXPECT_EQ(added->width, 2.0f);
    EXPECT_EQ(added->height, 1.0f);
    ASSERT_NE(images.get(added->image), nullptr);
    // Two pixels by one, at four bytes each.
    EXPECT_EQ(images.get(added->image)->levels[0].size(), 8u);
    EXPECT_FALSE(add_canvas_image(a, images, "missing"));
}

TEST(WavSound, rewrites_a_sound_into_the_canonical_layout)
{
    // Mono 8-bit at 8000 Hz, three samples, behind a LIST chunk the player does not want.
    const Bytes in = write_riff_wave(
        {{"LIST", str("info"), std::nullopt}, wav_format_chunk(1, 1, 8000, 8), {"data", str("abc"), std::nullopt}});
    const OmtArchive a = archive_of({{"Wave", 1, "click", in}});
    // The LIST chunk is dropped and the sizes are written anew: 39 is the 36 header bytes after
    // the size field plus 3 data bytes, with no pad byte for the odd length. The bytes 0x40 0x1F
    // are 8000 in little endian, once as the sample rate and once as the byte rate.
    auto out = load_wav_sound(a, "click");
    ASSERT_TRUE(out);
    // clang-format off
    const Bytes expected = {'R', 'I', 'F', 'F', 39, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
                            16,  0,   0,   0,   1,  0, 1, 0, 0x40, 0x1F, 0, 0, 0x40, 0x1F, 0, 0,
                            1,   0,   8,   0,   'd', 'a', 't', 'a', 3, 0, 0, 0, 'a', 'b', 'c'};
    // clang-format on
    EXPECT_EQ(*out, expected);
}

// Checks the writer itself, because the cases below rely on it for damaged input. The data chunk
// claims 9 bytes but holds 2, while the outer size counts what is really there: 4 for WAVE, 12 for
// the padded junk chunk, 24 for the format and 10 for the data make 50.
TEST(WavSound, the_writer_pads_odd_chunks_and_writes_the_sizes_it_is_given)
{
    const Bytes out =
        write_riff_wave({{"junk", str("xyz"), std::nullopt}, wav_format_chunk(1, 1, 8000, 8), {"data", str("ab"), 9}});
    // clang-format off
    const Bytes expected = {'R', 'I', 'F', 'F', 50, 0, 0, 0, 'W', 'A', 'V', 'E',
                            'j', 'u', 'n', 'k', 3, 0, 0, 0, 'x', 'y', 'z', 0,
                            'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0, 1, 0, 0x40, 0x1F, 0, 0, 0x40, 0x1F, 0, 0, 1, 0, 8, 0,
                            'd', 'a', 't', 'a', 9, 0, 0, 0, 'a', 'b'};
    // clang-format on
    EXPECT_EQ(out, expected);
}

// One row of the table below: the chunks to write, in file order, and the data bytes that must
// come out.
struct WavCase {
    const char* what;
    std::vector<RiffChunk> chunks;
    std::optional<Bytes> data;  // none: not usable
    Bytes format = {};          // the 16 format bytes expected, when checked
};

TEST(WavSound, keeps_the_format_and_the_last_data_cut_to_whole_blocks)
{
    const RiffChunk stereo16 = wav_format_chunk(1, 2, 22050, 16);  // block alignment 4
    RiffChunk zero_align = wav_format_chunk(1, 1, 8000, 8);
    // Byte 12 is the low byte of the block alignment, which was 1, so this makes the alignment 0.
    // Cutting to whole blocks must not divide by it.
    zero_align.data[12] = 0;
    // With blocks of 4 bytes, 1001 is cut to 1000. A claimed size of 5000 is first limited to the
    // 1001 bytes present and then cut the same way.
    const Bytes thousand_and_one(1001, 7);
    const Bytes thousand(1000, 7);

    // The rows fix these rules: chunks may come in either order, the last data chunk wins, and
    // empty data is still a sound. A format chunk under 16 bytes, a format tag of 2, or a missing
    // format or data chunk makes the sound unusable.
    const WavCase cases[] = {
        {"extended format",
         {wav_format_chunk(1, 2, 22050, 16, {0, 0, 9, 9}), {"data", str("abcd"), std::nullopt}},
         str("abcd"),
         Bytes(stereo16.data.begin(), stereo16.data.end())},
        {"data cut at the end, then to blocks", {stereo16, {"data", thousand_and_one, 5000}}, thousand},
        {"data cut to blocks", {stereo16, {"data", thousand_and_one, std::nullopt}}, thousand},
        {"odd chunk with its pad byte",
         {stereo16, {"junk", str("xyz"), std::nullopt}, {"data", str("1234"), std::nullopt}},
         str("1234")},
        {"the later data chunk",
         {stereo16, {"data", str("1111"), std::nullopt}, {"data", str("2222"), std::nullopt}},
         str("2222")},
        {"data before format", {{"data", str("12345678"), std::nullopt}, stereo16}, str("12345678")},
        {"empty data", {stereo16, {"data", {}, std::nullopt}}, Bytes{}},
        {"alignment 0 counts as 1", {zero_align, {"data", str("abc"), std::nullopt}}, str("abc")},
        {"compressed format", {wav_format_chunk(2, 1, 8000, 4), {"data", str("abcd"), std::nullopt}}, std::nullopt},
        {"short format",
         {{"fmt ", Bytes(stereo16.data.begin(), stereo16.data.begin() + 15), std::nullopt},
          {"data", str("abcd"), std::nullopt}},
         std::nullopt},
        {"no data", {stereo16}, std::nullopt},
        {"no format", {{"data", str("abcd"), std::nullopt}}, std::nullopt},
        {"header only", {}, std::nullopt},
    };
    for (const auto& c : cases) {
        const OmtArchive a = archive_of({{"Wave", 1, "s", write_riff_wave(c.chunks)}});
        // A new capture for each row, so the count of one warning belongs to this row alone.
        LogCapture log;
        auto out = load_wav_sound(a, "s");
        if (!c.data) {
            EXPECT_FALSE(out) << c.what;
            EXPECT_EQ(log.count(LogLevel::warn, "vask::assets", "sound s: not a usable PCM WAV"), 1u) << c.what;
            continue;
        }
        ASSERT_TRUE(out) << c.what;
        const Bytes& o = *out;
        // The header is 12 bytes for RIFF and WAVE, 24 for the format chunk and 8 for the data
        // chunk's head.
        ASSERT_EQ(o.size(), 44 + c.data->size()) << c.what;
        EXPECT_EQ(load_le<uint32_t>(o.data() + 4), 36 + c.data->size()) << c.what;
        EXPECT_EQ(load_le<uint32_t>(o.data() + 16), 16u) << c.what;
        EXPECT_EQ(load_le<uint32_t>(o.data() + 40), c.data->size()) << c.what;
        EXPECT_EQ(Bytes(o.begin() + 44, o.end()), *c.data) << c.what;
        if (!c.format.empty()) {
            // Bytes 20 to 35 are the format body. For the extended format they must equal the
            // plain 16 bytes, with the extra four gone.
            EXPECT_EQ(Bytes(o.begin() + 20, o.begin() + 36), c.format) << c.what;
        }
        EXPECT_TRUE(log.lines().empty()) << c.what;
    }
}

TEST(WavSound, finds_sounds_by_name_ignoring_case_but_not_by_prefix)
{
    const Bytes wav = write_pcm_wav(1, 8000, 8, str("ab"));
    // A canvas called door and a sound called door1 come before the sound door, so the type and
    // the whole name both have to be compared.
    const OmtArchive a = archive_of({{"Canv", 1, "door", wav},
                                     {"Wave", 2, "door1", wav},
                                     {"Wave", 3, "door", wav},
                                     {"Wave", 4, "riff", str("RIFF\0\0\0\0WAV")}});
    LogCapture log;
    EXPECT_TRUE(load_wav_sound(a, "DOOR"));
    EXPECT_FALSE(load_wav_sound(a, "doo"));
    EXPECT_FALSE(load_wav_sound(a, "missing"));
    // The two misses above log nothing; only the entry that exists but cannot be read does.
    EXPECT_TRUE(log.lines().empty());
    EXPECT_FALSE(load_wav_sound(a, "riff"));
    EXPECT_EQ(log.count_text("sound riff: not a usable PCM WAV"), 1u);
}

}  // namespace
}  // namespace vask
