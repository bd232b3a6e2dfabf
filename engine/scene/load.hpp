// Scene loading: the scene file and its art archive become entities.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/assets.hpp"
#include "platform/entity.hpp"
#include "platform/image_asset.hpp"

namespace vask {

class World;
struct OmtArchive;

struct FrameSequence {
    std::vector<Handle<Image>> frames;
    float width = 0.0f;  // of the first frame
    float height = 0.0f;
};
// Frames base01 .. base{count} (at least two digits); missing or undecodable
// names are skipped. None when no frame was found.
std::optional<FrameSequence> load_frame_sequence(const OmtArchive& archive, Assets<Image>& images,
                                                 std::string_view base, uint16_t count);

// OnEnter(Playing): the scene named in CurrentScene; queues activate_scene.
void load_scene(World& world);

// The non-spot scene object of that name (ASCII case ignored) made from the earliest record.
std::optional<Entity> find_object_entity(World& world, std::string_view name);

}  // namespace vask
