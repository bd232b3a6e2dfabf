/*
 * Turns a dark picture from a model's texture archive into a black, alpha-masked image on a flat
 * plane. The archive comes from the shared cache, while the image, mesh and material go into the
 * stores and the entity through the command queue.
 */
#include "engine/chars/shadow.hpp"

#include <fmt/format.h>

#include "engine/core/components.hpp"
#include "platform/app.hpp"

namespace vask {

std::optional<Entity> spawn_model_shadow(ModelStores& stores, Commands& commands, std::string_view folder,
                                         RenderLayers layers, float height_offset, float scale)
{
    if (!stores.vfs) return std::nullopt;
    auto archive =
        load_omt_cached(stores.archives, *stores.vfs, fmt::format("Models/People/{}/{}_model.omt", folder, folder));
    if (!archive) return std::nullopt;
    std::optional<Image> image = canvas_to_image(*archive, "shadow");
    if (!image) image = canvas_to_image(*archive, folder);
    if (!image || image->levels.empty()) return std::nullopt;
    // Black, as opaque as the canvas is dark: the alpha mask keeps the darker half.
    for (std::vector<uint8_t>& level : image->levels)
        for (size_t i = 0; i + 3 < level.size(); i += 4) {
            // Red alone stands for brightness and is read before the next line clears it.
            const uint8_t r = level[i], a = level[i + 3];
            level[i] = level[i + 1] = level[i + 2] = 0;
            // With the 0.5 cutoff, red 100 gives alpha 155 and shows, red 200 gives 55 and is cut.
            // Fully transparent texels stay so, since a red of 0 would make them solid black.
            level[i + 3] = a == 0 ? 0 : static_cast<uint8_t>(255 - r);
        }
    Handle<Image> handle = stores.images.add(std::move(*image));
    Mesh plane;
    plane.positions = {{-53.5f, 0, -50.0f}, {53.5f, 0, -50.0f}, {53.5f, 0, 50.0f}, {-53.5f, 0, 50.0f}};
    plane.normals.assign(4, glm::vec3(0, 1, 0));
    plane.uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    plane.indices = {0, 2, 1, 0, 3, 2};  // counter-clockwise seen from above
    // Scale resizes the plane only; height_offset is applied unscaled.
    Transform at{{0.0f, height_offset, 0.0f}, glm::quat(1, 0, 0, 0), glm::vec3(scale)};
    return commands
        .spawn(Mesh3d{stores.meshes.add(std::move(plane))},
               MeshMaterial3d{stores.materials.add(model_material(handle))}, at, Visibility::Hidden, layers,
               SceneEntity{})
        .id();
}

}  // namespace vask
