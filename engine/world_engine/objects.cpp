// Scene objects and logic sprites: finding, showing, placing, re-layering,
// re-skinning and fading them, and reading their names, rectangles and depths.
#include <algorithm>
#include <compare>

#include "base/arith.hpp"
#include "base/text.hpp"
#include "engine/chars/boxes.hpp"
#include "engine/chars/chars.hpp"
#include "engine/core/components.hpp"
#include "engine/core/logic_components.hpp"
#include "engine/files/vfs.hpp"
#include "engine/world_engine/object_actor.hpp"
#include "engine/world_engine/resources.hpp"
#include "engine/world_engine/scene_objects.hpp"
#include "engine/world_engine/sounds.hpp"
#include "engine/world_engine/world_engine.hpp"
#include "omt/omt.hpp"
#include "platform/app.hpp"
#include "platform/render.hpp"

namespace vask {

namespace {

// 800 * clamp(depth / 9999): larger is nearer (sprites the logic places).
float depth_form(float depth)
{
    // The minus sign turns the scale round: set_object_z hands record depths to depth_z unchanged,
    // and there larger is farther.
    return depth_z(-depth);
}

const SceneObjectList& object_list(const World& world)
{
    return world.resource<const SceneObjectList>();
}

// The actor flags and the entity's Visibility are kept in step here. The actor part is skipped
// when none is reachable, but the Visibility is set regardless.
void set_hidden(World& world, Entity e, bool hidden)
{
    with_entity_actor(world, e, [&](ActorWorld& w, EngineHost&, size_t row) {
        w.actors[row].hidden = hidden;
        w.actors[row].visible = !hidden;
    });
    world.insert(e, hidden ? Visibility::Hidden : Visibility::Inherited);
}

// Places an entity's sprite picture with its top-left corner at (x, y), size (w, h), keeping z.
void place_picture(World& world, Entity e, float x, float y, float w, float h)
{
    // Without a Transform nothing is placed, and the shared counter is not stepped either.
    auto* t = world.find<Transform>(e);
    if (!t) return;
    // Building a sprite transform takes a step of the shared counter, as every placement does.
    (void)take_sprite_number(sprite_counter(world));
    // Any earlier turn or scaling is dropped, so the picture appears upright at its own size.
    t->rotation = glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    t->scale = glm::vec3(1.0f);
    // A Transform holds the centre with y pointing up. A 40 by 20 picture at (100, 50) lands at
    // (120, -60).
    t->translation.x = x + w * 0.5f;
    t->translation.y = -(y + h * 0.5f);
}

}  // namespace

// Refuses an entity that is not on the scene list or no longer alive, and then changes nothing.
bool set_listed_character_shown(World& world, Entity entity, bool shown)
{
    const auto& list = object_list(world);
    if (!list.find(entity.index) || !world.is_alive(entity)) return false;
    set_hidden(world, entity, !shown);
    return true;
}

// ---- finding ----

std::vector<ObjectInfo> WorldEngine::scene_objects()
{
    std::vector<ObjectInfo> out;
    const auto& list = object_list(world());
    out.reserve(list.scene_objects().size());
    for (Entity e : list.scene_objects()) {
        // The list can still hold entities that are gone, so each is checked before its data is
        // read.
        if (!world().is_alive(e)) continue;
        if (auto info = object_info(world(), e)) out.push_back(std::move(*info));
    }
    return out;
}

std::optional<ObjectId> WorldEngine::find_object(std::string_view name)
{
    return find_object_nth(name, 0);
}

std::optional<ObjectId> WorldEngine::find_object_nth(std::string_view name, uint32_t n)
{
    // Counts down over matches only. With n = 1 the first match lowers it to 0 and the second is
    // returned; too few matches give none.
    uint32_t skip = n;
    const EntityNames name_of(world());
    for (Entity e : object_list(world()).scene_objects()) {
        // Null for an entity that is gone.
        const std::string* found = name_of(e);
        if (!found || !iequals(*found, name)) continue;
        if (skip == 0) return e.index;
        --skip;
    }
    return std::nullopt;
}

std::optional<ObjectId> WorldEngine::object_at(int32_t x, int32_t y)
{
    // The point is given on the screen, while the objects are tested in scene coordinates. With a
    // view offset of 300, x = 100 tests scene x = 400.
    const auto [vx, vy] = current_view_offset(world());
    const float px = static_cast<float>(x) + vx;
    const float py = static_cast<float>(y) + vy;
    // The whole list has to be walked, since a later object may be nearer. Hits at depths 50, 20
    // and 20 leave the second one.
    std::optional<std::pair<float, Entity>> best;
    for (Entity e : object_list(world()).scene_objects()) {
        if (!world().is_alive(e)) continue;
        const auto depth = object_hit(world(), e, px, py);
        if (!depth) continue;
        // Nearer means a smaller record depth; ties keep the earlier object.
        if (!best || std::strong_order(*depth, best->first) == std::strong_ordering::less) best = {{*depth, e}};
    }
    if (!best) return std::nullopt;
    return best->second.index;
}

// ---- visibility ----

void WorldEngine::set_object_hidden(ObjectId object, bool hidden)
{
    if (const auto e = object_entity(world(), object)) set_hidden(world(), *e, hidden);
}

void WorldEngine::hide_object(ObjectId object, bool hidden)
{
    set_object_hidden(object, hidden);
}

// An unknown object, or one without info, counts as not hidden.
bool WorldEngine::object_hidden(ObjectId object)
{
    const auto e = object_entity(world(), object);
    if (!e) return false;
    const auto info = object_info(world(), *e);
    return info && info->hidden;
}

// The sound is asked for before the object is shown, and it plays even if the object was already
// visible. Only an object with a Boxed3d is set spinning.
void WorldEngine::reveal_object(ObjectId object)
{
    play_object_sound(world(), object);
    set_object_hidden(object, false);
    const auto e = object_entity(world(), object);
    if (!e) return;
    if (auto* box = world().find<Boxed3d>(*e)) box->spin = true;
}

// ---- logic sprites ----

std::optional<ObjectId> WorldEngine::spawn_sprite(std::string_view art, float x, float y, float depth)
{
    // The picture is loaded before anything is created, so a failed load leaves no half-made
    // object behind.
    auto image = load_sceneart(world(), art);
    if (!image) return std::nullopt;
    // The size must be read here, because the image is moved into the asset store just below.
    const float w = static_cast<float>(image->width);
    const float h = static_cast<float>(image->height);
    Handle<Image> handle = world().resource<Assets<Image>>().add(std::move(*image));
    const auto [vx, vy] = current_view_offset(world());
    // Two sprites given the same depth differ only by this tie from the shared counter.
    const float z = depth_form(depth) + next_sprite_tie(sprite_counter(world()));
    // ScreenPos keeps the caller's screen position, while the Transform gets the scene position of
    // the centre. With x = 10, a view offset of 300 and a width of 40, its x is 330.
    const Entity e = world().spawn(SceneEntity{}, LogicSprite{w, h}, ScreenPos{x, y}, Sprite{handle},
                                   Transform::from_xyz(x + vx + w * 0.5f, -(vy + y + h * 0.5f), z));
    // Being on the list is what lets find_object and object_at come across the sprite.
    world().resource<SceneObjectList>().add(e);
    return e.index;
}

// Shifts only objects with a ScreenPos, such as those from spawn_sprite. Others are left where
// they are.
void WorldEngine::move_object_by(ObjectId object, float dx, float dy)
{
    const auto e = object_entity(world(), object);
    if (!e) return;
    if (auto* pos = world().find<ScreenPos>(*e)) {
        pos->x += dx;
        pos->y += dy;
    }
}

void WorldEngine::remove_object(ObjectId object)
{
    const auto e = object_entity(world(), object);
    if (!e) return;
    // Taken off the list while the entity still exists, then despawned together with its children.
    world().resource<SceneObjectList>().remove_added(*e);
    world().despawn_recursive(*e);
}

// Looks in the current scene's archive first and then in qj3.omt. A file that cannot be read or
// parsed, a missing entry or too little data moves the search on, and none is returned only when
// both fail.
std::optional<CanvasSize> WorldEngine::canvas_size(std::string_view art)
{
    const Vfs* found = world().get_resource<const Vfs>();
    if (!found) return std::nullopt;
    const auto& vfs = *found;
    const std::string scene_path = "Sceneart/" + world().resource<const CurrentScene>().name + ".omt";
    for (const std::string& path : {scene_path, std::string("qj3.omt")}) {
        // Read and parsed anew each time: only the canvas head is wanted.
        auto bytes = vfs_read(vfs, path);
        if (!bytes) continue;
        auto archive = parse_omt(std::move(*bytes));
        if (!archive) continue;
        const OmtEntry* entry = find_resource(*archive, "Canv", art);
        if (!entry) continue;
        const auto data = resource_data(*archive, *entry);
        // The height ends at byte 15, so 16 bytes are the least that can be read. Bytes 2 and 128
        // make 2 * 256 + 128 = 640.
        if (data.size() < 16) continue;
        // The canvas head: big-endian width and height at bytes 12 and 14.
        return CanvasSize{uint32_t{data[12]} << 8 | data[13], uint32_t{data[14]} << 8 | data[15]};
    }
    return std::nullopt;
}

// Only logic sprites have an answer; scene objects and characters give none.
std::optional<SpriteSize> WorldEngine::sprite_size(ObjectId object)
{
    const auto e = object_entity(world(), object);
    if (!e) return std::nullopt;
    const auto* sprite = world().find<const LogicSprite>(*e);
    if (!sprite) return std::nullopt;
    return SpriteSize{saturating_cast<int16_t>(sprite->w), saturating_cast<int16_t>(sprite->h)};
}

// ---- rectangles and positions ----

std::optional<ObjectRect> WorldEngine::object_bounds(ObjectId object)
{
    const auto e = object_entity(world(), object);
    return e ? object_rect(world(), *e) : std::nullopt;
}

// The live actor wins over the Placement, and that over the scene record, which gives the first
// corner of its rectangle and its depth. A plain logic sprite has none of these and gives no
// position.
std::optional<LogicPos3> WorldEngine::object_position(ObjectId object)
{
    const auto e = object_entity(world(), object);
    if (!e) return std::nullopt;
    if (const Actor* a = reachable_actor(world(), *e)) return LogicPos3{a->position.x, a->position.y, a->position.z};
    if (const auto* p = world().find<const Placement>(*e)) return LogicPos3{p->x, p->y, p->z};
    if (const auto* o = world().find<const SceneObject>(*e)) return LogicPos3{o->rect[0], o->rect[1], o->depth};
    return std::nullopt;
}

// Differs from object_position in two ways: an actor counts only if it is a walker, and the scene
// record comes before the Placement. An entity with both can therefore give different z values in
// the two methods.
float WorldEngine::object_z(ObjectId object)
{
    const auto e = object_entity(world(), object);
    if (!e) return 0.0f;
    if (const Actor* a = reachable_actor(world(), *e); a && a->walker) return a->position.z;
    if (const auto* o = world().find<const SceneObject>(*e)) return o->depth;
    if (const auto* p = world().find<const Placement>(*e)) return p->z;
    return 0.0f;
}

// The answer is the scene record's action text, so an object without a record, such as a logic
// sprite, has an empty name.
std::string WorldEngine::object_name(ObjectId object)
{
    const auto e = object_entity(world(), object);
    if (!e) return {};
    const auto* o = world().find<const SceneObject>(*e);
    return o ? o->action : std::string();
}

// ---- placing ----

void WorldEngine::set_object_pos(ObjectId object, float x, float y)
{
    const auto e = object_entity(world(), object);
    if (!e) return;
    // The cases below exclude one another and the first that fits ends the method. An object with
    // a ScreenPos gets only that changed; its Transform is not touched here.
    if (auto* pos = world().find<ScreenPos>(*e)) {
        *pos = ScreenPos{x, y};
        return;
    }
    // A reachable actor settles the matter even if it is no walker, so its Placement is never
    // moved in its stead.
    if (reachable_row(world(), *e)) {
        // Only flat actors move here; a 3D character walks.
        with_entity_actor(world(), *e, [&](ActorWorld& w, EngineHost&, size_t row) {
            Actor& a = w.actors[row];
            if (!a.walker) return;
            a.position.x = x;
            a.position.y = y;
        });
        return;
    }
    if (auto* place = world().find<Placement>(*e)) {
        // A Placement without a Boxed3d stays put, and the return below also keeps its picture
        // from being moved.
        if (world().has<Boxed3d>(*e)) {
            place->x = x;
            place->y = y;
        }
        return;
    }
    float w = 0.0f, h = 0.0f;
    auto* o = world().find<SceneObject>(*e);
    if (o) {
        // The size is signed, as the record's corners may be in either order. Corners 50 and 30
        // give w = -20, and moving to x = 100 stores 80 to 100, with the picture centred at 90.
        w = o->rect[2] - o->rect[0];
        h = o->rect[3] - o->rect[1];
        o->rect = {std::min(x, x + w), std::min(y, y + h), std::max(x, x + w), std::max(y, y + h)};
    } else if (const auto* sprite = world().find<const LogicSprite>(*e)) {
        w = sprite->w;
        h = sprite->h;
    }
    // An object with neither a record nor a LogicSprite has size 0, so its centre goes exactly to
    // (x, y).
    place_picture(world(), *e, x, y, w, h);
}

void WorldEngine::move_object_to(ObjectId object, float x, float y)
{
    set_object_pos(object, x, y);
}

// Sets an actor outright, walker or not, whereas set_object_pos moves only walkers.
void WorldEngine::set_actor_pos(ObjectId object, float x, float y, float z)
{
    const auto e = object_entity(world(), object);
    if (!e) return;
    if (with_entity_actor(world(), *e, [&](ActorWorld& w, EngineHost&, size_t row) {
            w.actors[row].position = Vec3{x, y, z};
        }))
        return;
    if (auto* place = world().find<Placement>(*e)) {
        place->x = x;
        place->y = y;
        place->z = z;
        return;
    }
    // With neither actor nor Placement the work is split between the two setters, which also keep
    // the record and the picture in step.
    set_object_pos(object, x, y);
    set_object_z(object, z);
}

void WorldEngine::set_object_z(ObjectId object, float z)
{
    const auto e = object_entity(world(), object);
    if (!e) return;
    // The scope succeeds for any reachable actor, so one that is no walker keeps its z and the
    // Placement is not tried.
    if (with_entity_actor(world(), *e, [&](ActorWorld& w, EngineHost&, size_t row) {
            if (w.actors[row].walker) w.actors[row].position.z = z;
        }))
        return;
    if (auto* place = world().find<Placement>(*e)) {
        place->z = z;
        return;
    }
    // Record depth: larger is farther back.
    if (auto* o = world().find<SceneObject>(*e)) o->depth = z;
    // The picture follows the record's depth so that drawing order and object_at agree.
    if (auto* t = world().find<Transform>(*e)) t->translation.z = depth_z(z);
}

// Moves only the picture, on the scale where larger is nearer. The scene record keeps its depth,
// so object_z still gives the old value.
void WorldEngine::set_object_depth(ObjectId object, float depth)
{
    const auto e = object_entity(world(), object);
    if (!e) return;
    if (auto* t = world().find<Transform>(*e)) t->translation.z = depth_form(depth);
}

// When the new picture cannot be loaded, the object keeps the one it has.
void WorldEngine::set_object_art(ObjectId object, std::string_view art)
{
    const auto e = object_entity(world(), object);
    if (!e) return;
    auto image = load_sceneart(world(), art);
    if (!image) return;
    Handle<Image> handle = world().resource<Assets<Image>>().add(std::move(*image));
    if (auto* sprite = world().find<Sprite>(*e)) sprite->image = std::move(handle);
}

void WorldEngine::swap_object_art(ObjectId object, std::string_view art)
{
    set_object_art(object, art);
}

void WorldEngine::set_object_fade(ObjectId object, bool on, uint32_t level)
{
    const auto e = object_entity(world(), object);
    if (!e) return;
    auto* sprite = world().find<Sprite>(*e);
    if (!sprite) return;
    // The level is a signed 16-bit value: negative levels are opaque.
    const int32_t l = static_cast<int16_t>(static_cast<uint16_t>(level & 0xffffu));
    // Level 0 is opaque and 15 or more is fully clear; level 5 gives 1 - 5/15, about 0.67. With
    // the fade off the level is ignored and the sprite is opaque.
    const float alpha = on ? 1.0f - static_cast<float>(std::min(std::max(l, 0), 15)) / 15.0f : 1.0f;
    sprite->color = Color::white().with_alpha(alpha);
}

// ---- fields and dragging ----

int32_t WorldEngine::get_object_field(ObjectId object, uint16_t key)
{
    const auto e = object_entity(world(), object);
    if (!e) return 0;
    // A controller's answer is final, even if it is 0. The stored ObjFields are read only when
    // there is no reachable actor with a controller.
    if (const Actor* a = reachable_actor(world(), *e); a && a->controller)
        return saturating_cast<int32_t>(a->controller->get_field(key));
    const auto* fields = world().find<const ObjFields>(*e);
    if (!fields) return 0;
    auto it = fields->values.find(key);
    return it == fields->values.end() ? 0 : it->second;
}

// Remembers where inside the object the pointer took hold, so that dragging does not make its
// corner jump to the pointer. A second grab replaces the first offset.
void WorldEngine::grab_object(ObjectId object, int32_t x, int32_t y)
{
    const auto e = object_entity(world(), object);
    if (!e) return;
    const auto rect = object_rect(world(), *e);
    if (!rect) return;
    world().resource<DragAnchors>().offsets[object] = {static_cast<float>(x) - rect->x,
                                                       static_cast<float>(y) - rect->y};
}

// Needs an earlier grab_object and does nothing without one. Grabbed at x = 110 with its left edge
// at 100, the object keeps an offset of 10, so dragging to 150 puts the edge at 140.
void WorldEngine::drag_object(ObjectId object, int32_t x, int32_t y)
{
    const auto& offsets = world().resource<const DragAnchors>().offsets;
    auto it = offsets.find(object);
    if (it == offsets.end()) return;
    const auto [dx, dy] = it->second;
    set_object_pos(object, static_cast<float>(x) - dx, static_cast<float>(y) - dy);
}

// Ends the drag as well as reading it: the offset is erased, and drag_object has no effect until
// the next grab.
std::optional<LogicPoint> WorldEngine::grab_offset(ObjectId object)
{
    auto& offsets = world().resource<DragAnchors>().offsets;
    auto it = offsets.find(object);
    if (it == offsets.end()) return std::nullopt;
    const LogicPoint offset{it->second.first, it->second.second};
    offsets.erase(it);
    return offset;
}

}  // namespace vask
