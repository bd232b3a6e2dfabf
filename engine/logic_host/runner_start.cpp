// Starting a scene's logic when Playing is entered, and ending it when left.
#include <fmt/format.h>

#include <algorithm>

#include "base/arith.hpp"
#include "engine/actors/actors.hpp"
#include "engine/chars/boxes.hpp"
#include "engine/chars/chars.hpp"
#include "engine/core/components.hpp"
#include "engine/core/logic_components.hpp"
#include "engine/core/ui_requests.hpp"
#include "engine/files/scene_texts.hpp"
#include "engine/files/text_tables.hpp"
#include "engine/logic_host/output.hpp"
#include "engine/logic_host/runner.hpp"
#include "engine/scene/canvas.hpp"
#include "engine/world_engine/actor_slot.hpp"
#include "engine/world_engine/resources.hpp"
#include "engine/world_engine/scene_objects.hpp"
#include "engine/world_engine/view.hpp"
#include "engine/world_engine/world_engine.hpp"
#include "logic/base.hpp"
#include "logic/factory.hpp"
#include "platform/app.hpp"
#include "platform/log.hpp"

namespace vask {

namespace {

constexpr std::string_view kRunnerStartLog = "vask::logic_host";

// The scene's own objects, by record, as the logic's object ids name them.
void list_scene_objects(World& world)
{
    std::vector<std::pair<size_t, Entity>> found;
    // Entities that carry a RecordIndex but none of these three components stay out of the list,
    // and so shift no positions in it.
    world.query<const RecordIndex>().each([&](Entity e, const RecordIndex& r) {
        if (world.has<SceneObject>(e) || world.has<Boxed3d>(e) || world.has<Character>(e))
            found.emplace_back(r.index, e);
    });
    // Sorted by record index alone. Entities of the same record keep the order the query gave
    // them, so indexes 5, 2, 5 become 2, 5, 5 with the two fives unswapped.
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Entity> objects;
    objects.reserve(found.size());
    for (const auto& [index, e] : found) objects.push_back(e);
    world.resource<SceneObjectList>().reset(std::move(objects));
}

// Empties what the last scene may have left waiting. A stale ended animation or bars request would
// otherwise reach the new scene's logic in its first frame.
void reset_scene_requests(World& world)
{
    world.resource<UiRequest>() = UiRequest{};
    world.resource<BarsHalfRequest>() = BarsHalfRequest{};
    world.resource<BarsRequest>() = BarsRequest{};
    world.resource<Talkers>().lines.clear();
    world.resource<SoundBankCache>().banks.clear();
    world.resource<DragAnchors>().offsets.clear();
    world.resource<AnimEndQueue>().ended.clear();
    world.resource<ScrollDelta>() = ScrollDelta{};
}

}  // namespace

int16_t scene_mode_of(const SceneFile* file)
{
    if (!file || file->records.empty()) return 0;
    const auto& camr = file->records.front().bytes;
    // The float fills bytes 162 to 165, so the record must hold at least 166 bytes; a shorter one
    // counts as mode 0.
    if (camr.size() < 166) return 0;
    // A stored 5.9 gives 5, and 40000 is held to 32767.
    return saturating_cast<int16_t>(record_f32_at(camr, 162));
}

void start_scene_logic(World& world)
{
    // Otherwise a scene whose first draw list and view equal the last cached ones would count as
    // unchanged and get no text sprites.
    world.resource<HudCache>().valid = false;
    const CurrentScene& scene = world.resource<const CurrentScene>();
    const std::string name = scene.name;
    const int16_t mode = scene_mode_of(scene.scene_file ? &*scene.scene_file : nullptr);
    // Without game data (a scene entered by a test) the tables are empty, as for missing files.
    world.insert_resource(
        SceneTexts{read_text_table(world, fmt::format("Text/{}", name)), read_text_table(world, "Text/generic")});
    // Requests are cleared before the actors are built and the logic is entered, so that whatever
    // those steps ask for is kept.
    reset_scene_requests(world);
    list_scene_objects(world);
    world.resource<LastPointer>() = LastPointer{};
    create_canvas(world);

    // A resumed actor world skips the setup below. A fresh one is set up before the logic's enter,
    // and is told whether the scene has a logic at all.
    const bool resumed = build_scene_actors(world);
    std::unique_ptr<SceneLogic> logic = open_scene_logic(name, static_cast<uint16_t>(mode));
    if (!resumed) with_actor_world_setup(world, logic != nullptr);
    if (!logic) {
        take_scene_logic(world);  // a scene without logic runs with an empty slot
        return;
    }
    log_info(kRunnerStartLog, "scene logic for {} (mode {})", name, mode);
    // Putting the logic in first destroys any older one in the slot. Taking it out again lets
    // enter run under the same rule as later calls, with the slot empty.
    put_scene_logic(world, std::move(logic));
    logic = take_scene_logic(world);
    {
        WorldEngine host(world);
        logic->enter(host);
    }
    // Gives the actors the state that enter has set up, before their first update.
    hand_over_scene_state(world, *logic);
    put_scene_logic(world, std::move(logic));
}

void end_scene_logic(World& world)
{
    if (auto logic = take_scene_logic(world)) {
        WorldEngine host(world);
        logic->leave(host);
        // Saved after leave, so the result includes whatever leave still changes in the base.
        save_partial_result(logic->base(), host);
        put_scene_logic(world, std::move(logic));
    }
    // The returned pointer is dropped, which destroys the logic and leaves the slot empty for the
    // next scene.
    take_scene_logic(world);
    world.resource<ClickTaken>().taken = false;
    // Has to run while the slot still holds the actor world, since the lines below empty it.
    suspend_scene_actors(world);
    auto& slot = world.resource<ActorWorldSlot>();
    put_slot_world(slot, std::nullopt);
    slot.actor_entities.clear();
    // A scroll still under way must not carry on in the next scene.
    world.resource<PendingScroll>() = PendingScroll{};
}

}  // namespace vask
