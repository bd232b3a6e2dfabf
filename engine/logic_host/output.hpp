// What the scene logic shows through the engine: its HUD text, drawn every
// frame from the draw list the user interface and the scene logic fill, and
// the logic's sprites, kept fixed on the screen while the view scrolls.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "logic/scene_logic.hpp"
#include "platform/assets.hpp"
#include "platform/image_asset.hpp"

namespace vask {

class World;

// Marks a sprite of one HUD text line; the whole HUD is rebuilt at once.
struct HudText {};

// The HUD as last built: its draw list and the view offset it was built at.
// `valid` false forces a rebuild (a scene entry clears it).
struct HudCache {
    std::vector<HudDrawItem> items;
    float view_x = 0.0f, view_y = 0.0f;
    bool valid = false;
};

// Every HUD line ever rendered, by (text, glyph set), with its size in pixels.
// Entries stay for the run, so blinking or counting texts are rendered once.
struct HudTextImage {
    Handle<Image> image;
    float width = 0.0f, height = 0.0f;
};
struct HudTextImages {
    std::map<std::pair<std::string, uint64_t>, HudTextImage> images;
};

// Every frame: the user interface's items, then the scene logic's draw_hud
// (unless the interface hides it), drawn with the game font on the overlay
// layer. An unchanged list at an unchanged view changes nothing.
void apply_logic_output(World& world);

// Every frame: logic sprites (ScreenPos, LogicSprite, transform) placed at
// their screen position plus the view offset; their z stays.
void place_logic_sprites(World& world);

}  // namespace vask
