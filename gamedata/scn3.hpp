// Scene files (".scn3"): a headerless stream of fixed-size records.
//
// Every record starts with its 4-byte tag stored back to front ("RMAC" on disk
// for CAMR), then a u16 version (not for STPT and GRID). The length follows
// from tag and version; only CAMR v24 (walk mask) and GRID (cells) vary.
// Names are 32-byte Latin-1 fields ending at the first zero byte. The record
// readers never fail: fields past the end of a short record read as 0 or "".
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "gamedata/error.hpp"

namespace vask {

struct SceneRecord {
    std::vector<uint8_t> bytes;  // the whole record, stored tag and version included
    std::array<char, 4> tag{};   // natural order ("CAMR")
    bool has_version = false;    // false for STPT and GRID
    uint16_t version = 0;
    std::optional<std::string> name;  // from byte 6; never for CAMR, LITE, STPT, GRID
    uint64_t offset = 0;              // of the record's first byte in the file

    std::string_view tag_view() const { return {tag.data(), tag.size()}; }
    bool has_tag(std::string_view t) const { return tag_view() == t; }
};

// A record's tag as text, "????" when its bytes are not valid UTF-8.
std::string tag_text(const SceneRecord& record);

struct SceneFile {
    // Decoded from the CAMR record (records[0]).
    std::string music_bank;                    // 34..66
    std::string name_66;                       // 66..98
    std::string name_98;                       // 98..130
    std::string music_track;                   // 166..198
    std::string start_step;                    // 208..240
    std::string start_condition;               // 240..272: the start step is posted when this holds
    std::optional<std::vector<uint8_t>> mask;  // walk mask, rows of mask_width cells; non-zero = blocked
    uint16_t mask_width = 0;
    uint16_t mask_height = 0;
    float camera_x = 0, camera_y = 0, camera_z = 0;
    float focal_length = 0;     // of the characters' 3D camera, pixels
    uint16_t version = 0;       // 23 or 24
    uint16_t camera_pitch = 0;  // degrees; above 180 means value - 360
    uint16_t value_20 = 0, value_22 = 0;
    uint16_t ambient_red = 0, ambient_green = 0, ambient_blue = 0;
    uint16_t view_align_enabled = 0;
    uint16_t view_align_variant = 0;
    uint16_t view_align_mode = 0;
    std::vector<SceneRecord> records;  // file order, CAMR first
};

// The whole file; the first failure drops everything read so far.
GamedataResult<SceneFile> parse_scene_file(std::span<const uint8_t> bytes);

// Length of a fixed-size record kind, or nothing for pairs the format does not
// know (CAMR, STPT and GRID are not fixed-size and not listed here).
std::optional<uint32_t> fixed_record_length(std::string_view tag, uint16_t version);

// Latin-1 bytes up to the first zero (or the end) as UTF-8.
std::string latin1_to_string(std::span<const uint8_t> bytes);

// The 32-byte name at `pos`; empty when the record is shorter than pos + 32.
std::string read_fixed_name(std::span<const uint8_t> record, size_t pos);

// Little-endian values at a record index. The record must hold them: these are
// for records the parser accepted, and an index out of range stops the program.
float record_f32_at(std::span<const uint8_t> record, size_t index);
uint32_t record_u32_at(std::span<const uint8_t> record, size_t index);

// Short-tolerant field readers: zero when the record is too short.
uint16_t record_u16_or0(std::span<const uint8_t> record, size_t index);
int16_t record_i16_or0(std::span<const uint8_t> record, size_t index);
int32_t record_i32_or0(std::span<const uint8_t> record, size_t index);
float record_f32_or0(std::span<const uint8_t> record, size_t index);

// Common head of 2DOB and ANIM records.
struct ObjectHeader {
    std::string name;    // object name, base name of its images
    float x = 0, y = 0;  // top-left, scene pixels (y down)
    float z = 0;         // depth value, larger = farther back
    int16_t layer = 0;   // non-zero overrides the depth
    std::string action;  // first click text of the object's hotspot
    int16_t rect_x_a = 0, rect_x_b = 0, rect_y_a = 0, rect_y_b = 0;
    bool has_rect = false;  // any rectangle value non-zero
    std::string condition;  // visibility condition (place depends on the kind)
    friend bool operator==(const ObjectHeader&, const ObjectHeader&) = default;
};

struct SpriteRecord {          // 2DOB
    ObjectHeader header;       // condition from 188..220
    std::string arg, alt;      // condition of the click and the step when it fails
    std::string hover_text;    // shown while the pointer is over it
    std::string hover_object;  // object shown and animated while hovered
    std::string hover_voice;   // voice played when the pointer arrives
    std::string click_sound;   // interface sound of a click that runs the action
    friend bool operator==(const SpriteRecord&, const SpriteRecord&) = default;
};

struct AnimRecord {           // ANIM
    ObjectHeader header;      // condition from 238..270
    int16_t frame_count = 0;  // below 1 reads as 0
    int16_t fps = 0;          // below 1 reads as 0
    bool flag_192 = false;
    int16_t pause = 0;  // seconds between runs; above 0 also starts the animation
    bool looping = false;
    uint16_t value_198 = 0;
    std::string sound;
    int16_t sound_frame = 0;
    int16_t step_limit = 0;  // frame steps per run; 0 or less: unlimited
    bool hold = false;       // a stopping animation keeps its frame
    bool ping_pong = false;  // with looping: runs back and forth
    friend bool operator==(const AnimRecord&, const AnimRecord&) = default;
};

struct SpotRecord {  // SPOT
    float value_6 = 0, value_10 = 0;
    std::string action;  // also the spot's name
    std::string arg, alt;
    std::string hover_text;
    int16_t x_a = 0, x_b = 0, y_a = 0, y_b = 0;
    uint16_t hover_mode = 0;  // non-zero: reacts to hover; 2: second glyph set for the label
    std::string label, lock;
    int16_t score_area = 0;  // score area shown on hover, -1 none
    int16_t score_game = 0;  // score game shown on hover, -1 none
    std::string hover_object, hover_voice, click_sound;
    int16_t value_354 = 0;  // version 23 only; nothing reads it
    friend bool operator==(const SpotRecord&, const SpotRecord&) = default;
};

struct CharRecord {  // CHAR
    std::string name;
    float x = 0, y = 0, z = 0;
    int16_t heading = 0;
    float scale = 0;  // 0 or less stands for 1
    float value_60 = 0;
    std::string shadow;
    std::string condition;
    std::string outfit;
    friend bool operator==(const CharRecord&, const CharRecord&) = default;
};

// FORM: a picture of the scene's art, optionally moving back and forth.
struct FormRecord {
    std::string image;  // canvas of the scene's art archive
    float x = 0, y = 0, z = 0;
    bool moves = false;  // moves between motion_min and motion_max
    int16_t motion_min = 0, motion_max = 0;
    float speed = 0;
    friend bool operator==(const FormRecord&, const FormRecord&) = default;
};

// ROPE, CREV and LADD: a rectangle the actors climb or cross.
struct EdgeRecord {
    int16_t x_a = 0, x_b = 0, y_a = 0, y_b = 0;  // the two x edges, the two y edges
    int16_t ladder_value_1 = 0;                  // LADD: object member 746
    int16_t ladder_value_2 = 0;                  // LADD: object member 748
    friend bool operator==(const EdgeRecord&, const EdgeRecord&) = default;
};

// A collectible item (BOOT, PRUP, PROP, GADG, PART, GEAR, LKEY), player or
// robot shown as a 3D model in its own box on the scene.
struct BoxRecord {
    std::string name;
    float model_scale = 0;    // 0 or less stands for 1
    float left = 0, top = 0;  // the box, logic pixels
    float depth = 0;
    int16_t heading = 0;            // of the model, 1/16384 turn
    int16_t camera_tilt = 0;        // 1/16384 turn
    int16_t width = 0, height = 0;  // of the box; below 2 stands for 1
    float camera_distance = 0;
    float height_offset = 0;  // of the model
    std::string outfit;       // persons; records of 114 bytes and more
    uint16_t state = 0;       // records of 114 bytes and more
    uint16_t variant = 0;     // texture variant of a robot; records of 124 bytes and more
    friend bool operator==(const BoxRecord&, const BoxRecord&) = default;
};

ObjectHeader read_object_header(std::span<const uint8_t> record);
SpriteRecord read_2dob_record(const SceneRecord& record);
AnimRecord read_anim_record(const SceneRecord& record);
SpotRecord read_spot_record(const SceneRecord& record);
CharRecord parse_char_record(const SceneRecord& record);
FormRecord read_form_record(const SceneRecord& record);
EdgeRecord read_edge_record(const SceneRecord& record);
// None for a record shorter than 72 bytes, which holds no box.
std::optional<BoxRecord> read_box_record(const SceneRecord& record);

// A 64 x 64 walk map cut from the camera record's walk mask around the view,
// shaped like the actor logic's walk maps.
struct WalkWindow {
    std::vector<uint8_t> cells;  // 8192 bytes: column i at i * 64; 1 = blocked; upper half zero
    float half = 32.0f;
    float cell_size = 10.0f;
    float origin_x = 0, origin_z = 0, origin_y = 0;
};

// x, y: the view offset as the logic sees it (0 or negative once scrolled).
WalkWindow grid_window(std::span<const uint8_t> mask, uint16_t width, uint16_t height, int16_t x, int16_t y);

}  // namespace vask
