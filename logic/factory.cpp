/*
 * Maps a scene name to a newly built scene through one constant table. open_scene_logic
 * lower-cases the name, lets create_scene_logic find the row and run its builder, then writes the
 * mode into the finished scene's base. An unknown name yields null in both functions, and the
 * caller owns whatever is returned.
 */
#include "logic/factory.hpp"

#include <array>

#include "base/text.hpp"
#include "logic/scenes/bcbg01.hpp"
#include "logic/scenes/bcmga01.hpp"
#include "logic/scenes/bcmgb01.hpp"
#include "logic/scenes/bcmgc01.hpp"
#include "logic/scenes/bcpuza01.hpp"
#include "logic/scenes/bcpuzb01.hpp"
#include "logic/scenes/cbbg01.hpp"
#include "logic/scenes/cbmga01.hpp"
#include "logic/scenes/cbmgb01.hpp"
#include "logic/scenes/cbmgc01.hpp"
#include "logic/scenes/cbpuza01.hpp"
#include "logic/scenes/cbpuzb01.hpp"
#include "logic/scenes/dgbg01.hpp"
#include "logic/scenes/dgmga01.hpp"
#include "logic/scenes/dgmgb01.hpp"
#include "logic/scenes/dgmgc01.hpp"
#include "logic/scenes/dgmgc02.hpp"
#include "logic/scenes/dgpuza01.hpp"
#include "logic/scenes/dgpuzb01.hpp"
#include "logic/scenes/kfbg01.hpp"
#include "logic/scenes/kfmga01.hpp"
#include "logic/scenes/kfmgb01.hpp"
#include "logic/scenes/kfmgc01.hpp"
#include "logic/scenes/kfpuza01.hpp"
#include "logic/scenes/kfpuzb01.hpp"
#include "logic/scenes/trivia.hpp"
#include "logic/scenes/zrbg01.hpp"
#include "logic/scenes/zrmga01.hpp"
#include "logic/scenes/zrmgb01.hpp"
#include "logic/scenes/zrmgc01.hpp"
#include "logic/scenes/zrpuza01.hpp"
#include "logic/scenes/zrpuzb01.hpp"

namespace vask {

namespace {

// Area and game do not identify a row: dgmgc01 and dgmgc02 are both area 3, game 4. The five
// trivia rows share one builder, which can tell them apart by the name and area it is passed.
// Names must be lower case, because the lookup compares them exactly.
constexpr std::array<SceneEntry, 36> kScenes = {{
    {"zrbg01", 0, 6, new_zrbg01_scene},     {"bcbg01", 2, 6, new_bcbg01_scene},
    {"cbbg01", 4, 6, new_cbbg01_scene},     {"dgbg01", 3, 6, new_dgbg01_scene},
    {"kfbg01", 1, 6, new_kfbg01_scene},     {"zrmga01", 0, 0, new_zrmga01_scene},
    {"zrmgb01", 0, 2, new_zrmgb01_scene},   {"zrmgc01", 0, 4, new_zrmgc01_scene},
    {"bcmga01", 2, 0, new_bcmga01_scene},   {"bcmgb01", 2, 2, new_bcmgb01_scene},
    {"bcmgc01", 2, 4, new_bcmgc01_scene},   {"cbmga01", 4, 0, new_cbmga01_scene},
    {"cbmgb01", 4, 2, new_cbmgb01_scene},   {"cbmgc01", 4, 4, new_cbmgc01_scene},
    {"dgmga01", 3, 0, new_dgmga01_scene},   {"dgmgb01", 3, 2, new_dgmgb01_scene},
    {"dgmgc01", 3, 4, new_dgmgc01_scene},   {"dgmgc02", 3, 4, new_dgmgc02_scene},
    {"kfmga01", 1, 0, new_kfmga01_scene},   {"kfmgb01", 1, 2, new_kfmgb01_scene},
    {"kfmgc01", 1, 4, new_kfmgc01_scene},   {"zrpuza01", 0, 1, new_zrpuza01_scene},
    {"zrpuzb01", 0, 5, new_zrpuzb01_scene}, {"bcpuza01", 2, 1, new_bcpuza01_scene},
    {"bcpuzb01", 2, 5, new_bcpuzb01_scene}, {"cbpuza01", 4, 1, new_cbpuza01_scene},
    {"cbpuzb01", 4, 5, new_cbpuzb01_scene}, {"dgpuza01", 3, 1, new_dgpuza01_scene},
    {"dgpuzb01", 3, 5, new_dgpuzb01_scene}, {"kfpuza01", 1, 1, new_kfpuza01_scene},
    {"kfpuzb01", 1, 5, new_kfpuzb01_scene}, {"zrtriv01", 0, 3, new_trivia_logic},
    {"kftriv01", 1, 3, new_trivia_logic},   {"bctriv01", 2, 3, new_trivia_logic},
    {"dgtriv01", 3, 3, new_trivia_logic},   {"cbtriv01", 4, 3, new_trivia_logic},
}};

}  // namespace

std::span<const SceneEntry> scene_table()
{
    return kScenes;
}

std::unique_ptr<SceneLogic> create_scene_logic(std::string_view name)
{
    // The bounds are those of the table, from "zrbg01" with 6 characters to "zrtriv01" with 8. A
    // new row with a shorter or longer name stays unreachable until they are widened.
    if (name.size() < 6 || name.size() > 8) return nullptr;
    // The builder receives the table's own name, whose text lives as long as the program, while
    // the argument's text may end sooner.
    for (const SceneEntry& entry : kScenes)
        if (entry.name == name) return entry.build(entry.name, entry.area, entry.game);
    return nullptr;
}

std::unique_ptr<SceneLogic> open_scene_logic(std::string_view name, uint16_t mode)
{
    std::unique_ptr<SceneLogic> scene = create_scene_logic(to_ascii_lower(name));
    // The mode is set after the builder has run, so a scene's construction cannot depend on it.
    if (scene) scene->base_mut().mode = static_cast<SceneMode>(mode);
    return scene;
}

}  // namespace vask
