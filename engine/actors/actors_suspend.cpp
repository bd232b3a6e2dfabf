// Suspending a scene whose logic wants to come back to it, and resuming it.
#include <map>
#include <unordered_map>

#include "base/text.hpp"
#include "engine/actors/actors.hpp"
#include "engine/world_engine/actor_slot.hpp"
#include "engine/world_engine/resources.hpp"
#include "engine/world_engine/scene_objects.hpp"
#include "platform/app.hpp"
#include "platform/log.hpp"
#include "platform/transform.hpp"

namespace vask {

namespace {

constexpr std::string_view kActorsSuspendLog = "vask::actors";
// Holds the object id of another scene object; ids do not survive a reload.
constexpr uint32_t kLinkMember = 740;

Visibility visibility_of(const World& world, Entity e)
{
    const auto* v = world.find<const Visibility>(e);
    return v ? *v : Visibility::Inherited;
}

// Sprites may have been despawned while held, so each is checked first.
void despawn_kept(World& world, const std::vector<KeptEntity>& kept)
{
    for (const KeptEntity& k : kept)
        if (world.is_alive(k.entity)) world.despawn_recursive(k.entity);
}

bool has_named_entry(const World& world, std::string_view name)
{
    const auto& named = world.resource<const NamedValues>();
    return named.values.find(name) != named.values.end();
}

}  // namespace

void suspend_scene_actors(World& world)
{
    const std::string name = world.resource<const ActorWorldSlot>().scene;
    // The entry is tested before the world is taken out of the slot, so a scene that will not be
    // resumed keeps its actors there.
    if (!has_named_entry(world, name)) return;
    std::optional<ActorWorld> actors = take_slot_world(world.resource<ActorWorldSlot>());
    if (!actors) return;

    // Filled in a pass of its own, since a link can point to an entity that the saving pass
    // reaches later.
    std::unordered_map<uint32_t, size_t> record_of;  // entity index -> record index
    world.query<const RecordIndex>().each([&](Entity e, const RecordIndex& r) { record_of[e.index] = r.index; });

    std::vector<SavedObject> objects;
    world.query<const RecordIndex>().each([&](Entity e, const RecordIndex& r) {
        SavedObject saved;
        saved.record = r.index;
        if (const auto* object = world.find<const SceneObject>(e)) saved.geometry = {{object->rect, object->depth}};
        if (const auto* placement = world.find<const Placement>(e)) saved.placement = *placement;
        if (const auto* fields = world.find<const ObjFields>(e)) {
            ObjFields copy = *fields;
            // The link becomes a record index plus 1, which leaves 0 for no link: a link to entity
            // index 57 spawned from record 4 is saved as 5. A link to an entity without a record
            // is saved as 0.
            if (auto it = copy.values.find(kLinkMember); it != copy.values.end() && it->second != 0) {
                const auto target = record_of.find(static_cast<uint32_t>(it->second));
                it->second = target == record_of.end() ? 0 : static_cast<int32_t>(target->second + 1);
            }
            saved.fields = std::move(copy);
        }
        // Just hidden or not is kept; restoring writes Inherited for the rest.
        saved.hidden = visibility_of(world, e) == Visibility::Hidden;
        objects.push_back(std::move(saved));
    });
    log_info(kActorsSuspendLog, "{}: suspended ({} objects)", name, objects.size());

    std::vector<KeptEntity> kept;
    for (Entity e : world.resource<const SceneObjectList>().added()) {
        if (!world.is_alive(e)) continue;
        // The visibility is noted before Hidden overwrites it. Taking SceneEntity off sets the
        // sprite apart from the entities of the scene being left, and resuming puts both back.
        kept.push_back({e, visibility_of(world, e)});
        world.remove<SceneEntity>(e);
        world.insert(e, Visibility::Hidden);
    }

    // A scene held from before goes now; its sprites go with it rather than
    // staying hidden in the world for the rest of the run.
    drop_suspended_scene(world);
    const CurrentScene& scene = world.resource<const CurrentScene>();
    world.insert_resource(
        SuspendedScene{std::move(actors), name, std::move(objects), std::move(kept), scene.view_x, scene.view_y});
}

// Needs the scene's records to have spawned again, and matches by record index. Saved records
// without an entity are skipped, and entities without a saved record stay as loaded.
void restore_saved_entities(World& world, const std::vector<SavedObject>& objects)
{
    std::map<size_t, Entity> by_record;
    world.query<const RecordIndex>().each([&](Entity e, const RecordIndex& r) { by_record[r.index] = e; });
    for (const SavedObject& saved : objects) {
        const auto it = by_record.find(saved.record);
        if (it == by_record.end()) continue;
        const Entity e = it->second;
        world.insert(e, saved.hidden ? Visibility::Hidden : Visibility::Inherited);
        if (saved.placement) world.insert(e, *saved.placement);
        if (saved.fields) {
            ObjFields fields = *saved.fields;
            if (auto link = fields.values.find(kLinkMember); link != fields.values.end() && link->second != 0) {
                // Undoes the plus 1: a saved 5 looks up record 4 and takes the index of its new
                // entity.
                const auto target = by_record.find(static_cast<size_t>(link->second) - 1);
                link->second = target == by_record.end() ? 0 : static_cast<int32_t>(target->second.index);
            }
            world.insert(e, std::move(fields));
        }
        if (!saved.geometry) continue;
        auto* object = world.find<SceneObject>(e);
        if (!object) continue;
        const auto& [rect, depth] = *saved.geometry;
        object->rect = rect;
        object->depth = depth;
        // Rebuilt from the rectangle's centre with y turned upwards: 100, 50, 300, 150 gives x 200
        // and y -100. Rotation and scale fall back to their defaults.
        if (auto* transform = world.find<Transform>(e)) {
            const float w = rect[2] - rect[0], h = rect[3] - rect[1];
            *transform = Transform{
                {rect[0] + w * 0.5f, -(rect[1] + h * 0.5f), depth_z(depth) + next_sprite_tie(sprite_counter(world))}};
        }
    }
}

void drop_suspended_scene(World& world)
{
    auto* held = world.get_resource<SuspendedScene>();
    // The optional world marks whether a scene is held at all.
    if (!held || !held->world) return;
    // The resource is emptied before the sprites are despawned, so it does not name dead entities
    // meanwhile.
    SuspendedScene dropped = std::move(*held);
    *held = SuspendedScene{};
    despawn_kept(world, dropped.kept);
}

bool resume_suspended_scene(World& world, std::string_view scene, const std::vector<ActorRecord>& records)
{
    auto& held = world.resource<SuspendedScene>();
    if (!held.world) return false;
    // Checked before the names are compared, so entering some other scene also drops a held one
    // whose entry is gone.
    const bool entry = has_named_entry(world, held.scene);
    if (!entry) {
        drop_suspended_scene(world);
        return false;
    }
    if (!iequals(held.scene, scene)) return false;

    SuspendedScene resumed = std::move(held);
    // A moved-from optional still has a value, so without this reset the scene would still count
    // as held.
    world.resource<SuspendedScene>() = SuspendedScene{};
    log_info(kActorsSuspendLog, "{}: resuming the suspended scene", scene);
    restore_saved_entities(world, resumed.objects);
    auto& current = world.resource<CurrentScene>();
    current.view_x = resumed.view_x;
    current.view_y = resumed.view_y;
    auto& list = world.resource<SceneObjectList>();
    for (const KeptEntity& k : resumed.kept) {
        if (!world.is_alive(k.entity)) continue;
        world.insert(k.entity, SceneEntity{});
        world.insert(k.entity, k.visibility);
        list.add(k.entity);
    }
    // The kept actors meet newly spawned entities, so the links are made anew; the rows fit as
    // long as both come from the records of the same scene.
    std::vector<Entity> linked = link_actors_to_entities(world, records);
    auto& slot = world.resource<ActorWorldSlot>();
    slot.actor_entities = std::move(linked);
    put_slot_world(slot, std::move(resumed.world));
    return true;
}

}  // namespace vask
