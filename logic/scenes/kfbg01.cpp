/*
 * Runs a game in which the glimp crawls over a grid of 19-pixel cells, leaves a growing trail and
 * eats dishes while it keeps clear of obstacles, its own trail and the edge. Input only records a
 * pending turn through start_turn; update moves the glimp, carries out the turn at a cell centre,
 * tests for a crash, then for the dish, and lastly lets grow_trail lay a segment. The cells array
 * ties a cell to an index in the trail sprite pool, and blocked marks obstacle cells. A crash or a
 * finished level sets round_over, and a later update rebuilds the board if the level changed and
 * restarts the trail.
 */
#include "logic/scenes/kfbg01.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <span>
#include <utility>

#include "base/arith.hpp"
#include "base/text.hpp"
#include "logic/base.hpp"
#include "logic/random_draw.hpp"

namespace vask {

namespace {

// Trail pieces by kind 1..10; a tail is named after the way the trail leaves it.
constexpr std::array<std::string_view, 11> kTrailArt = {"",        "tailright",       "tailleft",      "taildown",
                                                        "tailup",  "trailhorizontal", "trailverticle", "corner4",
                                                        "corner1", "corner3",         "corner2"};
// Indexed by Piece::kind. The layouts below use kinds 1 to 10, so the empty entry 0 is never asked
// for.
constexpr std::array<std::string_view, 11> kObstacleArt = {
    "",       "blockhorizontal", "blockvertical", "endbottom",    "endleft",     "endright",
    "endtop", "blockcorner1",    "blockcorner2",  "blockcorner3", "blockcorner4"};

// These three values are indexes into kTrailArt. The corner kinds 7 to 10 have no constants and
// stand as plain numbers in start_turn and grow_trail, so a change in the order of the art table
// must be carried to both.
constexpr int16_t kTailRight = 1;
constexpr int16_t kHorizontal = 5;
constexpr int16_t kVertical = 6;

// The values index kHeadings in start_turn. A pending direction of -1 means that no turn is
// waiting.
constexpr int16_t kRight = 0, kDown = 1, kLeft = 2, kUp = 3;

constexpr float kStartX = 29.0f;
constexpr float kStartY = 186.0f;

// Left pixel edge of a cell. With 26 cells to a row, cell 53 is column 1 of row 2, so its left
// edge is 70 + 19 = 89 and its top edge 75 + 38 = 113.
float cell_left(int32_t cell)
{
    return static_cast<float>(70 + 19 * (cell % kTrailColumns));
}
float cell_top(int32_t cell)
{
    return static_cast<float>(75 + 19 * (cell / kTrailColumns));
}

bool across(int16_t direction)
{
    return direction == kRight || direction == kLeft;
}

// The offset counts cells from the anchor, with 26 cells to a row: 3 is one block to the right, 78
// (3 * 26) is one block down, and 81 would be both.
struct Piece {
    int16_t offset;
    int16_t kind;
};
// Both pairs are inclusive. The cell range picks whole rows, as 78 to 181 is rows 3 to 6, and the
// column range leaves room for the width of the layout: nine columns from column 11 end at column
// 19.
struct AnchorRange {
    int16_t first, last;     // cells
    int16_t col_lo, col_hi;  // columns
};

// Obstacle layouts by level and variant: pieces of 3 x 3 cells around an anchor.
constexpr Piece kL2Across[] = {{0, 4}, {3, 1}, {6, 5}};
constexpr Piece kL2Down[] = {{0, 6}, {78, 2}, {156, 3}};
constexpr Piece kL3Across[] = {{0, 4}, {3, 1}, {6, 1}, {9, 5}};
constexpr Piece kL3Down[] = {{0, 6}, {78, 2}, {156, 2}, {234, 3}};
// The level 4 layouts are L shapes of five blocks, with the corner at the upper left, lower left,
// lower right and upper right in turn. The four share one anchor range because each fits the same
// 9 by 9 cells.
constexpr Piece kL4a[] = {{0, 7}, {3, 1}, {6, 5}, {78, 2}, {156, 3}};
constexpr Piece kL4b[] = {{0, 6}, {78, 2}, {156, 8}, {159, 1}, {162, 5}};
constexpr Piece kL4c[] = {{6, 6}, {84, 2}, {156, 4}, {159, 1}, {162, 9}};
constexpr Piece kL4d[] = {{0, 4}, {3, 1}, {6, 10}, {84, 2}, {162, 3}};
// The level 5 shapes have arms of four blocks and fill 12 by 12 cells, which is why their anchor
// is held to row 3 and columns 5 to 8.
constexpr Piece kL5a[] = {{0, 7}, {3, 1}, {6, 1}, {9, 5}, {78, 2}, {156, 2}, {234, 3}};
constexpr Piece kL5b[] = {{0, 6}, {78, 2}, {156, 2}, {234, 8}, {237, 1}, {240, 1}, {243, 5}};
constexpr Piece kL5c[] = {{9, 6}, {87, 2}, {165, 2}, {243, 9}, {234, 4}, {237, 1}, {240, 1}};
constexpr Piece kL5d[] = {{0, 4}, {3, 1}, {6, 1}, {9, 10}, {87, 2}, {165, 2}, {243, 3}};

// Draws a cell that meets both the cell range and the column range, and falls back on the first
// cell of the range when the draw yields none.
int16_t draw_anchor(EngineHost& host, AnchorRange r)
{
    const auto inside = [&](uint32_t cell) {
        const auto a = static_cast<int32_t>(cell);
        const int32_t col = a % kTrailColumns;
        return a >= r.first && a <= r.last && col >= r.col_lo && col <= r.col_hi;
    };
    const std::optional<uint32_t> a = draw_usable(host, static_cast<uint32_t>(kTrailCells), inside);
    return a ? static_cast<int16_t>(*a) : r.first;
}

}  // namespace

// Finds the cell under a pixel, or nothing outside the grid. Both ends of the 0 to 19 test count,
// so neighbouring cells share an edge pixel and the lower index wins: x 89 is column 0, x 90 is
// column 1. The difference is taken in 64 bits because a saturated centre coordinate could
// overflow 32.
std::optional<int16_t> trail_cell_at(int32_t px, int32_t py)
{
    std::optional<int32_t> col, row;
    for (int32_t j = 0; j < kTrailColumns && !col; ++j) {
        const int64_t d = int64_t{px} - (70 + 19 * j);
        if (d >= 0 && d <= 19) col = j;
    }
    for (int32_t i = 0; i < kTrailRows && !row; ++i) {
        const int64_t d = int64_t{py} - (75 + 19 * i);
        if (d >= 0 && d <= 19) row = i;
    }
    if (!col || !row) return std::nullopt;
    return static_cast<int16_t>(*row * kTrailColumns + *col);
}

TrailGame::TrailGame() : BasicSceneLogic(new_scene_base(1, 6)) {}

std::unique_ptr<SceneLogic> new_kfbg01_scene(std::string_view, int16_t, int16_t)
{
    return std::make_unique<TrailGame>();
}

// Steering, turns and collisions work from this centre, while s_.x and s_.y hold the position
// given to the actor. The half width is an integer division, and reached_turn_point subtracts the
// same half so that a snapped centre lands exactly on the turn point.
int32_t TrailGame::centre_x() const
{
    return saturating_cast<int32_t>(s_.x + static_cast<float>(s_.glimp_width / 2));
}
int32_t TrailGame::centre_y() const
{
    return saturating_cast<int32_t>(s_.y + static_cast<float>(s_.glimp_height / 2));
}

// ---- sprites and pieces ----

std::pair<bool, size_t> TrailGame::place_pooled_sprite(EngineHost& host, std::vector<PooledSprite>& pool,
                                                       std::string_view art, float x, float y)
{
    // Only a free sprite with the same art can be reused, since a pool entry keeps its art for
    // life. The pool therefore grows to the largest number of each art shown at one time.
    auto it =
        std::find_if(pool.begin(), pool.end(), [&](const PooledSprite& p) { return p.free && iequals(p.art, art); });
    if (it == pool.end()) {
        // A failed spawn leaves the pool unchanged and returns false, with an index that must not
        // be used.
        const std::optional<ObjectId> object = host.spawn_sprite(art, x, y, 0.0f);
        if (!object) return {false, pool.size()};
        pool.push_back(PooledSprite{art, *object, false});
        it = pool.end() - 1;
    }
    host.move_object_to(it->object, x, y);
    host.hide_object(it->object, false);
    it->free = false;
    return {true, static_cast<size_t>(it - pool.begin())};
}

// Empties the cell and hides its sprite for reuse. The slot is cleared first, so a cell without a
// sprite, or with an index outside the pool, ends up empty too.
void TrailGame::free_cell(EngineHost& host, size_t cell)
{
    const std::optional<size_t> entry = std::exchange(s_.cells[cell], std::nullopt);
    if (!entry || *entry >= s_.trail_pool.size()) return;
    PooledSprite& p = s_.trail_pool[*entry];
    host.hide_object(p.object, true);
    p.free = true;
}

void TrailGame::set_trail_piece(EngineHost& host, int16_t cell, int16_t kind)
{
    // Kind 0 and cells outside the grid are ignored, which keeps both array accesses below in
    // range.
    if (kind < 1 || kind > 10 || cell < 0 || static_cast<size_t>(cell) >= kTrailCells) return;
    const auto [shown, index] =
        place_pooled_sprite(host, s_.trail_pool, kTrailArt[static_cast<size_t>(kind)], cell_left(cell), cell_top(cell));
    std::optional<size_t>& slot = s_.cells[static_cast<size_t>(cell)];
    // The old sprite is released only after the new one is placed, so the two are different pool
    // entries while the swap is made. The cell holds an index and not a pointer because placing
    // may grow the pool and move its entries. If placing failed, the cell becomes empty and no
    // longer counts as trail.
    if (slot && !(shown && *slot == index) && *slot < s_.trail_pool.size()) {
        PooledSprite& old = s_.trail_pool[*slot];
        host.hide_object(old.object, true);
        old.free = true;
    }
    slot = shown ? std::optional<size_t>(index) : std::nullopt;
}

// Moves the dish to a random cell that is free along with its four direct neighbours, so the glimp
// can reach it. The open centre of an obstacle block never qualifies, as its neighbours belong to
// the blocked ring.
void TrailGame::place_dish(EngineHost& host)
{
    const auto taken = [&](int32_t k) {
        return s_.cells[static_cast<size_t>(k)] || s_.blocked[static_cast<size_t>(k)];
    };
    const auto clear = [&](uint32_t cell) {
        const auto k = static_cast<int32_t>(cell);
        const int32_t row = k / kTrailColumns;
        const int32_t col = k % kTrailColumns;
        // The border test must come first: it keeps the neighbour lookups below from leaving the
        // array or wrapping into the next row.
        if (row == 0 || row == kTrailRows - 1 || col == 0 || col == kTrailColumns - 1) return false;
        return !(taken(k) || taken(k - 1) || taken(k + 1) || taken(k - kTrailColumns) || taken(k + kTrailColumns));
    };
    // A board with no clear cell left keeps the dish where it was.
    const std::optional<uint32_t> cell = draw_usable(host, static_cast<uint32_t>(kTrailCells), clear);
    if (!cell) return;
    const auto k = static_cast<int32_t>(*cell);
    s_.dish_cell = static_cast<int16_t>(k);
    if (s_.dish) {
        host.set_object_pos(*s_.dish, cell_left(k), cell_top(k));
        if (host.object_hidden(*s_.dish)) host.set_object_hidden(*s_.dish, false);
    }
}

void TrailGame::play_glimp_comment(EngineHost& host)
{
    // The remainder 0 to 9 plus 1 picks glimpcomment1 to glimpcomment10.
    host.play_sound(fmt::format("glimpcomment{}", host.host_random() % 10 + 1), "glimp", false);
}

void TrailGame::good_reaction(EngineHost& host)
{
    play_glimp_comment(host);
}
void TrailGame::bad_reaction(EngineHost& host)
{
    play_glimp_comment(host);
}

// ---- tries and levels ----

void TrailGame::reset_trail(EngineHost& host)
{
    SceneBase& b = base_;
    s_.x = kStartX;
    s_.y = kStartY;
    if (s_.glimp) host.set_actor_pos(*s_.glimp, kStartX, kStartY, s_.glimp_z);
    s_.direction = kRight;
    s_.pending_direction = -1;
    b.round_over = false;
    // The speed depends on the round, so the round must be set before this runs: round 1 gives
    // 0.075 and round 3 gives 0.125. Whatever the last try gained from eating is dropped here.
    s_.speed = static_cast<float>(b.round - 1) * 0.025f + 0.075f;
    if (s_.glimp) {
        const float off[] = {0.0f};
        const float on[] = {1.0f};
        host.char_turn_to(*s_.glimp, 8192, 0.0f);
        host.object_command(*s_.glimp, "field650", off);
        host.object_command(*s_.glimp, "field425", on);
    }
    s_.max_length = 10;
    s_.segment_count = 0;
    // Sprites are hidden and kept for the next try. The cells are emptied along with them, or they
    // would point at sprites that the pool may hand out again for other cells.
    for (PooledSprite& p : s_.trail_pool) {
        if (p.free) continue;
        host.hide_object(p.object, true);
        p.free = true;
    }
    s_.cells.fill(std::nullopt);
}

// Hides the obstacle sprites only. The blocked cells are separate, so a caller must clear them as
// well, or the glimp would crash into blocks that are no longer shown.
void TrailGame::free_obstacles(EngineHost& host)
{
    for (PooledSprite& p : s_.obstacle_pool) {
        if (p.free) continue;
        host.hide_object(p.object, true);
        p.free = true;
    }
}

void TrailGame::lay_out_obstacles(EngineHost& host)
{
    const int16_t level = base_.round;
    // Level 1 is an open board. Levels 2 and 3 place a straight bar, across or down, and the later
    // ones an L shape.
    if (level < 2) return;
    int16_t anchor = 0;
    std::span<const Piece> layout;
    if (level <= 3) {
        const bool down = (host.host_random() & 1) != 0;
        if (level == 2) {
            anchor = draw_anchor(host, down ? AnchorRange{78, 181, 5, 21} : AnchorRange{130, 363, 5, 11});
            layout = down ? std::span<const Piece>(kL2Down) : std::span<const Piece>(kL2Across);
        } else {
            anchor = draw_anchor(host, down ? AnchorRange{78, 103, 5, 21} : AnchorRange{130, 363, 5, 8});
            layout = down ? std::span<const Piece>(kL3Down) : std::span<const Piece>(kL3Across);
        }
    } else if (level == 4) {
        anchor = draw_anchor(host, AnchorRange{78, 181, 5, 11});
        static constexpr std::array<std::span<const Piece>, 4> kL4 = {kL4a, kL4b, kL4c, kL4d};
        layout = kL4[host.host_random() & 3];
    } else {
        anchor = draw_anchor(host, AnchorRange{78, 103, 5, 8});
        static constexpr std::array<std::span<const Piece>, 4> kL5 = {kL5a, kL5b, kL5c, kL5d};
        layout = kL5[host.host_random() & 3];
    }

    for (const Piece& piece : layout) {
        // For anchor 130 and offset 3, k is 133: the ring blocks 133 to 135, 159, 161 and 185 to
        // 187, and cell 160 stays open.
        const int32_t k = anchor + piece.offset;
        place_pooled_sprite(host, s_.obstacle_pool, kObstacleArt[static_cast<size_t>(piece.kind)], cell_left(k),
                            cell_top(k));
        // The ring of the 3 x 3 block; its centre cell stays open.
        for (const int32_t d : {0, 1, 2, 26, 28, 52, 53, 54})
            if (k + d < static_cast<int32_t>(kTrailCells)) s_.blocked[static_cast<size_t>(k + d)] = 1;
    }
}

void TrailGame::enter(EngineHost& host)
{
    SceneBase& b = base_;
    show_end_message(b, host, 1, false);
    b.lives = 5;
    s_.glimp = host.find_object("glimp");
    b.has_players = s_.glimp.has_value();
    // The sounds, icons, dish and glimp measurements are needed once. A later entry only hides the
    // obstacles of the game before, as a new game begins on the open board of level 1.
    if (!b.started) {
        b.show_score = true;
        b.show_lives = true;
        b.area = 1;
        b.game = 6;
        host.load_sound_bank("kfbg");
        host.load_sound_bank("glimp");
        setup_hud_icons(b, host);
        s_.dish = host.find_object("dish");
        if (s_.glimp) {
            if (const std::optional<ObjectRect> r = host.object_bounds(*s_.glimp)) {
                s_.glimp_width = saturating_cast<int16_t>(r->width);
                s_.glimp_height = saturating_cast<int16_t>(r->height);
            }
            if (const std::optional<LogicPos3> p = host.object_position(*s_.glimp)) s_.glimp_z = p->z;
        }
    } else {
        free_obstacles(host);
    }
    s_.slime_playing = false;
    // Equal to the round, so update does not rebuild the board until a level has been finished.
    s_.built_level = 1;
    s_.dishes_eaten = 0;
    b.round = 1;
    s_.blocked.fill(0);
    s_.cells.fill(std::nullopt);
    // This needs the round set above for its speed, and place_dish needs both cell arrays cleared,
    // since it avoids whatever they still mark.
    reset_trail(host);
    place_dish(host);
}

void TrailGame::leave(EngineHost& host)
{
    for (const PooledSprite& p : s_.trail_pool) host.remove_object(p.object);
    for (const PooledSprite& p : s_.obstacle_pool) host.remove_object(p.object);
    s_.trail_pool.clear();
    s_.obstacle_pool.clear();
    // The cells index the trail pool, so they must be emptied together with it.
    s_.cells.fill(std::nullopt);
}

// ---- steering ----

void TrailGame::start_turn(EngineHost& host, int16_t to)
{
    static constexpr std::array<uint32_t, 4> kHeadings = {8192, 4096, 0, 12288};
    s_.pending_direction = to;
    if (s_.glimp) host.char_turn_to(*s_.glimp, kHeadings[static_cast<size_t>(to & 3)], 0.0f);
    host.play_sound(fmt::format("skid{}", host.host_random() % 3 + 1), "kfbg", false);

    const int16_t from = s_.direction;
    int16_t corner = 0;
    if (from == kRight && to == kDown)
        corner = 7;
    else if (from == kRight && to == kUp)
        corner = 9;
    else if (from == kDown && to == kRight)
        corner = 10;
    else if (from == kDown && to == kLeft)
        corner = 9;
    else if (from == kLeft && to == kDown)
        corner = 8;
    else if (from == kLeft && to == kUp)
        corner = 10;
    else if (from == kUp && to == kRight)
        corner = 8;
    else if (from == kUp && to == kLeft)
        corner = 7;
    // A corner piece joins the side the glimp came in by with the side it leaves by. Going right
    // and then down means entering from the left and leaving below, which is kind 7.
    s_.corner_kind = corner;

    // The turn happens at the centre of the next cell ahead.
    if (across(from)) {
        // Cell centres lie at 79 + 19 * j. With the centre at 100 the loop stops at j = 2: going
        // right the turn is at 117, going left at 60 + 38 = 98. Beyond the last centre the point
        // falls outside the grid, so the glimp crashes at the edge before it can turn.
        const int32_t cx = centre_x();
        int32_t j = 0;
        while (j < kTrailColumns && !(cx < 79 + 19 * j)) ++j;
        s_.turn_x = static_cast<float>(from == kRight ? 79 + 19 * j : 60 + 19 * j);
    } else {
        const int32_t cy = centre_y();
        int32_t j = 0;
        while (j < kTrailRows && !(cy < 84 + 19 * j)) ++j;
        s_.turn_y = static_cast<float>(from == kDown ? 84 + 19 * j : 65 + 19 * j);
    }
}

// Moves the glimp along its old direction and reports whether its centre has come to the turn
// point. On arrival it snaps the centre onto the point, so the next stretch runs along the middle
// of the cells. Further calls while the actor still turns overshoot and snap back, which holds it
// in place.
bool TrailGame::reached_turn_point(float step)
{
    if (step > 0) {
        // Whole pixels, as many as the step began.
        const float pixels = std::ceil(step);
        switch (s_.direction) {
            case kRight:
                s_.x += pixels;
                break;
            case kDown:
                s_.y += pixels;
                break;
            case kLeft:
                s_.x -= pixels;
                break;
            default:
                s_.y -= pixels;
                break;
        }
    }
    const float cx = static_cast<float>(centre_x());
    const float cy = static_cast<float>(centre_y());
    bool reached = false;
    switch (s_.direction) {
        case kRight:
            reached = cx >= s_.turn_x;
            break;
        case kDown:
            reached = cy >= s_.turn_y;
            break;
        case kLeft:
            reached = cx <= s_.turn_x;
            break;
        default:
            reached = cy <= s_.turn_y;
            break;
    }
    if (!reached) return false;
    if (across(s_.direction))
        s_.x = s_.turn_x - static_cast<float>(s_.glimp_width / 2);
    else
        s_.y = s_.turn_y - static_cast<float>(s_.glimp_height / 2);
    return true;
}

// True when the centre is in a cell that already holds a trail piece. The newest segment is left
// out, because the glimp stays in that cell for many frames after laying it.
bool TrailGame::hits_own_trail() const
{
    if (s_.segment_count == 0) return false;
    const std::optional<int16_t> cell = trail_cell_at(centre_x(), centre_y());
    if (!cell) return false;
    if (*cell == s_.segments[static_cast<size_t>(s_.segment_count - 1)]) return false;
    return s_.cells[static_cast<size_t>(*cell)].has_value();
}

// ---- input ----

void TrailGame::button_down(EngineHost& host, const InputEvent& event)
{
    SceneBase& b = base_;
    if (b.round_over) return;
    // While a message, the intro or the bars are up, or the game is over, the click is spent on
    // dismissing and does not steer.
    if (b.message_time > 0 || b.intro_time != 0 || host.bars_request_pending() || b.game_over) {
        dismiss_message(*this, host);
        return;
    }
    dismiss_message(*this, host);
    // The position (-1, -1) comes from the action key through key_down, which can dismiss a
    // message but has no place to steer toward. A pending turn must finish before another is
    // taken.
    if ((event.x == -1 && event.y == -1) || b.lives == 0 || s_.pending_direction != -1) return;
    // Only the side across the course counts, so the glimp can't reverse into its own trail.
    // Moving right, a click below the centre turns down, and one level with it or above turns up.
    if (across(s_.direction))
        start_turn(host, event.y > centre_y() ? kDown : kUp);
    else
        start_turn(host, event.x > centre_x() ? kRight : kLeft);
}

void TrailGame::key_down(EngineHost& host, const InputEvent& event)
{
    SceneBase& b = base_;
    if (b.round_over) return;
    // A key that cuts the intro or clears a message is used up by that and does not steer as well.
    const KeyStep step = scene_key_prelude(*this, host, event);
    if (step == KeyStep::IntroCut || step == KeyStep::MessageCleared) return;
    if (step == KeyStep::Action) {
        host.player_action_key();
        button_down(host, InputEvent{-1, -1, event.kind, event.code});
        return;
    }
    if (host.bars_request_pending() || b.game_over) return;
    if (b.lives <= 0 || s_.pending_direction != -1) return;
    // Keys along the current axis do nothing; only the two at right angles start a turn.
    if (across(s_.direction)) {
        if (event.code == kKeyUp) start_turn(host, kUp);
        if (event.code == kKeyDown) start_turn(host, kDown);
    } else {
        if (event.code == kKeyRight) start_turn(host, kRight);
        if (event.code == kKeyLeft) start_turn(host, kLeft);
    }
}

// ---- the frame ----

void TrailGame::update(EngineHost& host, float dt)
{
    scene_base_update(*this, host, dt);
    SceneBase& b = base_;
    // The glimp stands still during the intro and while a message shows, so a crash text is read
    // before the next try is set up.
    if (b.intro_time != 0 || b.message_time > 0) return;

    const bool busy = host.bars_request_pending();
    // With no lives left the result is recorded once the bars are done. Clearing round_over keeps
    // this from running again, and the test for zero lives below then stops play.
    if (b.round_over && b.lives == 0 && !busy) {
        b.round_over = false;
        if (!b.result_recorded) record_game_result(b, host);
    }
    if (busy || b.lives == 0) return;

    if (b.round_over) {
        // The board is rebuilt only after a finished level; after a crash the obstacles and the
        // dish stay. Old obstacles and blocked cells must go before the new layout, and the dish
        // is placed last so that it avoids the new blocks.
        if (s_.built_level != b.round) {
            s_.built_level = b.round;
            free_obstacles(host);
            s_.blocked.fill(0);
            lay_out_obstacles(host);
            place_dish(host);
        }
        reset_trail(host);
        b.intro_time = 2.5f;
        return;
    }

    // The flag keeps the sound from being started again on every frame. A crash or a finished
    // level stops it and clears the flag, so the next try starts it anew.
    if (!s_.slime_playing) {
        host.play_sound("slime", "kfbg", true);
        s_.slime_playing = true;
    }
    const float step = dt * s_.speed;

    if (s_.pending_direction == -1) {
        switch (s_.direction) {
            case kRight:
                s_.x += step;
                break;
            case kDown:
                s_.y += step;
                break;
            case kLeft:
                s_.x -= step;
                break;
            default:
                s_.y -= step;
                break;
        }
    } else {
        const bool turning = s_.glimp && host.actor_turning(*s_.glimp);
        // The turn waits on the point while the glimp still turns to face the new way.
        if (reached_turn_point(step) && !turning) {
            if (host.host_random() % 7 == 1) play_glimp_comment(host);
            // The newest segment was laid as a straight piece or a tail. It is redrawn as the
            // corner, and its stored kind must follow, since grow_trail later reads it to choose
            // the tail.
            if (s_.segment_count > 0) {
                const size_t newest = static_cast<size_t>(s_.segment_count - 1);
                set_trail_piece(host, s_.segments[newest], s_.corner_kind);
                s_.segment_kinds[newest] = s_.corner_kind;
            }
            s_.direction = s_.pending_direction;
            s_.pending_direction = -1;
        }
    }

    const std::optional<int16_t> cell = trail_cell_at(centre_x(), centre_y());
    // Taken before grow_trail runs, while a cell just entered still shows only what was there
    // before the glimp.
    const bool own_trail = hits_own_trail();
    // Leaving the grid, an obstacle cell or the old trail costs a life. The test for a missing
    // cell comes first, as the blocked lookup needs a valid one. The trail stays on show until the
    // next try resets it.
    if (!cell || s_.blocked[static_cast<size_t>(*cell)] != 0 || own_trail) {
        host.stop_sound("slime");
        host.play_sound(fmt::format("crash{}", host.host_random() % 3 + 1), "kfbg", false);
        b.lives = wrapping_sub16(b.lives, 1);
        s_.slime_playing = false;
        s_.pending_direction = -1;
        b.round_over = true;
        set_text_line(b, host, own_trail ? 1 : 0, 1, 1, 3.5f);
    }

    if (cell && *cell == s_.dish_cell) {
        static constexpr std::array<std::string_view, 4> kEat = {"eat", "eat2", "eat3", "eat4"};
        host.play_sound(kEat[host.host_random() % 4], "kfbg", false);
        if (s_.dish) host.set_object_hidden(*s_.dish, true);
        // A dish scores the trail length allowed before it grows: 10 for the first dish of a try,
        // 11 for the second.
        b.score = add_score(b.score, s_.max_length);
        s_.dishes_eaten = wrapping_add16(s_.dishes_eaten, 1);
        // The count of dishes runs on through the levels, so they end at 25, 50, 75 and 100 dishes
        // in total. Round 5 has no target and lasts until the lives are gone.
        if (b.round <= 4 && int32_t{s_.dishes_eaten} >= 25 * int32_t{b.round}) {
            show_end_message(b, host, static_cast<int16_t>(b.round + 1), true);
            b.round_over = true;
            // Keeps the finished level while the round moves on; the difference tells a later
            // update to build the new board.
            s_.built_level = b.round;
            b.round = wrapping_add16(b.round, 1);
            host.stop_sound("slime");
            s_.slime_playing = false;
        } else {
            // The trail never outgrows its 60 segments.
            s_.max_length = static_cast<int16_t>(std::min<int32_t>(s_.max_length + 1, kTrailSegments - 1));
            // Starting from 10, the fifth dish of a try makes 15 and raises the speed, and so does
            // each fifth one after it. At the cap of 59 the length no longer divides by 5, so the
            // speed stops rising there.
            if (s_.max_length % 5 == 0) s_.speed += 0.025f;
            place_dish(host);
        }
    }

    if (s_.glimp) host.set_actor_pos(*s_.glimp, s_.x, s_.y, s_.glimp_z);

    // An empty cell means that the glimp has just entered it, so a cell gets one segment however
    // many frames the crossing takes.
    if (cell && !s_.cells[static_cast<size_t>(*cell)]) grow_trail(host);
}

// Adds the current cell as the newest segment and, once the trail is too long, drops the oldest
// and turns the one after it into the tail. The caller must have found the centre inside the grid,
// as the cell is read here without a test.
void TrailGame::grow_trail(EngineHost& host)
{
    const int16_t cell = *trail_cell_at(centre_x(), centre_y());
    // The first segment is a tail pointing right because reset_trail starts every try in that
    // direction.
    const int16_t kind = s_.segment_count == 0 ? kTailRight : (across(s_.direction) ? kHorizontal : kVertical);
    if (static_cast<size_t>(s_.segment_count) >= kTrailSegments) return;
    const size_t n = static_cast<size_t>(s_.segment_count);
    s_.segments[n] = cell;
    s_.segment_kinds[n] = kind;
    s_.segment_count = static_cast<int16_t>(n + 1);
    set_trail_piece(host, cell, kind);

    // With a limit of 10, the eleventh segment brings the count to 11 and the oldest goes. The
    // limit stops one short of the array size to leave room for this extra segment.
    if (s_.segment_count <= s_.max_length) return;
    // Read before the shift below overwrites entry 0. Freeing the old tail first also lets its
    // sprite serve again for the new tail when the art is the same.
    const int16_t removed_kind = s_.segment_kinds[0];
    free_cell(host, static_cast<size_t>(s_.segments[0]));
    std::copy(s_.segments.begin() + 1, s_.segments.end(), s_.segments.begin());
    std::copy(s_.segment_kinds.begin() + 1, s_.segment_kinds.end(), s_.segment_kinds.begin());
    s_.segment_count = wrapping_sub16(s_.segment_count, 1);

    // The new oldest piece becomes the tail, pointing the way the trail leaves it.
    const int16_t old = s_.segment_kinds[0];
    const bool next_horizontal = s_.segment_count > 1 && s_.segment_kinds[1] == kHorizontal;
    // After a straight piece the trail still leaves the same way, so the removed tail's kind
    // carries over. A corner changes it: for kind 7, left and lower, a horizontal next piece gives
    // tailleft (2), otherwise taildown (3).
    int16_t tail = removed_kind;
    switch (old) {
        case 7:  // corner4: left and lower
            tail = next_horizontal ? 2 : 3;
            break;
        case 8:  // corner1: right and lower
            tail = next_horizontal ? 1 : 3;
            break;
        case 9:  // corner3: left and upper
            tail = next_horizontal ? 2 : 4;
            break;
        case 10:  // corner2: right and upper
            tail = next_horizontal ? 1 : 4;
            break;
        default:
            break;
    }
    set_trail_piece(host, s_.segments[0], tail);
    // Stored as the kind of the oldest segment, so that the next removal can carry it on.
    s_.segment_kinds[0] = tail;
}

}  // namespace vask
