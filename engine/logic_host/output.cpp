/*
 * Turns the frame's HUD draw list into text sprites and keeps the logic's own sprites in place on
 * the screen. apply_logic_output collects the items and compares them, with the view offset,
 * against HudCache; on a difference it removes the old text sprites and spawns new ones through
 * spawn_item. line_image supplies the picture of each line from a cache that outlives the
 * rebuilds. place_logic_sprites works apart from this and rewrites transforms on each call.
 */
#include "engine/logic_host/output.hpp"

#include <algorithm>
#include <cmath>

#include "base/text.hpp"
#include "engine/av/transition.hpp"
#include "engine/core/components.hpp"
#include "engine/core/hooks.hpp"
#include "engine/core/logic_components.hpp"
#include "engine/core/ui_requests.hpp"
#include "engine/files/font.hpp"
#include "engine/logic_host/logic_slot.hpp"
#include "engine/world_engine/world_engine.hpp"
#include "platform/app.hpp"
#include "platform/render.hpp"
#include "platform/transform.hpp"

namespace vask {

namespace {

// 800 for every depth up to 9999, a tenth of a unit per depth step beyond.
float hud_z(int32_t depth)
{
    // Depth 9999 gives 800 and depth 10009 gives 801. The subtraction is done in 64 bits so that a
    // very negative depth cannot overflow.
    return 800.0f + 0.1f * static_cast<float>(std::max<int64_t>(int64_t{depth} - 9999, 0));
}

// The returned pointer stays good while further lines are added, because std::map does not move
// its entries. A line that fails to render gives null and is not cached, so the next rebuild tries
// it again.
const HudTextImage* line_image(World& world, const std::string& line, uint32_t set)
{
    auto& cache = world.resource<HudTextImages>();
    const auto key = std::make_pair(line, uint64_t{set});
    if (auto it = cache.images.find(key); it != cache.images.end()) return &it->second;
    auto rendered = render_text_image(world.resource<const GameFont>(), line, set);
    if (!rendered) return nullptr;
    // The size is read here because the pixels are moved into the image asset just below.
    const auto w = static_cast<float>(rendered->width), h = static_cast<float>(rendered->height);
    Handle<Image> image =
        world.resource<Assets<Image>>().add(Image::from_rgba(std::move(*rendered), ImageSampler::nearest()));
    return &world.resource<HudTextImages>().images.emplace(key, HudTextImage{std::move(image), w, h}).first->second;
}

void spawn_item(World& world, const HudDrawItem& item, float vx, float vy)
{
    if (trim_ascii_space(item.text).empty()) return;
    // Highlight 0 selects glyph set 1 and highlight 1 selects set 3; the set is part of the image
    // cache's key.
    const uint32_t set = 2u * item.highlight + 1u;
    const std::vector<std::string> lines = layout_text(world.resource<const GameFont>(), item.text, set);
    const float z = hud_z(item.depth);
    const auto n = static_cast<int32_t>(lines.size());
    for (int32_t i = 0; i < n; ++i) {
        const HudTextImage* img = line_image(world, lines[static_cast<size_t>(i)], set);
        if (!img) continue;
        // The last line sits at item.y and earlier ones stack upwards by 28. Three lines at y 400
        // start at 344, 372 and 400, and a line without an image still keeps its gap.
        const float top = static_cast<float>(item.y) - 28.0f * static_cast<float>(n - 1 - i);
        float left = static_cast<float>(item.x) - img->width;
        if (item.align == HudAlign::Left) left = static_cast<float>(item.x);
        if (item.align == HudAlign::Centre) left = std::trunc((640.0f - img->width) * 0.5f);
        world.spawn(HudText{}, SceneEntity{}, Sprite{.image = img->image}, RenderLayers::layer(kOverlayLayer),
                    Transform::from_xyz(vx + left + img->width * 0.5f, -(vy + top + img->height * 0.5f), z));
    }
}

}  // namespace

void apply_logic_output(World& world)
{
    const auto interface_hud = game_hooks(world).interface_hud;
    // The interface's items come first in the list and draw_hud appends to them; without the hook
    // the list starts empty.
    auto [items, hide_scene_hud] =
        interface_hud ? interface_hud(world) : std::pair<std::vector<HudDrawItem>, bool>{{}, false};
    if (!hide_scene_hud) {
        if (auto logic = take_scene_logic(world)) {
            WorldEngine host(world);
            logic->draw_hud(host, items);
            put_scene_logic(world, std::move(logic));
        }
    }
    const auto [vx, vy] = camera_view_offset(world);
    auto& cache = world.resource<HudCache>();
    world.resource<HudTextImages>();
    world.resource<const GameFont>();
    // The view offset is compared as well because it is baked into the sprites' positions, so a
    // scrolling camera forces a rebuild even when the texts stay the same.
    if (cache.valid && cache.view_x == vx && cache.view_y == vy && cache.items == items) return;
    cache.items = items;
    cache.view_x = vx;
    cache.view_y = vy;
    cache.valid = true;
    for (const Entity e : world.query<const HudText>().entities()) world.despawn_recursive(e);
    for (const HudDrawItem& item : items) spawn_item(world, item, vx, vy);
}

void place_logic_sprites(World& world)
{
    const CurrentScene& scene = world.resource<const CurrentScene>();
    const float vx = scene.view_x, vy = scene.view_y;
    world.query<const ScreenPos, const LogicSprite, Transform>().each(
        [&](const ScreenPos& at, const LogicSprite& size, Transform& t) {
            // Rotation and scale are reset on each call, so a value set on them elsewhere does not
            // last.
            t.rotation = glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
            t.scale = glm::vec3(1.0f);
            // The transform holds the sprite's centre, with y pointing up: a sprite 40 wide at x
            // 100 under a view offset of 200 lands at 320.
            t.translation.x = at.x + size.w * 0.5f + vx;
            t.translation.y = -(at.y + size.h * 0.5f + vy);
        });
}

}  // namespace vask
