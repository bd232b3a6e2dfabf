/*
 * Checks the scene file parser, the typed record readers and the cutting of the walk window. A
 * scene is a camera record followed by further records, each opening with its four-letter tag
 * stored backwards and, for many kinds, a 16-bit version; tag and version, and for some kinds the
 * content, fix the length. Layouts are first spelled out as bytes and compared with the writers,
 * after which the writers supply input for the other tests. Typed readers mostly get records that
 * went through the parser, while cut records are built directly because the parser refuses them.
 */
#include "gamedata/scn3.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

#include "base/bytes.hpp"
#include "gamedata/qj3.hpp"
#include "tools/scn3_writer.hpp"

namespace vask {
namespace {

using Bytes = std::vector<uint8_t>;

// Overwrites bytes in place and never grows the buffer, so the caller must size it to hold the
// last byte written; nothing checks this.
void put(Bytes& b, size_t at, std::initializer_list<uint8_t> v)
{
    std::copy(v.begin(), v.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
}
// Writes no terminating zero: the text ends properly only because the buffers start out filled
// with zeros.
void put_text(Bytes& b, size_t at, std::string_view s)
{
    std::memcpy(b.data() + at, s.data(), s.size());
}

// Joins records with no padding between them, so each record's offset is the sum of the lengths
// before it.
Bytes cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Gives "<ok>" for input that parses, so a case that wrongly succeeds shows up as a plain text
// difference.
std::string error_text(std::span<const uint8_t> bytes)
{
    auto r = parse_scene_file(bytes);
    return r ? std::string("<ok>") : r.error().to_string();
}

// A grid's side is twice this value: half 2.0 means 4 x 4 = 16 cell bytes after the 24-byte
// header.
GridSpec grid_spec(float half)
{
    GridSpec g;
    g.half = half;
    return g;
}

// A minimal camera record, version 23, nothing else set.
Bytes camera23()
{
    // Version 23 ends at 274 bytes with no mask flag, so whatever is appended to this camera
    // starts at offset 0x112.
    Bytes b(274, 0);
    put(b, 0, {'R', 'M', 'A', 'C', 23, 0});
    return b;
}

TEST(SceneFile, reads_and_writes_a_layout_worked_by_hand)
{
    // Fields are little-endian and unaligned: 0x5E, 0x01 at byte 18 is 0x015E = 350, and the float
    // at byte 6 follows the version directly.
    Bytes camr(274, 0);
    put(camr, 0, {'R', 'M', 'A', 'C', 23, 0});
    put(camr, 6, {0x00, 0x00, 0x80, 0x3F});   // camera x 1.0
    put(camr, 18, {0x5E, 0x01});              // pitch 350
    put(camr, 24, {0x00, 0x00, 0x16, 0x44});  // focal length 600.0
    put(camr, 28, {0xC8, 0x00});              // ambient red 200
    put_text(camr, 34, "m1");
    put(camr, 206, {0x02, 0x00});  // view alignment mode 2
    put_text(camr, 208, "go");
    put_text(camr, 240, "user 1");

    Bytes spot(354, 0);
    put(spot, 0, {'T', 'O', 'P', 'S', 22, 0});
    put_text(spot, 14, "door");
    put(spot, 142, {0xFB, 0xFF});  // x_a -5
    put(spot, 254, {0xFF, 0xFF});  // value_254 -1

    Bytes stpt(164, 0);
    put(stpt, 0, {'T', 'P', 'T', 'S'});

    // Half 1.0 gives 2 x 2 cells, so the record is 24 + 4 = 28 bytes and byte 25 is the second
    // cell.
    Bytes grid(28, 0);
    put(grid, 0, {'D', 'I', 'R', 'G', 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x20, 0x41});  // n 1.0, cell 10.0
    grid[25] = 1;

    // The version must be set here because a default CameraSpec writes version 24, which is two
    // bytes longer.
    CameraSpec c;
    c.version = 23;
    c.camera_x = 1.0f;
    c.pitch = 350;
    c.ambient_red = 200;
    c.music_bank = "m1";
    c.view_align_mode = 2;
    c.start_step = "go";
    c.focal = 600.0f;
    c.start_condition = "user 1";
    // The writers are held to the handmade bytes before the parser reads those same bytes, so a
    // mistake shared by writer and parser cannot pass unnoticed.
    EXPECT_EQ(write_camera(c), camr);
    SpotRecord s;
    s.action = "door";
    s.x_a = -5;
    s.score_area = -1;
    EXPECT_EQ(write_spot(s, 22), spot);
    EXPECT_EQ(write_start_point(), stpt);
    EXPECT_EQ(write_grid({1.0f, 10.0f, 0, 0, 0, {0, 1, 0, 0}}), grid);

    // The parser gets the handmade buffers, not the writers' output.
    const Bytes file = cat({camr, spot, stpt, grid});
    auto scene = parse_scene_file(file);
    ASSERT_TRUE(scene) << scene.error().to_string();
    EXPECT_EQ(scene->version, 23);
    EXPECT_EQ(scene->camera_x, 1.0f);
    EXPECT_EQ(scene->camera_pitch, 350);
    EXPECT_EQ(scene->ambient_red, 200);
    EXPECT_EQ(scene->music_bank, "m1");
    EXPECT_EQ(scene->start_step, "go");
    EXPECT_EQ(scene->start_condition, "user 1");
    EXPECT_EQ(scene->focal_length, 600.0f);
    EXPECT_EQ(scene->view_align_mode, 2);
    EXPECT_FALSE(scene->mask);

    ASSERT_EQ(scene->records.size(), 4u);
    const auto& r = scene->records;
    // tag_view gives the readable order, so the stored "RMAC" comes back as "CAMR".
    EXPECT_EQ(r[0].tag_view(), "CAMR");
    EXPECT_EQ(r[1].tag_view(), "SPOT");
    EXPECT_EQ(r[2].tag_view(), "STPT");
    EXPECT_EQ(r[3].tag_view(), "GRID");
    EXPECT_EQ(tag_text(r[1]), "SPOT");
    // Running sums of the record lengths: 274, then 274 + 354 = 628, then 628 + 164 = 792.
    EXPECT_EQ((std::vector<uint64_t>{r[0].offset, r[1].offset, r[2].offset, r[3].offset}),
              (std::vector<uint64_t>{0, 274, 628, 792}));
    EXPECT_EQ(r[1].bytes, spot);
    EXPECT_TRUE(r[1].has_version);
    EXPECT_EQ(r[1].version, 22);
    EXPECT_EQ(r[1].name, std::nullopt);  // byte 6 is zero: the SPOT name starts later
    // STPT and GRID have no version field; the bytes after the tag are already content, and
    // version reads as 0.
    EXPECT_FALSE(r[2].has_version);
    EXPECT_FALSE(r[3].has_version);
    EXPECT_EQ(r[3].version, 0);

    const SpotRecord read = read_spot_record(r[1]);
    EXPECT_EQ(read.action, "door");
    EXPECT_EQ(read.x_a, -5);
    EXPECT_EQ(read.score_area, -1);
    // A version 22 spot is 354 bytes long and ends just before this field, so it falls back to
    // zero.
    EXPECT_EQ(read.value_354, 0);
    EXPECT_EQ(record_f32_at(r[3].bytes, 8), 10.0f);
    // The same four bytes that hold the float 1.0, read as an integer, show its bit pattern.
    EXPECT_EQ(record_u32_at(r[3].bytes, 4), 0x3F800000u);
}

TEST(SceneFile, camera_v24_carries_an_optional_walk_mask)
{
    // Version 24 adds a 16-bit flag, making 276 bytes. With the flag set, a 16-bit width, a 16-bit
    // height and width x height mask bytes follow: 276 + 4 + 3 * 2 = 286.
    Bytes plain(276, 0);
    put(plain, 0, {'R', 'M', 'A', 'C', 24, 0});
    Bytes masked(286, 0);
    put(masked, 0, {'R', 'M', 'A', 'C', 24, 0});
    put(masked, 274, {1, 0, 3, 0, 2, 0});
    put(masked, 280, {1, 0, 0, 0, 0, 9});

    CameraSpec c;
    EXPECT_EQ(write_camera(c), plain);
    c.mask = Bytes{1, 0, 0, 0, 0, 9};
    c.mask_width = 3;
    c.mask_height = 2;
    EXPECT_EQ(write_camera(c), masked);

    // The record after the camera proves the computed length: were the mask miscounted, its offset
    // would be wrong or its tag unreadable.
    auto a = parse_scene_file(cat({plain, write_plain_record("LITE", 12)}));
    ASSERT_TRUE(a) << a.error().to_string();
    EXPECT_FALSE(a->mask);
    EXPECT_EQ(a->mask_width, 0);
    EXPECT_EQ(a->records.at(1).offset, 276u);

    auto b = parse_scene_file(cat({masked, write_plain_record("LITE", 12)}));
    ASSERT_TRUE(b) << b.error().to_string();
    // Mask bytes are kept as stored; the 9 is not reduced to 1.
    EXPECT_EQ(b->mask, (Bytes{1, 0, 0, 0, 0, 9}));
    EXPECT_EQ(b->mask_width, 3);
    EXPECT_EQ(b->mask_height, 2);
    EXPECT_EQ(b->records.at(1).offset, 286u);
}

TEST(SceneFile, reports_every_way_a_file_can_fail)
{
    // Builds only the 24-byte header. The size must be judged before the cells are looked for, or
    // these cases would report a truncated body instead.
    auto grid_of = [](float n) {
        Bytes g(24, 0);
        put(g, 0, {'D', 'I', 'R', 'G'});
        store_le(g.data() + 4, n);
        return g;
    };
    // Each buffer extends the one before by a field, so the input ends in turn before the flag,
    // the width, the height and the last mask byte.
    Bytes cam24_short(274, 0);
    put(cam24_short, 0, {'R', 'M', 'A', 'C', 24, 0});
    Bytes cam24_flag = cat({cam24_short, Bytes{1, 0}});
    Bytes cam24_width = cat({cam24_flag, Bytes{3, 0}});
    Bytes cam24_body = cat({cam24_width, Bytes{2, 0, 1, 2, 3, 4, 5}});  // one mask byte short
    Bytes cam25 = camera23();
    cam25[4] = 25;
    // At 354 bytes, a spot after the camera puts the next record at 274 + 354 = 0x274, and a spot
    // at the start puts it at 0x162.
    const Bytes spot = write_spot({}, 22);

    struct Case {
        Bytes bytes;
        std::string text;
    };
    // A field that is cut off is reported at its own offset, but a body that is too short at the
    // start of its record. Hence the camera with five of its six mask bytes fails at 0x0, and the
    // 39-byte grid, one byte short of 40, fails at 0x112.
    const Case cases[] = {
        {{}, "scene does not start with a CAMR record"},
        {{'R'}, "truncated record tag at offset 0x0"},
        {{'R', 'M', 'A'}, "truncated record tag at offset 0x0"},
        {{'R', 'M', 'A', 'C', 23}, "truncated record version at offset 0x4"},
        {cat({camera23(), Bytes{'T', 'O'}}), "truncated record tag at offset 0x112"},
        {cat({camera23(), Bytes{'T', 'O', 'P', 'S'}}), "truncated record version at offset 0x116"},
        {cat({camera23(), Bytes{'D', 'I', 'R', 'G', 0, 0, 0}}), "truncated f32 at offset 0x116"},
        {cam24_short, "truncated camera mask flag at offset 0x112"},
        {cam24_flag, "truncated mask width at offset 0x114"},
        {cam24_width, "truncated mask height at offset 0x116"},
        {cam24_body, "truncated record body at offset 0x0"},
        {cat({camera23(), shortened(spot, 100)}), "truncated record body at offset 0x112"},
        {cat({camera23(), shortened(write_grid(grid_spec(2.0f)), 39)}), "truncated record body at offset 0x112"},
        {cam25, "unknown CAMR version 25"},
        {cat({camera23(), write_spot({}, 22), Bytes{'T', 'O', 'P', 'S', 24, 0}}), "unknown record SPOT v24 at 0x274"},
        {cat({camera23(), Bytes{0xFF, 0xFF, 0xFF, 0xFF, 1, 0}}), "unknown record ???? v1 at 0x112"},
        {cat({camera23(), grid_of(2.5f)}), "GRID at 0x112: implausible size 2.5"},
        {cat({camera23(), grid_of(-1.0f)}), "GRID at 0x112: implausible size -1"},
        {cat({camera23(), grid_of(2048.0f)}), "GRID at 0x112: implausible size 2048"},
        {cat({camera23(), grid_of(std::numeric_limits<float>::quiet_NaN())}), "GRID at 0x112: implausible size nan"},
        {cat({camera23(), grid_of(std::numeric_limits<float>::infinity())}), "GRID at 0x112: implausible size inf"},
        {cat({spot, camera23()}), "scene does not start with a CAMR record"},
        // An unknown record anywhere is reported before a missing camera.
        {cat({spot, Bytes{'X', 'X', 'X', 'X', 1, 0}}), "unknown record XXXX v1 at 0x162"},
    };
    for (const auto& c : cases) EXPECT_EQ(error_text(c.bytes), c.text);
    // Message text alone would not show that the error also carries its kind and offset as values
    // callers can test.
    auto kind = parse_scene_file(Bytes{'R'});
    ASSERT_FALSE(kind);
    EXPECT_EQ(kind.error().kind, GamedataError::Kind::Truncated);
    EXPECT_EQ(kind.error().offset, 0u);
}

TEST(SceneFile, grid_sizes_from_empty_to_the_largest)
{
    // Half zero is legal and leaves a bare header with no cells.
    auto empty = parse_scene_file(cat({camera23(), write_grid(grid_spec(0.0f))}));
    ASSERT_TRUE(empty) << empty.error().to_string();
    EXPECT_EQ(empty->records.at(1).bytes.size(), 24u);

    // Half 1024 gives a side of 2048, over four million cell bytes, and is still accepted, while
    // 2048 is refused as implausible in the failure cases.
    auto largest = parse_scene_file(cat({camera23(), write_grid(grid_spec(1024.0f))}));
    ASSERT_TRUE(largest) << largest.error().to_string();
    EXPECT_EQ(largest->records.at(1).bytes.size(), 24u + 2048u * 2048u);
}

TEST(SceneFile, accepts_every_fixed_record_kind_and_names_the_ones_with_a_version)
{
    // Entry i here belongs to entry i of the lengths below, so a new kind must go in at the same
    // place in both. Versions matter: 2DOB grows from 352 to 356 bytes between 20 and 21, but SPOT
    // only from 354 to 356.
    const std::pair<const char*, uint16_t> kinds[] = {
        {"LITE", 12}, {"2DOB", 20}, {"2DOB", 21}, {"ANIM", 28}, {"ANIM", 29}, {"CHAR", 31}, {"SPOT", 22}, {"SPOT", 23},
        {"CREV", 10}, {"ROPE", 10}, {"LADD", 12}, {"FORM", 13}, {"DGPL", 18}, {"KELP", 18}, {"ZRPL", 18}, {"PLAY", 18},
        {"LABP", 18}, {"GBOT", 23}, {"LBOT", 23}, {"CBOT", 22}, {"BBOT", 22}, {"KBOT", 22}, {"BOOT", 16}, {"PRUP", 16},
        {"PROP", 16}, {"GADG", 16}, {"PART", 16}, {"GEAR", 16}, {"LKEY", 16},
    };
    // Lengths worked out from the format's table, not from either implementation.
    const size_t lengths[] = {52,  352, 356, 278, 282, 528, 354, 356, 150, 150, 154, 70, 114, 114, 114,
                              114, 114, 156, 156, 124, 124, 124, 80,  80,  80,  80,  80, 80,  80};
    std::vector<Bytes> records{camera23()};
    // The name is passed as UTF-8, stored as Latin-1 and must come back as UTF-8.
    for (const auto& [tag, version] : kinds) records.push_back(write_plain_record(tag, version, "x\xC3\xA9"));
    auto scene = parse_scene_file(write_scene(records));
    ASSERT_TRUE(scene) << scene.error().to_string();
    ASSERT_EQ(scene->records.size(), std::size(kinds) + 1);
    // The camera is record 0, so kind i is found at i + 1.
    for (size_t i = 0; i < std::size(kinds); ++i) {
        const auto& r = scene->records[i + 1];
        EXPECT_EQ(r.tag_view(), kinds[i].first);
        EXPECT_EQ(r.version, kinds[i].second);
        EXPECT_EQ(r.bytes.size(), lengths[i]) << kinds[i].first;
        // Both length lookups are held to the same table as the parsed size, so they cannot drift
        // apart from the parser.
        EXPECT_EQ(fixed_record_length(kinds[i].first, kinds[i].second), lengths[i]);
        EXPECT_EQ(scene_record_size(kinds[i].first, kinds[i].second), lengths[i]);
        // LITE must report no name even though the writer was handed one.
        if (r.has_tag("LITE"))
            EXPECT_EQ(r.name, std::nullopt);
        else
            EXPECT_EQ(r.name, std::string("x\xC3\xA9")) << kinds[i].first;
    }
    EXPECT_EQ(scene->records[0].name, std::nullopt);
}

TEST(SceneRecords, names_are_32_byte_latin1_fields)
{
    // The first field covers bytes 6 to 37 without any zero, so the reader has to stop after 32
    // bytes by itself.
    Bytes rec(80, 0);
    std::memset(rec.data() + 6, 'a', 32);
    rec[40] = 0xE9;
    EXPECT_EQ(read_fixed_name(rec, 6), std::string(32, 'a'));
    EXPECT_EQ(read_fixed_name(rec, 40), "\xC3\xA9");
    EXPECT_EQ(read_fixed_name(rec, 48), "");   // the field would end at 80: exactly present, all zero
    EXPECT_EQ(read_fixed_name(rec, 49), "");   // one byte short
    EXPECT_EQ(read_fixed_name(rec, 500), "");  // wholly past the end
    // A zero in the first byte gives an empty name, whatever letters follow it.
    rec[6] = 0;
    EXPECT_EQ(read_fixed_name(rec, 6), "");
    EXPECT_EQ(latin1_to_string(Bytes{'a', 0xFF, 0, 'b'}), "a\xC3\xBF");
}

// Runs one record through the real parser, behind a camera because a scene must start with one.
// The length must be right for the tag and version or parsing fails; then an empty record is
// returned, so the caller's comparison fails instead of reading a missing scene.
SceneRecord parsed_one(const Bytes& record)
{
    auto scene = parse_scene_file(cat({camera23(), record}));
    EXPECT_TRUE(scene) << scene.error().to_string();
    return scene ? scene->records.at(1) : SceneRecord{};
}

// A record's name is Latin-1 from byte 6 to the first zero, wherever that lies; short ASCII names and
// everything else take different ways through the parser, which must agree.
TEST(SceneRecords, record_names_end_at_the_first_zero_whatever_their_length_or_letters)
{
    // An empty name is nullopt here, whereas read_fixed_name gives an empty string. The two also
    // differ in length: 40 letters come back whole here, while read_fixed_name stops at 32. Bytes
    // after the first zero must not matter, even non-ASCII ones.
    const struct {
        Bytes field;  // written from byte 6 on
        std::optional<std::string> name;
    } cases[] = {
        {{0}, std::nullopt},
        {{'z', 'a', 'n', 'd', 'o', 'r', 0}, "zandor"},
        {Bytes(15, 'a'), std::string(15, 'a')},
        {Bytes(16, 'a'), std::string(16, 'a')},
        {Bytes(17, 'a'), std::string(17, 'a')},
        {{'c', 'a', 'f', 0xE9, 0}, "caf\xC3\xA9"},
        {{'a', 'b', 0, 0xE9, 0xFF}, "ab"},
        {{0xE9, 0}, "\xC3\xA9"},
        {Bytes(40, 'n'), std::string(40, 'n')},  // runs on past the 32-byte field to the next zero
    };
    for (const auto& c : cases) {
        Bytes rec = write_plain_record("PROP", 16);
        // Clearing first guarantees a zero after every field: the longest fills bytes 6 to 45 of
        // the 80-byte record.
        std::fill(rec.begin() + 6, rec.end(), 0);
        std::copy(c.field.begin(), c.field.end(), rec.begin() + 6);
        EXPECT_EQ(parsed_one(rec).name, c.name) << c.field.size();
    }
}

TEST(SceneRecords, typed_records_round_trip_through_writer_and_parser)
{
    // The fields have mostly distinct values, so two swapped ones would be noticed. The last, -9,
    // is stored only from version 23 on.
    SpotRecord spot{1.5f, -2.0f,   "act",  "arg", "alt", "t3", 1,    -2,   3, -4,
                    2,    "label", "lock", -1,    7,     "t5", "t6", "t7", -9};
    EXPECT_EQ(read_spot_record(parsed_one(write_spot(spot, 23))), spot);
    // Version 22 drops the trailing value and nothing else near it: the field before it still
    // reads "t7".
    auto v22 = read_spot_record(parsed_one(write_spot(spot, 22)));
    EXPECT_EQ(v22.value_354, 0);
    EXPECT_EQ(v22.click_sound, "t7");

    ObjectHeader h{"obj", 10.5f, 20.25f, -300.0f, 4, "click", 0, 5, 0, 0, true, "cond"};
    SpriteRecord sprite{h, "arg", "alt", "t3", "t5", "t6", "t7"};
    // The four extra bytes of version 21 change nothing the reader returns.
    for (uint16_t v : {20, 21}) EXPECT_EQ(read_2dob_record(parsed_one(write_sprite(sprite, v))), sprite);

    AnimRecord anim{h, 12, 15, true, 3, true, 77, "snd", 4, 30, true, true};
    const SceneRecord anim_rec = parsed_one(write_anim(anim, 29));
    EXPECT_EQ(read_anim_record(anim_rec), anim);
    EXPECT_EQ(record_u16_or0(anim_rec.bytes, 200), 1);
    // A negative frame count is read as zero, so users of the record never see one. A rate of zero
    // is passed on as it is, so dividing by fps needs a check.
    anim.frame_count = -3;
    anim.fps = 0;
    const AnimRecord clamped = read_anim_record(parsed_one(write_anim(anim)));
    EXPECT_EQ(clamped.frame_count, 0);
    EXPECT_EQ(clamped.fps, 0);

    CharRecord ch{"zandor", 1, 2, 3, -100, 0.5f, 9, "shadow", "zero", "suit"};
    EXPECT_EQ(parse_char_record(parsed_one(write_char(ch))), ch);

    const Bytes form = write_form({"wave", 1, 2, 3, 1, -20, 20, 0.5f});
    // Reads at literal offsets pin down where the writer puts the fields, without relying on the
    // named readers.
    EXPECT_EQ(record_i16_or0(form, 62), -20);
    EXPECT_EQ(record_f32_or0(form, 66), 0.5f);
    const Bytes ladder = write_edge_object({"LADD", "ladder", 1, 2, 3, 4, 746, 748});
    EXPECT_EQ(parsed_one(ladder).name, std::string("ladder"));
    // The last field of a 154-byte ladder: it takes bytes 152 and 153 and ends exactly with the
    // record.
    EXPECT_EQ(record_i16_or0(ladder, 152), 748);
}

TEST(SceneRecords, form_edge_and_box_records_read_their_fields_by_name)
{
    // The fifth value is written as the number 1 and read back as true.
    EXPECT_EQ(read_form_record(parsed_one(write_form({"wave", 1, 2, 3, 1, -20, 20, 0.5f}))),
              (FormRecord{"wave", 1, 2, 3, true, -20, 20, 0.5f}));
    EXPECT_EQ(read_edge_record(parsed_one(write_edge_object({"LADD", "ladder", 1, 2, 3, 4, 746, 748}))),
              (EdgeRecord{1, 2, 3, 4, 746, 748}));

    // An item's 80 bytes hold no outfit, state or variant; a robot's 156 do.
    const Bytes item = RecordBuilder("PROP", 16, 80)
                           .name(6, "key3")
                           .f32(38, 2)
                           .f32(42, 10)
                           .f32(46, 20)
                           .f32(50, 30)
                           .i16(54, 100)
                           .i16(56, -200)
                           .i16(60, 64)
                           .i16(62, 48)
                           .f32(64, 400)
                           .f32(68, -5)
                           .take();
    // The outfit starts at byte 72 and would need 32 bytes, which runs past the item's 80, so it
    // reads as empty; state and variant, at 112 and 122, read as zero.
    EXPECT_EQ(read_box_record(parsed_one(item)),
              (BoxRecord{"key3", 2, 10, 20, 30, 100, -200, 64, 48, 400, -5, "", 0, 0}));
    const Bytes robot = RecordBuilder("GBOT", 23, 156).name(6, "bot").name(72, "suit").u16(112, 3).u16(122, 2).take();
    const auto box = read_box_record(parsed_one(robot));
    ASSERT_TRUE(box);
    EXPECT_EQ(box->outfit, "suit");
    EXPECT_EQ(box->state, 3);
    EXPECT_EQ(box->variant, 2);
    // The last required field is the float at 68, which ends at 72. With 71 bytes the box reader
    // returns nothing at all, unlike the readers that fill missing fields with zeros.
    SceneRecord cut;
    cut.bytes = shortened(item, 71);
    EXPECT_EQ(read_box_record(cut), std::nullopt);
}

TEST(SceneRecords, short_records_read_missing_fields_as_zero)
{
    SpotRecord spot{1.5f, -2.0f,   "act",  "arg", "alt", "t3", 1,    -2,   3, -4,
                    2,    "label", "lock", -1,    7,     "t5", "t6", "t7", -9};
    // Filled in by hand because the parser would reject a record this short; the typed readers
    // must cope with it all the same.
    SceneRecord rec;
    rec.version = 23;
    // x_b takes bytes 144 and 145, so with 145 bytes only its first half is present. A half field
    // counts as missing and is not read partially.
    rec.bytes = shortened(write_spot(spot, 23), 145);  // ends inside x_b
    const SpotRecord s = read_spot_record(rec);
    EXPECT_EQ(s.hover_text, "t3");  // needs 142
    EXPECT_EQ(s.x_a, 1);            // needs 144
    EXPECT_EQ(s.x_b, 0);
    EXPECT_EQ(s.label, "");
    EXPECT_EQ(s.value_354, 0);

    ObjectHeader h{"obj", 10.5f, 20.25f, -300.0f, 4, "click", 0, 0, 0, 9, true, "cond"};
    // Fields that lie wholly before the cut keep their values, so the action survives. The
    // rectangle lacks one byte of its last coordinate and is therefore treated as absent
    // altogether.
    rec.bytes = shortened(write_anim({h, 12, 15, true, 3, true, 77, "snd", 4, 30, true}), 187);
    const AnimRecord a = read_anim_record(rec);
    EXPECT_EQ(a.header.action, "click");
    EXPECT_FALSE(a.header.has_rect);  // rect_y_b needs 188
    EXPECT_EQ(a.frame_count, 0);
    EXPECT_EQ(a.header.condition, "");

    // The cut falls inside the scale: the heading before it is intact, and a missing scale becomes
    // 0.0, not 1.0.
    rec.bytes = shortened(write_char({"zandor", 1, 2, 3, -100, 0.5f, 9, "shadow", "zero", "suit"}), 55);
    const CharRecord c = parse_char_record(rec);
    EXPECT_EQ(c.heading, -100);
    EXPECT_EQ(c.scale, 0.0f);
    EXPECT_EQ(c.outfit, "");

    // With no bytes at all, the result must equal a default-constructed record.
    rec.bytes.clear();
    EXPECT_EQ(read_2dob_record(rec), SpriteRecord{});
    EXPECT_EQ(read_object_header({}), ObjectHeader{});
}

TEST(WalkWindow, cuts_the_view_out_of_the_mask)
{
    // 64 x 48 mask with three blocked cells (column, row).
    Bytes mask(64 * 48, 0);
    // The mask is stored row by row, 64 cells to a row, while the window is stored column by
    // column with rows running backwards.
    auto block = [&](int col, int row) { mask[static_cast<size_t>(row * 64 + col)] = 1; };
    block(3, 5);
    block(2, 0);
    block(63, 0);  // lands past the window's last column: dropped

    // Lists the indices of the nonzero cells in ascending order, which is why the expected lists
    // are sorted too.
    auto ones = [](const WalkWindow& w) {
        std::vector<int> at;
        for (size_t i = 0; i < w.cells.size(); ++i)
            if (w.cells[i]) at.push_back(static_cast<int>(i));
        return at;
    };
    // Index 64 * i + 16 is row 48 of column i, since 64 * (i + 1) - 48 gives the same number. This
    // row just below the 48-row mask is blocked in all 64 columns, whatever the mask or scroll, so
    // each expectation includes it.
    auto blocked_row_and = [](std::initializer_list<int> extra) {
        std::vector<int> at;
        for (int i = 0; i < 64; ++i) at.push_back(64 * i + 16);
        at.insert(at.end(), extra);
        std::sort(at.begin(), at.end());
        return at;
    };

    // Without scroll, mask cell (3, 5) lands at 64 * 4 - 5 = 251 and (2, 0) at 64 * 3 = 192. Cell
    // (63, 0) would land at 4096, which the 8192-entry array could hold, yet it must stay clear. A
    // scroll of one column moves it to 64 * 63 = 4032, where it does appear.
    const WalkWindow w = grid_window(mask, 64, 48, 0, 0);
    ASSERT_EQ(w.cells.size(), 8192u);
    // Mask row k of column i sits at 64 * (i + 1) - k.
    EXPECT_EQ(ones(w), blocked_row_and({64 * 4 - 5, 64 * 3}));
    // Half 32 means 64 cells a side, so 64 * 64 = 4096 cells form the grid, half of the array's
    // length.
    EXPECT_EQ(w.half, 32.0f);
    EXPECT_EQ(w.cell_size, 10.0f);
    EXPECT_EQ(w.origin_x, 0.0f);
    EXPECT_EQ(w.origin_y, 0.0f);
    EXPECT_EQ(w.origin_z, 0.0f);

    // -15 / 10 truncates to 1 (not 2): the view has scrolled one column right.
    EXPECT_EQ(ones(grid_window(mask, 64, 48, -15, 0)), blocked_row_and({64 * 3 - 5, 64 * 2, 64 * 63}));
    // 15 gives column -1: window column 0 lies outside the mask and is walkable.
    EXPECT_EQ(ones(grid_window(mask, 64, 48, 15, 0)), blocked_row_and({64 * 5 - 5, 64 * 4}));
    // Scrolled down by 20 pixels: mask row 5 becomes window row 3.
    EXPECT_EQ(ones(grid_window(mask, 64, 48, 0, -20)), blocked_row_and({64 * 4 - 3}));

    // A mask shorter than its stated size reads as walkable past its end.
    EXPECT_EQ(ones(grid_window(Bytes{}, 64, 48, 0, 0)), blocked_row_and({}));
}

}  // namespace
}  // namespace vask
