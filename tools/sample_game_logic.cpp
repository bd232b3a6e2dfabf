// The sample game's game scene "kfmga01": a beach under the reef where the
// lead character (the "kim" figure, a lab player in its own box) walks toward
// where the player clicks. The scene's logic is the game's own for that scene
// name; its HUD shows once the game ends (the harness's --cheat win). The
// scene is reached with --scene kfmga01.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tools/omt_writer.hpp"
#include "tools/qj3_writer.hpp"
#include "tools/scn3_writer.hpp"

namespace vask {

namespace {

// Sand below a pale sky, with a darker strip along the waterline.
std::vector<uint8_t> beach_background()
{
    CanvasContent c;
    c.width = 640;
    c.height = 480;
    c.values.resize(size_t{640} * 480);
    for (uint32_t y = 0; y < 480; ++y) {
        const uint32_t colour = y < 160   ? rgb555(150, 200, 230)
                                : y < 176 ? rgb555(40, 120, 160)
                                          : rgb555(220, 200, 140);
        for (uint32_t x = 0; x < 640; ++x) c.values[size_t{y} * 640 + x] = colour;
    }
    return write_canvas(c);
}

// A player record as the box loader and the actor build read it.
RecordBytes lab_player(float left, float top)
{
    RecordBuilder b(write_plain_record("LABP", 18, "kim"));
    b.f32(38, 40.0f)    // model scale
        .f32(42, left)  // top-left of the box, logic pixels
        .f32(46, top)
        .f32(50, 100.0f)  // depth
        .i16(54, 4096)    // facing the viewer
        .i16(60, 60)      // box size
        .i16(62, 100)
        .f32(64, 400.0f)  // camera distance and model lift
        .f32(68, -40.0f)
        .i16(112, 0);  // mode 0: walks toward the pointer
    return b.take();
}

}  // namespace

void add_logic_files(std::map<std::string, std::vector<uint8_t>>& files)
{
    CameraSpec camera;
    camera.version = 23;
    camera.camera_z = 500;
    camera.focal = 1;
    camera.music_track = "zrtheme";
    files["Scenes/kfmga01.scn3"] = write_scene({write_camera(camera), lab_player(290, 260)});
    files["Sceneart/kfmga01.omt"] = write_omt({{"Canv", 1, "background", beach_background()}});
    files["Text/kfmga01.qj3"] = write_line_file({"The beach", "Click where to walk."}, kDefaultScrambleKey);
}

}  // namespace vask
