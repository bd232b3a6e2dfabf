// The crate-pushing puzzle of the dg area: a 7 x 7 board with a hole in its
// centre. The character walks over free cells or pushes a crate that lies in
// line with it; a crate pushed into the hole scores, and when every crate of
// the level has fallen the level is won. Three levels of two layouts each.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string_view>

#include "logic/engine_host.hpp"
#include "logic/scene_logic.hpp"

namespace vask {

// Cells are row x 7 + column, rows from the top.
inline constexpr int16_t kCrateBoardSide = 7;
inline constexpr int16_t kCrateBoardCells = 49;
inline constexpr int16_t kCrateHoleCell = 24;
inline constexpr int16_t kCrateStartCell = 45;

// What a cell of the board holds.
enum CrateCell : int16_t {
    kCellFree = 0,
    kCellCrate = 1,
    kCellBarrel = 2,
    kCellCorner = 3,  // blocked, no sprite
    kCellCharacter = 4,
    kCellHole = 5,
};

enum class CrateWalk : int16_t {
    Idle = 0,
    Turning = 1,
    Stepping = 2,
    Falling = 3,    // a crate falls into the hole
    NextLevel = 4,  // the bars close before the next level
};

// 0 none, 1 left, 2 right, 3 up, 4 down.
enum CrateDirection : int16_t { kDirNone = 0, kDirLeft = 1, kDirRight = 2, kDirUp = 3, kDirDown = 4 };

struct CratePuzzleState {
    std::deque<uint16_t> path;  // cells still to walk through, next one at the front
    std::array<std::optional<ObjectId>, 5> crates{};
    std::array<std::optional<ObjectId>, 5> barrels{};
    std::optional<ObjectId> pushed_crate;
    std::optional<ObjectId> fall_object;
    std::optional<ObjectId> player;
    float step_progress = 0;  // pixels walked and not yet applied
    int16_t pending_x = 0;    // a click kept while a walk ends; (0, 0) = none
    int16_t pending_y = 0;
    uint16_t pushes = 0;  // pushes started since the last crate fell
    std::array<int16_t, kCrateBoardCells> board{};
    int16_t player_cell = kCrateStartCell;
    int16_t target_cell = 0;  // -1 = none
    int16_t crate_cell = 0;   // the pushed crate's cell before the push
    CrateWalk walk_state = CrateWalk::Idle;
    int16_t direction = kDirNone;
    int16_t fallen = 0;  // crates in the hole in this level
    int16_t level_start_score = 0;
    int16_t steps_left = 0;       // pixels left in the current move
    int16_t push_countdown = 0;   // pixels to walk before the crate starts to move
    int16_t layout_variant = -1;  // 0 or 1; -1 draws again
    bool pushing = false;
    bool ask_again = false;  // the play-again question is due
    bool push_started = false;
};

// The cell of a point in logic pixels, -1 off the board.
int16_t crate_cell_at(int32_t x, int32_t y);

class CratePuzzle final : public BasicSceneLogic {
public:
    CratePuzzle();

    const CratePuzzleState& state() const { return s_; }
    CratePuzzleState& state_mut() { return s_; }

    void enter(EngineHost& host) override;
    void update(EngineHost& host, float dt_ms) override;
    void button_down(EngineHost& host, const InputEvent& event) override;
    void key_down(EngineHost& host, const InputEvent& event) override;
    void on_transition(EngineHost& host, uint32_t code) override;
    int32_t poll_bars_request(EngineHost& host) override;
    void on_win(EngineHost& host) override;
    void finish(EngineHost& host, bool won) override;
    bool finished() const override { return false; }
    void good_reaction(EngineHost& host) override;
    void bad_reaction(EngineHost& host) override;
    void restart_with_comment(EngineHost& host) override;
    void quit_with_comment(EngineHost& host) override;

    // ---- the board ----
    // Lays out the current level's board (the stored variant, or a new draw).
    void setup_crate_level(EngineHost& host);
    // Puts the crate and barrel sprites and the character on the board.
    void place_crate_pieces(EngineHost& host);
    void click_crate_board(EngineHost& host, int32_t x, int32_t y);
    void arrow_crate_board(EngineHost& host, int16_t direction);
    // Starts a walk over free cells along a shortest path to `goal`.
    void find_crate_path(EngineHost& host, int16_t goal);
    // Plans a straight move from the character's cell to target_cell.
    void plan_crate_move(EngineHost& host);
    void begin_crate_steps(EngineHost& host);
    void start_push(EngineHost& host);
    // Moves the character, and the pushed crate when asked, n pixels along the direction.
    void move_crate_pieces(EngineHost& host, int16_t n, bool move_crate);
    void step_crate_walk(EngineHost& host, float dt_ms);
    // Ends the attempt with the stuck message when no crate can move any more.
    void check_dead_crates(EngineHost& host);

private:
    int16_t cell(int32_t k) const;
    void set_cell(int32_t k, int16_t value);
    int16_t push_goal(int16_t crate) const;
    void target_and_plan(EngineHost& host, int16_t target);
    int16_t character_cell(EngineHost& host) const;
    void move_character_to_cell(int16_t k);
    void write_back_character(EngineHost& host);
    void fix_up_pushed_crate(EngineHost& host);
    void crate_falls(EngineHost& host);
    void fall_finished(EngineHost& host);
    void set_up_next_level(EngineHost& host);
    void stop_moving();

    CratePuzzleState s_;
};

std::unique_ptr<SceneLogic> new_dgpuza01_scene(std::string_view name, int16_t area, int16_t game);

}  // namespace vask
