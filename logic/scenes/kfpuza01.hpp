// The raft puzzle of the kf area: a sliding-block puzzle on a 6 x 6 grid of
// 57-pixel cells. Logs slide along their own axis until another log or the
// grid's edge stops them; the raft ("wide02") released at the right edge lets
// the character walk off and wins the level. Three levels, two layouts each.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "logic/engine_host.hpp"
#include "logic/scene_logic.hpp"

namespace vask {

inline constexpr size_t kRaftLogCount = 12;
inline constexpr size_t kRaftIndex = 4;  // "wide02"
inline constexpr int16_t kRaftGridSide = 6;

struct RaftPuzzleState {
    std::optional<size_t> selected_log;  // index of the log being dragged
    std::array<std::optional<ObjectId>, kRaftLogCount> logs{};
    std::optional<ObjectId> character;
    std::array<int16_t, 36> occupied{};  // cell k (row k / 6, column k mod 6) covered when not 0
    int16_t drag_x = 0;                  // pointer position the dragged log has followed so far
    int16_t drag_y = 0;
    int16_t log_start_x = 0;  // the dragged log's position when it was picked up
    int16_t log_start_y = 0;
    int16_t moves = 0;  // drops that moved a log, over the whole game
    bool dragging = false;
    bool drag_vertical = false;  // the dragged log stands (moves up and down)
    bool raft_landed = false;    // the character walks off the raft
};

// The grid cell holding a point, none off the grid.
std::optional<size_t> raft_cell_at(float x, float y);

class RaftPuzzle final : public BasicSceneLogic {
public:
    RaftPuzzle();

    const RaftPuzzleState& state() const { return s_; }
    RaftPuzzleState& state_mut() { return s_; }

    void enter(EngineHost& host) override;
    void update(EngineHost& host, float dt_ms) override;
    void pointer_moved(EngineHost& host, int32_t x, int32_t y) override;
    void button_down(EngineHost& host, const InputEvent& event) override;
    void button_up(EngineHost& host, const InputEvent& event) override;
    void key_down(EngineHost& host, const InputEvent& event) override;
    void key_up(EngineHost& host, const InputEvent& event) override;
    void on_transition(EngineHost& host, uint32_t code) override;
    int32_t poll_bars_request(EngineHost& host) override;
    void on_win(EngineHost& host) override;
    bool finished() const override;

    // Shows the logs of layout 0..5 on their cells and the character on the raft.
    void layout_raft_level(EngineHost& host, size_t layout);
    void mark_occupied_cells(EngineHost& host);

private:
    bool cell_free(std::optional<size_t> cell) const;
    void set_log_cells(const ObjectRect& bounds, int16_t value);
    void put_character_on_raft(EngineHost& host);
    void set_up_next_level(EngineHost& host);

    RaftPuzzleState s_;
};

std::unique_ptr<SceneLogic> new_kfpuza01_scene(std::string_view name, int16_t area, int16_t game);

}  // namespace vask
