// Scenes for logic tests.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "logic/scene_logic.hpp"

namespace vask {

// Readable failures for the types tests compare most.
inline void PrintTo(const HudDrawItem& i, std::ostream* os)
{
    *os << "{\"" << i.text << "\", " << i.x << ", " << i.y << ", " << i.depth << ", hl " << int{i.highlight}
        << ", align " << int(i.align) << "}";
}
inline void PrintTo(const SceneTextLine& l, std::ostream* os)
{
    *os << "{\"" << l.text << "\", " << l.y << ", visible " << l.visible << ", flash " << l.flash << "}";
}

// Keeps every default body; only counts the calls of a few operations.
class DefaultScene : public BasicSceneLogic {
public:
    explicit DefaultScene(SceneBase base = new_scene_base(0, 0)) : BasicSceneLogic(std::move(base)) {}
    void enter(EngineHost&) override { ++enters; }
    SceneBase& b() { return base_; }

    int enters = 0;
};

// Reports the intro block's end, to see who calls it.
class IntroWatchingScene : public DefaultScene {
public:
    using DefaultScene::DefaultScene;
    void intro_ended(EngineHost&) override { ++intro_ends; }
    int intro_ends = 0;
};

}  // namespace vask
