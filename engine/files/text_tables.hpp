// Text tables read through the game file system, and the line-file scrambling
// key learned from the installed data when it is opened.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/files/vfs.hpp"
#include "gamedata/qj3.hpp"
#include "platform/ecs.hpp"

namespace vask {

// The lines of the text table at `path` without extension ("Text/menu1",
// "text\props"). Every failure (missing file, read error, bad line file) gives
// an empty list; nothing is logged.
LineFile read_text_file_lines(const Vfs& vfs, std::string_view path);

// The scrambling key now in use and where it came from.
struct ScrambleKeyChoice {
    uint8_t key = kDefaultScrambleKey;
    bool learned = false;  // false: "Text/generic.qj3" is missing or too short, the built-in key stays
};

// Learns the key from "Text/generic.qj3" and installs it for every line-file
// reader (set_scramble_key); otherwise installs the built-in key. The caller
// logs the choice at DEBUG.
ScrambleKeyChoice install_scramble_key(const Vfs& vfs);

// System (first in the frame): whenever a game file layer is inserted, installs
// the key its line files were written with before anything reads a text, and
// logs once whether it was learned or the built-in key stays.
void learn_text_key(World& world);

}  // namespace vask
