// Scene objects as the logic addresses them: object ids (the index part of an
// entity) resolved through SceneObjectList, and the lookups the host's
// operations share (names, ObjectInfo, rectangles, hit tests, scene art).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "logic/engine_host.hpp"
#include "platform/assets.hpp"
#include "platform/entity.hpp"
#include "platform/image_asset.hpp"

namespace vask {

class World;
struct FrameAnim;
struct SceneObject;
struct Boxed3d;
struct Character;
template <class T>
class Storage;

// The objects logic can address. The first list holds the scene's own objects
// in record order (set when the scene's logic starts); the second what was
// added since (the actors' characters, the sprites the logic spawned). An id
// resolves to the first list's entity before the second's. Entity indices are
// never reused, so the index alone names one entity; lookup by id is a hash.
class SceneObjectList {
public:
    const std::vector<Entity>& scene_objects() const { return scene_; }
    const std::vector<Entity>& added() const { return added_; }

    // Replaces both lists (scene start, resuming a suspended scene).
    void reset(std::vector<Entity> scene_objects, std::vector<Entity> added = {});
    void add(Entity entity);
    // Takes every occurrence of the entity off the second list.
    void remove_added(Entity entity);
    void clear() { reset({}, {}); }

    // The listed entity of the id (alive or not).
    std::optional<Entity> find(ObjectId id) const;
    bool in_scene_objects(Entity entity) const;

private:
    void rebuild_index();

    std::vector<Entity> scene_;
    std::vector<Entity> added_;
    // id -> (entity, listed in the first list)
    std::unordered_map<ObjectId, std::pair<Entity, bool>> index_;
};

// The living listed entity of an object id.
std::optional<Entity> object_entity(const World& world, ObjectId id);

// SceneObject name, else Boxed3d name, else Character name.
std::optional<std::string> entity_name(const World& world, Entity entity);
// The same name where it lies, for comparing without a copy; null for none.
const std::string* entity_name_ref(const World& world, Entity entity);

// entity_name_ref for many entities in a row: the three component stores are
// looked up once. Valid while no component type is added to the world.
class EntityNames {
public:
    explicit EntityNames(const World& world);
    const std::string* operator()(Entity entity) const;

private:
    const World& world_;
    const Storage<SceneObject>* objects_;
    const Storage<Boxed3d>* boxes_;
    const Storage<Character>* characters_;
};

// The record scene_objects reports for one entity; none for an entity that is
// no scene object, item box or character.
std::optional<ObjectInfo> object_info(const World& world, Entity entity);

// (x, y, width, height) in logic pixels: scene object rectangle, else the
// actor's position and sprite size, else the box's placement and size, else
// the logic sprite's screen place and size.
std::optional<ObjectRect> object_rect(const World& world, Entity entity);

// The depth of a visible clickable scene object under the logic point.
std::optional<float> object_hit(const World& world, Entity entity, float x, float y);

// The view offset of CurrentScene (never negative).
std::pair<float, float> current_view_offset(const World& world);

// The canvas called art from "Sceneart/{scene}.omt", else from "qj3.omt".
std::optional<Image> load_sceneart(World& world, std::string_view art);

// The object's frame animation, marked changed.
FrameAnim* frame_anim_of(World& world, ObjectId id);

// The model path set_char_model loads: none for an empty model, a path
// ("/" or "\") as given, else the people model of the character.
std::optional<std::string> outfit_model_path(std::string_view model, std::string_view character);

// Shows or hides an object the host lists (set_object_hidden, keeping its
// actor's visibility in step); false when the entity is not listed.
bool set_listed_character_shown(World& world, Entity entity, bool shown);

}  // namespace vask
