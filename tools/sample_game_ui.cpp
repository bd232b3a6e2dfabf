// The sample game's interface texts and help page: the questions of the
// yes/no dialog in "Text/generic" and the help page of the game scene
// kfmga01 ("Sceneart/kfmga00.omt"), which the game menu's second row shows.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tools/omt_writer.hpp"

namespace vask {

namespace {

// A pale page with a dark title band and a framed panel below it.
std::vector<uint8_t> help_page()
{
    const uint32_t page = rgb555(240, 232, 200), band = rgb555(40, 64, 120), panel = rgb555(200, 224, 240);
    CanvasContent c;
    c.width = 640;
    c.height = 480;
    c.values.resize(size_t{640} * 480);
    for (uint32_t y = 0; y < 480; ++y)
        for (uint32_t x = 0; x < 640; ++x) {
            uint32_t v = page;
            if (y < 60)
                v = band;
            else if (y >= 100 && y < 420 && x >= 60 && x < 580)
                v = (y < 104 || y >= 416 || x < 64 || x >= 576) ? band : panel;
            c.values[size_t{y} * 640 + x] = v;
        }
    return write_canvas(c);
}

}  // namespace

// The dialog's questions by the lines the interface reads them from.
void add_ui_lines(std::vector<std::string>& generic)
{
    if (generic.size() < 48) generic.resize(48);
    generic[41] = "Quit the game?";
    generic[42] = "Start a new game?";
    generic[44] = "Leave this game?";
    generic[45] = "Start this game again?";
    generic[47] = "Watch the story again?";
}

void add_ui_files(std::map<std::string, std::vector<uint8_t>>& files)
{
    files["Sceneart/kfmga00.omt"] = write_omt({{"Canv", 1, "background", help_page()}});
}

}  // namespace vask
