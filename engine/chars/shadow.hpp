// The flat shadow under a character's or a boxed person's model.
#pragma once

#include <optional>
#include <string_view>

#include "engine/chars/models.hpp"
#include "platform/entity.hpp"
#include "platform/render.hpp"

namespace vask {

// The "shadow" canvas (else the one named like the folder) of
// "Models/People/{folder}/{folder}_model.omt", black where the canvas is dark,
// on a plane under the model. Spawned hidden; none without an image.
std::optional<Entity> spawn_model_shadow(ModelStores& stores, Commands& commands, std::string_view folder,
                                         RenderLayers layers, float height_offset, float scale);

}  // namespace vask
