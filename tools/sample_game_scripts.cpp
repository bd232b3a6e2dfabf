// The sample game's menu scripts: "gotoworld", started by menu01's
// "Continue" hotspot (the bars close halfway, a caption from menu01's text
// table counts down, the bars close, and world01 opens its bars as it
// starts), and "movie", the story shown again.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tools/qj3_writer.hpp"

namespace vask {

void add_script_files(std::map<std::string, std::vector<uint8_t>>& files)
{
    files["Scripts/gotoworld.qj3"] = write_script_lines({{"transition", "closehalf"},
                                                         {"caption", "none", "1", "qj"},
                                                         {"transition", "close"},
                                                         {"transition", "nextscene", "3"},
                                                         {"scene", "world01"}},
                                                        kDefaultScrambleKey);
    // "Watch the story again?" in the menu, answered yes: the opening movie over the scene.
    files["Scripts/movie.qj3"] = write_script_lines({{"movie", "mintro"}}, kDefaultScrambleKey);
}

}  // namespace vask
