/*
 * Builds the raw material of the sample game's scenes as bytes in memory: small pictures drawn
 * from clipped rectangles, scene records, tone banks, character figures and lines of text. The
 * drawing methods change one pixel buffer and return the picture, so calls chain and later shapes
 * cover earlier ones; entry() then packs the result for an archive. The record builders fill a
 * spec and hand it to a writer, in places patching fields at fixed byte offsets afterwards. The
 * functions that take SampleFiles share that one map from path to contents, and some need files
 * already in it: add_figure copies the kim figure, and set_generic_lines rewrites an existing text
 * file.
 */
#include "tools/sample_game_scene_kit.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <span>
#include <stdexcept>

#include "base/text.hpp"
#include "gamedata/qj3.hpp"
#include "omt/omt.hpp"
#include "tools/qj3_writer.hpp"
#include "tools/sample_game_models.hpp"
#include "tools/wav_writer.hpp"

namespace vask {

namespace {

// 3 x 5 pixel shapes in the font's glyph order, five rows of three bits, top
// row in the high bits. Lower case reuses the capitals so one table serves both.
constexpr std::array<uint16_t, 36> kDigitsAndCapitals = {
    0b111'101'101'101'111, 0b010'110'010'010'111, 0b111'001'111'100'111, 0b111'001'111'001'111, 0b101'101'111'001'001,
    0b111'100'111'001'111, 0b111'100'111'101'111, 0b111'001'001'001'001, 0b111'101'111'101'111,
    0b111'101'111'001'111,  // 0-9
    0b010'101'111'101'101, 0b110'101'110'101'110, 0b011'100'100'100'011, 0b110'101'101'101'110, 0b111'100'110'100'111,
    0b111'100'110'100'100, 0b011'100'101'101'011, 0b101'101'111'101'101, 0b111'010'010'010'111, 0b001'001'001'101'010,
    0b101'101'110'101'101, 0b100'100'100'100'111, 0b101'111'111'101'101, 0b110'101'101'101'101, 0b010'101'101'101'010,
    0b110'101'110'100'100, 0b010'101'101'110'011, 0b110'101'110'101'101, 0b011'100'010'001'110, 0b111'010'010'010'010,
    0b101'101'101'101'111, 0b101'101'101'101'010, 0b101'101'111'111'101, 0b101'101'010'101'101, 0b101'101'010'010'010,
    0b111'001'010'100'111,  // A-Z
};
// ! ' , - $ { & ? . + = * :  ("{" stands for the ellipsis; the game's texts
// write "=" for a percent sign, "3=" in the statistics, and "*" for "out of",
// "3*5" on the items panel, so those two look like "%" and "/")
constexpr std::array<uint16_t, 13> kPunctuation = {
    0b010'010'010'000'010, 0b010'010'000'000'000, 0b000'000'000'010'100, 0b000'000'111'000'000, 0b011'110'010'011'110,
    0b000'000'000'000'101, 0b010'101'010'101'011, 0b111'001'010'000'010, 0b000'000'000'000'010, 0b000'010'111'010'000,
    0b101'001'010'100'101, 0b001'001'010'100'100, 0b000'010'000'010'000,
};

}  // namespace

uint16_t kit_glyph_shape(char ch)
{
    // The table holds the ten digits first, so letters start at index 10: 'C' and 'c' both read
    // entry 12.
    if (ch >= '0' && ch <= '9') return kDigitsAndCapitals[static_cast<size_t>(ch - '0')];
    if (ch >= 'A' && ch <= 'Z') return kDigitsAndCapitals[static_cast<size_t>(10 + ch - 'A')];
    if (ch >= 'a' && ch <= 'z') return kDigitsAndCapitals[static_cast<size_t>(10 + ch - 'a')];
    // The order here must match kPunctuation entry for entry, because the position found is used
    // as its index. A character in neither table, a space included, gets shape 0 and draws
    // nothing.
    constexpr std::string_view punct = "!',-${&?.+=*:";
    auto at = punct.find(ch);
    return at == std::string_view::npos ? 0 : kPunctuation[at];
}

bool kit_glyph_bit(uint16_t shape, int col, int row)
{
    // Row 0, column 0 is bit 14 and row 4, column 2 is bit 0. Row 1, column 2 gives (4 - 1) * 3 +
    // 0, so bit 9. Callers keep col in 0..2 and row in 0..4, since a larger value would make the
    // shift negative.
    return (shape >> ((4 - row) * 3 + (2 - col)) & 1) != 0;
}

KitPicture::KitPicture(uint16_t width, uint16_t height, uint32_t fill)
    : w(width), h(height), px(size_t{width} * height, fill)
{
}

KitPicture& KitPicture::rect(int x, int y, int rw, int rh, uint32_t v)
{
    // Clips to the picture, so a shape may hang over an edge or lie wholly outside, and a zero or
    // negative size paints nothing. The other drawing methods rely on this and do no bounds checks
    // of their own.
    for (int j = std::max(y, 0); j < std::min(y + rh, int{h}); ++j)
        for (int i = std::max(x, 0); i < std::min(x + rw, int{w}); ++i) px[size_t(j) * w + size_t(i)] = v;
    return *this;
}

KitPicture& KitPicture::frame(int x, int y, int rw, int rh, int t, uint32_t v)
{
    // The four strips lie inside the rectangle, so the frame adds nothing to its outer size; the
    // corners are painted twice in the same colour.
    rect(x, y, rw, t, v);
    rect(x, y + rh - t, rw, t, v);
    rect(x, y, t, rh, v);
    return rect(x + rw - t, y, t, rh, v);
}

KitPicture& KitPicture::oval(int cx, int cy, int rx, int ry, uint32_t v)
{
    // With a zero radius the ellipse has no inside, so nothing is drawn.
    if (rx <= 0 || ry <= 0) return *this;
    const int64_t a = int64_t{rx} * rx, b = int64_t{ry} * ry;
    for (int dy = -ry; dy <= ry; ++dy)
        for (int dx = -rx; dx <= rx; ++dx)
            if (int64_t{dx} * dx * b + int64_t{dy} * dy * a < a * b) rect(cx + dx, cy + dy, 1, 1, v);
    return *this;
}

KitPicture& KitPicture::line(int x0, int y0, int x1, int y1, int t, uint32_t v)
{
    // Stepping along the longer axis leaves no gaps between the stamped squares. The minimum of 1
    // keeps the division below valid when both ends are the same point.
    const int steps = std::max({std::abs(x1 - x0), std::abs(y1 - y0), 1});
    for (int k = 0; k <= steps; ++k)
        rect(x0 + (x1 - x0) * k / steps - t / 2, y0 + (y1 - y0) * k / steps - t / 2, t, t, v);
    return *this;
}

KitPicture& KitPicture::digits(int x, int y, std::string_view text, int scale, uint32_t v)
{
    // Segments a-g as bits 0-6: top, upper right, lower right, bottom, lower left, upper left, middle.
    static constexpr std::array<uint8_t, 10> kSegments = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};
    const int s = scale;
    for (char ch : text) {
        if (ch >= '0' && ch <= '9') {
            const uint8_t seg = kSegments[static_cast<size_t>(ch - '0')];
            // The upright strokes are three units tall and overlap in the middle row, so a digit
            // has no break at its waist: '1' (0x06) sets only the two right strokes and fills rows
            // 0 to 4 of the right column.
            if (seg & 0x01) rect(x, y, 3 * s, s, v);
            if (seg & 0x02) rect(x + 2 * s, y, s, 3 * s, v);
            if (seg & 0x04) rect(x + 2 * s, y + 2 * s, s, 3 * s, v);
            if (seg & 0x08) rect(x, y + 4 * s, 3 * s, s, v);
            if (seg & 0x10) rect(x, y + 2 * s, s, 3 * s, v);
            if (seg & 0x20) rect(x, y, s, 3 * s, v);
            if (seg & 0x40) rect(x, y + 2 * s, 3 * s, s, v);
        }
        // Advances for other characters too, so a space or a letter leaves an empty cell.
        x += 4 * s;
    }
    return *this;
}

KitPicture& KitPicture::text(int x, int y, std::string_view s, int scale, uint32_t v)
{
    for (const char ch : s) {
        const uint16_t shape = kit_glyph_shape(ch);
        for (int row = 0; row < 5; ++row)
            for (int col = 0; col < 3; ++col)
                if (kit_glyph_bit(shape, col, row)) rect(x + col * scale, y + row * scale, scale, scale, v);
        x += 4 * scale;
    }
    return *this;
}

KitPicture& KitPicture::text_centred(int cx, int y, std::string_view s, int scale, uint32_t v)
{
    // Half of n cells of 4 * scale is 2 * n * scale. The blank column after the last character
    // counts as width, so the visible text sits half a scale unit left of cx.
    return text(cx - static_cast<int>(s.size()) * 2 * scale, y, s, scale, v);
}

OmtWriterEntry KitPicture::entry(uint32_t id, std::string name, bool keyed) const
{
    CanvasContent c;
    c.width = w;
    c.height = h;
    // Without the key, pixels of kKitKey are stored as an ordinary colour, so a picture that uses
    // it as background needs `keyed` set here.
    if (keyed) c.color_key = kKitKey;
    c.values = px;
    return {"Canv", id, std::move(name), write_canvas(c)};
}

KitPicture kit_block(uint16_t w, uint16_t h, uint32_t fill, uint32_t edge)
{
    KitPicture p(w, h, fill);
    // The border is a twelfth of the shorter side and at least one pixel: 60 x 100 gets 5, while
    // 10 x 10 would round down to 0 and gets 1.
    p.frame(0, 0, w, h, std::max(1, std::min<int>(w, h) / 12), edge);
    return p;
}

KitPicture kit_lives_icon(uint32_t face, uint32_t hair)
{
    const uint32_t ink = rgb555(20, 20, 30);
    KitPicture p(30, 30, kKitKey);
    // The order matters: the face is inset one pixel into the ink block, which leaves an outline,
    // and the hair then covers its top six rows.
    p.rect(1, 3, 22, 25, ink).rect(2, 4, 20, 23, face).rect(2, 4, 20, 6, hair);
    p.rect(6, 13, 3, 4, ink).rect(15, 13, 3, 4, ink).rect(8, 21, 8, 2, ink);
    return p;
}

KitPicture kit_qj_icon()
{
    return kit_lives_icon(rgb555(240, 190, 150), rgb555(90, 50, 20));
}

RecordBytes game_camera(float scene_mode, std::string music_track)
{
    CameraSpec c;
    c.version = 23;
    c.camera_z = 500;
    c.focal = 480;  // 480 picture pixels span the characters' view, so kit_char figures stand at their size
    c.ambient_red = c.ambient_green = c.ambient_blue = 200;
    c.music_track = std::move(music_track);
    // The scene mode is patched into the finished record, so it has to come after write_camera.
    return RecordBuilder(write_camera(c)).f32(162, scene_mode).take();
}

RecordBytes kit_sprite(std::string name, float x, float y, float z, bool hidden, std::string action)
{
    SpriteRecord r;
    r.header.name = std::move(name);
    r.header.x = x;
    r.header.y = y;
    r.header.z = z;
    r.header.action = std::move(action);
    // A visible object keeps the header's default condition.
    if (hidden) r.header.condition = std::string(kStartsHidden);
    return write_sprite(r);
}

RecordBytes kit_anim(std::string name, float x, float y, float z, int16_t frames, int16_t fps, bool looping,
                     bool hidden, int16_t steps)
{
    AnimRecord r;
    r.header.name = std::move(name);
    r.header.x = x;
    r.header.y = y;
    r.header.z = z;
    r.frame_count = frames;
    r.fps = fps;
    r.looping = looping;
    r.step_limit = steps;
    if (hidden) r.header.condition = std::string(kStartsHidden);
    return write_anim(r);
}

RecordBytes kit_char(std::string name, float x, float y, float z, float scale, int16_t heading)
{
    CharRecord c;
    c.name = std::move(name);
    c.x = x;
    c.y = y;
    c.z = z;
    c.heading = heading;
    c.scale = scale;
    return write_char(c);
}

RecordBytes kit_standing(std::string name, float x, float y, float z, int16_t side)
{
    // The match is exact, and for every other name `side` is ignored. The name is compared before
    // it is moved from.
    if (name != "glimp") return kit_char(std::move(name), x, y, z);
    constexpr float scale = 40;
    CharRecord c;
    c.name = std::move(name);
    c.x = x;
    c.y = y + kGlimpLegs * scale;  // on its legs, which reach below its origin
    c.z = z;
    c.heading = side;
    c.scale = scale;
    // The same constant names the extra model files that add_figure writes for the glimp, so the
    // two must stay in step.
    c.outfit = std::string(kGlimpStanding);
    return write_char(c);
}

namespace {

// A square wave of 0.15 s: the pitch tells the sounds of a bank apart.
std::vector<uint8_t> short_tone(uint32_t hz)
{
    constexpr uint32_t rate = 11025, count = rate * 15 / 100;
    // Half a period in whole samples, so the pitch is approximate: 300 Hz gives 11025 / 300 / 2 =
    // 18 samples, about 306 Hz. The minimum of 1 keeps the division in the loop valid for very
    // high pitches; hz itself must not be zero.
    const uint32_t half = std::max<uint32_t>(rate / hz / 2, 1);
    std::vector<uint8_t> samples;
    samples.reserve(size_t{count} * 2);
    for (uint32_t i = 0; i < count; ++i) {
        // The samples are signed 16-bit, stored low byte first: -3000 becomes 0xF448 and is pushed
        // as 0x48, 0xF4.
        const uint16_t s = (i / half) % 2 == 0 ? 3000 : static_cast<uint16_t>(-3000);
        samples.push_back(static_cast<uint8_t>(s & 0xFF));
        samples.push_back(static_cast<uint8_t>(s >> 8));
    }
    return write_pcm_wav(1, rate, 16, std::move(samples));
}

}  // namespace

void add_tone_bank(SampleFiles& files, std::string_view bank, const std::vector<std::string>& names)
{
    add_tones(files, "Sounds/" + std::string(bank) + ".omt", names);
}

void add_bank_once(SampleFiles& files, std::string_view bank, const std::vector<std::string>& names)
{
    // Only the file's presence counts: a bank that exists but lacks some of `names` is left as it
    // is. Use add_tone_bank to fill in missing sounds.
    if (!files.count("Sounds/" + std::string(bank) + ".omt")) add_tone_bank(files, bank, names);
}

void add_tones(SampleFiles& files, const std::string& path, const std::vector<std::string>& names)
{
    std::vector<OmtWriterEntry> entries;
    // Scenes share banks such as "qj": sounds another scene put in stay.
    if (const auto found = files.find(path); found != files.end()) {
        auto archive = parse_omt(found->second);
        if (!archive) throw std::logic_error("the sample bank " + path + " does not read back");
        for (const OmtEntry& e : archive->entries) {
            const std::span<const uint8_t> data = resource_data(*archive, e);
            // Each sound is copied into its own vector, as the file's old bytes are replaced at
            // the end. The id 0 is a placeholder until the numbering below.
            entries.push_back({"Wave", 0, e.name, std::vector<uint8_t>(data.begin(), data.end())});
        }
    }
    for (const std::string& name : names) {
        // The search covers tones added earlier in this loop, so a name listed twice gets one
        // entry.
        const bool held =
            std::any_of(entries.begin(), entries.end(), [&](const auto& e) { return iequals(e.name, name); });
        // The pitch follows from the entry's position, from 300 to 900 Hz in steps of 40: the
        // third entry gets 380 Hz, and the seventeenth repeats the first.
        if (!held) entries.push_back({"Wave", 0, name, short_tone(300 + 40 * (entries.size() % 16))});
    }
    uint32_t id = 1;
    // Ids run from 1 in list order, with the sounds already held first, so new names never push
    // them back.
    for (OmtWriterEntry& e : entries) e.id = id++;
    files[path] = write_omt(entries);
}

std::string_view item_folder(std::string_view tag)
{
    static constexpr std::pair<std::string_view, std::string_view> kFolders[] = {
        {"BOOT", "Booty"}, {"PRUP", "PowerUps"}, {"PROP", "Props"}, {"GADG", "Gadgets"},
        {"PART", "Parts"}, {"GEAR", "Gear"},     {"LKEY", "Keys"}};
    for (const auto& [t, folder] : kFolders)
        if (tag == t) return folder;
    return {};
}

BoxView box_view(int16_t h, bool item)
{
    // For h 100 a figure comes out 80 units tall with a lift of -40, so it spans -40 to 40
    // whatever kFigureHeight is. The minimum of 1 keeps the scale above zero for an empty or
    // negative height.
    const float scale = 0.8f * static_cast<float>(std::max<int16_t>(h, 1)) / kFigureHeight;
    return {scale, 400.0f, item ? 0.0f : -scale * kFigureHeight / 2};
}

RecordBuilder& put_box_view(RecordBuilder& r, const BoxView& v)
{
    return r.f32(38, v.scale).f32(64, v.distance).f32(68, v.lift);
}

RecordBytes kit_box(const KitBox& b)
{
    // The folder table also decides what counts as an item, so a new item tag added there changes
    // the version, lift and fields written here. Items ignore mode, speed and kind; boxes that are
    // neither item nor robot ignore speed and kind.
    const bool item = !item_folder(b.tag).empty();
    const bool robot = b.tag == "LBOT" || b.tag == "GBOT";
    const uint16_t version = item ? 16 : robot ? 23 : 18;
    RecordBuilder r(write_plain_record(b.tag, version, b.name));
    r.f32(42, b.left).f32(46, b.top).f32(50, 100.0f);  // box top-left, depth
    r.i16(54, b.heading).i16(60, b.w).i16(62, b.h);    // heading, size
    put_box_view(r, box_view(b.h, item));
    if (!item) r.i16(112, b.mode);
    if (robot) r.f32(114, b.speed).i16(118, b.kind);
    return r.take();
}

std::vector<std::string> numbered(const std::string& stem, int first, int last, bool two_digits)
{
    std::vector<std::string> names;
    // Both ends are included, and last below first gives an empty list. With two_digits, 9 to 10
    // gives "09" and "10".
    for (int n = first; n <= last; ++n) names.push_back(stem + (two_digits && n < 10 ? "0" : "") + std::to_string(n));
    return names;
}

RecordBytes kit_edge(std::string tag, std::string name, int16_t x, int16_t y, int16_t w, int16_t h, int16_t ladder_1,
                     int16_t ladder_2)
{
    EdgeSpec e;
    e.tag = std::move(tag);
    e.name = std::move(name);
    e.x_a = x;
    // The record stores two corners instead of a size: x 100 with w 60 gives x_b 160. The sums
    // must fit in 16 bits, or the cast changes the corner.
    e.x_b = static_cast<int16_t>(x + w);
    e.y_a = y;
    e.y_b = static_cast<int16_t>(y + h);
    e.ladder_1 = ladder_1;
    e.ladder_2 = ladder_2;
    return write_edge_object(e);
}

void add_figure(SampleFiles& files, std::string_view character, const std::vector<std::string>& anims)
{
    const std::string c(character);
    const std::string folder = "Models/People/" + c + "/" + c + "_";
    for (const char* part : {"model.GR2", "idle1.GR2"}) {
        const auto found = files.find(std::string("Models/People/kim/kim_") + part);
        if (found == files.end()) throw std::logic_error("the sample figure is written before the game scenes");
        // Inserting into a std::map leaves iterators and references to other entries valid, so
        // copying from one entry into a new one is fine here and below.
        files[folder + part] = found->second;
    }
    // Replaces the kim model copied just above. The idle stays kim's, which works because these
    // models use the same bones.
    if (auto own = own_model_file(c)) files[folder + "model.GR2"] = std::move(*own);
    files[folder + "model.omt"] = figure_texture_archive(figure_shirt(c));
    if (c == "glimp") {
        const std::string outfit = "Models/People/glimp/" + std::string(kGlimpStanding) + "_model.";
        files[outfit + "GR2"] = glimp_standing_model_file();
        files[outfit + "omt"] = files.at(folder + "model.omt");
    }
    for (const std::string& anim : anims) files[folder + anim + ".GR2"] = files.at(folder + "idle1.GR2");
}

void set_generic_lines(SampleFiles& files, std::initializer_list<std::pair<size_t, std::string_view>> lines)
{
    std::vector<uint8_t>& bytes = files.at("Text/generic.qj3");
    auto read = read_line_file(bytes, kDefaultScrambleKey);
    if (!read) throw std::logic_error("the sample's generic lines do not read back");
    LineFile text = std::move(*read);
    for (const auto& [n, line] : lines) {
        if (n >= text.size()) text.resize(n + 1);
        text[n] = std::string(line);
    }
    // Written with the key it was read with. `bytes` refers to the map's own entry, so this
    // assignment updates the file, and a failed read above leaves it untouched.
    bytes = write_line_file(text, kDefaultScrambleKey);
}

}  // namespace vask
