/*
 * Turns clicks into walks over a grid cut from the scene's walk mask at the current view. A click
 * rebuilds that grid, finds the cell under the point and starts the walk, with the map kept in the
 * world's first slot. Each frame the actors' output queue is sorted, the player calls are applied,
 * the scene values are published to the world, and the world goes back to the host before the
 * shared base step runs.
 */
#include "logic/scenes/cbmgb01.hpp"

#include <utility>
#include <variant>
#include <vector>

#include "base/arith.hpp"
#include "gamedata/scn3.hpp"
#include "logic/actors/walker.hpp"
#include "logic/base.hpp"
#include "logic/player_calls.hpp"

namespace vask {

namespace {

constexpr int16_t kCbmgb01Area = 4;
constexpr int16_t kCbmgb01Game = 2;
constexpr int16_t kCbmgb01StartLives = 5;
// The grid walks of this scene read and write the first walk-map slot.
constexpr size_t kWalkSlot = 0;

}  // namespace

WalkMap screen_walk_window(const ActorWorld& w, ViewOffset view)
{
    WalkMap map;
    // These values stand when there is no mask: 64 by 64 free cells of 10 pixels, starting at 0.
    // With a mask, all of them are replaced by the cut window.
    map.cells.assign(8192, 0);
    map.half = 32.0f;
    map.cell_size = 10.0f;
    map.origin_x = map.origin_y = map.origin_z = 0.0f;
    if (w.walk_mask) {
        WalkWindow window = grid_window(*w.walk_mask, w.mask_width, w.mask_height, view.x, view.y);
        map.cells = std::move(window.cells);
        map.half = window.half;
        map.cell_size = window.cell_size;
        map.origin_x = window.origin_x;
        map.origin_z = window.origin_z;
        map.origin_y = window.origin_y;
    }
    return map;
}

// Finds the first column whose right edge lies beyond x, then the row in the same way from the
// top. With origin 0 and 10-pixel cells, (25, 25) is column 2 and row 2 from the top, returned as
// 63 - 2 = 61. Points left of or above the map fall into the first column or the top row; x = 640
// gives none.
std::optional<std::pair<int32_t, int32_t>> walk_cell_under(const WalkMap& map, int16_t x, int16_t y)
{
    const int32_t cells = saturating_cast<int32_t>(2.0f * map.half);
    const float px = x;
    const float py = y;
    std::optional<int32_t> column;
    for (int32_t i = 0; i < cells; ++i) {
        if (px < map.origin_x + static_cast<float>(i + 1) * map.cell_size) {
            column = i;
            break;
        }
    }
    if (!column) return std::nullopt;
    int32_t r = 0;
    if (!(py < map.origin_y + map.cell_size)) {
        r = 1;
        while (r < cells && !(py < map.origin_y + static_cast<float>(r + 1) * map.cell_size)) ++r;
        if (r >= cells) return std::nullopt;
    }
    return std::pair{*column, cells - 1 - r};
}

void publish_scene_state(ActorWorld& w, const SceneBase& b)
{
    SceneState& s = w.scene_state;
    s.intro_time = b.intro_time;
    s.powerup_time = b.powerup_time;
    s.powerup_kind = static_cast<uint16_t>(b.powerup);
    s.lives = b.lives;
    s.crossings = b.crossings;
    // These three base flags go by other names in the world: started, game_over and round_over.
    s.scripts_enabled = b.started;
    s.hold = b.game_over;
    s.start_pending = b.round_over;
}

ClickWalkGame::ClickWalkGame() : BasicSceneLogic(new_scene_base(kCbmgb01Area, kCbmgb01Game)) {}

void ClickWalkGame::enter(EngineHost& host)
{
    SceneBase& b = base_;
    b.show_score = true;
    b.show_lives = true;
    b.show_collected = true;
    b.lives = kCbmgb01StartLives;
    b.area = kCbmgb01Area;
    b.game = kCbmgb01Game;
    b.collected = saturate_int<int16_t>(hide_collected_items(host, b.area));
    for (const std::string_view bank : {"parts", "cbmgb", "qj"}) host.load_sound_bank(bank);
    setup_hud_icons(b, host);
    // Fills the walk slot at the start, so it holds a map before the first click.
    rebuild_walk_window(host);
}

void ClickWalkGame::rebuild_walk_window(EngineHost& host)
{
    std::optional<ActorWorld> w = host.take_actor_world();
    if (!w) return;
    w->walk_maps[kWalkSlot] = screen_walk_window(*w, host.get_view_offset());
    host.put_actor_world(std::move(*w));
}

void ClickWalkGame::update(EngineHost& host, float dt_ms)
{
    if (std::optional<ActorWorld> w = host.take_actor_world()) {
        // One pass: the scene's own calls are applied, animation ends and
        // robot calls are not this scene's business, and everything else
        // (script commands, actor events) goes back for the engine in order.
        std::vector<ActorOutput> taken = std::move(w->output);
        // A moved-from vector has no guaranteed content, so it is emptied before it can collect
        // new entries.
        w->output.clear();
        std::vector<ActorOutput> kept;
        for (ActorOutput& out : taken) {
            if (std::holds_alternative<ActorOutput::AnimEnded>(out.value) ||
                std::holds_alternative<ActorOutput::Robot>(out.value))
                continue;
            if (const auto* player = std::get_if<ActorOutput::Player>(&out.value)) {
                apply_player_call(*this, host, player->call);
                continue;
            }
            kept.push_back(std::move(out));
        }
        // Entries queued during the loop go behind the kept ones, which preserves their order.
        for (ActorOutput& out : w->output) kept.push_back(std::move(out));
        w->output = std::move(kept);
        // Published after the calls, so a life or powerup they changed reaches the actors with
        // this frame.
        publish_scene_state(*w, base_);
        host.put_actor_world(std::move(*w));
    }
    scene_base_update(*this, host, dt_ms);
}

void ClickWalkGame::button_down(EngineHost& host, const InputEvent& event)
{
    // Comes before the result check, so a message can still be dismissed once the game is decided.
    dismiss_message(*this, host);
    if (base_.result_recorded) return;
    std::optional<ActorWorld> w = host.take_actor_world();
    if (!w) return;
    if (w->player && *w->player < w->actors.size() && !w->actors[*w->player].frozen) {
        const size_t row = *w->player;
        // The view may have moved since the last click, so the window is cut again before the
        // point is looked up.
        w->walk_maps[kWalkSlot] = screen_walk_window(*w, host.get_view_offset());
        // Saturating keeps a far point far: 40000 becomes 32767, while wrapping would make it
        // negative and pick column 0.
        const auto cell =
            walk_cell_under(w->walk_maps[kWalkSlot], saturate_int<int16_t>(event.x), saturate_int<int16_t>(event.y));
        if (cell) {
            w->actors[row].final_facing = 0;
            walk_walker_to_cell(*w, host, row, cell->first, cell->second, kWalkSlot, false);
        }
    }
    host.put_actor_world(std::move(*w));
}

void ClickWalkGame::key_down(EngineHost& host, const InputEvent& event)
{
    if (scene_key_prelude(*this, host, event) != KeyStep::Action) return;
    host.player_action_key();
    button_down(host, InputEvent{-1, -1, 0, 0});
}

void ClickWalkGame::score_hit(EngineHost&)
{
    // Summed wide and kept in 0..32000, so a long game cannot wrap the score negative.
    base_.score = add_score(base_.score, 50 + 10 * int32_t{base_.lives});
}

void ClickWalkGame::on_win(EngineHost& host)
{
    // Once a result is recorded, a further win neither records again nor queues the script a
    // second time.
    if (base_.result_recorded) return;
    record_game_result(base_, host);
    host.queue_flow_step("script cbmgb01");
}

void ClickWalkGame::on_lose(EngineHost& host)
{
    // The shared handling of a loss runs first; the script is queued after it.
    SceneLogic::on_lose(host);
    host.queue_flow_step("script cbmglose");
}

std::unique_ptr<SceneLogic> new_cbmgb01_scene(std::string_view, int16_t, int16_t)
{
    return std::make_unique<ClickWalkGame>();
}

}  // namespace vask
