// The cb area's click-to-walk minigame. The player walks on the scene's walk
// grid to the cell the user clicks; the actors carry the rest of the play and
// report through player calls. The scene keeps score and lives, turns clicks
// into grid walks and sends the follow-on scripts "cbmgb01" (won) and
// "cbmglose" (lost).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "logic/actors/world.hpp"
#include "logic/engine_host.hpp"
#include "logic/scene_logic.hpp"

namespace vask {

// The walk map the grid walks of these screens use: the scene's walk mask cut
// around the view (`view` as get_view_offset gives it), or an all-free map of
// 64 x 64 ten-pixel cells when the scene has no mask.
WalkMap screen_walk_window(const ActorWorld& w, ViewOffset view);

// The 0-based walk cell (column, row counted from the lowest) under a screen
// point, or none when the point lies beyond the map's right or lower edge.
std::optional<std::pair<int32_t, int32_t>> walk_cell_under(const WalkMap& map, int16_t x, int16_t y);

// The values the minigame controllers read from their scene, copied into the
// world's status block; the view offset there is left alone.
void publish_scene_state(ActorWorld& w, const SceneBase& b);

class ClickWalkGame final : public BasicSceneLogic {
public:
    ClickWalkGame();

    void enter(EngineHost& host) override;
    void update(EngineHost& host, float dt_ms) override;
    // A click sends the player to the walk cell under it.
    void button_down(EngineHost& host, const InputEvent& event) override;
    // Enter and space press the player's action key, then act as a click at (-1, -1).
    void key_down(EngineHost& host, const InputEvent& event) override;
    // 50 points and 10 more for every life still held.
    void score_hit(EngineHost& host) override;
    void on_win(EngineHost& host) override;
    void on_lose(EngineHost& host) override;

private:
    void rebuild_walk_window(EngineHost& host);
};

std::unique_ptr<SceneLogic> new_cbmgb01_scene(std::string_view name, int16_t area, int16_t game);

}  // namespace vask
