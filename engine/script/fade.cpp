#include "engine/script/fade.hpp"

#include <cmath>
#include <vector>

#include "base/arith.hpp"
#include "engine/script/runner.hpp"
#include "platform/app.hpp"
#include "platform/render.hpp"

namespace vask {

namespace {

constexpr int16_t kLastStep = 15;

}  // namespace

void fade_system(World& world)
{
    const float frame_ms = script_frame_ms(world);
    std::vector<Entity> finished;
    world.query<Fade, Sprite>().each([&](Entity e, Fade& fade, Sprite& sprite) {
        fade.elapsed = std::trunc(fade.elapsed + frame_ms);
        // One step a frame at most, so a fade always shows all fifteen.
        if (saturating_cast<int32_t>(fade.elapsed / 10.0f) > fade.step) {
            ++fade.step;
            sprite.color.a = 1.0f - static_cast<float>(fade.step) / static_cast<float>(kLastStep);
        }
        if (fade.step >= kLastStep) {
            // Shown again later, the sprite is fully opaque.
            sprite.color.a = 1.0f;
            finished.push_back(e);
        }
    });
    for (Entity e : finished) {
        world.remove<Fade>(e);
        world.insert(e, Visibility::Hidden);
        (void)signal_script(world, "fade");
    }
}

}  // namespace vask
