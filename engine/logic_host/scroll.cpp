#include "engine/logic_host/scroll.hpp"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "engine/core/components.hpp"
#include "engine/world_engine/actor_slot.hpp"
#include "engine/world_engine/resources.hpp"
#include "engine/world_engine/view.hpp"
#include "platform/app.hpp"
#include "platform/transform.hpp"

namespace vask {

namespace {
constexpr uint32_t kRiderMember = 764;
}

bool step_scroll(World& world, float time_ms)
{
    auto& pending = world.resource<PendingScroll>();
    if (pending.remaining == 0.0f) return false;
    // A paused game, or a scene logic holding the motion, has no time to give:
    // the scroll waits and goes on when time does. The copter game queues its
    // level scroll while its round is still frozen.
    if (time_ms == 0.0f) return false;
    const float speed = pending.speed >= 0.01f ? pending.speed : 0.01f;  // also NaN
    const float step = time_ms * speed;
    const float amount = std::copysign(std::min(step, std::fabs(pending.remaining)), pending.remaining);
    float dx = 0.0f, dy = 0.0f;
    switch (pending.direction) {
        case 0:
            dx = amount;
            break;
        case 3:
            dx = -amount;
            break;
        case 4:
            dy = -amount;
            break;
        default:
            dy = amount;
            break;
    }
    const auto [mx, my] = scroll_view(world, dx, dy);
    // scroll_view may not keep a reference valid across its resource lookups.
    auto& after = world.resource<PendingScroll>();
    if (mx == 0.0f && my == 0.0f)
        after.remaining = 0.0f;
    else
        after.remaining -= amount;
    if (std::fabs(after.remaining) < 0.001f) {
        after.remaining = 0.0f;
        return true;
    }
    return false;
}

void move_oscillating_objects(World& world, float dt_ms)
{
    std::vector<std::pair<size_t, float>> riders;
    world.query<SceneObject, FormMotion, Transform>().each(
        [&](Entity e, SceneObject& object, FormMotion& motion, Transform& transform) {
            const float x = object.rect[0];
            float moved = x + motion.direction * motion.speed * dt_ms;
            if (moved >= motion.max) {
                moved = motion.max;
                motion.direction = -1.0f;
            } else if (moved <= motion.min) {
                moved = motion.min;
                motion.direction = 1.0f;
            }
            const float delta = moved - x;
            if (delta == 0.0f) return;
            object.rect[0] += delta;
            object.rect[2] += delta;
            transform.translation.x += delta;
            if (const auto* fields = world.find<const ObjFields>(e)) {
                const auto it = fields->values.find(kRiderMember);
                if (it != fields->values.end() && it->second > 0)
                    riders.emplace_back(static_cast<size_t>(it->second - 1), delta);
            }
        });
    if (riders.empty()) return;
    world.resource<const ActorWorldSlot>();  // a broken wiring stops here, not silently
    ActorWorld* actors = actor_world_mut(world);
    if (!actors) return;
    for (const auto& [row, delta] : riders)
        if (row < actors->actors.size()) actors->actors[row].position.x += delta;
}

}  // namespace vask
