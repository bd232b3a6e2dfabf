/*
 * Builds the binary records of a scene and joins them into one file. Each write function starts a
 * RecordBuilder with the length its tag and version call for, puts the fields at fixed byte
 * offsets and hands the bytes over with take(). Bytes that no field covers stay zero. write_scene
 * adds no header, count or length between records, so a record of the wrong length would shift
 * everything after it.
 */
#include "tools/scn3_writer.hpp"

#include <stdexcept>

#include "base/bytes.hpp"
#include "base/text.hpp"

namespace vask {

namespace {

// Tag and version together pick the size, which counts the whole record, tag included: 2DOB takes
// 352 bytes in version 20 and 356 in version 21.
struct KindSize {
    const char* tag;
    uint16_t version;
    size_t size;
};

// Kept apart from the reader's table on purpose: tests pin both against
// layouts worked out by hand.
constexpr KindSize kSizes[] = {
    {"LITE", 12, 52},  {"2DOB", 20, 352}, {"2DOB", 21, 356}, {"ANIM", 28, 278}, {"ANIM", 29, 282}, {"CHAR", 31, 528},
    {"SPOT", 22, 354}, {"SPOT", 23, 356}, {"CREV", 10, 150}, {"ROPE", 10, 150}, {"LADD", 12, 154}, {"FORM", 13, 70},
    {"DGPL", 18, 114}, {"KELP", 18, 114}, {"ZRPL", 18, 114}, {"PLAY", 18, 114}, {"LABP", 18, 114}, {"GBOT", 23, 156},
    {"LBOT", 23, 156}, {"CBOT", 22, 124}, {"BBOT", 22, 124}, {"KBOT", 22, 124}, {"BOOT", 16, 80},  {"PRUP", 16, 80},
    {"PROP", 16, 80},  {"GADG", 16, 80},  {"PART", 16, 80},  {"GEAR", 16, 80},  {"LKEY", 16, 80},
};

// Throws for an unlisted pair, so a writer stops before it builds a record of unknown length.
size_t size_of(std::string_view tag, uint16_t version)
{
    auto s = scene_record_size(tag, version);
    if (!s) throw std::invalid_argument(std::string("no such scene record: ") + std::string(tag));
    return *s;
}

// The part that 2DOB and ANIM records share. The condition is left to the callers because its
// place differs: byte 188 in a sprite, 238 in an animation.
void object_header(RecordBuilder& b, const ObjectHeader& h)
{
    b.name(6, h.name).f32(38, h.x).f32(42, h.y).f32(46, h.z).i16(50, h.layer).name(52, h.action);
    b.i16(180, h.rect_x_a).i16(182, h.rect_x_b).i16(184, h.rect_y_a).i16(186, h.rect_y_b);
}

}  // namespace

RecordBuilder::RecordBuilder(std::string_view tag, std::optional<uint16_t> version, size_t length)
{
    if (tag.size() != 4) throw std::invalid_argument("a scene record tag has four characters");
    bytes_.assign(length, 0);
    fit(4);
    // The tag is stored back to front, so "CHAR" becomes the bytes R, A, H, C.
    for (size_t i = 0; i < 4; ++i) bytes_[i] = static_cast<uint8_t>(tag[3 - i]);
    // Records without a version, such as GRID, use the bytes from 4 on for their own fields.
    if (version) u16(4, *version);
}

// Only ever grows the buffer. A write past the intended end therefore raises no error but
// lengthens the record, so offsets must stay within the size given to the constructor.
void RecordBuilder::fit(size_t end)
{
    if (bytes_.size() < end) bytes_.resize(end, 0);
}

RecordBuilder& RecordBuilder::u16(size_t at, uint16_t v)
{
    fit(at + 2);
    // The address is taken after fit, since a resize can move the buffer.
    store_le(bytes_.data() + at, v);
    return *this;
}
RecordBuilder& RecordBuilder::i16(size_t at, int16_t v)
{
    // The cast keeps the bit pattern, so -1 is stored as 0xFFFF.
    return u16(at, static_cast<uint16_t>(v));
}
RecordBuilder& RecordBuilder::u32(size_t at, uint32_t v)
{
    fit(at + 4);
    store_le(bytes_.data() + at, v);
    return *this;
}
RecordBuilder& RecordBuilder::i32(size_t at, int32_t v)
{
    return u32(at, static_cast<uint32_t>(v));
}
RecordBuilder& RecordBuilder::f32(size_t at, float v)
{
    fit(at + 4);
    store_le(bytes_.data() + at, v);
    return *this;
}
// Fills a field of 32 bytes and clears what the text leaves over, so a shorter name fully replaces
// a longer one. Length counts after the change to Latin-1; text beyond 32 characters is cut, and
// exactly 32 leave no closing zero.
RecordBuilder& RecordBuilder::name(size_t at, std::string_view text)
{
    fit(at + 32);
    const std::string latin1 = utf8_to_latin1(text);
    for (size_t i = 0; i < 32; ++i) bytes_[at + i] = i < latin1.size() ? static_cast<uint8_t>(latin1[i]) : 0;
    return *this;
}
RecordBuilder& RecordBuilder::raw(size_t at, const std::vector<uint8_t>& bytes)
{
    fit(at + bytes.size());
    std::copy(bytes.begin(), bytes.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(at));
    return *this;
}

// Gives nothing for CAMR, GRID and STPT, whose writers set the length themselves. box_version
// relies on the empty result to try one version after another.
std::optional<size_t> scene_record_size(std::string_view tag, uint16_t version)
{
    for (const auto& k : kSizes)
        if (tag == k.tag && version == k.version) return k.size;
    return std::nullopt;
}

RecordBytes write_camera(const CameraSpec& c)
{
    const bool v24 = c.version == 24;
    const bool with_mask = v24 && c.mask.has_value();
    // Version 24 adds a mask flag at 274, and with a mask also its width, height and cells: 4 by 3
    // gives 280 + 12 = 292 bytes. In other versions a mask is ignored.
    const size_t size = !v24 ? 274 : with_mask ? 280 + size_t{c.mask_width} * c.mask_height : 276;
    RecordBuilder b("CAMR", c.version, size);
    b.f32(6, c.camera_x).f32(10, c.camera_y).f32(14, c.camera_z);
    b.u16(18, c.pitch).u16(20, c.value_20).u16(22, c.value_22).f32(24, c.focal);
    b.u16(28, c.ambient_red).u16(30, c.ambient_green).u16(32, c.ambient_blue);
    b.name(34, c.music_bank).name(66, c.name_66).name(98, c.name_98).name(166, c.music_track);
    b.u16(198, c.view_align_enabled).u16(200, c.view_align_variant).i32(202, c.value_202);
    b.u16(206, c.view_align_mode).name(208, c.start_step).name(240, c.start_condition);
    if (with_mask) {
        b.u16(274, 1).u16(276, c.mask_width).u16(278, c.mask_height);
        std::vector<uint8_t> cells = *c.mask;
        // Cuts or pads the cells with zeros to width times height, so the record keeps the size
        // worked out above.
        cells.resize(size - 280, 0);
        b.raw(280, cells);
    }
    return b.take();
}

RecordBytes write_sprite(const SpriteRecord& s, uint16_t version)
{
    RecordBuilder b("2DOB", version, size_of("2DOB", version));
    object_header(b, s.header);
    b.name(84, s.arg).name(116, s.alt).name(148, s.hover_text).name(188, s.header.condition);
    // The last name ends at byte 352, the full length of version 20; the four further bytes of
    // version 21 stay zero.
    b.name(256, s.hover_object).name(288, s.hover_voice).name(320, s.click_sound);
    return b.take();
}

RecordBytes write_anim(const AnimRecord& a, uint16_t version)
{
    RecordBuilder b("ANIM", version, size_of("ANIM", version));
    object_header(b, a.header);
    b.i16(188, a.frame_count).i16(190, a.fps).u16(192, a.flag_192 ? 1 : 0).i16(194, a.pause);
    b.u16(196, a.looping ? 1 : 0).u16(198, a.value_198).u16(200, a.ping_pong ? 1 : 0).name(202, a.sound);
    b.i16(234, a.sound_frame).i16(236, a.step_limit).name(238, a.header.condition).u16(270, a.hold ? 1 : 0);
    return b.take();
}

RecordBytes write_spot(const SpotRecord& s, uint16_t version)
{
    RecordBuilder b("SPOT", version, size_of("SPOT", version));
    b.f32(6, s.value_6).f32(10, s.value_10);
    b.name(14, s.action).name(46, s.arg).name(78, s.alt).name(110, s.hover_text);
    b.i16(142, s.x_a).i16(144, s.x_b).i16(146, s.y_a).i16(148, s.y_b);
    b.u16(188, s.hover_mode).name(190, s.label).name(222, s.lock).i16(254, s.score_area).i16(256, s.score_game);
    b.name(258, s.hover_object).name(290, s.hover_voice).name(322, s.click_sound);
    // Version 22 ends at byte 354, so writing this field there would lengthen the record by two.
    if (version == 23) b.i16(354, s.value_354);
    return b.take();
}

RecordBytes write_char(const CharRecord& c)
{
    RecordBuilder b("CHAR", 31, 528);
    b.name(6, c.name).f32(38, c.x).f32(42, c.y).f32(46, c.z).i16(50, c.heading).f32(52, c.scale);
    b.f32(60, c.value_60).name(160, c.shadow).name(362, c.condition).name(396, c.outfit);
    return b.take();
}

RecordBytes write_form(const FormSpec& f)
{
    RecordBuilder b("FORM", 13, 70);
    b.name(6, f.image).f32(38, f.x).f32(42, f.y).f32(46, f.z);
    b.i16(60, f.motion).i16(62, f.bound_a).i16(64, f.bound_b).f32(66, f.speed);
    return b.take();
}

RecordBytes write_edge_object(const EdgeSpec& e)
{
    // Version 10 exists for CREV and ROPE only, so size_of throws for a tag other than these and
    // LADD.
    const uint16_t version = e.tag == "LADD" ? 12 : 10;
    RecordBuilder b(e.tag, version, size_of(e.tag, version));
    b.name(6, e.name).i16(142, e.x_a).i16(144, e.x_b).i16(146, e.y_a).i16(148, e.y_b);
    if (e.tag == "LADD") b.i16(150, e.ladder_1).i16(152, e.ladder_2);
    return b.take();
}

RecordBytes write_grid(const GridSpec& g)
{
    // The count is not validated here, so tests can write implausible grids.
    const size_t side = g.half > 0 && g.half <= 1024 ? static_cast<size_t>(g.half) * 2 : 0;
    // The grid is a square of twice half a side: half = 3 gives 36 cells and 60 bytes. Outside 1
    // to 1024 no cells follow, though half itself is still written as given.
    RecordBuilder b("GRID", std::nullopt, 24 + side * side);
    b.f32(4, g.half).f32(8, g.cell_size).f32(12, g.origin_x).f32(16, g.origin_y).f32(20, g.fourth);
    std::vector<uint8_t> cells = g.cells;
    cells.resize(side * side, 0);
    b.raw(24, cells);
    return b.take();
}

RecordBytes write_start_point()
{
    return RecordBuilder("STPT", std::nullopt, 164).take();
}

// Leaves all but the tag, version and name at zero for the caller to fill in, as figure_record
// does for boxes.
RecordBytes write_plain_record(std::string_view tag, uint16_t version, std::string_view name)
{
    RecordBuilder b(tag, version, size_of(tag, version));
    if (!name.empty()) b.name(6, name);
    return b.take();
}

// Works on its own copy and never lengthens: a record of n bytes or fewer comes back unchanged.
RecordBytes shortened(RecordBytes record, size_t n)
{
    if (record.size() > n) record.resize(n);
    return record;
}

// Keeps the order of the list; an empty list gives an empty file.
std::vector<uint8_t> write_scene(const std::vector<RecordBytes>& records)
{
    std::vector<uint8_t> out;
    for (const auto& r : records) out.insert(out.end(), r.begin(), r.end());
    return out;
}

}  // namespace vask
