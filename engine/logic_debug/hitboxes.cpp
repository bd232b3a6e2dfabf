/*
 * Draws debug outlines for actors and scene objects straight into the logic canvas and takes them
 * off again within the same frame. draw_hitboxes first gathers boxes and crosses in canvas pixels,
 * then saves the canvas in HitboxUnderlay, and only then draws. restore_hitbox_underlay swaps the
 * saved pixels back after the upload. The two share the `held` flag, so a restore without a draw
 * before it changes nothing.
 */
#include "engine/logic_debug/hitboxes.hpp"

#include <vector>

#include "base/arith.hpp"
#include "engine/core/components.hpp"
#include "engine/core/frame_order.hpp"
#include "engine/scene/canvas.hpp"
#include "engine/state/app_state.hpp"
#include "engine/world_engine/actor_slot.hpp"
#include "platform/app.hpp"

namespace vask {

namespace {

constexpr uint16_t kFull = 0xffff;
constexpr CanvasColour kWhite{kFull, kFull, kFull};
constexpr CanvasColour kRed{kFull, 0, 0};
constexpr CanvasColour kGreen{0, kFull, 0};
constexpr CanvasColour kYellow{kFull, kFull, 0};
constexpr CanvasColour kCyan{0, kFull, kFull};

// The canvas as the scene left it, while the boxes are drawn over it.
struct HitboxUnderlay {
    std::vector<uint8_t> pixels;
    bool shown = false;
    bool held = false;
};

struct Box {
    CanvasColour colour;
    int32_t x0, y0, x1, y1;
};

// Out-of-range floats are held to the int32 limits instead of overflowing in the cast.
int32_t px(float v)
{
    return saturating_cast<int32_t>(v);
}

}  // namespace

void draw_hitboxes(World& world)
{
    std::vector<Box> boxes;
    std::vector<std::pair<int32_t, int32_t>> crosses;
    float ox = 0.0f, oy = 0.0f;
    if (const ActorWorld* actors = actor_world_ref(world)) {
        ox = actors->scroll[0];
        oy = actors->scroll[1];
        const Actor* player = nullptr;
        // The first ZRPL row counts as the player, whether or not it is hidden or walking, so the
        // red zones can appear while the player's own box is left out.
        for (const Actor& a : actors->actors)
            if (a.tag == "ZRPL") {
                player = &a;
                break;
            }
        for (const Actor& a : actors->actors) {
            // The `visible` flag matters for BBOT rows alone; other walkers are judged by
            // `hidden`.
            if (!a.walker || a.hidden || (a.tag == "BBOT" && !a.visible)) continue;
            const float x = a.position.x + ox, y = a.position.y + oy;
            const float w = a.sprite_size[0], h = a.sprite_size[1];
            boxes.push_back({kWhite, px(x), px(y), px(x + w), px(y + h)});
            if (a.tag == "ZRPL") crosses.emplace_back(px(x + w * 0.5f), px(y + h * 0.5f));
            if (a.tag == "BBOT" && player) {
                const float hw = player->sprite_size[0] * 0.5f, hh = player->sprite_size[1] * 0.5f;
                // The zone starts at the robot's position but is offset by half the player's size.
                // With a robot at (200, 100) and a 60 by 100 player it spans x 190 to 360 and y
                // 110 to 205.
                boxes.push_back(
                    {kRed, px(x + hw - 40.0f), px(y + hh - 40.0f), px(x + hw + 130.0f), px(y + hh + 55.0f)});
            }
        }
    }
    // Without an actor world ox and oy stay 0, and the objects are outlined at their unscrolled
    // places.
    world.query<const SceneObject>().each([&](const SceneObject& o) {
        const bool crevice = o.kind == "CREV";
        if (!crevice && o.kind != "LADD" && o.kind != "ROPE") return;
        boxes.push_back({crevice ? kYellow : kCyan, px(o.rect[0] + ox), px(o.rect[1] + oy), px(o.rect[2] + ox),
                         px(o.rect[3] + oy)});
    });

    LogicCanvas& canvas = world.resource<LogicCanvas>();
    HitboxUnderlay& under = world.init_resource<HitboxUnderlay>();
    // The copy has to be made before the first line is drawn, or the boxes would be saved as part
    // of the scene's picture.
    under.pixels = canvas.pixels;
    under.shown = canvas.shown;
    under.held = true;
    canvas.shown = true;
    for (const Box& b : boxes) {
        canvas_draw_line(canvas, b.colour, b.x0, b.y0, b.x1, b.y0);
        canvas_draw_line(canvas, b.colour, b.x1, b.y0, b.x1, b.y1);
        canvas_draw_line(canvas, b.colour, b.x1, b.y1, b.x0, b.y1);
        canvas_draw_line(canvas, b.colour, b.x0, b.y1, b.x0, b.y0);
    }
    // Widened to 64 bits before adding, because px may already have returned an int32 limit and
    // six more would overflow.
    auto off = [](int32_t v, int64_t d) { return saturate_int<int32_t>(int64_t{v} + d); };
    for (const auto& [cx, cy] : crosses) {
        canvas_draw_line(canvas, kGreen, off(cx, -6), cy, off(cx, 6), cy);
        canvas_draw_line(canvas, kGreen, cx, off(cy, -6), cx, off(cy, 6));
    }
}

void restore_hitbox_underlay(World& world)
{
    HitboxUnderlay* under = world.get_resource<HitboxUnderlay>();
    // Without this test a second restore would swap the drawn-over pixels back in.
    if (!under || !under->held) return;
    LogicCanvas& canvas = world.resource<LogicCanvas>();
    canvas.pixels.swap(under->pixels);
    canvas.shown = under->shown;
    under->held = false;
}

void add_hitbox_overlay(App& app)
{
    app.init_resource<HitboxUnderlay>();
    app.add_systems(Update, system("draw_hitboxes", draw_hitboxes)
                                .after(frame::kUpdateLogicHost)
                                .before(frame::kUploadCanvas)
                                .run_if(in_state(AppState::Playing)));
    app.add_systems(Update, system("restore_hitbox_underlay", restore_hitbox_underlay)
                                .after(frame::kUploadCanvas)
                                .run_if(in_state(AppState::Playing)));
}

}  // namespace vask
