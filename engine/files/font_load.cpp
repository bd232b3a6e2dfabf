// Reading the font through the game files, apart from the glyph code so that
// the font fuzz target compiles font.cpp alone.
#include "engine/files/assets.hpp"
#include "engine/files/font.hpp"
#include "engine/files/vfs.hpp"

namespace vask {

bool read_game_font(GameFont& font, OmtCache& cache, const Vfs& vfs)
{
    if (!font.sets.empty()) return false;
    font.read_attempted = true;
    const auto archive = load_omt_cached(cache, vfs, "Font.omt");
    if (!archive) return false;
    font.sets = build_glyph_sets(*archive);
    return true;
}

}  // namespace vask
