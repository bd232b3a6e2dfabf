#include "engine/core/components.hpp"

#include <algorithm>

#include "platform/app.hpp"

namespace vask {

SpriteCounter& sprite_counter(World& world)
{
    return world.init_resource<SpriteCounter>();
}

uint64_t take_sprite_number(SpriteCounter& counter)
{
    return counter.next++;
}

float next_sprite_tie(SpriteCounter& counter)
{
    return static_cast<float>(take_sprite_number(counter) % 100) * 0.0005f;
}

float depth_z(float depth)
{
    // NaN depths (from logic) sit at the middle rather than poisoning the draw order.
    const float d = -depth / 9999.0f;
    if (d != d) return 0.0f;
    return 800.0f * std::clamp(d, -1.0f, 1.0f);
}

Transform picture_transform(float x, float y, float w, float h, float z)
{
    return Transform::from_xyz(x + w * 0.5f, -(y + h * 0.5f), z);
}

}  // namespace vask
