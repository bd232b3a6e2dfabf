// The zr area's blast game: the ZRPL player fires blasts from its blower at
// the BBOT robots that walk the scene and shoot at it. A blast that reaches a
// robot destroys it for 50 points and one that reaches a prop or powerup box
// picks it up; a robot shot that strikes the player costs a life. Won sends
// "script zrmgb01", lost "script zrmglose".
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "logic/engine_host.hpp"
#include "logic/scene_logic.hpp"
#include "logic/scenes/zrmg_alley.hpp"

namespace vask {

struct BlastState {
    std::optional<ObjectId> blast_sprite;  // art "s", 27 frames
    std::optional<ObjectId> spare_sprite_a, spare_sprite_b;
    float blast_x = 0, blast_y = 0;  // top-left of the sprite, scene pixels
    BlastShot shot;
    bool blast_moving = false;  // shown and flying
};

class BlastGame final : public BasicSceneLogic {
public:
    BlastGame();

    const BlastState& state() const { return s_; }
    BlastState& state_mut() { return s_; }

    void enter(EngineHost& host) override;
    void update(EngineHost& host, float dt_ms) override;
    void button_down(EngineHost& host, const InputEvent& event) override;
    void key_down(EngineHost& host, const InputEvent& event) override;
    void scroll_by(EngineHost& host, int32_t dx, int32_t dy) override;
    void leave(EngineHost& host) override;
    void resume_anims(EngineHost& host) override;
    void on_win(EngineHost& host) override;
    void on_lose(EngineHost& host) override;

private:
    void fire(EngineHost& host);
    void robot_shot(EngineHost& host, size_t row, float x, float y);
    void blast_step(EngineHost& host, ActorWorld& w, float dt_ms);
    void hide_blast(EngineHost& host);
    void pick_up(EngineHost& host, const ObjectInfo& info, float ex, float ey, bool prop);

    BlastState s_;
};

std::unique_ptr<SceneLogic> new_zrmgb01_scene(std::string_view name, int16_t area, int16_t game);

}  // namespace vask
