// The bc area's chimes puzzle: twenty stones, the letters a to d of the
// numbers 1 to 5, stand on a board of five columns and four rows. The edge
// buttons shift a row sideways or a column up or down, cyclically; a column
// that reads one number from a at the top to d at the bottom chimes, fades and
// leaves the board. Stage 1 shifts only columns, stage 2 only rows, stage 3
// both; each emptied board awards one of the area's items.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "logic/engine_host.hpp"
#include "logic/scene_logic.hpp"

namespace vask {

inline constexpr size_t kChimeColumns = 5;
inline constexpr size_t kChimeRows = 4;
inline constexpr size_t kChimeCells = kChimeColumns * kChimeRows;

// Cell index of (column, row).
constexpr size_t chime_cell(size_t column, size_t row)
{
    return 4 * column + row;
}

// The object of stone value m (0..19): number m mod 5 + 1, letter 'a' + m div 5.
std::string stone_name(int16_t value);

enum class ShiftKind : int16_t { RowLeft = 0, RowRight = 1, ColumnUp = 2, ColumnDown = 3 };

struct ChimesState {
    std::optional<ObjectId> pressed_button;  // the button sprite shown while a shift runs
    std::array<int16_t, kChimeCells> cells;  // stone value per cell, -1 empty
    float chime_clock = 0;                   // ms x 0.25 since the chime began; one fade level per 10
    float shift_carry = 0;                   // ms of the shift's frames that have not moved a pixel yet
    int16_t moves = 0;                       // shifts since the last completed column
    int16_t shift_line = 0;                  // row or column being shifted
    ShiftKind shift_kind = ShiftKind::RowLeft;
    int16_t shift_distance = 0;  // pixels: 60 for rows, 63 for columns
    int16_t shift_progress = 0;  // pixels moved so far
    std::array<int16_t, kChimeColumns> column_complete{};
    int16_t chime_step = 0;  // fade level of the complete columns, 0..15
    bool shifting = false;
    bool chiming = false;

    ChimesState() { cells.fill(-1); }
};

class ChimesPuzzle final : public BasicSceneLogic {
public:
    ChimesPuzzle();

    const ChimesState& state() const { return s_; }
    ChimesState& state_mut() { return s_; }

    void enter(EngineHost& host) override;
    // A shift button: a is the shift kind, b the row or column.
    void script_function(EngineHost& host, int32_t a, int32_t b) override;
    void update(EngineHost& host, float dt_ms) override;
    bool input_blocked(EngineHost& host) override;
    bool finished() const override;
    void on_win(EngineHost& host) override;
    void finish(EngineHost& host, bool won) override;
    void on_transition(EngineHost& host, uint32_t code) override;
    int32_t poll_bars_request(EngineHost& host) override;

    // Deals the stones of the stage of `round` until no column starts complete, and places them.
    void lay_out_stones(EngineHost& host);
    // Marks the complete columns; the number of them. Moves the effect anchor to the last one.
    int16_t check_complete_columns();
    void place_stones(EngineHost& host);

private:
    void deal(EngineHost& host);
    void step_chime(EngineHost& host, float dt_ms);
    void step_shift(EngineHost& host, float dt_ms);
    void end_shift(EngineHost& host);
    void next_stage_behind_bars(EngineHost& host);

    ChimesState s_;
};

std::unique_ptr<SceneLogic> new_bcpuza01_scene(std::string_view name, int16_t area, int16_t game);

}  // namespace vask
