// The resources the engine host keeps for the logic. add_world_engine_resources
// registers each of them (only when absent); the logic runner calls it from its
// plugin and resets the per-scene ones when a scene's logic starts.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "logic/engine_host.hpp"
#include "platform/entity.hpp"

namespace vask {

class World;

// The logic's random numbers: seed = seed * 214013 + 2531011, answer (seed >> 16) & 0x7fff.
struct RandomSeed {
    uint32_t seed = 1;
};

// The next of the logic's random numbers (0 to 32767); the engine's own
// random choices (the item popup's voice) draw from the same sequence.
uint32_t logic_random(World& world);

// Logic objects kept by name (store_named / lookup_named); a suspended scene keeps its entry here.
struct NamedValues {
    std::map<std::string, BoxedLogicObject, std::less<>> values;
};

// Sound banks the logic loaded, in load order, each once (ASCII case ignored).
// Emptied when a scene's logic starts.
struct SoundBankCache {
    std::vector<std::string> banks;
};

// Voice lines being spoken: (sound entity, speaker name). say_line and the
// captions' voice talk append; the logic step drops entries whose entity is gone
// and tells the scene logic that the speaker ended.
struct Talkers {
    std::vector<std::pair<Entity, std::string>> lines;
};

// The logic's request for the transition bars: kind 1 close, 3 open, 0 none.
// After the runner's hook it holds the bars' state with delay -1.
struct BarsRequest {
    int32_t kind = 0;
    float delay = 0.0f;
};

// Present: a half-close of the bars is wanted (the value is never read).
struct BarsHalfRequest {
    std::optional<float> value;
};

// Grab offsets (point minus object position) by object id; emptied when a scene's logic starts.
struct DragAnchors {
    std::map<ObjectId, std::pair<float, float>> offsets;
};

// The scroll the logic queued: the logic runner plays it out frame by frame
// (the script runner's scroll wait ends when `remaining` is exactly 0).
struct PendingScroll {
    float remaining = 0.0f;  // pixels, signed; 0 = none
    float speed = 0.0f;      // pixels per millisecond
    int16_t direction = 0;   // the direction code the runner's scroll step switches on
};

// View movement made by scroll_view that the logic runner has not yet
// reported to the scene logic (it reports whole pixels and keeps the rest).
struct ScrollDelta {
    float dx = 0.0f;
    float dy = 0.0f;
};

// The last two printable characters typed (32..126), the older in the low
// byte; the logic runner shifts each one in.
struct KeyHistory {
    uint16_t keys = 0;
};

// The pointer in screen logic pixels as the logic runner saw it this frame;
// (-1, -1) when it is outside the window.
struct LogicCursor {
    float x = -1.0f;
    float y = -1.0f;
};

// Registers RandomSeed, NamedValues, SoundBankCache, Talkers, BarsRequest,
// BarsHalfRequest, DragAnchors, PendingScroll, ScrollDelta, KeyHistory,
// SceneObjectList and ActorWorldSlot, each only when absent. (LogicCursor is
// the runner's to insert; cursor_pos reads (0, 0) without it. ActorTalks is
// created on first use.)
void add_world_engine_resources(World& world);

}  // namespace vask
