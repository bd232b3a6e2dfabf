// A game scene of the sample game described by one table (objects, hotspots,
// characters, boxes, pictures, sounds, texts) and written with the scene kit.
// Pictures are plain coloured blocks: they only show where things are, and an
// animation's frames grow a bar so that its progress shows.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/sample_game_scene_kit.hpp"

namespace vask {

struct TableArt {  // a picture the logic shows by name
    std::string name;
    uint16_t w = 40, h = 40;
    uint32_t colour = rgb555(200, 200, 200);
    uint16_t frames = 0;  // 0: one picture named `name`; else name01..nameNN
};

struct TableSprite {  // 2DOB
    std::string name;
    int16_t x = 0, y = 0;
    uint16_t w = 40, h = 40;
    uint32_t colour = rgb555(200, 200, 200);
    float z = 100;
    bool hidden = false;
    std::string action{};  // with an action the sprite's box is its hotspot
};

struct TableAnim {  // ANIM
    std::string name;
    int16_t x = 0, y = 0;
    uint16_t w = 40, h = 40;
    uint32_t colour = rgb555(200, 200, 200);
    int16_t frames = 4, fps = 10;
    bool looping = false;
    float z = 100;
    bool hidden = false;
    int16_t steps = 0;  // frame steps per run; 0: the whole range
};

struct TableSpot {  // SPOT
    std::string action;
    int16_t x = 0, y = 0, w = 40, h = 40;
};

// A character (CHAR) or a box (player, robot or item record): both are drawn
// with the sample figure; `anims` are the animation files it is given.
struct TableFigure {
    std::string tag = "CHAR", name;
    float x = 0, y = 0, z = 900, scale = 60;  // CHAR
    float left = 0, top = 0;                  // boxes: the box in logic pixels
    int16_t w = 60, h = 100, mode = 0;
    int16_t heading = kFacingViewer;
    std::vector<std::string> anims{};
    std::string script{};  // GBOT and LBOT: the actor script it runs (Scripts/<script>.qj3)
};

struct TableBank {
    std::string bank;
    std::vector<std::string> names;
};

// Where the 3D camera of the scene's characters stands (camera record bytes
// 6..19) and its focal length in picture pixels (bytes 24..27); the default is
// the one every game scene of the kit has.
struct TableCamera {
    float x = 0, y = 0, z = 500;
    uint16_t pitch = 0;  // degrees
    float focal = 480;
};

struct SceneTable {
    std::string name;
    float mode = 5;
    TableCamera camera{};
    uint32_t top = rgb555(60, 60, 120), bottom = rgb555(30, 30, 80);  // background halves
    std::vector<TableSprite> sprites{};
    std::vector<TableAnim> anims{};
    std::vector<TableSpot> spots{};
    std::vector<TableFigure> figures{};
    std::vector<TableArt> art{};
    // Pictures a scene draws itself; they take the place of the plain block
    // that an object or animation frame of the same name would get (or, named
    // "background", of the checked background). A picture
    // with pixels of kKitKey is written keyed, so those pixels are clear.
    std::vector<std::pair<std::string, KitPicture>> pictures{};
    std::vector<TableBank> sounds{};   // a bank already written is left as it is
    std::vector<std::string> lines{};  // Text/<scene>
};

// Writes Scenes/<name>.scn3, Sceneart/<name>.omt, Text/<name>.qj3, the sound
// banks not yet written and the figures' model and animation files.
void add_table_scene(SampleFiles& files, const SceneTable& table);

// The flow scripts game scenes end with: "trans2", "trans3", "trans5",
// "trans6" and "trans7" close the bars and go to the scene named after the
// script ("script trans3 zrload01"), as does each area's trivia script;
// "{area}mgb01" goes on to the area's load scene and "{area}mglose" only pauses.
void add_flow_scripts(SampleFiles& files);

}  // namespace vask
