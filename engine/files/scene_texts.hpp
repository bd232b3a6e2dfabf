// The text tables of the running scene logic: the scene's own "Text/{scene}"
// and "Text/generic". A missing line reads as empty text.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace vask {

class World;

struct SceneTexts {
    std::vector<std::string> scene;
    std::vector<std::string> generic;
};

// Line `index` of "Text/generic" as the scene logic loaded it; empty without it.
std::string generic_text_line(World& world, size_t index);

}  // namespace vask
