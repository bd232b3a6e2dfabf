/*
 * Builds the actor world from a scene's actor records and puts it in ActorWorldSlot.
 * build_scene_actors empties the slot, tries to resume a suspended scene, and otherwise loads the
 * actors, picks the player, reads the scripts and links the rows to entities.
 * setup_actor_controllers follows once it is known whether the scene has a logic. The position in
 * the list from actor_records is the row shared by the actors, ActorLink and the slot's entity
 * list, so their order must agree. scene_change_busy later reads the player from the actor world
 * to hold a scene change back.
 */
#include "engine/actors/actors.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <map>
#include <set>

#include "base/text.hpp"
#include "engine/av/transition.hpp"
#include "engine/chars/boxes.hpp"
#include "engine/chars/models.hpp"
#include "engine/core/logic_components.hpp"
#include "engine/files/assets.hpp"
#include "engine/files/text_tables.hpp"
#include "engine/files/vfs.hpp"
#include "engine/state/condition.hpp"
#include "engine/state/game_state.hpp"
#include "engine/world_engine/actor_slot.hpp"
#include "engine/world_engine/resources.hpp"
#include "engine/world_engine/view.hpp"
#include "logic/actors/players/player.hpp"
#include "logic/actors/robots/robots.hpp"
#include "logic/actors/script.hpp"
#include "platform/app.hpp"
#include "platform/log.hpp"

namespace vask {

namespace {

constexpr std::string_view kActorsLog = "vask::actors";

// CHAR plus the two lists below. A tag added to one of those must also be added here, or
// actor_records skips its records and they get no row.
constexpr std::array<std::string_view, 11> kActorTags{"CHAR", "PLAY", "KELP", "ZRPL", "DGPL", "LABP",
                                                      "GBOT", "LBOT", "CBOT", "BBOT", "KBOT"};
constexpr std::array<std::string_view, 5> kPlayerTags{"PLAY", "KELP", "ZRPL", "DGPL", "LABP"};
constexpr std::array<std::string_view, 5> kRobotTags{"GBOT", "LBOT", "CBOT", "BBOT", "KBOT"};

bool one_of(std::string_view tag, std::span<const std::string_view> tags)
{
    return std::find(tags.begin(), tags.end(), tag) != tags.end();
}

// Condition texts of the actor records, answered without a scene logic: no
// scene logic is consulted while the actor world is being built.
std::function<bool(std::string_view)> condition_test(World& world)
{
    // The returned function owns its copy of the state, so it can outlive this call and does not
    // see later state changes.
    const auto* state = world.get_resource<const GameState>();
    GameState copy = state ? *state : game_state_default();
    return [copy = std::move(copy)](std::string_view text) {
        return eval_condition(
            copy, [](int32_t, int32_t) -> uint8_t { return 2; },
            []() -> std::optional<int16_t> { return std::nullopt; }, text);
    };
}

void set_up_scroll(World& world, const SceneFile& file, const CurrentScene& scene)
{
    PendingScroll scroll;
    // The first record is read as the camera's without a look at its tag. Direction 1 needs a
    // background taller than 480 that is also at most 640 wide or has a non-zero value at byte
    // 200: 640x960 gives 1, 1280x960 with 0 there gives 0.
    if (!file.records.empty()) {
        const auto& camr = file.records.front().bytes;
        if (camr.size() >= 206) scroll.speed = record_f32_at(camr, 202);
        const bool tall = scene.background_h > 480.0f;
        const bool vertical = scene.background_w <= 640.0f || record_u16_or0(camr, 200) != 0;
        scroll.direction = tall && vertical ? 1 : 0;
    }
    // Inserted even without records, so the defaults replace the last scene's values.
    world.insert_resource(scroll);
}

// Which characters blink and how long each of their animations lasts.
AnimTable load_anim_table(World& world, const std::vector<ActorRecord>& records)
{
    AnimTable table;
    const Vfs& vfs = world.resource<const Vfs>();
    auto& archives = world.init_resource<OmtCache>();
    auto& models = world.init_resource<ModelCache>();
    std::set<std::string> done;
    for (const ActorRecord& r : records) {
        const std::string name = to_ascii_lower(r.name);
        // Actors that share a name share model files, so each name is handled once.
        if (!done.insert(name).second) continue;
        const auto archive = load_omt_cached(archives, vfs, fmt::format("Models/People/{}/{}_model.omt", name, name));
        const bool blinks = archive && std::any_of(archive->entries.begin(), archive->entries.end(), [](const auto& e) {
                                return type_code_view(e.type_code) == "3DMa" && iequals(e.name, "blink");
                            });
        mark_anim_name(table, name, blinks);
        const std::string prefix = name + "_";
        for (const std::string& path : vfs_list(vfs, fmt::format("models/people/{}/", name))) {
            const std::string_view file = std::string_view(path).substr(path.rfind('/') + 1);
            if (!file.ends_with(".gr2") || !file.starts_with(prefix)) continue;
            // Cuts the prefix and ".gr2" off: "bob_walk.gr2" is 12 long, less 4 and 4 leaves
            // "walk". The prefix ends in "_", so it cannot overlap the extension and the length
            // cannot wrap.
            const std::string_view anim = file.substr(prefix.size(), file.size() - prefix.size() - 4);
            if (anim == "model") continue;
            const auto model = load_gr2_cached(models, vfs, path);
            if (model && !model->animations.empty())
                add_anim_length(table, name, anim, model->animations.front().duration);
        }
    }
    return table;
}

void load_actor_scripts(World& world, ActorWorld& actors)
{
    const Vfs& vfs = world.resource<const Vfs>();
    std::vector<std::string> names;
    for (const Actor& a : actors.actors)
        if (!a.script_name.empty()) names.push_back(to_ascii_lower(a.script_name));
    for (const std::string& name : names) {
        // Actors sharing a script load it once; a name that failed is tried again for its next
        // actor.
        if (actors.scripts.count(name)) continue;
        const auto bytes = vfs_read(vfs, fmt::format("Scripts/{}.qj3", name));
        if (bytes) {
            if (auto commands = read_script(*bytes, text_key(world))) {
                add_actor_script(actors, name, std::move(*commands));
                continue;
            }
        }
        log_debug(kActorsLog, "actor script {} not found", name);
    }
}

}  // namespace

bool is_actor_tag(std::string_view tag)
{
    return one_of(tag, kActorTags);
}

std::vector<ActorRecord> actor_records(const SceneFile& file)
{
    std::vector<ActorRecord> out;
    for (size_t i = 0; i < file.records.size(); ++i) {
        const SceneRecord& rec = file.records[i];
        if (!is_actor_tag(rec.tag_view())) continue;
        // The name takes at most 32 bytes: a 20-byte record leaves 14. The test below keeps end -
        // 6 from wrapping around for records of fewer than 6 bytes.
        const size_t end = std::min<size_t>(rec.bytes.size(), 38);
        const std::span<const uint8_t> name =
            end > 6 ? std::span<const uint8_t>(rec.bytes).subspan(6, end - 6) : std::span<const uint8_t>{};
        out.push_back({i, latin1_to_string(name)});
    }
    return out;
}

std::pair<float, float> view_offset(const World& world)
{
    const CurrentScene& scene = world.resource<const CurrentScene>();
    return {-scene.view_x, -scene.view_y};
}

bool build_scene_actors(World& world)
{
    // Emptied first, so that the early returns below do not leave the last scene's actors in the
    // slot.
    reset_actor_slot(world);
    const CurrentScene& scene = world.resource<const CurrentScene>();
    if (!scene.scene_file) return false;
    const SceneFile& file = *scene.scene_file;
    const std::string name = scene.name;
    const std::vector<ActorRecord> records = actor_records(file);
    // suspend_scene_actors reads the name from here when the scene is left.
    world.resource<ActorWorldSlot>().scene = name;
    set_up_scroll(world, file, scene);

    // Comes before the test for empty records: entering a scene without actors must still drop a
    // suspended scene whose NamedValues entry is gone.
    if (resume_suspended_scene(world, name, records)) return true;
    if (records.empty()) return false;

    ActorWorld actors = load_actors_from_scene(file, name, load_anim_table(world, records));
    {
        const CurrentScene& current = world.resource<const CurrentScene>();
        actors.background_size = {current.background_w, current.background_h};
    }
    find_player_actor(actors, condition_test(world));
    if (iequals(name, "dgbg01")) {
        // The fight's bystander robots only stand and play their animations.
        for (Actor& a : actors.actors)
            if (a.tag == "GBOT" && a.mode == 3) set_actor_controller(a, std::make_unique<CharController>());
    }
    const auto [vx, vy] = view_offset(world);
    actors.scroll = {vx, vy};
    load_actor_scripts(world, actors);

    const std::string player = actors.player && *actors.player < actors.actors.size()
                                   ? fmt::format("Some(\"{}\")", actors.actors[*actors.player].name)
                                   : std::string("None");
    log_info(kActorsLog, "{}: {} actors (player {})", name, actors.actors.size(), player);

    std::vector<Entity> linked = link_actors_to_entities(world, records);
    auto& slot = world.resource<ActorWorldSlot>();
    slot.actor_entities = std::move(linked);
    put_slot_world(slot, std::move(actors));
    return false;
}

std::vector<Entity> link_actors_to_entities(World& world, const std::vector<ActorRecord>& records)
{
    std::map<size_t, Entity> by_record;
    // If two entities carry the same record index, the one visited last is linked.
    world.query<const RecordIndex>().each([&](Entity e, const RecordIndex& r) { by_record[r.index] = e; });
    std::vector<Entity> out;
    out.reserve(records.size());
    for (size_t row = 0; row < records.size(); ++row) {
        const auto it = by_record.find(records[row].record);
        if (it == by_record.end()) {
            // An empty entity keeps the later rows in step with the actors.
            out.push_back(Entity{});
            continue;
        }
        const Entity e = it->second;
        world.insert(e, ActorLink{row});
        Entity shows = e;
        // A boxed actor is shown by its model entity, not by the linked one, so the animated mark
        // goes there.
        if (const auto* box = world.find<const Boxed3d>(e); box && world.is_alive(box->model)) shows = box->model;
        if (world.has<Character>(shows)) world.insert(shows, ActorAnimated{});
        out.push_back(e);
    }
    return out;
}

void setup_actor_controllers(ActorWorld& w, EngineHost& host, bool has_logic)
{
    w.scene_state = SceneState{};
    w.scene_state.scripts_enabled = !has_logic;
    // Goes by row and copies the tag, so no reference into the actor list is held across a set-up
    // that gets the whole world. CHAR actors get no set-up here.
    for (size_t row = 0; row < w.actors.size(); ++row) {
        const std::string tag = w.actors[row].tag;
        if (one_of(tag, kRobotTags))
            setup_robot_controller(w, host, row);
        else if (one_of(tag, kPlayerTags))
            actor_player_setup(w, host, row, has_logic);
    }
    // Without a logic the flag ends true whatever the set-ups left in it; with one, their value
    // stands.
    if (!has_logic) w.scene_state.scripts_enabled = true;
}

bool with_actor_world_setup(World& world, bool has_logic)
{
    return with_actor_world(world,
                            [&](ActorWorld& w, EngineHost& host) { setup_actor_controllers(w, host, has_logic); });
}

bool scene_change_busy(World& world)
{
    if (const auto* bars = world.get_resource<const TransitionBars>(); bars && bars->bar_state != 0) return true;
    return player_walks_to_door(world);
}

bool player_walks_to_door(World& world)
{
    const ActorWorld* w = actor_world_ref(world);
    if (!w || !w->player || *w->player >= w->actors.size()) return false;
    const Actor& p = w->actors[*w->player];
    // The script is required: a walk outside a script does not hold the scene change.
    return p.script.has_value() && (anim_is(p.anim, "walk") || anim_is(p.anim, "door"));
}

}  // namespace vask
