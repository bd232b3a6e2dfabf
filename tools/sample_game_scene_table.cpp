/*
 * Turns a SceneTable into the files of one game scene, kept in a map from path to bytes, and
 * writes the short scripts that lead from scene to scene. add_table_scene fills two lists side by
 * side, the scene's records and its pictures. A plain block is made only for a name that has no
 * picture yet, so the first picture to enter the list keeps the name. The scene, art and text
 * files are stored once both lists are complete.
 */
#include "tools/sample_game_scene_table.hpp"

#include <algorithm>
#include <stdexcept>

#include "gamedata/qj3.hpp"
#include "tools/qj3_writer.hpp"

namespace vask {

namespace {

// Halves each 5-bit channel on its own, rounding down, so no bit slips into the next channel: 31
// becomes 15.
uint32_t darker(uint32_t c)
{
    const uint32_t r = (c >> 10) & 31, g = (c >> 5) & 31, b = c & 31;
    return (r / 2) << 10 | (g / 2) << 5 | (b / 2);
}

KitPicture block(uint16_t w, uint16_t h, uint32_t colour, int frame)
{
    KitPicture p = kit_block(w, h, colour, darker(colour));
    if (frame > 0) {
        // The bar rises six pixels per frame from the bottom edge and stops at the picture's
        // height: with h = 40, frame 3 gives 18 and frame 7 gives 40, not 42.
        const int bar = std::min<int>(h, frame * 6);
        p.rect(w / 3, h - bar, w - 2 * (w / 3), bar, darker(colour));
    }
    return p;
}

KitPicture background(const SceneTable& t)
{
    KitPicture p(640, 480, t.top);
    p.rect(0, 240, 640, 240, t.bottom);
    // Odd rows start 80 pixels in, which makes the checks. The XOR flips the lowest bit of each
    // 5-bit channel, and row 3 starts exactly at y 240, where the lower colour takes over.
    for (int y = 0; y < 480; y += 80)
        for (int x = (y / 80) % 2 * 80; x < 640; x += 160) p.rect(x, y, 80, 80, (y < 240 ? t.top : t.bottom) ^ 0x0421u);
    return p;
}

bool has_entry(const std::vector<OmtWriterEntry>& entries, const std::string& name)
{
    return std::any_of(entries.begin(), entries.end(), [&](const OmtWriterEntry& e) { return e.name == name; });
}

void add_art(std::vector<OmtWriterEntry>& entries, const TableArt& a)
{
    // Ids follow the list's length, so they run on without gaps only while entries are appended
    // and none is removed.
    const auto id = [&] { return static_cast<uint32_t>(entries.size() + 1); };
    if (a.frames == 0) {
        if (!has_entry(entries, a.name)) entries.push_back(block(a.w, a.h, a.colour, 0).entry(id(), a.name));
        return;
    }
    const std::vector<std::string> frames = numbered(a.name, 1, a.frames, true);
    // The bar follows the frame's number, not the count of pictures added, so skipping a frame
    // that exists leaves the other bars unchanged.
    for (size_t n = 0; n < frames.size(); ++n)
        if (!has_entry(entries, frames[n]))
            entries.push_back(block(a.w, a.h, a.colour, static_cast<int>(n) + 1).entry(id(), frames[n]));
}

// Tries the versions in turn until the size table knows the tag with one: PROP is found at 16,
// GBOT at 23.
uint16_t box_version(const std::string& tag)
{
    for (const uint16_t v : {uint16_t{16}, uint16_t{18}, uint16_t{22}, uint16_t{23}})
        if (scene_record_size(tag, v)) return v;
    throw std::invalid_argument("no box record " + tag);
}

RecordBytes figure_record(const TableFigure& f)
{
    if (f.tag == "CHAR") return kit_char(f.name, f.x, f.y, f.z, f.scale, f.heading);
    const uint16_t version = box_version(f.tag);
    RecordBuilder r(write_plain_record(f.tag, version, f.name));
    r.f32(42, f.left).f32(46, f.top).f32(50, 100.0f);  // box top-left, depth
    r.i16(54, f.heading).i16(60, f.w).i16(62, f.h);    // heading, size
    put_box_view(r, box_view(f.h, !item_folder(f.tag).empty()));
    // Version 16 records end at byte 80; writing the mode at 112 would make the builder stretch
    // them to 114.
    if (version > 16) r.i16(112, f.mode);
    if (!f.script.empty()) {
        // The script name fills bytes 124 to 155, and a CBOT record, for one, already ends at 124.
        if (f.tag != "GBOT" && f.tag != "LBOT") throw std::invalid_argument("no actor script in a " + f.tag + " box");
        r.name(124, f.script);
    }
    return r.take();
}

}  // namespace

void add_flow_scripts(SampleFiles& files)
{
    // No real target is named here because several callers share these steps: in "script trans3
    // zrload01" the scene follows the script's name.
    const std::vector<std::vector<std::string>> leave = {
        {"transition", "close"}, {"transition", "nextscene", "3"}, {"scene", "dummy"}};
    for (const char* name : {"trans2", "trans3", "trans5", "trans6", "trans7"})
        files[std::string("Scripts/") + name + ".qj3"] = write_script_lines(leave, kDefaultScrambleKey);
    files["Scripts/kfmgb01.qj3"] = write_script_lines(
        {{"transition", "close"}, {"transition", "nextscene", "3"}, {"scene", "kfload01"}}, kDefaultScrambleKey);
    files["Scripts/kfmglose.qj3"] = write_script_lines({{"idle", "1"}}, kDefaultScrambleKey);
    // The other areas' minigames and trivia rounds: a won game goes back to its
    // area's load scene, a lost one waits a moment before the end dialog.
    for (const char* area : {"zr", "dg", "cb", "bc"}) {
        const std::string a(area);
        const std::vector<std::vector<std::string>> home = {
            {"transition", "close"}, {"transition", "nextscene", "3"}, {"scene", a + "load01"}};
        files["Scripts/" + a + "mgb01.qj3"] = write_script_lines(home, kDefaultScrambleKey);
        files["Scripts/" + a + "mglose.qj3"] = write_script_lines({{"idle", "1"}}, kDefaultScrambleKey);
    }
    // A won trivia round names where it goes on: its area's load scene, or
    // with the Story option the story scene before the area's third game.
    for (const char* area : {"zr", "kf", "dg", "cb", "bc"})
        files["Scripts/" + std::string(area) + "triv01.qj3"] = write_script_lines(leave, kDefaultScrambleKey);
}

void add_table_scene(SampleFiles& files, const SceneTable& t)
{
    // Characters stand in the 3D view, which needs a focal length.
    const bool chars =
        std::any_of(t.figures.begin(), t.figures.end(), [](const TableFigure& f) { return f.tag == "CHAR"; });
    // The camera goes in first, ahead of the objects. These offsets are the ones write_camera uses
    // for position, pitch and focal length.
    std::vector<RecordBytes> records{RecordBuilder(game_camera(t.mode))
                                         .f32(6, t.camera.x)
                                         .f32(10, t.camera.y)
                                         .f32(14, t.camera.z)
                                         .u16(18, t.camera.pitch)
                                         .f32(24, chars ? t.camera.focal : 1.0f)
                                         .take()};
    std::vector<OmtWriterEntry> art;
    if (std::none_of(t.pictures.begin(), t.pictures.end(), [](const auto& p) { return p.first == "background"; }))
        art.push_back(background(t).entry(1, "background"));
    for (const auto& [name, picture] : t.pictures) {
        const bool keyed = std::find(picture.px.begin(), picture.px.end(), kKitKey) != picture.px.end();
        art.push_back(picture.entry(static_cast<uint32_t>(art.size() + 1), name, keyed));
    }

    for (const TableSprite& s : t.sprites) {
        RecordBuilder r(kit_sprite(s.name, s.x, s.y, s.z, s.hidden, s.action));
        // Bytes 180 to 187 hold edges, not a size: x = 100 with w = 40 is stored as 100 and 140.
        if (!s.action.empty())
            r.i16(180, s.x)
                .i16(182, static_cast<int16_t>(s.x + s.w))
                .i16(184, s.y)
                .i16(186, static_cast<int16_t>(s.y + s.h));
        records.push_back(r.take());
        add_art(art, {s.name, s.w, s.h, s.colour, 0});
    }
    for (const TableAnim& a : t.anims) {
        records.push_back(kit_anim(a.name, a.x, a.y, a.z, a.frames, a.fps, a.looping, a.hidden, a.steps));
        add_art(art, {a.name, a.w, a.h, a.colour, static_cast<uint16_t>(a.frames)});
    }
    for (const TableSpot& s : t.spots) {
        SpotRecord r;
        r.action = s.action;
        r.x_a = s.x;
        r.x_b = static_cast<int16_t>(s.x + s.w);
        r.y_a = s.y;
        r.y_b = static_cast<int16_t>(s.y + s.h);
        r.score_area = -1;
        r.score_game = -1;
        records.push_back(write_spot(r));
    }
    // A figure with an unknown tag or a misplaced script throws here, before the scene's own files
    // are stored.
    for (const TableFigure& f : t.figures) {
        records.push_back(figure_record(f));
        add_figure(files, f.name, f.anims);
    }
    // These come last, so one that shares its name with a sprite or frame above adds nothing.
    for (const TableArt& a : t.art) add_art(art, a);

    files["Scenes/" + t.name + ".scn3"] = write_scene(records);
    files["Sceneart/" + t.name + ".omt"] = write_omt(art);
    files["Text/" + t.name + ".qj3"] = write_line_file(t.lines, kDefaultScrambleKey);
    // Scenes can share a bank; the first one to write it decides which sounds it holds.
    for (const TableBank& b : t.sounds)
        if (!files.count("Sounds/" + b.bank + ".omt")) add_tone_bank(files, b.bank, b.names);
}

}  // namespace vask
