// Small builders the sample game's game scenes share: flat pictures, objects
// that start hidden, a game scene's camera, tone banks, figures for the named
// characters and the generic lines a scene's logic reads.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tools/omt_writer.hpp"
#include "tools/scn3_writer.hpp"

namespace vask {

using SampleFiles = std::map<std::string, std::vector<uint8_t>>;

// A visibility condition no game state meets: the object starts hidden and the
// scene's logic shows it.
inline constexpr std::string_view kStartsHidden = "result 99";

inline constexpr uint32_t kKitKey = rgb555(255, 0, 255);  // transparent pixels of keyed pictures

// The sample font's 3 x 5 shape of a character: five rows of three bits, top
// row in the high bits; lower case shares the capitals, unknown characters are blank.
uint16_t kit_glyph_shape(char ch);
bool kit_glyph_bit(uint16_t shape, int col, int row);

struct KitPicture {
    uint16_t w = 0, h = 0;
    std::vector<uint32_t> px;

    KitPicture(uint16_t width, uint16_t height, uint32_t fill);
    KitPicture& rect(int x, int y, int rw, int rh, uint32_t v);
    KitPicture& frame(int x, int y, int rw, int rh, int t, uint32_t v);
    // A filled ellipse of radii rx, ry around (cx, cy); a ring is two of them.
    KitPicture& oval(int cx, int cy, int rx, int ry, uint32_t v);
    // A straight stroke t pixels thick from (x0, y0) to (x1, y1).
    KitPicture& line(int x0, int y0, int x1, int y1, int t, uint32_t v);
    // Digits 0-9 as seven-segment strokes, each cell 3 x 5 times scale.
    KitPicture& digits(int x, int y, std::string_view text, int scale, uint32_t v);
    // Text in the sample font's shapes; every character advances 4 * scale.
    KitPicture& text(int x, int y, std::string_view s, int scale, uint32_t v);
    KitPicture& text_centred(int cx, int y, std::string_view s, int scale, uint32_t v);
    OmtWriterEntry entry(uint32_t id, std::string name, bool keyed = false) const;
};

// A picture of one colour with a darker frame, the sample's look for pieces.
KitPicture kit_block(uint16_t w, uint16_t h, uint32_t fill, uint32_t edge);

// The HUD's lives icon, a face of the character whose lives count: 30 x 30,
// keyed. The game puts the icon's right edge at x 320, where the "x {}" of
// the lives count begins, so its right six columns stay clear.
KitPicture kit_lives_icon(uint32_t face, uint32_t hair);
// QJ's icon ("qjicon"): the sample figure's skin and hair.
KitPicture kit_qj_icon();

// The camera of a game scene: the scene mode sits at bytes 162..165 as a float.
RecordBytes game_camera(float scene_mode, std::string music_track = {});

RecordBytes kit_sprite(std::string name, float x, float y, float z, bool hidden = false, std::string action = {});
// `steps` frame steps per run (0: the whole range), so each restart plays the next part of the frames.
RecordBytes kit_anim(std::string name, float x, float y, float z, int16_t frames, int16_t fps, bool looping,
                     bool hidden = false, int16_t steps = 0);
// Headings in 1/16384 turn: the sample's figures look along -y, so 4096 turns
// them to face the viewer, 0 to look left, 8192 right and 12288 away.
inline constexpr int16_t kFacingViewer = 4096, kFacingLeft = 0, kFacingRight = 8192, kFacingAway = 12288;

// A character, facing the viewer unless told otherwise.
RecordBytes kit_char(std::string name, float x, float y, float z, float scale = 60, int16_t heading = kFacingViewer);
// A character standing among people in a scene seen from the front (a story
// scene, a quiz studio): a person faces the viewer at scale 60; the glimp, a
// long low creature, turns its side to the viewer (`side`: kFacingLeft or
// kFacingRight) at two thirds of that, so it shows its whole length and head
// in about the room a person takes.
RecordBytes kit_standing(std::string name, float x, float y, float z, int16_t side);

// A player, robot (LBOT, GBOT) or item box as the scene loader and the actor build read it.
struct KitBox {
    std::string tag, name;
    float left = 0, top = 0;
    int16_t w = 60, h = 100, mode = 0;
    int16_t heading = kFacingViewer;
    float speed = 0;   // robots
    int16_t kind = 0;  // robots: which kind of robot the scene makes of it
};
RecordBytes kit_box(const KitBox& b);

// How a box of `h` logic pixels shows its model (record bytes 38, 64 and 68).
// The box camera sees h units across the box's height at distance 400, one
// unit per logic pixel, so the sample's 2-unit models are scaled to four
// fifths of the box; a figure, which stands on its origin, is lowered by half
// its height, an item is centred already. The camera stays well clear of its
// near plane (10 units), so a turned model keeps its nearer half.
struct BoxView {
    float scale = 1, distance = 400, lift = 0;
};
BoxView box_view(int16_t h, bool item);
// Writes the view into a box record.
RecordBuilder& put_box_view(RecordBuilder& r, const BoxView& v);
// The folder under "Models/Items/" of a collectible item's record tag; empty
// for any other tag.
std::string_view item_folder(std::string_view tag);
// stem + first .. stem + last ("ding1", "ding2", ...); two digits pads below 10 ("ding01").
std::vector<std::string> numbered(const std::string& stem, int first, int last, bool two_digits = false);
// A ROPE, CREV or LADD edge object over the rectangle (x, y, w, h).
RecordBytes kit_edge(std::string tag, std::string name, int16_t x, int16_t y, int16_t w, int16_t h,
                     int16_t ladder_1 = 0, int16_t ladder_2 = 0);

// A bank of short distinct tones under the given names ("Sounds/{bank}.omt"); the
// sounds an existing bank of that name holds are kept.
void add_tone_bank(SampleFiles& files, std::string_view bank, const std::vector<std::string>& names);
// A tone bank made only when the folder has none of that name yet.
void add_bank_once(SampleFiles& files, std::string_view bank, const std::vector<std::string>& names);
// The same for any sound archive of the folder ("Music/zr.omt"); names are
// compared without case, as the game looks sounds up.
void add_tones(SampleFiles& files, const std::string& path, const std::vector<std::string>& names);

// The sample figure (the kim model and its idle) under another character's
// name, in a shirt colour of its own, so scenes can place the characters their
// logic names; each of `anims` is the figure's idle under that animation name.
// Characters that are not people (the glimp, a boat, a robot) get models of
// their own on the same bones.
void add_figure(SampleFiles& files, std::string_view character, const std::vector<std::string>& anims = {});

// Rewrites the listed lines of "Text/generic.qj3", keeping all others.
void set_generic_lines(SampleFiles& files, std::initializer_list<std::pair<size_t, std::string_view>> lines);

}  // namespace vask
