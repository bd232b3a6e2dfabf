/*
 * Turns the logic's object ids into entities and answers questions about them: name, record,
 * rectangle, hit depth, art. An id is an entity index, looked up in a hash built from two lists;
 * object_entity adds the liveness test that the list itself leaves out. The entity lookups then
 * probe component types in a fixed order, and the first that fits decides the answer. The hash has
 * to follow each change to either list, or ids resolve to the wrong entity.
 */
#include "engine/world_engine/scene_objects.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "base/text.hpp"
#include "engine/chars/boxes.hpp"
#include "engine/chars/chars.hpp"
#include "engine/core/components.hpp"
#include "engine/core/logic_components.hpp"
#include "engine/files/assets.hpp"
#include "engine/files/vfs.hpp"
#include "engine/world_engine/actor_slot.hpp"
#include "platform/app.hpp"
#include "platform/render.hpp"

namespace vask {

// ---- SceneObjectList ----

void SceneObjectList::reset(std::vector<Entity> scene_objects, std::vector<Entity> added)
{
    // Both lists must be in place before the index is rebuilt from them. Without the rebuild, ids
    // of the previous lists would still resolve.
    scene_ = std::move(scene_objects);
    added_ = std::move(added);
    rebuild_index();
}

void SceneObjectList::add(Entity entity)
{
    added_.push_back(entity);
    // try_emplace leaves an existing entry alone, so an entity that the first list already holds
    // keeps its true flag. Adding one twice lengthens added_ but not the index.
    index_.try_emplace(entity.index, entity, false);
}

void SceneObjectList::remove_added(Entity entity)
{
    const auto before = added_.size();
    std::erase(added_, entity);
    // An unchanged size means the entity was not on the second list, so its index entry, if there
    // is one, belongs to the first list and stays.
    if (added_.size() == before) return;
    auto it = index_.find(entity.index);
    // Only an entry flagged false is dropped. If entity 7 is on both lists, its entry carries true
    // and id 7 must go on resolving through the first list.
    if (it != index_.end() && !it->second.second) index_.erase(it);
}

std::optional<Entity> SceneObjectList::find(ObjectId id) const
{
    auto it = index_.find(id);
    if (it == index_.end()) return std::nullopt;
    return it->second.first;
}

bool SceneObjectList::in_scene_objects(Entity entity) const
{
    auto it = index_.find(entity.index);
    // Compares the whole entity and not just the index, so another entity value with the same
    // index is refused.
    return it != index_.end() && it->second.second && it->second.first == entity;
}

void SceneObjectList::rebuild_index()
{
    // Emptied first because try_emplace would otherwise keep stale entries. The reserved size is
    // an upper bound, as duplicates share one entry.
    index_.clear();
    index_.reserve(scene_.size() + added_.size());
    // The first list wins, and within a list the first occurrence.
    for (Entity e : scene_) index_.try_emplace(e.index, e, true);
    for (Entity e : added_) index_.try_emplace(e.index, e, false);
}

// ---- lookups ----

namespace {

bool is_collectible_tag(std::string_view tag)
{
    // The match is exact and case-sensitive. object_info applies it to box tags only, so a scene
    // object of kind "PROP" is not reported as collectible.
    return tag == "PROP" || tag == "GEAR" || tag == "GADG" || tag == "BOOT" || tag == "PART";
}

bool inside(const Rect4& r, float x, float y)
{
    // The rectangle holds left, top, right, bottom, and all four edges count as inside: {0, 0, 10,
    // 10} contains (10, 10).
    return r[0] <= x && x <= r[2] && r[1] <= y && y <= r[3];
}

}  // namespace

std::optional<Entity> object_entity(const World& world, ObjectId id)
{
    const auto& list = world.resource<const SceneObjectList>();
    std::optional<Entity> e = list.find(id);
    // Despawned entities stay listed until someone removes them, hence the test here.
    if (!e || !world.is_alive(*e)) return std::nullopt;
    return e;
}

EntityNames::EntityNames(const World& world)
    : world_(world),
      objects_(world.storage<SceneObject>()),
      boxes_(world.storage<Boxed3d>()),
      characters_(world.storage<Character>())
{
}

const std::string* EntityNames::operator()(Entity entity) const
{
    // Tested first because the stores below are searched by index alone. A null store counts as
    // having no such component. The returned pointer refers into the component, so it must not be
    // kept past a change to it.
    if (!world_.is_alive(entity)) return nullptr;
    if (const SceneObject* o = objects_ ? objects_->find(entity.index) : nullptr) return &o->name;
    if (const Boxed3d* b = boxes_ ? boxes_->find(entity.index) : nullptr) return &b->name;
    if (const Character* c = characters_ ? characters_->find(entity.index) : nullptr) return &c->name;
    return nullptr;
}

const std::string* entity_name_ref(const World& world, Entity entity)
{
    return EntityNames(world)(entity);
}

std::optional<std::string> entity_name(const World& world, Entity entity)
{
    if (const std::string* name = entity_name_ref(world, entity)) return *name;
    return std::nullopt;
}

std::optional<ObjectInfo> object_info(const World& world, Entity entity)
{
    ObjectInfo info;
    info.object = entity.index;
    if (const Actor* a = reachable_actor(world, entity)) {
        // For a reachable actor its own two flags decide and the Visibility component is not
        // consulted; either flag alone is enough to hide it.
        info.hidden = a->hidden || !a->visible;
    } else {
        const auto* v = world.find<const Visibility>(entity);
        // An entity without a Visibility component counts as shown.
        info.hidden = v && *v == Visibility::Hidden;
    }
    if (const auto* o = world.find<const SceneObject>(entity)) {
        info.name = o->name;
        info.tag = std::string(o->kind);
        return info;
    }
    if (const auto* b = world.find<const Boxed3d>(entity)) {
        info.name = b->name;
        info.tag = b->tag;
        // Only item boxes carry a number; its -1 reads 65535 and fails every "below 15" test.
        if (b->item_number) info.number = static_cast<uint16_t>(*b->item_number);
        // Kinds other than 1 and 2 leave both states false.
        info.state_two = b->kind == 2;
        info.state_one = b->kind == 1;
        info.collectible = is_collectible_tag(b->tag);
        return info;
    }
    if (const auto* c = world.find<const Character>(entity)) {
        info.name = c->name;
        info.tag = "CHAR";
        const auto* link = world.find<const ActorLink>(entity);
        const ActorWorld* w = actor_world_ref(world);
        // For a character this state means being the player: the row it links to is the world's
        // player row. Without a link, an actor world or a player it is false.
        info.state_one = link && w && w->player && *w->player == link->row;
        return info;
    }
    return std::nullopt;
}

std::optional<ObjectRect> object_rect(const World& world, Entity entity)
{
    // The stored rectangle holds two corners, while the result wants a size: {10, 20, 110, 70}
    // becomes (10, 20, 100, 50).
    if (const auto* o = world.find<const SceneObject>(entity))
        return ObjectRect{o->rect[0], o->rect[1], o->rect[2] - o->rect[0], o->rect[3] - o->rect[1]};
    if (const Actor* a = reachable_actor(world, entity))
        return ObjectRect{a->position.x, a->position.y, static_cast<float>(a->sprite_size[0]),
                          static_cast<float>(a->sprite_size[1])};
    const auto* box = world.find<const Boxed3d>(entity);
    const auto* place = world.find<const Placement>(entity);
    // Both components are needed. A box without a Placement falls through to the sprite test
    // instead of ending the search.
    if (box && place) return ObjectRect{place->x, place->y, box->width, box->height};
    const auto* sprite = world.find<const LogicSprite>(entity);
    const auto* pos = world.find<const ScreenPos>(entity);
    if (sprite && pos) return ObjectRect{pos->x, pos->y, sprite->w, sprite->h};
    return std::nullopt;
}

std::optional<float> object_hit(const World& world, Entity entity, float x, float y)
{
    if (const auto* v = world.find<const Visibility>(entity); v && *v == Visibility::Hidden) return std::nullopt;
    const auto* o = world.find<const SceneObject>(entity);
    const auto* h = world.find<const Hotspot>(entity);
    if (!o || !h) return std::nullopt;
    // The hotspot rectangle counts for each kind of object; the object's own rectangle is a second
    // target for kind "SPOT" only.
    if (inside(h->rect, x, y) || (o->kind == "SPOT" && inside(o->rect, x, y))) return o->depth;
    return std::nullopt;
}

std::pair<float, float> current_view_offset(const World& world)
{
    const auto& scene = world.resource<const CurrentScene>();
    return {scene.view_x, scene.view_y};
}

std::optional<Image> load_sceneart(World& world, std::string_view art)
{
    const Vfs* found = world.get_resource<const Vfs>();
    if (!found) return std::nullopt;
    const auto& vfs = *found;
    auto& cache = world.resource<OmtCache>();
    const std::string scene_path = fmt::format("Sceneart/{}.omt", world.resource<const CurrentScene>().name);
    // The scene's archive comes first, so its canvas wins over one of the same name in the shared
    // archive. An archive that cannot be loaded or lacks the canvas only moves the search on.
    for (const std::string& path : {scene_path, std::string("qj3.omt")}) {
        // A scene without its own archive is normal; the cache would warn on every call.
        if (!vfs_exists(vfs, path)) continue;
        const auto archive = load_omt_cached(cache, vfs, path);
        if (!archive) continue;
        if (auto image = canvas_to_image(*archive, art)) return image;
    }
    return std::nullopt;
}

FrameAnim* frame_anim_of(World& world, ObjectId id)
{
    const auto e = object_entity(world, id);
    return e ? world.find<FrameAnim>(*e) : nullptr;
}

std::optional<std::string> outfit_model_path(std::string_view model, std::string_view character)
{
    if (model.empty()) return std::nullopt;
    // Tested before trimming, so a path is returned exactly as given, surrounding spaces included.
    // A bare name is trimmed, and one of spaces only gives none.
    if (model.find('/') != std::string_view::npos || model.find('\\') != std::string_view::npos)
        return std::string(model);
    const std::string_view trimmed = trim_ascii_space(model);
    if (trimmed.empty()) return std::nullopt;
    return people_model_path(character, trimmed);
}

}  // namespace vask
