// Hover and clicks on a scene's hotspots and clickable objects.
#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "engine/core/ui_requests.hpp"
#include "platform/entity.hpp"

namespace vask {

class World;

// Every frame while Playing: click delay, hover, hover info and clicks.
void scene_interaction(World& world);
// Entities with RecordIndex and Hotspot by ascending record index (ties: entity order).
std::vector<Entity> hotspots_in_record_order(World& world);
// The first entity of the list whose hotspot contains the point (x0 <= x < x1, y0 <= y < y1).
std::optional<Entity> find_hit_object(const std::vector<Entity>& list, World& world, std::pair<float, float> point);
// What the user interface shows for the pointer: hover text, locked marker, score info.
HoverInfo scene_hover_info(World& world, std::optional<std::pair<float, float>> pointer);
// The pointer in logic coordinates: the harness cursor plus the view offset, else the window cursor.
std::optional<std::pair<float, float>> scene_pointer(World& world);

}  // namespace vask
