#include "engine/scene/components.hpp"

#include <algorithm>
#include <atomic>

namespace vask {

namespace {

std::atomic<uint64_t> g_sprite_counter{0};

}  // namespace

uint64_t take_sprite_number()
{
    return g_sprite_counter.fetch_add(1, std::memory_order_relaxed);
}

float next_sprite_tie()
{
    return static_cast<float>(take_sprite_number() % 100) * 0.0005f;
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
