// The actors behind objects and the 3D characters that show them: freezing,
// animations, walks and turns, talk, outfits, shadows, screen points, and the
// player operations.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "base/arith.hpp"
#include "base/text.hpp"
#include "engine/chars/boxes.hpp"
#include "engine/chars/chars.hpp"
#include "engine/chars/models.hpp"
#include "engine/core/components.hpp"
#include "engine/core/logic_components.hpp"
#include "engine/files/vfs.hpp"
#include "engine/world_engine/object_actor.hpp"
#include "engine/world_engine/resources.hpp"
#include "engine/world_engine/sounds.hpp"
#include "engine/world_engine/talk.hpp"
#include "engine/world_engine/world_engine.hpp"
#include "logic/actors/char.hpp"
#include "logic/actors/players/player.hpp"
#include "logic/actors/walker.hpp"
#include "platform/app.hpp"
#include "platform/log.hpp"
#include "platform/render.hpp"

namespace vask {

namespace {

constexpr std::string_view kWorldActorsLog = "vask::world_engine";

// The entity holding the Character of an object: an item box's model, else the object itself.
std::optional<Entity> character_entity(const World& world, Entity e)
{
    if (const auto* box = world.find<const Boxed3d>(e)) e = box->model;
    if (!world.has<Character>(e)) return std::nullopt;
    return e;
}

// The character name serves as folder and as file prefix: "Bob" and "walk" give
// Models/People/Bob/Bob_walk.GR2.
std::string char_anim_path(std::string_view character, std::string_view anim)
{
    return fmt::format("Models/People/{}/{}_{}.GR2", character, character, anim);
}

std::shared_ptr<const ModelFile> load_people_anim(World& world, std::string_view character, std::string_view anim)
{
    return load_gr2_cached(world.resource<ModelCache>(), world.resource<const Vfs>(), char_anim_path(character, anim));
}

// Counts a player operation before it is tried, so calls that find the world lent out are counted
// too. The slot has to exist.
ActorWorldSlot& counted_player_call(World& world)
{
    auto& slot = world.resource<ActorWorldSlot>();
    slot.player_calls += 1;
    return slot;
}

}  // namespace

// ---- actors behind objects ----

void WorldEngine::set_frozen(ObjectId object, bool frozen)
{
    // The flag also stops with_actor_world_update from setting the depth of a flying robot.
    if (!with_object_actor(world(), object,
                           [&](ActorWorld& w, EngineHost&, size_t row) { w.actors[row].frozen = frozen; }))
        log_debug(kWorldActorsLog, "set_frozen({}, {}): not an actor", object, frozen);
}

// An actor in reach starts the animation through the logic; otherwise, also while the world is
// lent out, the Character component is changed directly.
void WorldEngine::play_char_anim(ObjectId object, std::string_view anim, float count)
{
    const auto e = object_entity(world(), object);
    if (!e) return;
    const int32_t n = saturating_cast<int32_t>(count);
    if (with_entity_actor(
            world(), *e, [&](ActorWorld& w, EngineHost& host, size_t row) { start_actor_anim(w, host, row, anim, n); }))
        return;
    const auto target = character_entity(world(), *e);
    if (!target) return;
    const std::string name = world().get<const Character>(*target).name;
    auto file = load_people_anim(world(), name, anim);
    // Without the file the running animation is left as it is.
    if (!file) {
        log_debug(kWorldActorsLog, "{}: no anim {}", name, anim);
        return;
    }
    set_character_anim(world().get<Character>(*target), std::move(file), n, anim);
}

void WorldEngine::load_char_anim(ObjectId object, std::string_view anim)
{
    const auto e = object_entity(world(), object);
    if (!e) return;
    const auto target = character_entity(world(), *e);
    if (!target) return;
    // Parsed and cached now, so the first play does not stall; a failure is logged by the cache.
    (void)load_people_anim(world(), world().get<const Character>(*target).name, anim);
}

std::optional<std::string> WorldEngine::char_anim_name(ObjectId object)
{
    const auto e = object_entity(world(), object);
    if (!e) return std::nullopt;
    // The actor's own state answers first. While the world is lent out reachable_actor gives null
    // and the Character's current animation answers instead.
    if (const Actor* a = reachable_actor(world(), *e)) return a->anim.current;
    const auto target = character_entity(world(), *e);
    if (!target) return std::nullopt;
    const auto& current = world().get<const Character>(*target).current;
    if (!current) return std::nullopt;
    return current->name;
}

bool WorldEngine::is_talking(ObjectId object)
{
    const auto e = object_entity(world(), object);
    if (!e) return false;
    // Talk state 2 is the one that does not count as talking. An actor in that state can still
    // have a voice line, so the search goes on.
    if (const Actor* a = reachable_actor(world(), *e); a && a->anim.talk_state != 2) return true;
    const std::string* name = entity_name_ref(world(), *e);
    if (!name) return false;
    const auto& lines = world().resource<const Talkers>().lines;
    // say_line enters each started sound here with the speaker's name, which is matched against
    // the entity's name without regard to case.
    return std::any_of(lines.begin(), lines.end(), [&](const auto& l) { return iequals(l.second, *name); });
}

void WorldEngine::char_move_to(ObjectId object, float x, float y)
{
    const auto started = with_object_actor(world(), object, [&](ActorWorld& w, EngineHost& host, size_t row) {
        return w.actors[row].walker ? walk_actor_to(w, host, row, x, y, true) : move_actor_to(w, host, row, x, y);
    });
    // Only a walk that was refused is logged; an object without a reachable actor passes silently,
    // unlike in char_walk_grid.
    if (started && !*started) log_debug(kWorldActorsLog, "char_move_to({}, {}, {}): no walk", object, x, y);
}

void WorldEngine::char_walk_grid(ObjectId object, int32_t col, int32_t row)
{
    const auto started = with_object_actor(world(), object, [&](ActorWorld& w, EngineHost& host, size_t r) {
        // The walker routine gets the cell one lower in both directions: column 3, row 5 goes in
        // as 2, 4 for a walker and unchanged for others.
        return w.actors[r].walker ? walk_walker_to_cell(w, host, r, col - 1, row - 1, 0, false)
                                  : walk_actor_to_cell(w, host, r, col, row, false);
    });
    if (!started || !*started) log_debug(kWorldActorsLog, "char_walk_grid({}, {}, {}): no walk", object, col, row);
}

void WorldEngine::char_turn_to(ObjectId object, uint32_t heading, float speed)
{
    // Keeps the low 14 bits, so headings wrap at 16384: 16390 becomes 6. The result fits int16_t
    // without going negative.
    const auto target = static_cast<int16_t>(heading & 0x3fffu);
    const int16_t s = saturating_cast<int16_t>(speed);
    with_object_actor(world(), object, [&](ActorWorld& w, EngineHost& host, size_t row) {
        Actor& a = w.actors[row];
        if (a.walker) {
            if (s > 0) {
                turn_walker_to(w, host, row, target, s);
            } else {
                // Without a positive speed a walker faces the target at once; clearing walker_turn
                // makes actor_turning report that no turn is running.
                a.heading = static_cast<uint16_t>(target);
                a.walker_turn = 0;
            }
            return;
        }
        // Other actors do not snap: a speed of zero or below becomes 50.
        turn_actor_to(w, host, row, target, s > 0 ? s : int16_t{50});
    });
}

bool WorldEngine::actor_walking(ObjectId object)
{
    const auto e = object_entity(world(), object);
    const Actor* a = e ? reachable_actor(world(), *e) : nullptr;
    return a && (a->walker ? a->walker_walking : a->walking);
}

bool WorldEngine::actor_turning(ObjectId object)
{
    const auto e = object_entity(world(), object);
    const Actor* a = e ? reachable_actor(world(), *e) : nullptr;
    return a && (a->walker ? a->walker_turn != 0 : a->char_turn != 0);
}

void WorldEngine::set_object_talking(ObjectId object, bool talking)
{
    with_object_actor(world(), object,
                      [&](ActorWorld& w, EngineHost&, size_t row) { (void)set_actor_talking(w, row, talking); });
}

void WorldEngine::set_shadow_shown(ObjectId object, bool shown)
{
    const auto e = object_entity(world(), object);
    if (!e) return;
    // An actor keeps its shadow as a flag; without one in reach the shadow entity of an item box
    // is shown or hidden, provided it still lives.
    if (with_entity_actor(world(), *e, [&](ActorWorld& w, EngineHost&, size_t row) { w.actors[row].shadow = shown; }))
        return;
    const auto* box = world().find<const Boxed3d>(*e);
    if (!box || !box->shadow || !world().is_alive(*box->shadow)) return;
    world().insert(*box->shadow, shown ? Visibility::Inherited : Visibility::Hidden);
}

void WorldEngine::set_char_model(ObjectId object, std::string_view model)
{
    const auto e = object_entity(world(), object);
    if (!e) return;
    const std::string_view trimmed = trim_ascii_space(model);
    const auto target = character_entity(world(), *e);
    // Three ways lead on from a link: the world is out of reach and the change is queued, the row
    // exists and the logic gets the change, or the row is past the end and the Character, if there
    // is one, is changed directly below.
    if (const auto* link = world().find<const ActorLink>(*e)) {
        const size_t row = link->row;
        auto& slot = world().resource<ActorWorldSlot>();
        const ActorWorld* at_hand = actor_world_ref(world());
        if (!at_hand) {
            // The world is lent out (or absent): the change waits for its return.
            const std::string character = target ? world().get<const Character>(*target).name : std::string();
            // The path is worked out now, from the Character's name since the actor's cannot be
            // read; return_actor_world later hands it on by row.
            slot.pending.push_back(PendingActorEvent{row, outfit_model_path(trimmed, character)});
            return;
        }
        if (row < at_hand->actors.size()) {
            with_actor_world(world(), [&](ActorWorld& w, EngineHost&) {
                const auto path = outfit_model_path(trimmed, w.actors[row].name);
                set_actor_pending_name(w, row, path ? std::optional<std::string_view>(*path) : std::nullopt);
            });
            return;
        }
    }
    if (target) outfit_command(world(), *target, trimmed);
}

std::optional<LogicPoint> WorldEngine::char_screen_pos(ObjectId object)
{
    const auto e = object_entity(world(), object);
    if (!e) return std::nullopt;
    const auto* place = world().find<const Placement>(*e);
    // Item boxes, objects without a Character and characters without a Placement use the middle of
    // their rectangle; the rest are projected through the scene camera.
    if (world().has<Boxed3d>(*e) || !world().has<Character>(*e) || !place) {
        const auto rect = object_rect(world(), *e);
        if (!rect) return std::nullopt;
        LogicPoint p{rect->x + rect->width / 2.0f, rect->y + rect->height / 2.0f};
        // An object with a ScreenPos already has its rectangle on the screen. Others lie in the
        // scene and lose the view offset: x 700, width 40 and view 600 give 120.
        if (!world().has<ScreenPos>(*e)) {
            const auto [vx, vy] = current_view_offset(world());
            p.x -= vx;
            p.y -= vy;
        }
        return p;
    }
    const auto& scene = world().resource<const CurrentScene>();
    if (!scene.scene_file) return std::nullopt;
    const SceneFile& file = *scene.scene_file;
    int32_t tilt = static_cast<int16_t>(file.camera_pitch);
    // Angles from 181 up become negative: 350 turns into -10.
    if (tilt >= 181) tilt -= 360;
    // Degrees to radians with the sign flipped, so a tilt of -10 gives about +0.175.
    const float a = static_cast<float>(tilt) * -0.017453292f;
    const float dx = place->x - file.camera_x;
    const float dy = place->y - file.camera_y;
    const float dz = place->z - file.camera_z;
    // The camera tilts about the x axis only, so dx needs no rotation; depth is the distance along
    // the viewing direction.
    const float depth = std::cos(a) * dz - std::sin(a) * dy;
    // Points nearer than 10 or farther than 4500 have no screen position. This also keeps the
    // division below from zero, and the negated test rejects NaN.
    if (!(depth >= 10.0f && depth <= 4500.0f)) return std::nullopt;
    const float focal = file.records.empty() ? 600.0f : record_f32_at(file.records[0].bytes, 24);
    const float v = std::cos(a) * dy + std::sin(a) * dz;
    // The picture centre is (320, 240) and screen y runs downward. With focal 600, no tilt and
    // offsets 100, 50, 1000 the point is (380, 210).
    return LogicPoint{320.0f + focal * dx / depth, 240.0f - focal * v / depth};
}

// ---- the player ----

std::optional<LogicPoint> WorldEngine::player_screen_pos()
{
    const ActorWorld* w = actor_world_ref(world());
    if (!w || !w->player || *w->player >= w->actors.size()) return std::nullopt;
    const Actor& p = w->actors[*w->player];
    if (!p.walker) return std::nullopt;
    const auto [vx, vy] = current_view_offset(world());
    // Middle of the sprite less the view offset: position x 500, width 80 and view 300 give 240.
    return LogicPoint{p.position.x + 0.5f * static_cast<float>(p.sprite_size[0]) - vx,
                      p.position.y + 0.5f * static_cast<float>(p.sprite_size[1]) - vy};
}

void WorldEngine::player_action_key()
{
    counted_player_call(world());
    // False when the scope had no world to lend, for example when called from inside actor logic.
    if (!with_actor_world(world(), [](ActorWorld& w, EngineHost& host) { press_player_action_key(w, host); }))
        log_debug(kWorldActorsLog, "player_action_key: no actor world at hand");
}

void WorldEngine::strafe_player(int32_t direction)
{
    // The counting below needs the slot, so without one the call does nothing and is not counted.
    if (!world().has_resource<ActorWorldSlot>()) return;
    counted_player_call(world());
    with_actor_world(world(), [&](ActorWorld& w, EngineHost& host) { player_strafe(w, host, direction); });
}

void WorldEngine::stop_climbing()
{
    if (!world().has_resource<ActorWorldSlot>()) return;
    counted_player_call(world());
    with_actor_world(world(), [](ActorWorld& w, EngineHost& host) {
        if (!w.player || *w.player >= w.actors.size()) return;
        const AnimState& anim = w.actors[*w.player].anim;
        // While the player is not climbing, neither animation nor sound is changed.
        if (!anim_is(anim, "climb") && !anim_is(anim, "climbdown")) return;
        start_actor_anim(w, host, *w.player, "idle1", 0);
        host.stop_sound("ropeclimb");
    });
}

void WorldEngine::toggle_player_flag()
{
    with_actor_world(world(), [](ActorWorld& w, EngineHost&) {
        if (w.player && *w.player < w.actors.size()) w.actors[*w.player].host_flag_1 = !w.actors[*w.player].host_flag_1;
    });
}

void WorldEngine::set_footsteps(uint8_t mode)
{
    with_actor_world(world(), [&](ActorWorld& w, EngineHost& host) {
        if (w.player) switch_footsteps(w, host, *w.player, mode);
    });
}

// ---- voice lines ----

bool WorldEngine::say_line(std::string_view name, std::string_view bank, std::string_view actor)
{
    const auto sound = play_logic_sound(world(), name, bank, false);
    // A line whose sound does not start leaves no entry in Talkers, so is_talking does not count
    // it.
    if (!sound) return false;
    world().resource<Talkers>().lines.emplace_back(*sound, std::string(actor));
    start_actor_talk(world(), *sound, actor);
    return true;
}

// ---- lending the actor world ----

std::optional<ActorWorld> WorldEngine::take_actor_world()
{
    auto* slot = world().get_resource<ActorWorldSlot>();
    if (!slot) return std::nullopt;
    // Counted even when nothing can be taken.
    slot->takes += 1;
    // A world lent to a call is not there to take.
    return take_slot_world(*slot);
}

void WorldEngine::put_actor_world(ActorWorld actor_world)
{
    put_slot_world(world().resource<ActorWorldSlot>(), std::move(actor_world));
}

// ---- numbered members ----

void WorldEngine::set_object_field(ObjectId object, uint16_t key, int32_t value)
{
    const auto e = object_entity(world(), object);
    if (!e) return;
    // The actor is asked first, with the value as a float. If it cannot be reached or does not
    // accept the key, the value goes into the object's ObjFields instead.
    if (world().has<ActorLink>(*e)) {
        const auto handled = with_entity_actor(world(), *e, [&](ActorWorld& w, EngineHost&, size_t row) {
            return set_actor_field(w, row, key, static_cast<float>(value));
        });
        if (handled && *handled) return;
        log_debug(kWorldActorsLog, "set_object_field({}, {}, {}): no such actor member", object, key, value);
    }
    // An existing value under the key is overwritten and other keys stay; the first value of an
    // object creates the component.
    if (auto* fields = world().find<ObjFields>(*e)) {
        fields->values[key] = value;
    } else {
        world().insert(*e, ObjFields{{{uint32_t{key}, value}}});
    }
}

}  // namespace vask
