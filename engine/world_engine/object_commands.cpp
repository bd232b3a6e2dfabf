// Object commands: the small fixed vocabulary by which scene logics and
// player controllers address an object's actor, its frame animation, hotspot
// or placement by name ("vt..." methods, "field..." members, plain names).
#include <fmt/format.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/arith.hpp"
#include "engine/chars/chars.hpp"
#include "engine/core/components.hpp"
#include "engine/scene/anim.hpp"
#include "engine/world_engine/object_actor.hpp"
#include "engine/world_engine/sounds.hpp"
#include "engine/world_engine/world_engine.hpp"
#include "logic/actors/script.hpp"
#include "platform/app.hpp"
#include "platform/log.hpp"

namespace vask {

namespace {

constexpr std::string_view kObjectCommandsLog = "vask::world_engine";

// The arguments as the commands read them: a missing one reads 0.0.
struct Args {
    // This is only a view, so the caller's numbers must outlive the Args.
    std::span<const float> values;
    float operator[](size_t i) const { return i < values.size() ? values[i] : 0.0f; }
    size_t size() const { return values.size(); }
};

// f32 as the game prints it in its logs: whole numbers keep a ".0".
std::string float_text(float v)
{
    // 3 prints as "3.0" and 2.5 as "2.5". Infinities, NaN and sizes from 1e16 up take the default
    // form, since fixed notation would spell out every digit.
    if (std::isfinite(v) && v == std::trunc(v) && std::fabs(v) < 1e16f) return fmt::format("{:.1f}", v);
    return fmt::format("{}", v);
}

// The values 1 and 2.5 give "[1.0, 2.5]", and no values give "[]".
std::string args_text(std::span<const float> values)
{
    std::vector<std::string> parts;
    for (float v : values) parts.push_back(float_text(v));
    return fmt::format("[{}]", fmt::join(parts, ", "));
}

// "field" members: the rest after every leading "field" and "_" must be a
// hexadecimal number up to 0xffff, with an optional "+".
std::optional<uint16_t> member_key(std::string_view name)
{
    while (name.starts_with("field")) name.remove_prefix(5);
    while (name.starts_with('_')) name.remove_prefix(1);
    // Just one plus is dropped; a second one fails below as a character that is no digit.
    if (name.starts_with('+')) name.remove_prefix(1);
    // A bare "field" has nothing left here and is no key, rather than key 0.
    if (name.empty()) return std::nullopt;
    uint32_t key = 0;
    for (char c : name) {
        uint32_t digit = 0;
        if (c >= '0' && c <= '9') {
            digit = static_cast<uint32_t>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            digit = static_cast<uint32_t>(c - 'a' + 10);
        } else if (c >= 'A' && c <= 'F') {
            digit = static_cast<uint32_t>(c - 'A' + 10);
        } else {
            return std::nullopt;
        }
        // Each digit shifts the earlier ones up by four bits: "1a4" goes 1, then 26, then 420.
        key = key * 16 + digit;
        // Checking after each digit, not once at the end, keeps key small enough that the next
        // multiplication cannot overflow 32 bits, however long the name is.
        if (key > 0xffff) return std::nullopt;
    }
    return static_cast<uint16_t>(key);
}

// Changes the object's actor in the scope; nothing (and no log) when it is not reachable.
template <class Op>
void actor_command(World& world, ObjectId object, Op&& op)
{
    // The actor reference handed to op belongs to the scope and must not be kept after it. The
    // scope's result is dropped, so callers cannot tell whether op ran.
    with_object_actor(world, object,
                      [&](ActorWorld& w, EngineHost& host, size_t row) { op(w, host, row, w.actors[row]); });
}

// Writes to the live actor if it can be reached and otherwise to the entity's Placement. A y that
// is missing or 0 leaves the old y alone, while a missing z or angle is set to 0.
void place_object(World& world, ObjectId object, Args a)
{
    const bool y_given = a.size() >= 2 && !(a[1] == 0.0f);
    if (with_object_actor(world, object, [&](ActorWorld& w, EngineHost&, size_t row) {
            Actor& actor = w.actors[row];
            actor.position.x = a[0];
            if (y_given) actor.position.y = a[1];
            actor.position.z = a.size() >= 3 ? a[2] : 0.0f;
            // The mask keeps 14 bits, so 16384 wraps to 0 and -1 becomes 16383.
            actor.heading = a.size() >= 4 ? static_cast<uint16_t>(saturating_cast<int32_t>(a[3]) & 0x3fff) : 0;
        }))
        return;
    // Reached only when the scope did not run, so the actor and the Placement are never both
    // written by one command.
    const auto e = object_entity(world, object);
    if (!e) return;
    auto* place = world.find<Placement>(*e);
    if (!place) return;
    place->x = a[0];
    if (y_given) place->y = a[1];
    place->z = a.size() >= 3 ? a[2] : 0.0f;
    float angle = 0.0f;
    if (a.size() >= 4) {
        // fmod keeps the sign of its input, so -100 stays -100 and the next line lifts it to
        // 16284. Unlike the actor's heading, this angle keeps its fraction.
        angle = std::fmod(a[3], 16384.0f);
        if (angle < 0.0f) angle += 16384.0f;
    }
    place->c = angle;
}

void walk_object(EngineHost& host, ObjectId object, Args a)
{
    // A fourth or fifth argument above 0 picks the grid walk. The values 10, 20, 0, 3 walk the
    // grid with 3 and 0 and leave the first two unused, while 10, 20 alone moves to that point.
    const bool grid = a.size() >= 4 && (a[3] > 0.0f || (a.size() >= 5 && a[4] > 0.0f));
    if (grid) {
        host.char_walk_grid(object, saturating_cast<int32_t>(a[3]), a.size() >= 5 ? saturating_cast<int32_t>(a[4]) : 0);
    } else {
        host.char_move_to(object, a[0], a[1]);
    }
}

// An object without a frame animation is passed over silently.
void with_frame_anim(World& world, ObjectId object, auto&& op)
{
    if (FrameAnim* anim = frame_anim_of(world, object)) op(*anim);
}

// One row of the command table; false when the name is not one of them.
bool run_named(World& world, EngineHost& host, ObjectId object, std::string_view name, Args a)
{
    // No argument counts as zero. "field454" and "field650" are special only with zero; with
    // another value they match no branch here, and object_command treats them as plain member keys
    // 0x454 and 0x650.
    const bool a0_zero = a.size() == 0 || a[0] == 0.0f;
    if (name == "vtb0") {
        actor_command(world, object, [](ActorWorld& w, EngineHost&, size_t row, Actor&) {
            set_actor_pending_name(w, row, std::nullopt);
        });
    } else if (name == "spin") {
        actor_command(world, object, [&](ActorWorld& w, EngineHost&, size_t row, Actor&) {
            set_actor_spin(w, row, a[0], a[1], a[2]);
        });
    } else if (name == "vtb4") {
        with_frame_anim(world, object, [](FrameAnim& anim) { stop_frame_anim(anim); });
    } else if (name == "vt4c" || name == "e0_vt4c") {
        // Both names play the object's own sound and ignore any arguments.
        play_object_sound(world, object);
    } else if (name == "vt174") {
        place_object(world, object, a);
    } else if (name == "vt180") {
        walk_object(host, object, a);
    } else if (name == "vt124") {
        // This flips the flag instead of setting it, so sending the command twice restores the
        // first state.
        actor_command(world, object,
                      [](ActorWorld&, EngineHost&, size_t, Actor& actor) { actor.host_flag_1 = !actor.host_flag_1; });
    } else if (name == "vt12c") {
        actor_command(world, object, [](ActorWorld&, EngineHost&, size_t, Actor& actor) {
            if (actor.outfit_model) actor.host_flag_2 = !actor.host_flag_2;
        });
    } else if (name == "vt120" || name == "vt11c") {
        // The two names share one branch: "vt11c" sets the mark and "vt120" clears it, in both
        // cases only on an actor with an outfit model.
        const bool changed = name == "vt11c";
        actor_command(world, object, [&](ActorWorld&, EngineHost&, size_t, Actor& actor) {
            if (actor.outfit_model) actor.outfit_changed = changed;
        });
    } else if (name == "vt110") {
        actor_command(world, object,
                      [](ActorWorld& w, EngineHost& h, size_t row, Actor&) { stop_actor_script(w, h, row); });
    } else if (name == "vt198" || name == "apply_scroll" || name == "screen_offset") {
        // Known names the game sends that have no effect here.
    } else if (name == "state") {
        // "a0 < 3" is false for NaN, so a NaN hides the actor.
        const bool shown = a.size() == 0 || a[0] < 3.0f;
        // The three flags must change together, with hidden the opposite of the other two. States
        // 0 to 2 show the actor, and 3 or more hides it.
        actor_command(world, object, [&](ActorWorld&, EngineHost&, size_t, Actor& actor) {
            actor.active = shown;
            actor.visible = shown;
            actor.hidden = !shown;
        });
    } else if (name == "shadow") {
        // With no argument the shadow is turned off.
        host.set_shadow_shown(object, a.size() > 0 && a[0] != 0.0f);
    } else if (name == "field454" && a0_zero) {
        actor_command(world, object, [](ActorWorld&, EngineHost&, size_t, Actor& actor) {
            actor.walking = false;
            actor.walker_walking = false;
        });
    } else if (name == "field650" && a0_zero) {
        actor_command(world, object, [](ActorWorld&, EngineHost&, size_t, Actor& actor) {
            actor.walker_turn = 0;
            actor.char_turn = 0;
        });
    } else if (name == "field_ea") {
        // The argument only chooses the direction; the animation is set playing either way.
        const bool backwards = a.size() > 0 && a[0] != 0.0f;
        with_frame_anim(world, object, [&](FrameAnim& anim) {
            anim.backwards = backwards;
            anim.playing = true;
        });
    } else if (name == "field2c6") {
        // The sense is reversed: 0 or no argument turns looping on, any other value turns it off.
        const bool looping = a.size() == 0 || a[0] == 0.0f;
        with_frame_anim(world, object, [&](FrameAnim& anim) { anim.looping = looping; });
    } else if (name == "rise_speed") {
        actor_command(world, object, [&](ActorWorld& w, EngineHost&, size_t row, Actor&) {
            (void)set_actor_field(w, row, 1688, a[0]);
        });
    } else if (name == "clear_hover") {
        // The hover mark sits on the entity's Hotspot, so no reachable actor is needed.
        const auto e = object_entity(world, object);
        if (auto* spot = e ? world.find<Hotspot>(*e) : nullptr) spot->hovered = false;
    } else if (name == "type3_field3a0") {
        // 928 is 0x3a0, the key in the command's name. Actors in another mode ignore the command,
        // yet it still counts as handled.
        actor_command(world, object, [&](ActorWorld& w, EngineHost&, size_t row, Actor& actor) {
            if (actor.mode == 3) (void)set_actor_field(w, row, 928, a[0]);
        });
    } else if (name == "script_step_back") {
        // Starts the current animation again by name, or "idle1" when none is set. The name is
        // copied first because object_anim works on the same actor that holds it.
        actor_command(world, object, [](ActorWorld& w, EngineHost& h, size_t row, Actor& actor) {
            const std::string anim = actor.anim.current.value_or("idle1");
            object_anim(w, h, row, anim);
        });
    } else {
        return false;
    }
    // True means the name was known, not that anything changed: a command for an unreachable actor
    // also ends here and is not tried as a member key.
    return true;
}

}  // namespace

// Fixed names come first, then member keys, and the rest is only logged. The order matters:
// "field2c6" must reach the looping switch before it could be read as key 0x2c6.
void WorldEngine::object_command(ObjectId object, std::string_view command, std::span<const float> values)
{
    const Args a{values};
    if (run_named(world(), *this, object, command, a)) return;
    // The prefix test is needed because member_key also accepts bare hexadecimal text, so a
    // command named "add" would pass as key 0xadd.
    const std::optional<uint16_t> key =
        command.size() >= 5 && command.starts_with("field") ? member_key(command) : std::nullopt;
    if (!key) {
        log_debug(kObjectCommandsLog, "object_command({}, {}, {}) not implemented", object, command, args_text(values));
        return;
    }
    // The result is empty when no actor could be reached and false when set_actor_field did not
    // take the key. Both cases go on to set_object_field, which gets a whole number where the
    // actor gets the float.
    const auto handled = with_object_actor(
        world(), object, [&](ActorWorld& w, EngineHost&, size_t row) { return set_actor_field(w, row, *key, a[0]); });
    if (handled && *handled) return;
    set_object_field(object, *key, saturating_cast<int32_t>(a[0]));
}

}  // namespace vask
