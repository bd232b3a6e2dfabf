// The scene runtime's resource and components: what a scene file and its art
// become (background, sprites, frame animations, form objects, ropes,
// crevices, ladders, hotspots and their labels), and where their sprites sit.
//
// Coordinates: records use picture pixels (x right, y down); an image whose
// top-left corner is (x, y) and size w x h sits at world (x + w/2, -(y + h/2)).
// Depth: larger record depths are farther back; z = 800 * clamp(-depth / 9999)
// plus a small step from the world's sprite counter so equal depths keep their
// creation order.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "gamedata/scn3.hpp"
#include "platform/assets.hpp"
#include "platform/entity.hpp"
#include "platform/image_asset.hpp"
#include "platform/transform.hpp"

namespace vask {

class World;

// --- Resources --------------------------------------------------------------------------------

struct CurrentScene {
    std::string name;
    std::optional<SceneFile> scene_file;  // dropped by the flow when another scene is requested
    float view_x = 0.0f, view_y = 0.0f;   // view scrolled into the background, picture pixels
    float background_w = 0.0f, background_h = 0.0f;
};

// Milliseconds during which a new scene ignores clicks: set by activation,
// counted down by the click system.
struct ClickDelay {
    float ms = 0.0f;
};

// --- Components --------------------------------------------------------------------------------

// Every entity of the current scene; leaving Playing despawns exactly these.
struct SceneEntity {};

// Index of the scene record the entity was made from.
struct RecordIndex {
    size_t index = 0;
};

using Rect4 = std::array<float, 4>;  // min x, min y, max x, max y (or raw x_a, y_a, x_b, y_b)

struct SceneObject {
    std::string name;
    std::string action;     // untrimmed action text (2DOB, ANIM, SPOT)
    std::string_view kind;  // the record tag: "2DOB", "ANIM", "FORM", "ROPE", "CREV", "LADD", "SPOT"
    Rect4 rect{};           // scene pixels, y down
    float depth = 0.0f;     // record units, larger is farther back
};

// The click data of a spot or a clickable object.
struct Hotspot {
    std::string action;        // step when `arg` holds
    std::string arg;           // condition
    std::string alt;           // step when `arg` does not hold
    std::string hover_text;    // shown while the pointer is over it
    std::string lock;          // lock condition (spots only)
    std::string hover_object;  // scene object shown and animated while hovered
    std::string hover_voice;   // voice played when the pointer arrives
    std::string click_sound;   // interface sound of a click that runs `action`
    Rect4 raw_rect{};          // hit rectangle as stored
    Rect4 rect{};              // normalised
    int16_t hover_mode = 0;    // spots: non-zero reacts to hover (2 also picks the label's second glyph set)
    int16_t score_area = -1;   // spots: area of the score shown on hover, -1 none
    int16_t score_game = -1;   // spots: game of the score shown on hover, -1 none
    int16_t unread_value = 0;  // spots of version 23: a last value nothing reads
    bool is_spot = false;
    bool hovered = false;
};

// Number-valued members of an object, by member number.
struct ObjFields {
    std::map<uint32_t, int32_t> values;
};

// Visibility condition of an object (never empty).
struct ObjCondition {
    std::string text;
};

// A FORM object moving back and forth.
struct FormMotion {
    float min = 0.0f;
    float max = 0.0f;
    float speed = 0.0f;
    float direction = 1.0f;
};

struct FrameAnim {
    std::optional<std::pair<size_t, size_t>> range;  // none: all frames
    std::vector<Handle<Image>> frames;
    int32_t rewinding = 0;
    int32_t rewind_steps = 0;
    size_t current = 0;
    float fps = 1.0f;
    float pause = 0.0f;  // seconds before a finished run restarts; 0 or less: no restart
    float time = 0.0f;
    float wait = 0.0f;
    int32_t step_limit = 0;  // frame steps per run; 0 or less: unlimited
    int32_t steps_left = 0;
    bool playing = false;
    bool looping = false;
    bool hold = false;
    bool backwards = false;
    bool ping_pong = false;
};

// A sound that starts when an animation reaches its trigger frame.
struct AnimSound {
    std::optional<size_t> last_frame;
    std::string sound;
    size_t trigger_frame = 0;
    std::optional<Entity> playing_sound;
};

// Names a playing sound entity; voice lines are "voice:{}".
struct SoundName {
    std::string name;
};

// --- Sprite placement --------------------------------------------------------------------------

// Resource: the sprite counter. Every placement of a scene sprite (scene
// loader, logic canvas, item boxes, the engine host's sprites) takes one
// number; it runs on across scenes for the whole run.
struct SpriteCounter {
    uint64_t next = 0;
};

// The world's counter, created at 0 on first use.
SpriteCounter& sprite_counter(World& world);
// The counter's value before an increment.
uint64_t take_sprite_number(SpriteCounter& counter);
// (n mod 100) * 0.0005 of the next sprite number.
float next_sprite_tie(SpriteCounter& counter);
// 800 * clamp(-depth / 9999, -1, 1), without the tie-breaker.
float depth_z(float depth);
// An image with top-left (x, y) and size (w, h) at depth z.
Transform picture_transform(float x, float y, float w, float h, float z);

}  // namespace vask
