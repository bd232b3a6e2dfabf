#include "logic/factory.hpp"

#include <array>

#include "platform/base/text.hpp"

namespace vask {

std::unique_ptr<SceneLogic> new_placeholder_scene(std::string_view, int16_t area, int16_t game)
{
    return std::make_unique<PlaceholderScene>(new_scene_base(area, game));
}

namespace {

constexpr std::array<SceneEntry, 36> kScenes = {{
    {"zrbg01", 0, 6, new_placeholder_scene},   {"bcbg01", 2, 6, new_placeholder_scene},
    {"cbbg01", 4, 6, new_placeholder_scene},   {"dgbg01", 3, 6, new_placeholder_scene},
    {"kfbg01", 1, 6, new_placeholder_scene},   {"zrmga01", 0, 0, new_placeholder_scene},
    {"zrmgb01", 0, 2, new_placeholder_scene},  {"zrmgc01", 0, 4, new_placeholder_scene},
    {"bcmga01", 2, 0, new_placeholder_scene},  {"bcmgb01", 2, 2, new_placeholder_scene},
    {"bcmgc01", 2, 4, new_placeholder_scene},  {"cbmga01", 4, 0, new_placeholder_scene},
    {"cbmgb01", 4, 2, new_placeholder_scene},  {"cbmgc01", 4, 4, new_placeholder_scene},
    {"dgmga01", 3, 0, new_placeholder_scene},  {"dgmgb01", 3, 2, new_placeholder_scene},
    {"dgmgc01", 3, 4, new_placeholder_scene},  {"dgmgc02", 3, 4, new_placeholder_scene},
    {"kfmga01", 1, 0, new_placeholder_scene},  {"kfmgb01", 1, 2, new_placeholder_scene},
    {"kfmgc01", 1, 4, new_placeholder_scene},  {"zrpuza01", 0, 1, new_placeholder_scene},
    {"zrpuzb01", 0, 5, new_placeholder_scene}, {"bcpuza01", 2, 1, new_placeholder_scene},
    {"bcpuzb01", 2, 5, new_placeholder_scene}, {"cbpuza01", 4, 1, new_placeholder_scene},
    {"cbpuzb01", 4, 5, new_placeholder_scene}, {"dgpuza01", 3, 1, new_placeholder_scene},
    {"dgpuzb01", 3, 5, new_placeholder_scene}, {"kfpuza01", 1, 1, new_placeholder_scene},
    {"kfpuzb01", 1, 5, new_placeholder_scene}, {"zrtriv01", 0, 3, new_placeholder_scene},
    {"kftriv01", 1, 3, new_placeholder_scene}, {"bctriv01", 2, 3, new_placeholder_scene},
    {"dgtriv01", 3, 3, new_placeholder_scene}, {"cbtriv01", 4, 3, new_placeholder_scene},
}};

}  // namespace

std::span<const SceneEntry> scene_table()
{
    return kScenes;
}

std::unique_ptr<SceneLogic> create_scene_logic(std::string_view name)
{
    if (name.size() < 6 || name.size() > 8) return nullptr;
    for (const SceneEntry& entry : kScenes)
        if (entry.name == name) return entry.build(entry.name, entry.area, entry.game);
    return nullptr;
}

std::unique_ptr<SceneLogic> open_scene_logic(std::string_view name, uint16_t mode)
{
    std::unique_ptr<SceneLogic> scene = create_scene_logic(to_ascii_lower(name));
    if (scene) scene->base_mut().mode = static_cast<SceneMode>(mode);
    return scene;
}

}  // namespace vask
