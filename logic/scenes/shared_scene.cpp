/*
 * Works on the actor world and the scene's objects through the host. The world is taken out,
 * changed and put back, so a path that takes one must return it before leaving. Without a world,
 * those steps are skipped.
 */
#include <utility>

#include "base/arith.hpp"
#include "base/text.hpp"
#include "logic/actors/players/player.hpp"
#include "logic/actors/queries.hpp"
#include "logic/base.hpp"
#include "logic/scenes/shared.hpp"

namespace vask {

std::vector<ActorOutput> drain_actor_outputs(EngineHost& host)
{
    std::optional<ActorWorld> world = host.take_actor_world();
    if (!world) return {};
    SplitOutputs split = split_scene_outputs(std::move(world->output));
    world->output = std::move(split.rest);
    host.put_actor_world(std::move(*world));
    return std::move(split.scene);
}

void update_flagged_scene_objects(EngineHost& host)
{
    const float vy = host.get_view_offset().y;
    for (const ObjectInfo& info : host.scene_objects()) {
        if (info.hidden) continue;
        const bool powerup = iequals(info.tag, "PRUP");
        if (!powerup && !iequals(info.tag, "PROP")) continue;
        const std::optional<ObjectRect> r = host.object_bounds(info.object);
        if (!r) continue;
        const int32_t height = saturating_cast<int32_t>(r->height);
        // A powerup 41 high at y 100 with view y 50 adds half its height, 20, and gets z -170; a
        // prop of the same size gets -191.
        const int32_t below = powerup ? height / 2 : height;
        host.set_object_z(info.object, -(r->y + static_cast<float>(below) + vy));
    }
}

void scroll_scene_with_players(SceneBase& b, EngineHost& host, int32_t dx, int32_t dy)
{
    if (std::optional<ActorWorld> world = host.take_actor_world()) {
        const ViewOffset view = host.get_view_offset();
        world->scroll = {static_cast<float>(view.x), static_cast<float>(view.y)};
        scroll_players(*world, host, static_cast<float>(dx), static_cast<float>(dy));
        host.put_actor_world(std::move(*world));
    }
    // has_players is false just for the base scroll, and the scene's own value comes back
    // afterwards.
    const bool had_players = std::exchange(b.has_players, false);
    scroll_scene_base(b, host, dx, dy);
    b.has_players = had_players;
}

void retain_flagged_objects(std::vector<ObjectInfo>& objects)
{
    std::erase_if(objects, [](const ObjectInfo& o) { return !o.state_two || o.hidden; });
}

}  // namespace vask
