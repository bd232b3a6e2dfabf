// Text tables read through the game file system, and the line-file scrambling
// key learned from the installed data when it is opened. Every text table of
// the game ("Text/{name}.qj3") is read here.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "engine/files/vfs.hpp"
#include "gamedata/qj3.hpp"
#include "platform/ecs.hpp"

namespace vask {

// Resource: the key the game data's line files were written with, and where
// it came from. Absent until game data appears; readers then use the built-in key.
struct TextKey {
    uint8_t key = kDefaultScrambleKey;
    bool learned = false;  // false: "Text/generic.qj3" is missing or too short, the built-in key stays
};

// The key of the world's TextKey, else the built-in key.
uint8_t text_key(const World& world);

// The lines of the text table at `path` without extension ("Text/menu1",
// "text\props"), read with `key`. None when the file cannot be read; an empty
// list when it reads but is no line file. Nothing is logged.
std::optional<LineFile> find_text_table(const Vfs& vfs, std::string_view path, uint8_t key);

// find_text_table with every failure read as an empty list.
LineFile read_text_file_lines(const Vfs& vfs, std::string_view path, uint8_t key);

// read_text_file_lines through the world's Vfs and TextKey; an empty list
// without game data.
LineFile read_text_table(const World& world, std::string_view path);

// A script's bytes ("Scripts/{name}.qj3") read with `key`, one command per
// line: load_script of the game data's own key. A line that does not parse
// fails the whole file with "line {}: {}".
GamedataResult<std::vector<ScriptCommand>> read_script(std::span<const uint8_t> bytes, uint8_t key);

// The key "Text/generic.qj3" was written with, or the built-in key.
TextKey learn_text_key_from(const Vfs& vfs);

// System (first in the frame): whenever a game file layer is inserted, puts
// the key its line files were written with into TextKey before anything reads
// a text, and logs once whether it was learned or the built-in key stays.
void learn_text_key(World& world);

}  // namespace vask
