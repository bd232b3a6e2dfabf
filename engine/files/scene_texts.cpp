/*
 * Fetches one generic text line from the world's scene texts, tolerating a missing resource or
 * index.
 */
#include "engine/files/scene_texts.hpp"

#include "platform/app.hpp"

namespace vask {

std::string generic_text_line(World& world, size_t index)
{
    const auto* texts = world.get_resource<const SceneTexts>();
    if (!texts || texts->generic.size() <= index) return {};
    return texts->generic[index];
}

}  // namespace vask
