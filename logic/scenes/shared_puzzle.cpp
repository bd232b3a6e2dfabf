/*
 * Settles how a puzzle ends: puzzle_finish turns a win or loss into the matching scene-base call,
 * finish_puzzle_stage picks what follows by round number, and free_item_slots lists open slots in
 * wrapped order.
 */
#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <utility>

#include "logic/base.hpp"
#include "logic/scenes/shared.hpp"

namespace vask {

void puzzle_finish(SceneLogic& scene, EngineHost& host, bool won)
{
    SceneBase& b = scene.base_mut();
    if (!won) {
        b.lives = 0;
        // The puzzle mode has no losing: a given-up puzzle still completes its level.
        if (b.mode != SceneMode::Rounds) {
            // The qualified call skips virtual dispatch, so a scene whose own on_lose calls
            // puzzle_finish does not recurse.
            scene.SceneLogic::on_lose(host);
            return;
        }
    }
    round_scene_on_win(b, host);
}

void finish_puzzle_stage(SceneBase& b, EngineHost& host, std::string_view trivia_scene, std::string_view load_scene)
{
    b.round_over = false;
    // The exchange empties item_object, so a second call finds no item to hide.
    if (const std::optional<ObjectId> item = std::exchange(b.item_object, std::nullopt))
        host.set_object_hidden(*item, true);

    if (b.round == 1 || b.round == 2) {
        host.request_bars_close();
    } else if (b.round == 3) {
        check_high_score(b, host);
        record_game_result(b, host);
        if (host.game_var(0) != 0)
            host.queue_flow_step(fmt::format("script trans2 {}", trivia_scene));
        else
            host.queue_flow_step(fmt::format("script trans3 {}", load_scene));
    }
}

bool level_three_finished(const SceneBase& b)
{
    return b.round == 3;
}

std::vector<size_t> free_item_slots(int16_t start, std::span<const int16_t, 15> flags, int32_t first, int32_t end)
{
    // With start 13, i from 0 to 3 visits slots 13, 14, 0 and 1; a negative start counts as 0.
    const int64_t s = std::max<int16_t>(start, 0);
    std::vector<size_t> out;
    for (int64_t i = first; i < end; ++i) {
        // Wrapped the floored way, so no position can index outside the 15 flags.
        const auto k = static_cast<size_t>(((i + s) % 15 + 15) % 15);
        if (flags[k] == 0) out.push_back(k);
    }
    return out;
}

}  // namespace vask
