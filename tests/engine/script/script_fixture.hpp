// A small game for the script tests: one scene with sprites, animations, a
// spot, sound banks and a caption table, plus the scripts a test writes, played
// by the real game app with fixed 16 ms frames.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/script/fade.hpp"
#include "engine/script/interpreter.hpp"
#include "engine/script/runner.hpp"
#include "engine/script/skip.hpp"
#include "engine/script/sounds.hpp"
#include "engine/world_engine/actor_slot.hpp"
#include "engine/world_engine/resources.hpp"
#include "logic/actors/world.hpp"
#include "platform/log.hpp"
#include "tests/engine/support/app_test_support.hpp"
#include "tests/engine/support/scene_test_support.hpp"

namespace vask::test {

// Scene `scene` (default "sc01"), in record order:
//   2DOB "crate" (100, 50) 40 x 20; 2DOB "lid" (200, 50) 40 x 20;
//   ANIM "wheel" 6 frames at 10 fps, looping; ANIM "blink" 3 frames at 10 fps, still;
//   SPOT "door" (300, 300)-(360, 360), no picture.
// Sounds: "Sounds/sc.omt" (the scene's bank) "beep" 50 ms, "hum" 400 ms, "tick" 30 ms;
// "Sounds/extra.omt" "ding" 100 ms. Text: "Text/{scene}.qj3" = "Hello there", "Second line".
class ScriptGame {
public:
    explicit ScriptGame(std::string scene = "sc01");
    // "Scripts/{name}.qj3" from lines of tab-free fields ({"idle", "0.5"}).
    void script(const std::string& name, const std::vector<std::vector<std::string>>& lines);
    void file(const std::string& path, std::vector<uint8_t> bytes) { game_.file(path, std::move(bytes)); }
    // Opens the folder and plays the scene; the app has run the frame that loaded
    // it. The folder (and so this object) must outlive the app.
    std::unique_ptr<App> play();

private:
    std::string scene_;
    SceneGame game_;
};

// The runner, or a failed expectation and a dummy.
ScriptRunner& runner_of(App& app);
// Runs "script NAME" as the flow would, then `frames` frames.
void start(App& app, const std::string& step, int frames = 1);
// Frames run until `done` holds, at most `limit`; the count, or -1.
int frames_until(App& app, const std::function<bool()>& done, int limit = 2000);
// Names of the sound entities, in spawn order.
std::vector<std::string> sound_names(App& app);
// An actor world in the slot: "qj" (a character, the player) and "lab" (a walker), every animation known.
void put_test_actors(App& app);

}  // namespace vask::test
