/*
 * Gives access to the world's table of hooks and checks how it was filled. Readers get a copy,
 * registration works on the stored table, and both checks walk the one list built by hook_slots.
 */
#include "engine/core/hooks.hpp"

#include <fmt/format.h>

#include "platform/app.hpp"
#include "platform/log.hpp"

namespace vask {

namespace {

template <class Sig>
HookSlot slot_of(std::string_view name, const Hook<Sig>& hook)
{
    // The address points into the caller's table, so it identifies a hook only within that same
    // GameHooks object and only while it lives.
    return HookSlot{name, &hook, static_cast<bool>(hook), hook.owner};
}

}  // namespace

// Returns a snapshot: hooks registered later don't appear in it. Without the resource every hook
// is default-made, and nothing is created in the world.
GameHooks game_hooks(World& world)
{
    const auto* hooks = world.get_resource<const GameHooks>();
    return hooks ? *hooks : GameHooks{};
}

GameHooks& game_hooks_mut(World& world)
{
    return world.init_resource<GameHooks>();
}

// A hook left out here would escape the empty check and lose its name in the double registration
// message.
std::vector<HookSlot> hook_slots(const GameHooks& h)
{
    return {
        slot_of("logic_condition", h.logic_condition),
        slot_of("logic_level", h.logic_level),
        slot_of("after_movie", h.after_movie),
        slot_of("refresh_objects", h.refresh_objects),
        slot_of("refresh_hub", h.refresh_hub),
        slot_of("music_on", h.music_on),
        slot_of("music_off", h.music_off),
        slot_of("sound_on", h.sound_on),
        slot_of("sound_off", h.sound_off),
        slot_of("focus_changed", h.focus_changed),
        slot_of("ask", h.ask),
        slot_of("play_sound", h.play_sound),
        slot_of("start_script", h.start_script),
        slot_of("scene_function", h.scene_function),
        slot_of("change_blocked", h.change_blocked),
        slot_of("scene_visited", h.scene_visited),
        slot_of("show_listed_object", h.show_listed_object),
        slot_of("speaker_talking", h.speaker_talking),
        slot_of("voice_talk", h.voice_talk),
        slot_of("interface_hud", h.interface_hud),
    };
}

std::vector<std::string> empty_hook_errors(const GameHooks& hooks)
{
    std::vector<std::string> out;
    for (const HookSlot& slot : hook_slots(hooks))
        if (!slot.filled) out.push_back(fmt::format("hook {}: nothing registered", slot.name));
    return out;
}

void hook_registered_twice(const GameHooks& hooks, const void* slot, std::string_view owner)
{
    for (const HookSlot& s : hook_slots(hooks)) {
        // Matches by address, so `slot` must point into `hooks` itself, not into a copy from
        // game_hooks.
        if (s.address != slot) continue;
        fatal("hook {}: registered by {} and again by {}", s.name, s.owner.empty() ? "a test" : s.owner, owner);
    }
    // Covers an address that matches no listed hook.
    fatal("hook registered twice, by {}", owner);
}

}  // namespace vask
