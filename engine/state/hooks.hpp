// The hook table through which game-state code calls later plugins without
// knowing them.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace vask {

class World;

// Optional callbacks that later plugins fill at build time. Each takes the
// whole world; callers copy the slot out before calling, so a hook may change
// any resource. An empty slot has a fixed meaning for every caller.
struct GameHooks {
    using ConditionFn = uint8_t (*)(World&, int32_t a, int32_t b);  // 0 false, 1 true, 2 undecided
    using LevelFn = std::optional<int16_t> (*)(World&);
    using WorldFn = void (*)(World&);
    using AskFn = void (*)(World&, uint8_t question);
    using SoundFn = void (*)(World&, std::string_view name, std::string_view argument);
    using BusyFn = bool (*)(World&);
    using VisitedFn = bool (*)(World&, std::string_view name);
    using ChangeSceneFn = void (*)(World&, std::string_view name, int16_t start_point);

    ConditionFn logic_condition = nullptr;  // 0
    LevelFn logic_level = nullptr;          // 1
    WorldFn after_movie = nullptr;          // 2
    WorldFn refresh_objects = nullptr;      // 3
    WorldFn refresh_hub = nullptr;          // 4
    WorldFn music_on = nullptr;             // 5
    WorldFn music_off = nullptr;            // 6
    WorldFn focus_changed = nullptr;        // 7: filled only when empty
    AskFn ask = nullptr;                    // 8
    SoundFn play_sound = nullptr;           // 9: filled only when empty
    WorldFn sound_off = nullptr;            // 10
    WorldFn sound_on = nullptr;             // 11
    BusyFn change_blocked = nullptr;        // 12
    VisitedFn scene_visited = nullptr;      // 13
    ChangeSceneFn change_scene = nullptr;   // 14
};

// A copy of the table; every slot empty when the resource is missing.
GameHooks game_hooks(World& world);

// The table, created empty when missing (for plugins filling their slots).
GameHooks& game_hooks_mut(World& world);

}  // namespace vask
