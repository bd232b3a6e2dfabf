// The scene runtime: a scene file and its art become entities (background,
// sprites, frame animations, form objects, ropes, crevices, ladders, hotspots
// and their labels) that are laid out, animated, activated and clicked.
//
// Coordinates: records use picture pixels (x right, y down); an image whose
// top-left corner is (x, y) and size w x h sits at world (x + w/2, -(y + h/2)).
// Depth: larger record depths are farther back; z = 800 * clamp(-depth / 9999)
// plus a small step from one process-wide counter so equal depths keep their
// creation order.
#pragma once

#include <array>
#include <atomic>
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

class App;
class World;
struct OmtArchive;

// --- Resources ---------------------------------------------------------------------------------

struct CurrentScene {
    std::string name;
    std::optional<SceneFile> scene_file;  // dropped by the flow when another scene is requested
    float view_x = 0.0f, view_y = 0.0f;   // view scrolled into the background, picture pixels
    float background_w = 0.0f, background_h = 0.0f;
};

// The scenes activated most recently, oldest first, at most ten, no two equal ignoring case.
struct RecentScenes {
    std::vector<std::string> names;
};

// Milliseconds during which a new scene ignores clicks.
struct ClickDelay {
    float ms = 0.0f;
};

// A movie step held back while a load scene shows.
struct HeldPost {
    std::string text;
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
    std::string action;                           // step when `arg` holds
    std::string arg;                              // condition
    std::string alt;                              // step when `arg` does not hold
    std::string text_3;                           // hover text
    std::string lock;                             // lock condition (spots only)
    std::string text_5;                           // hover object
    std::string text_6;                           // hover voice
    std::string text_7;                           // click sound
    Rect4 raw_rect{};                             // hit rectangle as stored
    Rect4 rect{};                                 // normalised
    std::array<int16_t, 4> values{0, -1, -1, 0};  // hover flag, score area, score game, carried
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

// The process-wide sprite counter: its value before an atomic increment. Every
// placement of a scene sprite (scene loader, logic canvas, item boxes, the
// engine host's sprites) takes one.
uint64_t take_sprite_number();
// (n mod 100) * 0.0005 of the next sprite number.
float next_sprite_tie();
// 800 * clamp(-depth / 9999, -1, 1), without the tie-breaker.
float depth_z(float depth);
// An image with top-left (x, y) and size (w, h) at depth z.
Transform picture_transform(float x, float y, float w, float h, float z);

// --- Loading -----------------------------------------------------------------------------------

struct FrameSequence {
    std::vector<Handle<Image>> frames;
    float width = 0.0f;  // of the first frame
    float height = 0.0f;
};
// Frames base01 .. base{count} (at least two digits); missing or undecodable
// names are skipped. None when no frame was found.
std::optional<FrameSequence> load_frame_sequence(const OmtArchive& archive, Assets<Image>& images,
                                                 std::string_view base, uint16_t count);

// OnEnter(Playing): the scene named in CurrentScene; queues activate_scene.
void load_scene(World& world);

// The non-spot scene object of that name (ASCII case ignored) made from the earliest record.
std::optional<Entity> find_object_entity(World& world, std::string_view name);

// Plays a reply unless a voice or sound of that name already plays; no bank: the scene's bank.
void play_reply_sound(World& world, std::string_view name, std::optional<std::string_view> bank);

// Plays sound `name` from "Sounds/{bank}.omt" (no bank: the scene's name minus
// its last two characters) as a scene sound entity. None when the Sound option
// is off, there is no game data, or the sound is missing (WARN once per sound).
std::optional<Entity> play_scene_sound(World& world, std::string_view name, std::optional<std::string_view> bank);

// --- Layout and animation ----------------------------------------------------------------------

// Every frame: scales the scene camera so 640 x 480 fits the window and points it at the view.
void fit_scene_camera(World& world);
// On FormRelayout: restarts playing animations and puts moving FORM objects back.
void layout_form_objects(World& world);
// Steps every FrameAnim by the frame time and shows its current frame.
void advance_frame_anims(World& world);
// One animation's stepping over dt seconds (no sprite).
void step_frame_anim(FrameAnim& anim, float dt);
// (lo, hi) of the playing range; (0, 0) without frames.
std::pair<size_t, size_t> frame_range(const FrameAnim& anim);
void restart_frame_anim(FrameAnim& anim);
void stop_frame_anim(FrameAnim& anim);
// Starts AnimSound sounds at their trigger frames; hidden objects are silent.
void play_anim_sounds(World& world);

// --- Activation --------------------------------------------------------------------------------

// Runs once after each successful load: hub, conditions, music, the post, the click delay,
// the opening transition, the object trace and the recent scenes.
void activate_scene(World& world);
// Shows or hides every object with an ObjCondition (and conditioned characters).
void apply_object_conditions(World& world);
// True while a screen transition runs or the player walks to a door.
bool scene_change_busy(World& world);
// Adds the name to the recent scenes (at most ten, no two equal ignoring case).
void remember_scene(RecentScenes& recent, std::string_view name);
// Whether `name` is among the recently activated scenes (ASCII case ignored).
bool is_recent_scene(World& world, std::string_view name);

// What the pointer is over, for the user interface's hover line.
struct HoverResult {
    std::optional<std::string> text;
    std::optional<std::pair<int16_t, int16_t>> pair;
    std::optional<std::array<uint16_t, 4>> score;  // best score, items collected, game, area
    bool operator==(const HoverResult&) const = default;
};

// --- Clicks ------------------------------------------------------------------------------------

// Every frame while Playing: click delay, hover, hover info and clicks.
void scene_interaction(World& world);
// Entities with RecordIndex and Hotspot by ascending record index (ties: entity order).
std::vector<Entity> hotspots_in_record_order(World& world);
// The first entity of the list whose hotspot contains the point (x0 <= x < x1, y0 <= y < y1).
std::optional<Entity> find_hit_object(const std::vector<Entity>& list, World& world, std::pair<float, float> point);
// True when a sound named `name` or "voice:{name}" plays (ASCII case ignored).
bool find_voice_object(World& world, std::string_view name);
// What the user interface shows for the pointer: hover text, locked marker, score info.
HoverResult scene_hover_info(World& world, std::optional<std::pair<float, float>> pointer);
// The pointer in logic coordinates: the harness cursor plus the view offset, else the window cursor.
std::optional<std::pair<float, float>> scene_pointer(World& world);

// Calls into the hub, the music, the transitions, the user interface, the logic
// runner and the engine host, gathered in one place (scene_links.cpp) so the
// scene code reads the same whichever of them exist yet.
namespace scene_links {
bool hub_in_load_scene(World& world);
bool hub_in_stats_menu(World& world);
void hub_reset(World& world, std::string_view scene);
void hub_area_complete(World& world);
void hub_update_stats(World& world);
void scene_apply_music_request(World& world);
void scene_clear_hover_info(World& world);
// Replaces the user interface's hover info when it differs.
void scene_write_hover_info(World& world, const HoverResult& info);
void scene_start_transition(World& world, uint8_t kind);
// For characters the engine host tracks; false when the entity is not one of them.
bool scene_set_character_shown(World& world, Entity entity, bool shown);
bool scene_player_walks_to_door(World& world);
// The logic's input block: its blocked flag, or an item display it holds.
bool scene_input_blocked(World& world);
// The user interface lets a left press reach the scene (true when it says nothing).
bool scene_click_passes(World& world);
// Line 3 of "Text/generic" as the scene logic loaded it; empty without it.
std::string generic_locked_text(World& world);
}  // namespace scene_links

// --- State systems and the plugin --------------------------------------------------------------

// OnEnter(Loading): the pending scene name, else --scene, else the boot chain.
void begin_scene_loading(World& world);
// OnExit(Playing): moves a held post into an empty pending one.
void restore_held_post(World& world);
// OnExit(Playing): despawns the scene's entities (children with their parents).
void despawn_scene_entities(World& world);

// Adds MusicPlugin and HubPlugin, fills the hooks refresh_objects, change_blocked
// and scene_visited, and schedules the scene systems.
struct ScenePlugin {
    void build(App& app) const;
};

}  // namespace vask
