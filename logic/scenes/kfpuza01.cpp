/*
 * A sliding-log puzzle: logs move along their longer side on a square grid until the raft reaches
 * the exit columns. A press selects a log and clears its cells, pointer moves slide it through
 * free cells, and the release snaps it to the grid and rebuilds the occupancy table from the
 * visible logs. A raft released at the exit starts the character's walk-off, and the end of that
 * walk completes the level. The next level's layout is then set up when the bars request or
 * transition code 2 arrives.
 */
#include "logic/scenes/kfpuza01.hpp"

#include <algorithm>
#include <cmath>

#include "base/arith.hpp"
#include "logic/base.hpp"
#include "logic/scenes/shared.hpp"

namespace vask {

namespace {

constexpr float kGridX = 140;
constexpr float kGridY = 66;
constexpr float kCell = 57;
constexpr int32_t kCellPx = 57;
constexpr float kExitLeft = 368;      // the raft's left edge past this wins
constexpr float kWalkOffEnd = 525;    // the character's x at the end of the walk-off
constexpr float kWalkSpeed = 0.075f;  // pixels per ms

// Must stay in the order of the Log enum: enter fills the log table by position in this list, and
// the layouts index that table by enum value.
constexpr std::array<std::string_view, kRaftLogCount> kLogNames = {
    "long01",  "long02",  "long03",  "wide01", "wide02", "wide03",
    "short01", "short02", "short03", "tall01", "tall02", "tall03",
};
enum Log : uint8_t {
    long01,
    long02,
    long03,
    wide01,
    wide02,
    wide03,
    short01,
    short02,
    short03,
    tall01,
    tall02,
    tall03
};

struct Placement {
    Log log;
    int16_t cell;  // of the log's top-left corner
};

// Two layouts per level: 0 and 1 for the first, 2 and 3 for the second, 4 and 5 for the third.
// Logs that a layout does not list stay hidden.
const std::vector<Placement> kKfpuza01Layouts[6] = {
    {{long01, 0}, {long02, 30}, {wide01, 12}, {wide02, 14}, {short02, 10}, {short03, 22}, {tall01, 5}},
    {{long01, 27}, {long02, 33}, {wide02, 12}, {wide03, 0}, {short01, 5}, {short03, 15}, {tall03, 2}},
    {{long01, 33}, {wide01, 19}, {wide02, 13}, {short02, 12}, {short03, 10}, {short01, 22}, {tall01, 3}, {tall02, 5}},
    {{long01, 3},
     {long02, 21},
     {wide01, 18},
     {wide02, 13},
     {wide03, 24},
     {short03, 9},
     {short02, 10},
     {short01, 11},
     {tall01, 0}},
    {{long01, 3},
     {wide01, 10},
     {wide02, 12},
     {wide03, 34},
     {short03, 0},
     {short01, 2},
     {short02, 9},
     {tall01, 17},
     {tall02, 21}},
    {{long01, 0},
     {long02, 33},
     {wide01, 31},
     {wide02, 15},
     {wide03, 28},
     {short03, 4},
     {short01, 21},
     {short02, 24},
     {tall01, 5},
     {tall02, 6}},
};

// Column or row of a coordinate measured from the grid's edge, truncated toward zero.
int32_t grid_line(float offset)
{
    return saturating_cast<int32_t>(offset / kCell);
}

std::optional<size_t> grid_cell(int32_t column, int32_t row)
{
    if (column < 0 || row < 0 || column >= kRaftGridSide || row >= kRaftGridSide) return std::nullopt;
    return static_cast<size_t>(row * kRaftGridSide + column);
}

// Snaps a coordinate to the nearer grid line of the range that holds it.
float snap(float v, float origin)
{
    for (int32_t i = 0; i < kRaftGridSide; ++i) {
        const float s = origin + static_cast<float>(i * kCellPx);
        // From origin 140, 168 is 28 past the line and goes back to 140, while 169 goes on to 197.
        // A value outside the grid is returned unchanged.
        if (v >= s && v <= s + kCell) return v - s > 28 ? s + kCell : s;
    }
    return v;
}

}  // namespace

std::optional<size_t> raft_cell_at(float x, float y)
{
    // Written as negated comparisons so that a NaN coordinate also counts as off the grid.
    if (!(x >= kGridX) || !(y >= kGridY)) return std::nullopt;
    return grid_cell(grid_line(x - kGridX), grid_line(y - kGridY));
}

RaftPuzzle::RaftPuzzle() : BasicSceneLogic(new_scene_base(1, 1)) {}

std::unique_ptr<SceneLogic> new_kfpuza01_scene(std::string_view, int16_t, int16_t)
{
    return std::make_unique<RaftPuzzle>();
}

bool RaftPuzzle::cell_free(std::optional<size_t> cell) const
{
    // No cell counts as not free, which makes the grid's edge stop a log just as another log does.
    return cell && s_.occupied[*cell] == 0;
}

// Marks the cells a log overlaps by more than 10 pixels both ways.
void RaftPuzzle::set_log_cells(const ObjectRect& r, int16_t value)
{
    const int32_t left = saturating_cast<int32_t>(r.x);
    const int32_t top = saturating_cast<int32_t>(r.y);
    // Summed in 64 bits, because two saturated 32-bit values can exceed the 32-bit range.
    const int64_t right = int64_t{left} + saturating_cast<int32_t>(r.width);
    const int64_t lower = int64_t{top} + saturating_cast<int32_t>(r.height);
    for (int32_t row = 0; row < kRaftGridSide; ++row) {
        const int64_t y0 = 66 + int64_t{row} * kCellPx;
        const int64_t ly = std::min(y0 + kCellPx, lower) - std::max<int64_t>(y0, top);
        if (ly <= 10) continue;
        for (int32_t column = 0; column < kRaftGridSide; ++column) {
            const int64_t x0 = 140 + int64_t{column} * kCellPx;
            const int64_t lx = std::min(x0 + kCellPx, right) - std::max<int64_t>(x0, left);
            // The margin absorbs small misalignment: a log from 145 to 259 covers the columns at
            // 140 and 197, but its 5 pixels in the column at 254 do not count.
            if (lx > 10) s_.occupied[static_cast<size_t>(row * kRaftGridSide + column)] = value;
        }
    }
}

void RaftPuzzle::mark_occupied_cells(EngineHost& host)
{
    // Rebuilt from scratch, so cells a log has left become free; hidden logs block nothing.
    s_.occupied.fill(0);
    for (const auto& log : s_.logs) {
        if (!log || host.object_hidden(*log)) continue;
        if (const std::optional<ObjectRect> r = host.object_bounds(*log)) set_log_cells(*r, 1);
    }
}

void RaftPuzzle::put_character_on_raft(EngineHost& host)
{
    const std::optional<ObjectId> raft = s_.logs[kRaftIndex];
    if (!raft) return;
    const std::optional<ObjectRect> r = host.object_bounds(*raft);
    if (!r || !s_.character) return;
    // Only x and y follow the raft; the character keeps its own depth.
    const float z = host.object_position(*s_.character).value_or(LogicPos3{}).z;
    host.set_actor_pos(*s_.character, r->x + 35.0f, r->y, z);
}

void RaftPuzzle::layout_raft_level(EngineHost& host, size_t layout)
{
    for (const auto& log : s_.logs)
        if (log && !host.object_hidden(*log)) host.set_object_hidden(*log, true);
    for (const Placement& p : kKfpuza01Layouts[std::min<size_t>(layout, 5)]) {
        const std::optional<ObjectId> log = s_.logs[p.log];
        if (!log) continue;
        // Column 2 of row 2 lands at x = 2 * 57 + 140 = 254 and y = 2 * 57 + 66 = 180.
        const float x = static_cast<float>(p.cell % kRaftGridSide * kCellPx + 140);
        const float y = static_cast<float>(p.cell / kRaftGridSide * kCellPx + 66);
        host.set_object_pos(*log, x, y);
        host.set_object_hidden(*log, false);
    }
    // Has to follow the placing and unhiding, since it reads the bounds of visible logs.
    mark_occupied_cells(host);
    put_character_on_raft(host);
}

void RaftPuzzle::enter(EngineHost& host)
{
    base_.game = 1;
    base_.round = 0;
    base_.area = 1;
    s_.raft_landed = false;
    base_.show_score = true;
    s_.moves = 0;
    setup_hud_icons(base_, host);
    host.load_sound_bank("gear");
    host.load_sound_bank("kfpuza");
    // The lookups must precede layout_raft_level, which skips logs that have no object.
    for (size_t i = 0; i < kRaftLogCount; ++i) s_.logs[i] = host.find_object(kLogNames[i]);
    s_.character = host.find_object("qj");
    layout_raft_level(host, host.host_random() & 1);
    s_.dragging = false;
    show_end_message(base_, host, 1, false);
    base_.item_slots = {2, 3, 8};
}

void RaftPuzzle::update(EngineHost& host, float dt_ms)
{
    scene_base_update(*this, host, dt_ms);

    // The stage finishes only once nothing is left on screen to wait for: message, intro, bars,
    // walk-off and item popup must all be over.
    if (base_.round_over && base_.message_time <= 0 && base_.intro_time == 0 && !host.bars_request_pending() &&
        !s_.raft_landed && !host.item_popup_open())
        finish_puzzle_stage(base_, host, "kftrivt01", "kfload01");

    if (s_.raft_landed && s_.character) {
        const LogicPos3 p = host.object_position(*s_.character).value_or(LogicPos3{});
        // A 16 ms frame moves the character 1.2 pixels. From a raft at x 368 it starts at 403 and
        // needs about 1.6 seconds to pass 525.
        const float x = p.x + dt_ms * kWalkSpeed;
        host.set_actor_pos(*s_.character, x, p.y, p.z);
        if (x > kWalkOffEnd) {
            host.play_char_anim(*s_.character, "idle1", 0.0f);
            round_scene_on_win(base_, host);
            // Cleared so that the level completes once and the walk-off stops.
            s_.raft_landed = false;
        }
    }
}

void RaftPuzzle::button_down(EngineHost& host, const InputEvent& event)
{
    if (base_.round == 3 || s_.raft_landed || s_.dragging || host.bars_request_pending()) return;
    // While the round is over, a press can only dismiss the message; no log is picked up.
    if (base_.round_over) {
        dismiss_message(*this, host);
        return;
    }

    for (size_t i = 0; i < kRaftLogCount; ++i) {
        const std::optional<ObjectId> log = s_.logs[i];
        if (!log || host.object_hidden(*log)) continue;
        const std::optional<ObjectRect> b = host.object_bounds(*log);
        if (!b) continue;
        const int64_t ix = saturating_cast<int32_t>(b->x);
        const int64_t iy = saturating_cast<int32_t>(b->y);
        const int64_t iw = saturating_cast<int32_t>(b->width);
        const int64_t ih = saturating_cast<int32_t>(b->height);
        if (event.x < ix || event.x >= ix + iw || event.y < iy || event.y >= iy + ih) continue;

        const bool standing = b->height >= b->width;
        // Probes 10 pixels beyond both ends. A lying log at (254, 180) tests (244, 190), which is
        // column 1 of row 2. A log blocked at both ends is passed over.
        const bool movable = standing ? cell_free(raft_cell_at(b->x + 10, b->y - 10)) ||
                                            cell_free(raft_cell_at(b->x + 10, b->y + b->height + 10))
                                      : cell_free(raft_cell_at(b->x - 10, b->y + 10)) ||
                                            cell_free(raft_cell_at(b->x + b->width + 10, b->y + 10));
        if (!movable) continue;

        s_.drag_vertical = standing;
        s_.selected_log = i;
        s_.log_start_x = saturating_cast<int16_t>(b->x);
        s_.log_start_y = saturating_cast<int16_t>(b->y);
        s_.dragging = true;
        // drag_x and drag_y hold the pointer position the log has already followed, not the latest
        // one.
        s_.drag_x = saturate_int<int16_t>(event.x);
        s_.drag_y = saturate_int<int16_t>(event.y);
        // The log's own cells must be free during the drag, or it would block itself; button_up
        // marks them again.
        set_log_cells(*b, 0);
        host.play_sound("raftmove", "kfpuza", false);
        break;
    }
    dismiss_message(*this, host);
}

void RaftPuzzle::pointer_moved(EngineHost& host, int32_t x, int32_t y)
{
    if (!s_.dragging || !s_.selected_log) return;
    const std::optional<ObjectId> log = s_.logs[*s_.selected_log];
    if (!log) return;
    const std::optional<ObjectRect> r = host.object_bounds(*log);
    if (!r) return;
    float bx = r->x;
    float by = r->y;

    // The log follows the pointer pixel by pixel until a covered cell or the grid's edge.
    if (s_.drag_vertical) {
        const int32_t column = grid_line(bx + 10 - kGridX);
        if (bx + 10 >= kGridX && column < kRaftGridSide) {
            // Stepping by single pixels keeps a fast pointer from carrying the log over another.
            // drag_y advances only with the log: if a pull from 200 to 190 is blocked after 4
            // pixels it stays at 196, and the log moves back down only once the pointer passes
            // 196.
            while (y < s_.drag_y) {
                if (!(by - 1 >= kGridY) || !cell_free(grid_cell(column, grid_line(by - 1 - kGridY)))) break;
                --s_.drag_y;
                by -= 1;
            }
            while (s_.drag_y < y) {
                // No separate edge test is needed here, since grid_cell yields no cell past the
                // last row.
                if (!cell_free(grid_cell(column, grid_line(by + r->height + 1 - kGridY)))) break;
                ++s_.drag_y;
                by += 1;
            }
        }
    } else {
        const int32_t row = grid_line(by + 10 - kGridY);
        if (by + 10 >= kGridY && row < kRaftGridSide) {
            while (x < s_.drag_x) {
                if (!(bx - 1 >= kGridX) || !cell_free(grid_cell(grid_line(bx - 1 - kGridX), row))) break;
                --s_.drag_x;
                bx -= 1;
            }
            while (s_.drag_x < x) {
                if (!cell_free(grid_cell(grid_line(bx + r->width + 1 - kGridX), row))) break;
                ++s_.drag_x;
                bx += 1;
            }
        }
    }
    host.set_object_pos(*log, std::trunc(bx), std::trunc(by));
    if (*s_.selected_log == kRaftIndex) put_character_on_raft(host);
}

void RaftPuzzle::button_up(EngineHost& host, const InputEvent&)
{
    if (!s_.dragging || !s_.selected_log) return;
    const size_t index = *s_.selected_log;
    if (const std::optional<ObjectId> log = s_.logs[index]) {
        const ObjectRect r = host.object_bounds(*log).value_or(ObjectRect{});
        float x = r.x;
        float y = r.y;
        if (s_.drag_vertical)
            y = snap(y, kGridY);
        else
            x = snap(x, kGridX);
        host.set_object_pos(*log, x, y);
        host.stop_sound("raftmove");
        host.play_sound("itemclick", "kfpuza", false);

        // Column 4 starts at 140 + 4 * 57 = 368, so a raft snapped there passes with 378, while
        // column 3 gives 321 and does not.
        if (index == kRaftIndex && x + 10 > kExitLeft) {
            // In round 0 with 12 moves this gives 500 - 300 = 200. The winning slide is not
            // counted, and the result never drops below 25.
            int16_t points = wrap16(250 * int64_t{base_.round} - 25 * int64_t{s_.moves} + 500);
            if (points <= 25) points = 25;
            start_score_tally(base_, host, points, saturating_cast<int16_t>(x), saturating_cast<int16_t>(y));
            if (!base_.result_recorded) {
                s_.raft_landed = true;
                if (s_.character) host.play_char_anim(*s_.character, "walk", 0.0f);
            }
        } else if (saturating_cast<int16_t>(x) != s_.log_start_x || saturating_cast<int16_t>(y) != s_.log_start_y) {
            // A log put back where it was picked up costs no move. The count runs on across
            // levels; enter resets it.
            s_.moves = wrapping_add16(s_.moves, 1);
        }
        if (index == kRaftIndex) put_character_on_raft(host);
    }
    s_.dragging = false;
    s_.selected_log.reset();
    mark_occupied_cells(host);
}

void RaftPuzzle::key_down(EngineHost& host, const InputEvent& event)
{
    if (scene_key_prelude(*this, host, event) != KeyStep::Action) return;
    host.player_action_key();
    // The position (-1, -1) lies outside the grid, so a key press dismisses messages but picks up
    // no log.
    button_down(host, InputEvent{-1, -1, event.kind, event.code});
}

void RaftPuzzle::key_up(EngineHost& host, const InputEvent& event)
{
    if (event.kind == kEnterKind || event.code == kKeySpace) button_up(host, event);
}

void RaftPuzzle::set_up_next_level(EngineHost& host)
{
    // The round has already advanced here: 1 selects layout 2 or 3, and 2 selects layout 4 or 5.
    // Other values leave the board as it is.
    if (base_.round == 1)
        layout_raft_level(host, 2 + (host.host_random() & 1));
    else if (base_.round == 2)
        layout_raft_level(host, 4 + (host.host_random() & 1));
    host.request_bars_open();
    show_end_message(base_, host, static_cast<int16_t>(base_.round + 1), false);
}

void RaftPuzzle::on_transition(EngineHost& host, uint32_t code)
{
    if (code == 2) set_up_next_level(host);
}

int32_t RaftPuzzle::poll_bars_request(EngineHost& host)
{
    const int32_t request = host.bars_request();
    if (request != 2) return request;
    set_up_next_level(host);
    // Request 2 is handled here, so the caller is told that nothing is pending.
    return 0;
}

void RaftPuzzle::on_win(EngineHost& host)
{
    if (base_.result_recorded) return;
    if (s_.raft_landed) {
        // The level is complete now; ending the walk-off keeps it from completing a second time.
        round_scene_on_win(base_, host);
        s_.raft_landed = false;
        return;
    }
    // A win reported from outside takes the same path as a landed raft: the walk-off starts, and
    // update completes the level at its end.
    s_.raft_landed = true;
    if (s_.character) host.play_char_anim(*s_.character, "walk", 0.0f);
}

bool RaftPuzzle::finished() const
{
    return level_three_finished(base_);
}

}  // namespace vask
