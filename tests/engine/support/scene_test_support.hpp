// Small game folders holding one scene at a time, written with the scene and
// archive writers, and headless apps playing them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The scene runtime's modules, which every scene test drives.
#include "base/image.hpp"
#include "engine/core/components.hpp"
#include "engine/files/vfs.hpp"
#include "engine/scene/activate.hpp"
#include "engine/scene/anim.hpp"
#include "engine/scene/click.hpp"
#include "engine/scene/load.hpp"
#include "engine/scene/plugin.hpp"
#include "engine/scene/sounds.hpp"
#include "platform/app.hpp"
#include "tools/omt_writer.hpp"
#include "tools/pack_fixture.hpp"
#include "tools/scn3_writer.hpp"

namespace vask::test {

// A canvas of one colour (8-bit channels, stored as 5-5-5).
OmtWriterEntry solid_canvas_entry(uint32_t id, std::string name, uint16_t w, uint16_t h, uint8_t r, uint8_t g,
                                  uint8_t b);
// A 16-bit mono PCM sound of `ms` milliseconds (silence).
std::vector<uint8_t> silent_wav(uint32_t ms);
// A font archive whose set 0 and set 1 hold every glyph as a w x h block.
std::vector<uint8_t> block_font(uint16_t w, uint16_t h);

// Scene records as the fixtures write them.
// A spot running `action` over the rectangle with the corners (x_a, y_a) and
// (x_b, y_b) as stored (any order), with the score panel as given.
SpotRecord spot_record(std::string action, int16_t x_a, int16_t y_a, int16_t x_b, int16_t y_b, int16_t score_area = 0,
                       int16_t score_game = 0);
// The spot "door" from (x0, y0) to (x1, y1), without a score panel: where the
// logic and script fixtures walk their players.
SpotRecord door_spot(int16_t x0, int16_t y0, int16_t x1, int16_t y1);
// A picture `name` with its top-left corner at (x, y), depth z, an action and
// a click rectangle (min x, min y, max x, max y; none when all zero).
SpriteRecord sprite_record(std::string name, float x, float y, float z, std::string action = {}, Rect4 rect = {});
// An animation `name` of `frames` pictures at 10 frames a second, depth 5.
AnimRecord anim_record(std::string name, int16_t frames, bool looping = false);

// A game folder in a scratch directory; files are added, then the folder is opened.
class SceneGame {
public:
    explicit SceneGame(std::string_view name);
    void file(const std::string& path, std::vector<uint8_t> bytes);
    // Scenes/{name}.scn3 from its records (a camera record first).
    void scene(const std::string& name, const std::vector<RecordBytes>& records);
    // Sceneart/{name}.omt.
    void art(const std::string& name, const std::vector<OmtWriterEntry>& entries);
    Vfs open() const;

private:
    ScratchDir dir_;
};

// The game app with `vfs` as its game data, playing scene `name` after the frame that loads it.
// `prepare` runs just before the scene is requested.
std::unique_ptr<App> play_scene(const Vfs& vfs, std::string_view name, const std::function<void(World&)>& prepare = {});
// Leaves Playing for the launcher (despawning the scene).
void leave_scene(App& app);

// Entities that carry T, in spawn order.
template <class T>
std::vector<Entity> with(App& app)
{
    return app.world().query<const T>().entities();
}
// The scene object entity named `name` (kind aside), or none.
std::optional<Entity> object_named(World& world, std::string_view name);
std::optional<Entity> object_named(App& app, std::string_view name);

// The whole game in an offscreen window, past its boot chain, playing `scene`
// from `vfs` after three 16 ms frames.
std::unique_ptr<App> start_windowed_scene(const Vfs& vfs, const std::string& scene);

struct Rgb {
    int r, g, b;
};

// Whether the screenshot of a 1280 x 960 window (2 x 2 window pixels per logic
// pixel) shows `want` at the logic point, each channel within `tolerance`.
::testing::AssertionResult shows(const RgbaImage& img, float logic_x, float logic_y, Rgb want, int tolerance = 8);

}  // namespace vask::test
