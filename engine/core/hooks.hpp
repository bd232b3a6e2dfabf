// Calls from a lower room into the room that owns the work. The owner
// registers its function at build time, once per slot; the start-up check
// (app/frame_check.hpp) stops the program in debug builds when a slot stays
// empty, and a second registration of a slot stops it at once. Apps built
// from a few plugins (the tests) leave slots empty; every caller gives an
// empty slot a fixed meaning, stated at the slot.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "logic/scene_logic.hpp"
#include "platform/entity.hpp"

namespace vask {

class World;

template <class Sig>
struct Hook;

// One slot: the registered function and the plugin that registered it.
template <class R, class... A>
struct Hook<R(A...)> {
    using Fn = R (*)(A...);
    Fn fn = nullptr;
    std::string_view owner;

    explicit operator bool() const { return fn != nullptr; }
    R operator()(A... args) const { return fn(args...); }
    bool operator==(Fn other) const { return fn == other; }
    // Tests put their own function in a slot; plugins use register_hook.
    Hook& operator=(Fn other)
    {
        fn = other;
        return *this;
    }
};

struct GameHooks {
    // The scene logic's "condition a b": 0 false, 1 true, 2 undecided (empty: 2).
    Hook<uint8_t(World&, int32_t a, int32_t b)> logic_condition;
    // The scene logic's round; none without a scene logic (empty: none).
    Hook<std::optional<int16_t>(World&)> logic_level;
    // A movie over a playing scene ended (empty: nothing).
    Hook<void(World&)> after_movie;
    // Object conditions evaluated again (empty: nothing).
    Hook<void(World&)> refresh_objects;
    // The hub's statistics laid out again (empty: nothing).
    Hook<void(World&)> refresh_hub;
    // The Music option switched on and off (empty: nothing).
    Hook<void(World&)> music_on;
    Hook<void(World&)> music_off;
    // The Sound option switched on and off (empty: nothing).
    Hook<void(World&)> sound_on;
    Hook<void(World&)> sound_off;
    // The window gained or lost focus (empty: nothing).
    Hook<void(World&)> focus_changed;
    // Asks the user question n in a dialog (empty: the answer is yes at once).
    Hook<void(World&, uint8_t question)> ask;
    // The flow's "sound NAME ARG" (empty: DEBUG, nothing plays).
    Hook<void(World&, std::string_view name, std::string_view argument)> play_sound;
    // The flow's "script NAME SECOND" (empty: nothing starts).
    Hook<void(World&, std::string_view name, std::string_view second)> start_script;
    // The flow's "function A B" to the scene logic (empty: nothing).
    Hook<void(World&, int32_t a, int32_t b)> scene_function;
    // Whether a pending scene change must wait (empty: never).
    Hook<bool(World&)> change_blocked;
    // Whether a scene was shown recently (empty: no).
    Hook<bool(World&, std::string_view name)> scene_visited;
    // Shows or hides an object the logic lists with its actor; false when it
    // is not listed (empty: false).
    Hook<bool(World&, Entity object, bool shown)> show_listed_object;
    // A caption's speaker, a scene object of that name, talks or stops (empty: nothing).
    Hook<void(World&, std::string_view speaker, bool on)> speaker_talking;
    // The actor of that name talks while the voice's sound entity lives (empty: nothing).
    Hook<void(World&, Entity sound, std::string_view speaker)> voice_talk;
    // The user interface's HUD items for this frame, and whether they replace
    // the scene logic's own (empty: none, and the logic draws its own).
    Hook<std::pair<std::vector<HudDrawItem>, bool>(World&)> interface_hud;
};

// A copy of the table; every slot empty when the resource is missing.
GameHooks game_hooks(World& world);

// The table, created empty when missing.
GameHooks& game_hooks_mut(World& world);

// Each slot by name: whether it is filled and by whom.
struct HookSlot {
    std::string_view name;
    const void* address = nullptr;
    bool filled = false;
    std::string_view owner;
};
std::vector<HookSlot> hook_slots(const GameHooks& hooks);

// "hook NAME: nothing registered" for every empty slot.
std::vector<std::string> empty_hook_errors(const GameHooks& hooks);

[[noreturn]] void hook_registered_twice(const GameHooks& hooks, const void* slot, std::string_view owner);

// The owner's registration of a slot; a slot already filled stops the program.
template <class Sig>
void register_hook(World& world, Hook<Sig> GameHooks::*slot, typename Hook<Sig>::Fn fn, std::string_view owner)
{
    GameHooks& hooks = game_hooks_mut(world);
    Hook<Sig>& hook = hooks.*slot;
    if (hook) hook_registered_twice(hooks, &hook, owner);
    hook.fn = fn;
    hook.owner = owner;
}

}  // namespace vask
