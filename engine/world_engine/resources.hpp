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

// The last two printable characters typed (32..126), the older in the low
// byte; the logic runner shifts each one in.
struct KeyHistory {
    uint16_t keys = 0;
};

// Registers RandomSeed, NamedValues, SoundBankCache, Talkers, BarsRequest,
// BarsHalfRequest, DragAnchors, PendingScroll, ScrollDelta, KeyHistory,
// SceneObjectList and ActorWorldSlot, each only when absent. (LogicCursor is
// the runner's to insert; cursor_pos reads (0, 0) without it. ActorTalks is
// created on first use.)
void add_world_engine_resources(World& world);

}  // namespace vask
