// The one interface through which actor and scene logic reach the running
// game. The engine implements it; logic code never sees an engine type. The
// operations and their order come from logic/engine_host_slots.def, which
// also generates the recording fake host of the logic tests.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "logic/progress.hpp"

namespace vask {

// The scene's actor world, defined by the actor logic (logic/actors/world.hpp).
// The host lends it out by value: take_actor_world moves it out of the engine,
// put_actor_world moves it back.
struct ActorWorld;

// A scene object, sprite or actor character: the index part of its entity.
using ObjectId = uint32_t;

// Any object of the logic side that the engine keeps by name without knowing
// its type (store_named / lookup_named).
class LogicObject {
public:
    virtual ~LogicObject() = default;
};
using BoxedLogicObject = std::unique_ptr<LogicObject>;

// A plain value boxed for store_named.
template <class T>
struct LogicValue final : LogicObject {
    explicit LogicValue(T v) : value(std::move(v)) {}
    T value;
};

// The object as a T, or null when it is something else: what lookup_named
// gives back is recognised by a checked test, never cast on trust.
template <class T>
T* logic_object_as(LogicObject* object)
{
    return dynamic_cast<T*>(object);
}

// One scene object as scene_objects reports it.
struct ObjectInfo {
    std::string name;
    std::string tag;
    std::optional<uint16_t> number;  // item number of an item box (its -1 reads 65535); none for others
    ObjectId object = 0;
    bool state_two = false;    // a robot's box: frozen by the stop powerup
    bool collectible = false;  // tag PROP, GEAR, GADG, BOOT or PART
    bool state_one = false;    // the player's box or character
    bool hidden = false;

    bool operator==(const ObjectInfo&) const = default;
};

// Points and sizes in the 640 x 480 logic space, y downwards.
struct LogicPoint {
    float x = 0, y = 0;
    bool operator==(const LogicPoint&) const = default;
};
struct LogicPos3 {
    float x = 0, y = 0, z = 0;
    bool operator==(const LogicPos3&) const = default;
};
struct ObjectRect {
    float x = 0, y = 0, width = 0, height = 0;
    bool operator==(const ObjectRect&) const = default;
};
struct CanvasSize {
    uint32_t width = 0, height = 0;
    bool operator==(const CanvasSize&) const = default;
};
struct SpriteSize {
    int16_t width = 0, height = 0;
    bool operator==(const SpriteSize&) const = default;
};
struct PointerPos {
    int32_t x = 0, y = 0;
    bool operator==(const PointerPos&) const = default;
};
// The view offset negated: adding it to a logic point gives its screen point.
struct ViewOffset {
    int16_t x = 0, y = 0;
    bool operator==(const ViewOffset&) const = default;
};
// A rectangle of the logic canvas, end-exclusive.
struct CanvasRect {
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool operator==(const CanvasRect&) const = default;
};

// Canvas colours are three u16 channels packed in the low 48 bits, red in bits 0-15.
constexpr uint64_t canvas_colour(uint16_t r, uint16_t g, uint16_t b)
{
    return uint64_t{r} | (uint64_t{g} << 16) | (uint64_t{b} << 32);
}

inline constexpr size_t kEngineHostSlotCount = 122;

// Conventions shared by every operation:
// - an object id that names no listed object is ignored; queries answer their
//   empty value (false, 0, none, empty text);
// - text arguments are borrowed for the call, text results are owned;
// - floats the engine needs as integers are truncated and saturated, NaN gives 0;
// - references returned (progress) are valid only until the logic call returns.
// Slot notes where the name alone misleads:
// - char_anim_name (49) answers the current animation name of the object's
//   actor or character;
// - step_anim_back (62) steps the frame animation back n frames;
// - set_scroll_direction (118) sets the direction code of the pending scroll;
// - set_view_offset (100) takes the negated offset, as get_view_offset gives it;
// - set_footsteps (34) with 0 stops the player's walk and run sounds.
class EngineHost {
public:
    virtual ~EngineHost() = default;

#define VASK_HOST_SLOT(slot, result, name, params, args) virtual result name params = 0;
#define VASK_HOST_HOOK(slot, result, name, params, args) \
    virtual result name params                           \
    {                                                    \
        (void)std::forward_as_tuple args;                \
        return result();                                 \
    }
#include "logic/engine_host_slots.def"
#undef VASK_HOST_SLOT
#undef VASK_HOST_HOOK
};

// The operations' names in slot order.
inline constexpr std::array<std::string_view, kEngineHostSlotCount> kEngineHostSlotNames = {
#define VASK_HOST_SLOT(slot, result, name, params, args) std::string_view(#name),
#define VASK_HOST_HOOK VASK_HOST_SLOT
#include "logic/engine_host_slots.def"
#undef VASK_HOST_SLOT
#undef VASK_HOST_HOOK
};

namespace detail {
constexpr bool host_slots_in_order()
{
    constexpr int slots[] = {
#define VASK_HOST_SLOT(slot, result, name, params, args) slot,
#define VASK_HOST_HOOK VASK_HOST_SLOT
#include "logic/engine_host_slots.def"
#undef VASK_HOST_SLOT
#undef VASK_HOST_HOOK
    };
    for (int i = 0; i < static_cast<int>(kEngineHostSlotCount); ++i)
        if (slots[i] != i) return false;
    return true;
}
static_assert(host_slots_in_order(), "engine host slots must be numbered in table order");
}  // namespace detail

}  // namespace vask
