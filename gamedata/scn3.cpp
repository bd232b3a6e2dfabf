/*
 * Splits a scene file, a run of back-to-back records, into a SceneFile and decodes single records
 * into structs. As a record's length follows from its own first bytes, parse_scene_file walks the
 * file twice: frame_record checks and measures each record, then the bytes are copied out and the
 * leading camera record is decoded. The read functions for single records work afterwards on those
 * copies, at fixed offsets and without shared state; a number that lies past the record's end
 * comes back as zero. The last function turns a walk mask into a window of cells.
 */
#include "gamedata/scn3.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/arith.hpp"
#include "base/bytes.hpp"
#include "base/utf8.hpp"
#include "gamedata/qj3.hpp"

namespace vask {

namespace {

// The length counts the whole record from the first byte of its tag, so adding it to a record's
// offset gives the next record's offset.
struct FixedLength {
    std::string_view tag;
    uint16_t version;
    uint32_t length;
};

// Records whose length follows from tag and version alone.
constexpr FixedLength kFixedLengths[] = {
    {"LITE", 12, 52},  {"2DOB", 20, 352}, {"2DOB", 21, 356}, {"ANIM", 28, 278}, {"ANIM", 29, 282}, {"CHAR", 31, 528},
    {"SPOT", 22, 354}, {"SPOT", 23, 356}, {"CREV", 10, 150}, {"ROPE", 10, 150}, {"LADD", 12, 154}, {"FORM", 13, 70},
    {"DGPL", 18, 114}, {"KELP", 18, 114}, {"ZRPL", 18, 114}, {"PLAY", 18, 114}, {"LABP", 18, 114}, {"GBOT", 23, 156},
    {"LBOT", 23, 156}, {"CBOT", 22, 124}, {"BBOT", 22, 124}, {"KBOT", 22, 124}, {"BOOT", 16, 80},  {"PRUP", 16, 80},
    {"PROP", 16, 80},  {"GADG", 16, 80},  {"PART", 16, 80},  {"GEAR", 16, 80},  {"LKEY", 16, 80},
};

constexpr uint32_t kStptLength = 164;
constexpr uint32_t kCamrV23Length = 274;
constexpr size_t kNameSize = 32;

// Ends the process when record_f32_at or record_u32_at gets an index without four bytes behind it.
// The readers ending in _or0 return zero in that case instead.
[[noreturn]] void index_out_of_record(size_t index, size_t size)
{
    std::fprintf(stderr, "scene record read at %zu past its end (%zu bytes)\n", index, size);
    std::abort();
}

GamedataError truncated(const char* what, uint64_t offset)
{
    return GamedataError::truncated(what, offset);
}

// Needs a first record that is known to be CAMR. The shared fields end at byte 272, inside both
// the 274 bytes of version 23 and the longer version 24, so they need no version check.
void decode_camera(SceneFile& scene)
{
    const std::span<const uint8_t> b = scene.records.front().bytes;
    scene.version = record_u16_or0(b, 4);
    scene.camera_x = record_f32_or0(b, 6);
    scene.camera_y = record_f32_or0(b, 10);
    scene.camera_z = record_f32_or0(b, 14);
    scene.camera_pitch = record_u16_or0(b, 18);
    scene.value_20 = record_u16_or0(b, 20);
    scene.value_22 = record_u16_or0(b, 22);
    scene.ambient_red = record_u16_or0(b, 28);
    scene.ambient_green = record_u16_or0(b, 30);
    scene.ambient_blue = record_u16_or0(b, 32);
    scene.music_bank = read_fixed_name(b, 34);
    scene.name_66 = read_fixed_name(b, 66);
    scene.name_98 = read_fixed_name(b, 98);
    scene.music_track = read_fixed_name(b, 166);
    scene.view_align_enabled = record_u16_or0(b, 198);
    scene.view_align_variant = record_u16_or0(b, 200);
    scene.view_align_mode = record_u16_or0(b, 206);
    scene.start_step = read_fixed_name(b, 208);
    scene.start_condition = read_fixed_name(b, 240);
    scene.focal_length = record_f32_or0(b, 24);
    // frame_record gives a version 24 record either 276 bytes, without a mask, or at least 280. A
    // size above 276 therefore means that begin() + 280 is valid and that the rest is width times
    // height mask bytes.
    if (scene.version == 24 && b.size() > 276) {
        scene.mask_width = record_u16_or0(b, 276);
        scene.mask_height = record_u16_or0(b, 278);
        scene.mask = std::vector<uint8_t>(b.begin() + 280, b.end());
    }
}

}  // namespace

std::optional<uint32_t> fixed_record_length(std::string_view tag, uint16_t version)
{
    for (const auto& row : kFixedLengths)
        if (row.tag == tag && row.version == version) return row.length;
    return std::nullopt;
}

std::string tag_text(const SceneRecord& record)
{
    return tag_text(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(record.tag.data()), record.tag.size()));
}

namespace {

// A tag's four letters in natural order as one number, for comparing without text.
constexpr uint32_t tag_code(std::string_view t)
{
    return uint32_t{static_cast<uint8_t>(t[0])} << 24 | uint32_t{static_cast<uint8_t>(t[1])} << 16 |
           uint32_t{static_cast<uint8_t>(t[2])} << 8 | static_cast<uint8_t>(t[3]);
}

// The fixed lengths by (tag, version), found by hashing: an open-addressed table of 64 slots, as the
// parser asks once per record.
struct FixedCode {
    uint32_t tag = 0;  // 0: empty slot
    uint16_t version = 0;
    uint32_t length = 0;
};
// The top 6 bits of the 32-bit product give a slot from 0 to 63. The shift and the table size must
// change together: 128 slots would need a shift of 25.
constexpr size_t fixed_slot(uint32_t tag, uint16_t version)
{
    return ((tag ^ version) * 0x9E3779B1u) >> 26;
}
// Some slots stay empty, so that a search for an unknown record ends.
static_assert(std::size(kFixedLengths) < 48);
// Filled at compile time from kFixedLengths. A row whose slot is taken moves to the next free one,
// wrapping from 63 to 0, and fixed_length_of has to search in the same order.
constexpr auto kFixedCodes = [] {
    std::array<FixedCode, 64> table{};
    for (const FixedLength& row : kFixedLengths) {
        const uint32_t tag = tag_code(row.tag);
        size_t i = fixed_slot(tag, row.version);
        while (table[i].tag != 0) i = (i + 1) % table.size();
        table[i] = {tag, row.version, row.length};
    }
    return table;
}();

// An empty slot ends the search, because a stored row with this tag and version would have been
// put there or earlier. A tag of 0 also ends as not found, since the empty test comes first.
std::optional<uint32_t> fixed_length_of(uint32_t tag, uint16_t version)
{
    for (size_t i = fixed_slot(tag, version);; i = (i + 1) % kFixedCodes.size()) {
        const FixedCode& c = kFixedCodes[i];
        if (c.tag == 0) return std::nullopt;
        if (c.tag == tag && c.version == version) return c.length;
    }
}

// Where one record lies: its length and version, from the bytes at its start.
struct RecordFrame {
    uint64_t length = 0;
    uint16_t version = 0;
    // False for STPT and GRID, where version stays 0 and says nothing.
    bool has_version = true;
};

// Measures the record at o and checks that all of it lies inside bytes, so the caller can cut it
// out without another check. The shortest possible length is 24, for a GRID of size 0, so a walk
// that adds the lengths always moves on.
GamedataResult<RecordFrame> frame_record(std::span<const uint8_t> bytes, uint64_t o)
{
    const ByteReader r(bytes);
    if (!range_fits(o, 4, bytes.size())) return gamedata_error(truncated("record tag", o));
    // Stored back to front: the last byte is the tag's first letter.
    const uint32_t tag = load_le<uint32_t>(bytes.data() + o);
    // Used only in the error text. The little-endian load has already put the first letter in the
    // top byte, so stored bytes R, M, A, C compare equal to tag_code("CAMR").
    const std::array<uint8_t, 4> natural{bytes[o + 3], bytes[o + 2], bytes[o + 1], bytes[o]};

    RecordFrame f;
    if (tag == tag_code("STPT")) {
        f.length = kStptLength;
        f.has_version = false;
    } else if (tag == tag_code("GRID")) {
        auto n = r.read_at<float>(o + 4);
        if (!n) return gamedata_error(truncated("f32", o + 4));
        // Written as a negated range so that NaN, which fails both comparisons, is rejected too.
        // The check must come before the cast, as converting a negative or huge float to uint64_t
        // is undefined.
        if (!(*n >= 0.0f && *n <= 1024.0f) || std::trunc(*n) != *n)
            return gamedata_error(GamedataError::format(fmt::format("GRID at {:#x}: implausible size {}", o, *n)));
        const auto cells = static_cast<uint64_t>(*n);
        // The size is the side of a square with 4 bytes per cell after 24 leading bytes: a size of
        // 10 gives 24 + 400 = 424.
        f.length = 24 + 4 * cells * cells;
        f.has_version = false;
    } else {
        auto v = r.read_at<uint16_t>(o + 4);
        if (!v) return gamedata_error(truncated("record version", o + 4));
        f.version = *v;
        if (tag == tag_code("CAMR")) {
            if (f.version == 23) {
                f.length = kCamrV23Length;
            } else if (f.version == 24) {
                auto flag = r.read_at<uint16_t>(o + 274);
                if (!flag) return gamedata_error(truncated("camera mask flag", o + 274));
                // With a zero flag the record ends at 276, and the bytes there belong to the next
                // record, so width and height are read only in the other branch.
                if (*flag == 0) {
                    f.length = 276;
                } else {
                    auto w = r.read_at<uint16_t>(o + 276);
                    if (!w) return gamedata_error(truncated("mask width", o + 276));
                    auto h = r.read_at<uint16_t>(o + 278);
                    if (!h) return gamedata_error(truncated("mask height", o + 278));
                    // One factor is widened first because two uint16_t values multiply as int,
                    // which 65535 * 65535 would overflow.
                    f.length = 280 + uint64_t{*w} * *h;
                }
            } else {
                return gamedata_error(GamedataError::format(fmt::format("unknown CAMR version {}", f.version)));
            }
        } else {
            const auto length = fixed_length_of(tag, f.version);
            if (!length)
                return gamedata_error(GamedataError::format(
                    fmt::format("unknown record {} v{} at {:#x}", tag_text(natural), f.version, o)));
            f.length = *length;
        }
    }
    if (!r.slice(o, f.length)) return gamedata_error(truncated("record body", o));
    return f;
}

// A record's name: Latin-1 from byte 6 up to the first zero. Nearly every name is short ASCII, which
// one 16-byte look finds whole; anything else takes the general conversion.
std::string record_name(std::span<const uint8_t> rest)
{
#if defined(__SSE2__)
    // The load reads 16 bytes whatever the name's length, so a shorter span has to take the
    // general path.
    if (rest.size() >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rest.data()));
        // Bit i is set when byte i is zero, so n is the name's length, at most 15. For "ABC" and a
        // zero, n is 3 and the mask 0b111 tests just those letters for non-ASCII bytes; whatever
        // follows the zero doesn't matter.
        const auto zeros = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128())));
        const auto high = static_cast<uint32_t>(_mm_movemask_epi8(v));
        if (zeros != 0) {
            const auto n = static_cast<uint32_t>(std::countr_zero(zeros));
            if ((high & ((1u << n) - 1)) == 0) return std::string(reinterpret_cast<const char*>(rest.data()), n);
        }
    }
#endif
    return latin1_to_string(rest);
}

}  // namespace

// The result is a whole scene or an error. Framing errors come first, wherever they are in the
// file; the test for a leading CAMR record comes after both walks and also turns down an empty
// file.
GamedataResult<SceneFile> parse_scene_file(std::span<const uint8_t> bytes)
{
    const uint64_t size = bytes.size();
    // A first walk checks every record and keeps where each lies, so the list is allocated once.
    std::vector<RecordFrame> frames;
    // Just a guess at the record count; the vector grows if the records are shorter on average.
    frames.reserve(size / 128 + 8);
    // Where a record starts is known only from the one before it, so a walk over a file not yet in the
    // cache would wait on memory once per record: the bytes ahead are asked for while it walks.
    constexpr uint64_t kAhead = 4096;
    uint64_t asked = 0;
    for (uint64_t o = 0; o < size;) {
        // asked never moves back, so each 64-byte step is requested once, up to kAhead bytes
        // beyond the current record and never past the end of the file.
        for (const uint64_t until = std::min(size, o + kAhead); asked < until; asked += 64)
            __builtin_prefetch(bytes.data() + asked);
        auto f = frame_record(bytes, o);
        if (!f) return Unexpected{std::move(f).error()};
        frames.push_back(*f);
        o += f->length;
    }
    SceneFile scene;
    scene.records.reserve(frames.size());
    uint64_t o = 0;
    for (const RecordFrame& f : frames) {
        // The first walk found each of these lengths to fit at the same offset, so the subspan
        // can't run past the file.
        const std::span<const uint8_t> body = bytes.subspan(static_cast<size_t>(o), static_cast<size_t>(f.length));
        SceneRecord& rec = scene.records.emplace_back();
        rec.bytes.assign(body.begin(), body.end());
        for (size_t i = 0; i < 4; ++i) rec.tag[i] = static_cast<char>(body[3 - i]);
        rec.has_version = f.has_version;
        rec.version = f.version;
        rec.offset = o;
        // In a CAMR record byte 6 starts the camera position, not a name. The other versioned
        // records that get here have at least 70 bytes, so subspan(6) is valid.
        if (f.has_version && !rec.has_tag("CAMR") && !rec.has_tag("LITE")) {
            std::string name = record_name(body.subspan(6));
            if (!name.empty()) rec.name = std::move(name);
        }
        o += f.length;
    }

    if (scene.records.empty() || !scene.records.front().has_tag("CAMR"))
        return gamedata_error(GamedataError::format("scene does not start with a CAMR record"));
    decode_camera(scene);
    return scene;
}

std::string latin1_to_string(std::span<const uint8_t> bytes)
{
    const void* zero = bytes.empty() ? nullptr : std::memchr(bytes.data(), 0, bytes.size());
    const size_t n = zero ? static_cast<size_t>(static_cast<const uint8_t*>(zero) - bytes.data()) : bytes.size();
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), n);
    // Plain ASCII, as nearly every name is, reads the same in UTF-8.
    if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return std::string(text);
    return latin1_to_utf8(text);
}

// Needs all 32 bytes of the field inside the record; a field cut short gives an empty string, not
// the part that is there. A name that fills the field needs no zero at its end.
std::string read_fixed_name(std::span<const uint8_t> record, size_t pos)
{
    if (pos > record.size() || record.size() - pos < kNameSize) return {};
    return latin1_to_string(record.subspan(pos, kNameSize));
}

float record_f32_at(std::span<const uint8_t> record, size_t index)
{
    if (!range_fits(index, 4, record.size())) index_out_of_record(index, record.size());
    return load_le<float>(record.data() + index);
}

uint32_t record_u32_at(std::span<const uint8_t> record, size_t index)
{
    if (!range_fits(index, 4, record.size())) index_out_of_record(index, record.size());
    return load_le<uint32_t>(record.data() + index);
}

// A result of 0 can be a stored zero or a field the record is too short to hold. This lets one
// reader serve record versions of different lengths.
uint16_t record_u16_or0(std::span<const uint8_t> record, size_t index)
{
    return ByteReader(record).read_at<uint16_t>(index).value_or(0);
}
int16_t record_i16_or0(std::span<const uint8_t> record, size_t index)
{
    return ByteReader(record).read_at<int16_t>(index).value_or(0);
}
int32_t record_i32_or0(std::span<const uint8_t> record, size_t index)
{
    return ByteReader(record).read_at<int32_t>(index).value_or(0);
}
float record_f32_or0(std::span<const uint8_t> record, size_t index)
{
    return ByteReader(record).read_at<float>(index).value_or(0.0f);
}

// Decodes the leading part that 2DOB and ANIM records share. The condition name isn't set here
// because it lies at byte 188 in one and 238 in the other, so each caller fills it in afterwards.
ObjectHeader read_object_header(std::span<const uint8_t> b)
{
    ObjectHeader h;
    h.name = read_fixed_name(b, 6);
    h.x = record_f32_or0(b, 38);
    h.y = record_f32_or0(b, 42);
    h.z = record_f32_or0(b, 46);
    h.layer = record_i16_or0(b, 50);
    h.action = read_fixed_name(b, 52);
    h.rect_x_a = record_i16_or0(b, 180);
    h.rect_x_b = record_i16_or0(b, 182);
    h.rect_y_a = record_i16_or0(b, 184);
    h.rect_y_b = record_i16_or0(b, 186);
    // Four zero coordinates stand for no rectangle; one nonzero value is enough to count as one.
    h.has_rect = h.rect_x_a != 0 || h.rect_x_b != 0 || h.rect_y_a != 0 || h.rect_y_b != 0;
    return h;
}

// The last name ends at 320 + 32 = 352, exactly the length of version 20, so both 2DOB versions
// can be read alike.
SpriteRecord read_2dob_record(const SceneRecord& record)
{
    const std::span<const uint8_t> b = record.bytes;
    SpriteRecord s;
    s.header = read_object_header(b);
    s.header.condition = read_fixed_name(b, 188);
    s.arg = read_fixed_name(b, 84);
    s.alt = read_fixed_name(b, 116);
    s.hover_text = read_fixed_name(b, 148);
    s.hover_object = read_fixed_name(b, 256);
    s.hover_voice = read_fixed_name(b, 288);
    s.click_sound = read_fixed_name(b, 320);
    return s;
}

AnimRecord read_anim_record(const SceneRecord& record)
{
    const std::span<const uint8_t> b = record.bytes;
    AnimRecord a;
    a.header = read_object_header(b);
    a.header.condition = read_fixed_name(b, 238);
    // Negative counts and rates become 0, while pause, sound_frame and step_limit keep their sign.
    a.frame_count = std::max<int16_t>(record_i16_or0(b, 188), 0);
    a.fps = std::max<int16_t>(record_i16_or0(b, 190), 0);
    a.flag_192 = record_u16_or0(b, 192) != 0;
    a.pause = record_i16_or0(b, 194);
    a.looping = record_u16_or0(b, 196) != 0;
    a.value_198 = record_u16_or0(b, 198);
    a.sound = read_fixed_name(b, 202);
    a.sound_frame = record_i16_or0(b, 234);
    a.step_limit = record_i16_or0(b, 236);
    a.hold = record_u16_or0(b, 270) != 0;
    a.ping_pong = record_u16_or0(b, 200) != 0;
    return a;
}

SpotRecord read_spot_record(const SceneRecord& record)
{
    const std::span<const uint8_t> b = record.bytes;
    SpotRecord s;
    s.value_6 = record_f32_or0(b, 6);
    s.value_10 = record_f32_or0(b, 10);
    s.action = read_fixed_name(b, 14);
    s.arg = read_fixed_name(b, 46);
    s.alt = read_fixed_name(b, 78);
    s.hover_text = read_fixed_name(b, 110);
    s.x_a = record_i16_or0(b, 142);
    s.x_b = record_i16_or0(b, 144);
    s.y_a = record_i16_or0(b, 146);
    s.y_b = record_i16_or0(b, 148);
    s.hover_mode = record_u16_or0(b, 188);
    s.label = read_fixed_name(b, 190);
    s.lock = read_fixed_name(b, 222);
    s.score_area = record_i16_or0(b, 254);
    s.score_game = record_i16_or0(b, 256);
    s.hover_object = read_fixed_name(b, 258);
    s.hover_voice = read_fixed_name(b, 290);
    s.click_sound = read_fixed_name(b, 322);
    // Version 22 ends at byte 354, so only the two extra bytes of version 23 hold this value.
    if (record.version == 23) s.value_354 = record_i16_or0(b, 354);
    return s;
}

// The position lies where read_object_header has it, but byte 50 is a heading here and the later
// fields differ, so the record is decoded on its own.
CharRecord parse_char_record(const SceneRecord& record)
{
    const std::span<const uint8_t> b = record.bytes;
    CharRecord c;
    c.name = read_fixed_name(b, 6);
    c.x = record_f32_or0(b, 38);
    c.y = record_f32_or0(b, 42);
    c.z = record_f32_or0(b, 46);
    c.heading = record_i16_or0(b, 50);
    c.scale = record_f32_or0(b, 52);
    c.value_60 = record_f32_or0(b, 60);
    c.shadow = read_fixed_name(b, 160);
    c.condition = read_fixed_name(b, 362);
    c.outfit = read_fixed_name(b, 396);
    return c;
}

FormRecord read_form_record(const SceneRecord& record)
{
    const std::span<const uint8_t> b = record.bytes;
    FormRecord f;
    // A name cut short by the record's end still counts, as far as it goes.
    f.image = b.size() > 6 ? latin1_to_string(b.subspan(6, std::min<size_t>(32, b.size() - 6))) : std::string();
    f.x = record_f32_or0(b, 38);
    f.y = record_f32_or0(b, 42);
    f.z = record_f32_or0(b, 46);
    f.moves = record_i16_or0(b, 60) != 0;
    f.motion_min = record_i16_or0(b, 62);
    f.motion_max = record_i16_or0(b, 64);
    f.speed = record_f32_or0(b, 66);
    return f;
}

// Serves records of two lengths: CREV and ROPE end at byte 150, right after y_b, so both ladder
// values are 0 for them, while LADD has 154 bytes and holds them.
EdgeRecord read_edge_record(const SceneRecord& record)
{
    const std::span<const uint8_t> b = record.bytes;
    EdgeRecord e;
    e.x_a = record_i16_or0(b, 142);
    e.x_b = record_i16_or0(b, 144);
    e.y_a = record_i16_or0(b, 146);
    e.y_b = record_i16_or0(b, 148);
    e.ladder_value_1 = record_i16_or0(b, 150);
    e.ladder_value_2 = record_i16_or0(b, 152);
    return e;
}

// The record's size, not its tag, decides what is read. Below 72 bytes there is no result; an
// 80-byte record gives the basic fields, 114 bytes add outfit and state, and 124 or more add the
// variant. Fields that aren't read stay as BoxRecord starts them.
std::optional<BoxRecord> read_box_record(const SceneRecord& record)
{
    const std::span<const uint8_t> b = record.bytes;
    if (b.size() < 72) return std::nullopt;
    BoxRecord r;
    r.name = read_fixed_name(b, 6);
    r.model_scale = record_f32_or0(b, 38);
    r.left = record_f32_or0(b, 42);
    r.top = record_f32_or0(b, 46);
    r.depth = record_f32_or0(b, 50);
    r.heading = record_i16_or0(b, 54);
    r.camera_tilt = record_i16_or0(b, 56);
    r.width = record_i16_or0(b, 60);
    r.height = record_i16_or0(b, 62);
    r.camera_distance = record_f32_or0(b, 64);
    r.height_offset = record_f32_or0(b, 68);
    if (b.size() >= 114) {
        r.outfit = read_fixed_name(b, 72);
        r.state = record_u16_or0(b, 112);
    }
    if (b.size() >= 124) r.variant = record_u16_or0(b, 122);
    return r;
}

// Copies the part of a walk mask that starts at the scroll position (x, y), in cells of 10 units,
// into a table of 64 columns and 48 rows plus one blocked row. Nonzero mask cells become 1, and
// cells outside the mask stay 0.
WalkWindow grid_window(std::span<const uint8_t> mask, uint16_t width, uint16_t height, int16_t x, int16_t y)
{
    WalkWindow w;
    w.cells.assign(8192, 0);
    // C++ integer division truncates toward zero, as the window's origin wants.
    const int col0 = -int{x} / 10;
    const int row0 = -int{y} / 10;
    const uint64_t cells_in_mask = uint64_t{width} * height;
    for (int i = 0; i < 64; ++i) {
        const int mc = col0 + i;
        for (int k = 0; k <= 48; ++k) {
            // Each column has a stride of 64 and its rows run backwards: column 0 puts rows 0 to
            // 48 at indexes 64 down to 16, column 1 at 128 down to 80. The top cell of column 63
            // would be 4096 and is skipped, so the upper half of cells stays 0.
            const int t = 64 * (i + 1) - k;
            if (t > 4095) continue;
            const int mr = row0 + k;
            uint8_t v = 0;
            if (k == 48) {
                v = 1;  // the blocked row under the 48 visible rows
            } else if (mc >= 0 && mr >= 0 && mc < width && mr < height) {
                const uint64_t at = uint64_t(mr) * width + uint64_t(mc);
                // A mask shorter than its stated size reads as walkable past its end.
                v = (at < mask.size() && at < cells_in_mask && mask[at] != 0) ? 1 : 0;
            }
            w.cells[static_cast<size_t>(t)] = v;
        }
    }
    return w;
}

}  // namespace vask
