/*
 * Runs a sliding puzzle on a board five columns wide and four rows high, whose stones are the
 * values 0 to 19 and whose emptied cells hold -1. script_function starts a shift, update slides
 * it, and end_shift rotates the cells and looks for complete columns, which then chime, fade and
 * empty. An empty board wins the round, and update ends the stage once messages, popups and bars
 * are out of the way. The shifting and chiming flags block new moves, and the next board is laid
 * out while the bars are closed.
 */
#include "logic/scenes/bcpuza01.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/arith.hpp"
#include "logic/base.hpp"
#include "logic/random_draw.hpp"
#include "logic/scenes/shared.hpp"

namespace vask {

namespace {

constexpr int32_t kBoardX = 181;  // left of column 0
constexpr int32_t kBoardY = 100;  // top of row 0
constexpr int32_t kCellWidth = 60;
constexpr int32_t kCellHeight = 63;
constexpr int16_t kLastChimeStep = 15;
constexpr int16_t kChimeSoundStep = 5;

bool is_row_shift(ShiftKind kind)
{
    return kind == ShiftKind::RowLeft || kind == ShiftKind::RowRight;
}

// The pressed-button sprite's number of each edge button.
int32_t button_number(ShiftKind kind, int32_t line)
{
    // The four sides share the numbers 1 to 18 without overlap: RowLeft 1 to 4, ColumnDown 5 to 9,
    // RowRight 13 down to 10 and ColumnUp 18 down to 14.
    switch (kind) {
        case ShiftKind::RowLeft:
            return line + 1;
        case ShiftKind::RowRight:
            return 13 - line;
        case ShiftKind::ColumnUp:
            return 18 - line;
        case ShiftKind::ColumnDown:
            return line + 5;
    }
    return 0;
}

void show_named(EngineHost& host, std::string_view name, bool shown)
{
    // A name the scene does not have is passed over.
    if (const std::optional<ObjectId> o = host.find_object(name)) host.set_object_hidden(*o, !shown);
}

}  // namespace

std::string stone_name(int16_t value)
{
    // The remainder gives the number and the quotient the letter: 7 is number 3, letter b, so
    // "stalagmite3b". Callers must sort out the -1 of an emptied cell first.
    return fmt::format("stalagmite{}{}", value % 5 + 1, static_cast<char>('a' + value / 5));
}

ChimesPuzzle::ChimesPuzzle() : BasicSceneLogic(new_scene_base(2, 1)) {}

// A column is complete when each stone is 5 above the one over it, that is, one number with its
// letters a to d from the top: 2, 7, 12, 17 counts, 7, 12, 17, 2 does not. The flags are rewritten
// for each column, as step_chime relies on them later.
int16_t ChimesPuzzle::check_complete_columns()
{
    int16_t count = 0;
    for (size_t k = 0; k < kChimeColumns; ++k) {
        // An emptied top cell rules the column out, so a cleared column is not counted again.
        bool complete = s_.cells[chime_cell(k, 0)] >= 0;
        for (size_t r = 1; r < kChimeRows && complete; ++r)
            complete = s_.cells[chime_cell(k, r)] == wrapping_add16(s_.cells[chime_cell(k, r - 1)], 5);
        s_.column_complete[k] = complete ? 1 : 0;
        if (!complete) continue;
        ++count;
        // With several complete columns the rightmost one's x remains, and end_shift places the
        // score there.
        base_.effect_x = static_cast<float>(kBoardX + kCellWidth * static_cast<int32_t>(k));
    }
    return count;
}

void ChimesPuzzle::deal(EngineHost& host)
{
    std::array<bool, kChimeCells> taken{};
    // Every layout leaves a usable stone for each draw, so the fallback 0 is never taken.
    const auto draw = [&](uint32_t range, uint32_t offset, auto&& usable) {
        // The draw runs from 0 to range - 1, so the offset is added both for the test and for the
        // result.
        const auto shifted = [&](uint32_t v) { return usable(static_cast<int16_t>(v + offset)); };
        return static_cast<int16_t>(draw_usable(host, range, shifted).value_or(0) + offset);
    };
    const auto free = [&](int16_t v) { return !taken[static_cast<size_t>(v)]; };

    if (base_.round <= 0) {
        // Each column holds one number's four letters, rotated so that it never starts with a.
        for (size_t k = 0; k < kChimeColumns; ++k) {
            // Starting at 5 or above keeps letter a off the top row. A draw of 7 fills the column
            // with 7, 12, 17, 2, which column shifts alone can put right. Since a column uses up
            // its number's four stones, a free start means the whole number is free.
            int16_t v = draw(20, 0, [&](int16_t c) { return c >= 5 && free(c); });
            for (size_t r = 0; r < kChimeRows; ++r) {
                s_.cells[chime_cell(k, r)] = v;
                taken[static_cast<size_t>(v)] = true;
                v = v < 15 ? static_cast<int16_t>(v + 5) : static_cast<int16_t>(v - 15);
            }
        }
    } else if (base_.round == 1) {
        // Each row holds the five stones of its letter.
        for (size_t k = 0; k < kChimeColumns; ++k) {
            for (size_t r = 0; r < kChimeRows; ++r) {
                // Row 1, for example, draws from 5 to 9. With each letter already in its own row,
                // row shifts alone can line up the columns.
                const int16_t v = draw(5, static_cast<uint32_t>(5 * r), free);
                s_.cells[chime_cell(k, r)] = v;
                taken[static_cast<size_t>(v)] = true;
            }
        }
    } else {
        for (size_t cell = 0; cell < kChimeCells; ++cell) {
            const int16_t v = draw(20, 0, free);
            s_.cells[cell] = v;
            taken[static_cast<size_t>(v)] = true;
        }
    }
}

void ChimesPuzzle::lay_out_stones(EngineHost& host)
{
    // Dealt again while a column comes out complete; a random source that keeps
    // dealing the same board gives up after as many deals as a single draw may
    // take, and the board stays as dealt.
    for (int deals = 0; deals < kMaxRedraws; ++deals) {
        deal(host);
        // The check also resets the completeness flags left from the previous board.
        if (check_complete_columns() == 0) break;
    }
    place_stones(host);
    // The previous stage faded every stone out; the new board brings them back.
    for (const int16_t v : s_.cells) {
        if (v < 0) continue;
        if (const std::optional<ObjectId> stone = host.find_object(stone_name(v)))
            if (host.object_hidden(*stone)) host.set_object_hidden(*stone, false);
    }

    // The top and lower buttons are hidden in stage 2, the stage that refuses column shifts.
    const bool rows_too = base_.round != 1;
    show_named(host, "topbuttons", rows_too);
    show_named(host, "lowerbuttons", rows_too);
    // From stage 3 on, left and right stay as the stage before left them.
    if (base_.round <= 0) {
        show_named(host, "left", true);
        show_named(host, "right", true);
    } else if (base_.round == 1) {
        show_named(host, "left", false);
        show_named(host, "right", false);
    }
}

// Puts the stones at their cells' positions, moved by the progress of a running shift. The cells
// themselves do not change until end_shift, so this can be called at any point of the slide.
void ChimesPuzzle::place_stones(EngineHost& host)
{
    const int32_t p = s_.shift_progress;
    const int32_t half = s_.shift_distance / 2;
    for (size_t k = 0; k < kChimeColumns; ++k) {
        for (size_t r = 0; r < kChimeRows; ++r) {
            const int16_t v = s_.cells[chime_cell(k, r)];
            if (v < 0) continue;
            const std::optional<ObjectId> stone = host.find_object(stone_name(v));
            if (!stone) continue;
            int32_t x = kBoardX + kCellWidth * static_cast<int32_t>(k);
            int32_t y = kBoardY + kCellHeight * static_cast<int32_t>(r);
            if (s_.shifting) {
                // The stone leaving at one end comes back in at the other after half the way.
                const auto line = static_cast<size_t>(s_.shift_line);
                switch (s_.shift_kind) {
                    case ShiftKind::RowLeft:
                        // Column 0 slides left from 181 until p passes 30, then jumps to the far
                        // side: 450 at p = 31 and 421 at p = 60, which is column 4's place. The
                        // constants in the other cases likewise make the wrapped stone land
                        // exactly on the opposite end.
                        if (r == line) x = (k == 0 && p > half) ? 481 - p : x - p;
                        break;
                    case ShiftKind::RowRight:
                        if (r == line) x = (k == kChimeColumns - 1 && p > half) ? 121 + p : x + p;
                        break;
                    case ShiftKind::ColumnUp:
                        if (k == line) y = (r == 0 && p > half) ? 352 - p : y - p;
                        break;
                    case ShiftKind::ColumnDown:
                        if (k == line) y = (r == kChimeRows - 1 && p > half) ? 37 + p : y + p;
                        break;
                }
            }
            host.set_object_pos(*stone, static_cast<float>(x), static_cast<float>(y));
        }
    }
}

void ChimesPuzzle::enter(EngineHost& host)
{
    base_.area = 2;
    base_.game = 1;
    base_.show_score = true;
    s_.moves = 0;
    setup_hud_icons(base_, host);
    host.load_sound_bank("gadgets");
    host.load_sound_bank("bcpuza");
    lay_out_stones(host);
    show_end_message(base_, host, 1, false);
    base_.item_slots = {5, 6, 7};
}

void ChimesPuzzle::script_function(EngineHost& host, int32_t a, int32_t line)
{
    const SceneBase& b = base_;
    // A press during a shift, a chime, a message, the opening pause or a pending bars request is
    // dropped, not kept for later.
    if (s_.shifting || s_.chiming || b.message_time > 0 || b.intro_time != 0 || host.bars_request_pending()) return;
    // a is the numeric value of a ShiftKind, so its range is checked before the cast.
    if (a < 0 || a > 3 || line < 0) return;
    const auto kind = static_cast<ShiftKind>(a);
    const bool rows = is_row_shift(kind);
    // Stage 1 shifts only columns, stage 2 only rows.
    if ((rows && b.round <= 0) || (!rows && b.round == 1)) return;
    // Rows are numbered 0 to 3 and columns 0 to 4; a larger line would reach outside the board.
    if (line > (rows ? 3 : 4)) return;

    host.play_sound("click01", "bcpuza", false);
    host.play_sound("stonedrag", "bcpuza", false);
    s_.shifting = true;
    s_.shift_line = static_cast<int16_t>(line);
    s_.shift_kind = kind;
    s_.shift_progress = 0;
    s_.shift_carry = 0;
    // A row moves by one cell width, 60 pixels, and a column by one cell height, 63.
    s_.shift_distance = rows ? kCellWidth : kCellHeight;
    for (const ObjectInfo& info : host.scene_objects())
        if (info.tag == "SPOT") host.object_command(info.object, "clear_hover", {});
    // Row 2 shifted right gives 13 - 2 = 11, so "down11". The handle is kept for end_shift to
    // hide; without such a sprite the shift still runs.
    s_.pressed_button = host.find_object(fmt::format("down{:02}", button_number(kind, line)));
    if (s_.pressed_button) host.set_object_hidden(*s_.pressed_button, false);
}

void ChimesPuzzle::step_chime(EngineHost& host, float dt_ms)
{
    // A quarter unit per ms and ten units per step make a step every 40 ms: the sound comes at
    // about 200 ms and the end at about 600 ms.
    s_.chime_clock += 0.25f * dt_ms;
    const int16_t target = saturating_cast<int16_t>(std::clamp(s_.chime_clock, -32768.0f, 32767.0f)) / 10;

    // The stones of the complete columns, column by column, top down.
    const auto for_chiming = [&](auto&& f) {
        for (size_t k = 0; k < kChimeColumns; ++k) {
            if (s_.column_complete[k] == 0) continue;
            for (size_t r = 0; r < kChimeRows; ++r) {
                int16_t& cell = s_.cells[chime_cell(k, r)];
                if (cell >= 0) f(cell, host.find_object(stone_name(cell)));
            }
        }
    };

    // At most one step is taken per update, so no fade level is skipped after a long frame; the
    // chime just lasts longer.
    if (s_.chime_step < target) {
        ++s_.chime_step;
        if (s_.chime_step == kChimeSoundStep) host.play_sound("chimes", "bcpuza", false);
        for_chiming([&](int16_t&, std::optional<ObjectId> stone) {
            if (stone) host.set_object_fade(*stone, true, static_cast<uint32_t>(s_.chime_step));
        });
    }
    if (s_.chime_step < kLastChimeStep) return;

    s_.chiming = false;
    for_chiming([&](int16_t& cell, std::optional<ObjectId> stone) {
        if (stone) {
            // The fade is taken off before hiding, so the stone is at full strength when the next
            // board shows it again.
            host.set_object_fade(*stone, false, 0);
            host.set_object_hidden(*stone, true);
        }
        // The stone's name was looked up before this, since -1 has no name.
        cell = -1;
    });
    // While stones remain in other columns the round goes on.
    if (std::all_of(s_.cells.begin(), s_.cells.end(), [](int16_t v) { return v < 0; })) round_scene_on_win(base_, host);
}

void ChimesPuzzle::step_shift(EngineHost& host, float dt_ms)
{
    // Frames too short to move a whole pixel hand their time on to the next
    // frame, so the shift runs at any frame rate; a frame that moves drops its
    // leftover as before, which keeps 16 ms frames at one pixel each.
    s_.shift_carry += dt_ms;
    // Ten ms make a pixel. With 6 ms frames the first reaches 0.6 and moves nothing, the second
    // has 12 ms in hand and moves one pixel.
    const float sum = static_cast<float>(s_.shift_progress) + std::trunc(s_.shift_carry) * 0.1f;
    const int16_t moved = saturating_cast<int16_t>(std::clamp(sum, -32768.0f, 32767.0f));
    if (moved != s_.shift_progress) s_.shift_carry = 0;
    // The cap makes the stones land exactly on their cells, however long the last frame was.
    s_.shift_progress = std::min(s_.shift_distance, moved);
    place_stones(host);
    if (s_.shift_progress >= s_.shift_distance) end_shift(host);
}

void ChimesPuzzle::end_shift(EngineHost& host)
{
    s_.shifting = false;
    // The handle is cleared as it is taken, so nothing refers to the button after the shift.
    if (const std::optional<ObjectId> button = std::exchange(s_.pressed_button, std::nullopt))
        host.set_object_hidden(*button, true);

    const auto line = static_cast<size_t>(s_.shift_line);
    // Turns the line by one cell, with emptied cells travelling like stones. Forward makes A B C D
    // E into B C D E A, which is a shift left or up; backward gives E A B C D.
    const auto rotate = [&](auto cell_at, size_t count, bool forward) {
        // forward: each cell takes its successor's value and the last the first's.
        if (forward) {
            const int16_t first = s_.cells[cell_at(0)];
            for (size_t i = 0; i + 1 < count; ++i) s_.cells[cell_at(i)] = s_.cells[cell_at(i + 1)];
            s_.cells[cell_at(count - 1)] = first;
        } else {
            const int16_t last = s_.cells[cell_at(count - 1)];
            for (size_t i = count - 1; i > 0; --i) s_.cells[cell_at(i)] = s_.cells[cell_at(i - 1)];
            s_.cells[cell_at(0)] = last;
        }
    };
    const auto in_row = [&](size_t c) { return chime_cell(c, line); };
    const auto in_column = [&](size_t r) { return chime_cell(line, r); };
    switch (s_.shift_kind) {
        case ShiftKind::RowLeft:
            rotate(in_row, kChimeColumns, true);
            break;
        case ShiftKind::RowRight:
            rotate(in_row, kChimeColumns, false);
            break;
        case ShiftKind::ColumnUp:
            rotate(in_column, kChimeRows, true);
            break;
        case ShiftKind::ColumnDown:
            rotate(in_column, kChimeRows, false);
            break;
    }
    // With shifting off the stones are drawn at rest, and the rotated cells put them where the
    // slide ended.
    place_stones(host);

    // Just shifts that complete nothing count as moves, so the one that finishes a column costs
    // nothing.
    const int16_t complete = check_complete_columns();
    if (complete == 0) {
        s_.moves = saturate_int<int16_t>(int32_t{s_.moves} + 1);
        return;
    }
    // One column in stage 1 after 4 counted moves gives (1 x 2 x 5 - 4) x 10 = 60. After 12 moves
    // it would be -20, which the next line raises to the least bonus, 10.
    int32_t bonus = (int32_t{complete} * (int32_t{base_.round} + 2) * 5 - s_.moves) * 10;
    if (bonus < 11) bonus = 10;
    start_score_tally(base_, host, saturate_int<int16_t>(bonus), saturating_cast<int16_t>(base_.effect_x), 240);
    s_.chiming = true;
    s_.chime_step = 0;
    s_.chime_clock = 0;
    s_.moves = 0;
}

void ChimesPuzzle::update(EngineHost& host, float dt_ms)
{
    scene_base_update(*this, host, dt_ms);
    // The chime is stepped before the shift, so a shift that completes a column in this update
    // begins to chime in the next one.
    if (s_.chiming) step_chime(host, dt_ms);
    if (s_.shifting) step_shift(host, dt_ms);

    const SceneBase& b = base_;
    // round_over alone is not enough: the stage ends once messages, the opening pause, a bars
    // request and the item popup are done as well.
    if (b.round_over && !s_.shifting && !s_.chiming && b.message_time <= 0 && b.intro_time == 0 &&
        !host.bars_request_pending() && !host.item_popup_open())
        finish_puzzle_stage(base_, host, "bctrivt01", "bcload01");
}

bool ChimesPuzzle::input_blocked(EngineHost& host)
{
    return s_.shifting || s_.chiming || SceneLogic::input_blocked(host);
}

bool ChimesPuzzle::finished() const
{
    return level_three_finished(base_);
}

void ChimesPuzzle::on_win(EngineHost& host)
{
    round_scene_on_win(base_, host);
}

void ChimesPuzzle::finish(EngineHost& host, bool won)
{
    puzzle_finish(*this, host, won);
}

void ChimesPuzzle::next_stage_behind_bars(EngineHost& host)
{
    // The board is laid out before the bars are asked to open, so the player does not see the
    // stones change.
    lay_out_stones(host);
    host.request_bars_open();
    show_end_message(base_, host, wrapping_add16(base_.round, 1), false);
}

void ChimesPuzzle::on_transition(EngineHost& host, uint32_t code)
{
    // Code 2 here and request 2 in poll_bars_request are two ways to the same step.
    if (code == 2) next_stage_behind_bars(host);
}

int32_t ChimesPuzzle::poll_bars_request(EngineHost& host)
{
    const int32_t request = host.bars_request();
    if (request == 2) next_stage_behind_bars(host);
    // The request is handed back unchanged, also when it was acted on here.
    return request;
}

std::unique_ptr<SceneLogic> new_bcpuza01_scene(std::string_view, int16_t, int16_t)
{
    return std::make_unique<ChimesPuzzle>();
}

}  // namespace vask
