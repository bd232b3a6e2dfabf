// The hub world's bookkeeping. The map "world01" leads to five areas; each has
// a load scene (its name contains "load") from which its games start and to
// which they return. Entering a load scene either completes the area (progress
// marked, user saved, the completion sound, back to the map through a
// transition script, the end movie once all five are done) or picks the game
// object that blinks to show the next game to play. The hub also keeps the
// completion statistics of the six users that "menu03" shows, and draws its
// texts with the game font.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "logic/progress.hpp"
#include "platform/entity.hpp"

namespace vask {

class App;
class World;

inline constexpr float kBlinkInterval = 0.2f;  // seconds per blink phase

// Completion of one user slot, in percent.
struct UserStats {
    std::array<int16_t, kAreaCount> area_percent{};  // area order zr, kf, bc, dg, cb
    int16_t total = 0;

    bool operator==(const UserStats&) const = default;
};

struct HubState {
    std::optional<Entity> blink_target;  // the scene object that blinks; none: nothing blinks
    std::array<UserStats, 6> user_stats{};
    float blink_timer = 0.0f;     // seconds towards the next toggle
    bool in_stats_menu = false;   // the activated scene is "menu03"
    bool in_load_scene = false;   // on_area_complete ran for the activated scene
    bool blink_visible = false;   // current phase: true = target shown
    bool area_completed = false;  // an area was completed on this activation
};

// Marks every hub text sprite.
struct HubText {};

// One text the hub wants on screen; x and y in the 640 x 480 logic space, y down.
struct HubTextItem {
    std::string text;
    uint64_t glyph_set = 0;
    int32_t x = 0;
    int32_t y = 0;
    bool centered = false;

    bool operator==(const HubTextItem&) const = default;
};

// The texts hub_text_system spawned last; kept across scenes.
struct HubTextsShown {
    std::vector<HubTextItem> items;
};

// The area of a scene by its first two letters (kf 1, bc 2, dg 3, cb 4, ASCII
// case ignored); anything else, zr and names shorter than two letters, is 0.
int16_t hub_area_index(std::string_view scene_name);

// One area's completion in percent (100 for a fully played area).
int16_t area_percent(const AreaProgress& area);
// The five area percentages and their total.
UserStats compute_user_stats(const ProgressBlock& block);

// Called by scene activation for every activated scene, before anything else of the hub.
void reset_hub_state(World& world, std::string_view scene_name);

// Called by scene activation right after reset_hub_state for load scenes.
void on_area_complete(World& world);

// Exclusive, every frame while Playing: toggles the blink target every 0.2 s.
void hub_blink_system(World& world);

// Whether the scene object "over{n}" exists and is not hidden.
bool over_object_visible(World& world, int n);

// Recomputes the statistics of all six user slots and shows the scene object
// "movie" only when the current user has completed the whole game. Filled into
// the game hook refresh_hub.
void update_hub_stats(World& world);

// The texts wanted this frame: the two completion lines in a load scene whose
// area was just completed, or the 36 statistics in "menu03".
std::vector<HubTextItem> wanted_hub_texts(World& world);

// Exclusive, every frame while Playing: respawns the hub text sprites when the
// wanted texts change or their entities are gone.
void hub_text_system(World& world);

// Inserts HubState, schedules the blink and text systems while Playing and
// registers the hook refresh_hub.
struct HubPlugin {
    void build(App& app) const;
};

}  // namespace vask
