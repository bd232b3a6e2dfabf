/*
 * Turns a left press on a 3D character into a flow step. click_actor drops presses that something
 * else took, tests the click boxes of the actors that can be clicked, shifted by way of the scene
 * camera, and keeps the hit with the smallest z. run_object_line then asks the actor world for
 * that row's line and writes it as a FlowStep message, with the line's conditions evaluated on a
 * copy of the game state.
 */
#include "engine/actors/actor_click.hpp"

#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "base/bytes.hpp"
#include "engine/core/components.hpp"
#include "engine/core/flow_requests.hpp"
#include "engine/core/logic_components.hpp"
#include "engine/state/condition.hpp"
#include "engine/state/game_state.hpp"
#include "engine/world_engine/actor_slot.hpp"
#include "engine/world_engine/resources.hpp"
#include "engine/world_engine/view.hpp"
#include "logic/actors/world.hpp"
#include "platform/app.hpp"
#include "platform/input.hpp"
#include "platform/render.hpp"

namespace vask {

namespace {

struct Projected {
    float x = 0.0f, y = 0.0f, depth = 0.0f;
};

// The angle is the tilt in radians with its sign turned: 350 becomes -10 degrees, then about
// +0.175. With no tilt and focal 600, a point 50 to the right and 600 ahead gives x = 50. No
// screen centre is added, so object_hit_test uses just the difference between two results.
Projected project(const ActorCamera& camera, float x, float y, float z)
{
    const int32_t tilt = camera.tilt >= 181 ? camera.tilt - 360 : camera.tilt;
    const float a = static_cast<float>(tilt) * -0.017453292f;
    const float dx = x - camera.x, dy = y - camera.y, dz = z - camera.z;
    const float depth = std::cos(a) * dz - std::sin(a) * dy;
    const float v = std::cos(a) * dy + std::sin(a) * dz;
    return {camera.focal * dx / depth, -camera.focal * v / depth, depth};
}

// object_hit_test checks this before using x and y, since project divides by depth and a depth of
// zero or less gives no usable point.
bool near_enough(float depth)
{
    return depth >= 10.0f && depth <= 4500.0f;
}

float record_f32(const std::vector<uint8_t>& record, size_t at)
{
    return ByteReader(record).read_at<float>(at).value_or(0.0f);
}

bool between(float v, float a, float b)
{
    return v >= std::min(a, b) && v <= std::max(a, b);
}

// The scene's 3D camera: present while the scene shows 3D characters.
std::optional<ActorCamera> scene_camera(World& world)
{
    if (!world.query<const Camera3d>().without<RenderLayers>().with<SceneEntity>().first()) return std::nullopt;
    const auto& file = world.resource<const CurrentScene>().scene_file;
    if (!file) return std::nullopt;
    ActorCamera camera{file->camera_x, file->camera_y, file->camera_z, static_cast<int16_t>(file->camera_pitch)};
    if (!file->records.empty()) camera.focal = record_f32(file->records.front().bytes, 24);
    return camera;
}

bool hotspot_under(World& world, float x, float y)
{
    bool hit = false;
    // The query runs over all hotspots, so the flag skips the rest after a hit; a hotspot without
    // a Visibility counts as shown.
    world.query<const Hotspot>().each([&](Entity e, const Hotspot& spot) {
        if (hit) return;
        const auto* vis = world.find<const Visibility>(e);
        if (vis && *vis == Visibility::Hidden) return;
        hit = x >= spot.rect[0] && x <= spot.rect[2] && y >= spot.rect[1] && y <= spot.rect[3];
    });
    return hit;
}

}  // namespace

bool object_hit_test(const ActorCamera& camera, std::pair<float, float> point, const Actor& actor)
{
    const auto& box = actor.char_values;  // x from, x to, y from, y to
    // An empty or reversed box makes the actor unclickable.
    if (!(box[0] < box[1] && box[2] < box[3])) return false;
    float sx = 0.0f, sy = 0.0f;
    const Projected now = project(camera, actor.position.x, actor.position.y, actor.position.z);
    const Projected placed =
        project(camera, record_f32(actor.record, 38), record_f32(actor.record, 42), record_f32(actor.record, 46));
    // If either point is out of range the shift stays 0 and the box is tested where it was placed.
    // Otherwise an actor that moved 50 pixels right on screen has its box 100..140 tested as
    // 150..190.
    if (near_enough(now.depth) && near_enough(placed.depth)) {
        sx = now.x - placed.x;
        sy = now.y - placed.y;
    }
    return between(point.first, sx + box[0], sx + box[1]) && between(point.second, sy + box[2], sy + box[3]);
}

void click_actor(World& world)
{
    const auto* mouse = world.get_resource<const ButtonInput<MouseButton>>();
    if (!mouse || !mouse->just_pressed(MouseButton::Left)) return;
    if (const auto* taken = world.get_resource<const ClickTaken>(); taken && taken->taken) return;
    const auto* cursor = world.get_resource<const LogicCursor>();
    if (!cursor) return;
    const CurrentScene& scene = world.resource<const CurrentScene>();
    // Hotspots and click boxes are in scene coordinates, so the view offset is added to the cursor
    // first.
    const std::pair<float, float> point{cursor->x + scene.view_x, cursor->y + scene.view_y};
    if (hotspot_under(world, point.first, point.second)) return;
    const auto camera = scene_camera(world);
    if (!camera) return;
    world.resource<const ActorWorldSlot>();  // a broken wiring stops here, not silently
    const ActorWorld* actors = actor_world_ref(world);
    if (!actors) return;
    std::optional<size_t> best;
    float best_z = std::numeric_limits<float>::infinity();
    for (const Actor& a : actors->actors) {
        if (a.walker || !a.visible || a.hidden || a.blocks_grid == 0) continue;
        if (!object_hit_test(*camera, point, a)) continue;
        // Strictly smaller, so on equal z the earlier actor stays.
        if (!best || a.position.z < best_z) {
            best = a.index;
            best_z = a.position.z;
        }
    }
    if (best) run_object_line(world, *best, false);
}

void run_object_line(World& world, size_t row, bool arrived)
{
    const auto* state = world.get_resource<const GameState>();
    // A copy, so that the condition callback does not depend on the world's resource while the
    // actor world is out.
    const GameState copy = state ? *state : game_state_default();
    const auto line = with_actor_world_approach(
        world, row, arrived, [&](std::string_view text) { return actor_line_condition(copy, text); });
    if (!line || line->empty() || *line == " " || *line == "0") return;
    world.write_message(FlowStep{*line});
}

bool actor_line_condition(const GameState& state, std::string_view text)
{
    return eval_condition(
        state, [](int32_t, int32_t) -> uint8_t { return 2; }, []() -> std::optional<int16_t> { return std::nullopt; },
        text);
}

}  // namespace vask
