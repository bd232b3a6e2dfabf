// The crate puzzle's board: layouts, sprite placement, click and key
// targeting, the path search, planning and stepping a move, a crate's fall and
// the test for crates that can no longer reach the hole.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <span>

#include "base/arith.hpp"
#include "base/text.hpp"
#include "logic/base.hpp"
#include "logic/scenes/dgpuza01.hpp"

namespace vask {

namespace {

// Cell k covers 56 x 56 pixels from x = 125 + 56 * column and y = 50 + 56 * row, so the board
// spans x 125 to 516 and y 50 to 441.
constexpr int32_t kBoardLeft = 125;
constexpr int32_t kBoardTop = 50;
constexpr int32_t kCellSize = 56;
constexpr float kStepSpeed = 0.075f;  // pixels per ms: a cell takes 0.75 s

// Views into the constexpr arrays below, which have static storage, so a Layout owns nothing and
// its lists may differ in length.
struct Layout {
    std::span<const int16_t> crates;
    std::span<const int16_t> barrels;
};

// Cell indices: 11 is row 1, column 4, and 22 is row 3, column 1. A list must avoid the corners,
// the hole (24) and the start cell (45), because setup_crate_level writes the lists last and would
// overwrite those cells.
constexpr int16_t kL0v0Crates[] = {11, 22};
constexpr int16_t kL0v0Barrels[] = {19, 23, 31};
constexpr int16_t kL0v1Crates[] = {26, 37};
constexpr int16_t kL0v1Barrels[] = {15, 19, 33, 38};
constexpr int16_t kL1v0Crates[] = {10, 22, 38};
constexpr int16_t kL1v0Barrels[] = {9, 11, 21, 23, 31};
constexpr int16_t kL1v1Crates[] = {30, 31, 38};
constexpr int16_t kL1v1Barrels[] = {11, 22, 33};
constexpr int16_t kL2v0Crates[] = {8, 9, 25, 26};
constexpr int16_t kL2v0Barrels[] = {11, 16, 18, 21, 38};
constexpr int16_t kL2v1Crates[] = {8, 9, 32, 38};
constexpr int16_t kL2v1Barrels[] = {12, 22, 26, 31};

// First index is the level, second the variant held in layout_variant.
const Layout kLayouts[3][2] = {
    {{kL0v0Crates, kL0v0Barrels}, {kL0v1Crates, kL0v1Barrels}},
    {{kL1v0Crates, kL1v0Barrels}, {kL1v1Crates, kL1v1Barrels}},
    {{kL2v0Crates, kL2v0Barrels}, {kL2v1Crates, kL2v1Barrels}},
};

// Indexed by CrateDirection, as is kHeading, so the order of both tables must follow that enum.
// One row is seven cells, hence the steps of 7 for up and down.
constexpr std::array<int16_t, 5> kCellStep = {0, -1, 1, -kCrateBoardSide, kCrateBoardSide};
// Headings lie 4096 apart per quarter turn: left 0, down 4096, right 8192, up 12288.
constexpr std::array<uint32_t, 5> kHeading = {0, 0, 8192, 12288, 4096};
constexpr uint32_t kFacingUp = 12288;

constexpr std::array<std::string_view, 6> kFallVoices = {"qjgood4", "qjgood6",  "qjgood7",
                                                         "qjgood8", "qjlaugh1", "qjlaugh4"};

bool is_cell(int32_t k)
{
    return k >= 0 && k < kCrateBoardCells;
}
int32_t column_of(int32_t k)
{
    return k % kCrateBoardSide;
}
int32_t row_of(int32_t k)
{
    return k / kCrateBoardSide;
}

// The clamp keeps a direction outside the enum from reading past the tables; kDirNone gives a step
// of 0.
size_t step_index(int16_t direction)
{
    return static_cast<size_t>(std::clamp<int16_t>(direction, 0, 4));
}

// Offset that centres a sprite of `size` pixels in a cell; 28 without bounds.
int32_t centring(const std::optional<ObjectRect>& bounds, bool width)
{
    // A sprite 40 pixels wide gets (56 - 40) / 2 = 8. One larger than the cell gets a negative
    // offset and hangs over both sides evenly.
    if (!bounds) return 28;
    const int16_t size = saturating_cast<int16_t>(width ? bounds->width : bounds->height);
    return (kCellSize - size) / 2;
}

bool is_named(const std::optional<std::string>& name, std::string_view wanted)
{
    return name && iequals(*name, wanted);
}

}  // namespace

// Works in 64 bits so that a saturated coordinate cannot overflow in the subtraction. The point
// (321, 246) gives dx = dy = 196, so column 3 and row 3, which is cell 24.
int16_t crate_cell_at(int32_t x, int32_t y)
{
    const int64_t dx = int64_t{x} - kBoardLeft;
    const int64_t dy = int64_t{y} - kBoardTop;
    const int64_t span = kCellSize * kCrateBoardSide;
    // The test must precede the division, which truncates toward zero: a dx of -10 would otherwise
    // count as column 0.
    if (dx < 0 || dx >= span || dy < 0 || dy >= span) return -1;
    return static_cast<int16_t>(dx / kCellSize + kCrateBoardSide * (dy / kCellSize));
}

// Reads outside the board answer a corner, so no rule can walk or push past the edge.
int16_t CratePuzzle::cell(int32_t k) const
{
    return is_cell(k) ? s_.board[static_cast<size_t>(k)] : int16_t{kCellCorner};
}

// Writes outside the board are dropped, the counterpart of cell() answering a corner there.
void CratePuzzle::set_cell(int32_t k, int16_t value)
{
    if (is_cell(k)) s_.board[static_cast<size_t>(k)] = value;
}

// Fills only the logical board and the walk path. The sprites follow when place_crate_pieces reads
// that board, so it has to run afterwards.
void CratePuzzle::setup_crate_level(EngineHost& host)
{
    s_.fallen = 0;
    s_.board.fill(kCellFree);
    for (int16_t corner : {0, 6, 42, 48}) set_cell(corner, kCellCorner);
    set_cell(kCrateHoleCell, kCellHole);
    set_cell(kCrateStartCell, kCellCharacter);
    s_.player_cell = kCrateStartCell;

    // The draw is stored, so setting up again keeps the same layout until layout_variant is put
    // back to -1.
    if (s_.layout_variant == -1) s_.layout_variant = static_cast<int16_t>(host.host_random() & 1);
    // Any round other than 0 or 1 uses the third level, which keeps the index inside the table.
    const size_t level = base_.round == 0 ? 0 : base_.round == 1 ? 1 : 2;
    const Layout& layout = kLayouts[level][s_.layout_variant == 0 ? 0 : 1];
    for (int16_t k : layout.crates) set_cell(k, kCellCrate);
    for (int16_t k : layout.barrels) set_cell(k, kCellBarrel);
    s_.path.clear();
}

// Rebuilds the picture from the board. Everything is hidden first, so sprites that the current
// layout does not need stay out of sight.
void CratePuzzle::place_crate_pieces(EngineHost& host)
{
    for (const auto& crate : s_.crates)
        if (crate) host.set_object_hidden(*crate, true);
    for (const auto& barrel : s_.barrels)
        if (barrel) host.set_object_hidden(*barrel, true);

    // Moves a sprite onto cell k, top y from `top` of its row, depth by its new top.
    const auto place = [&](ObjectId object, int32_t k, int32_t top) {
        const std::optional<ObjectRect> bounds = host.object_bounds(object);
        const int32_t x = kBoardLeft + kCellSize * column_of(k) + centring(bounds, true);
        const int32_t y = top + kCellSize * row_of(k) + centring(bounds, false);
        host.set_object_pos(object, static_cast<float>(x), static_cast<float>(y));
        // The bounds are read again after the move because the depth has to come from the new top
        // edge, not the old one.
        const std::optional<ObjectRect> moved = host.object_bounds(object);
        host.set_object_z(object, -(moved ? moved->y : static_cast<float>(y)));
        host.set_object_hidden(object, false);
    };

    // Sprites are handed out in cell order: the first crate found takes crates[0], the next
    // crates[1]. A piece beyond the sprite list is counted but gets no picture.
    size_t crates = 0;
    size_t barrels = 0;
    for (int32_t k = 0; k < kCrateBoardCells; ++k) {
        const int16_t v = cell(k);
        if (v == kCellCrate) {
            if (crates < s_.crates.size() && s_.crates[crates]) place(*s_.crates[crates], k, kBoardTop);
            ++crates;
        } else if (v == kCellBarrel) {
            if (barrels < s_.barrels.size() && s_.barrels[barrels]) place(*s_.barrels[barrels], k, 47);
            ++barrels;
        } else if (v == kCellCharacter && s_.player) {
            // The character's origin sits 2 pixels left of and 3 above the cell's corner;
            // character_cell's offset of 30 relies on this.
            const float y = static_cast<float>(row_of(k) * kCellSize + 47);
            host.set_actor_pos(*s_.player, static_cast<float>(column_of(k) * kCellSize + 123), y, -y);
            host.char_turn_to(*s_.player, kFacingUp, 0.0f);
        }
    }
}

// The cell beyond a crate seen from the character; -1 when the crate is not in
// line with it or the cell lies off the board.
int16_t CratePuzzle::push_goal(int16_t crate) const
{
    // With the character on 45 and a crate on 38 the answer is 31. Only alignment and the edge are
    // tested here; plan_crate_move checks what lies between and beyond. The column tests stop a
    // crate on 34 from being sent to 35, which is in the next row.
    const int16_t a = s_.player_cell;
    if (row_of(crate) == row_of(a)) {
        if (crate >= a) return column_of(crate) < kCrateBoardSide - 1 ? static_cast<int16_t>(crate + 1) : -1;
        return column_of(crate) > 0 ? static_cast<int16_t>(crate - 1) : -1;
    }
    if (column_of(crate) == column_of(a)) {
        if (crate >= a) return row_of(crate) < kCrateBoardSide - 1 ? static_cast<int16_t>(crate + 7) : -1;
        return row_of(crate) > 0 ? static_cast<int16_t>(crate - 7) : -1;
    }
    return -1;
}

// The path is cleared because this is a single straight move; leftover cells would make
// step_crate_walk carry on along the old route. A target of -1 is accepted here and refused by
// plan_crate_move.
void CratePuzzle::target_and_plan(EngineHost& host, int16_t target)
{
    s_.target_cell = target;
    s_.path.clear();
    plan_crate_move(host);
}

// Dispatches on what the clicked cell holds. Corners and the character's own cell do nothing.
void CratePuzzle::click_crate_board(EngineHost& host, int32_t x, int32_t y)
{
    const int16_t k = crate_cell_at(x, y);
    if (k < 0) return;
    switch (cell(k)) {
        case kCellFree:
            find_crate_path(host, k);
            break;
        case kCellCrate:
            // A click on a crate moves it one cell, even if the character first has to walk up to
            // it along the line.
            target_and_plan(host, push_goal(k));
            break;
        case kCellBarrel:
            host.play_sound("qjnolift", "qj", false);
            break;
        case kCellHole:
            // A crate in line between the character and the hole goes all the way in.
            target_and_plan(host, k);
            break;
        default:
            break;
    }
}

// Like a click on the neighbouring cell, except that a barrel gives no sound.
void CratePuzzle::arrow_crate_board(EngineHost& host, int16_t direction)
{
    const int16_t a = s_.player_cell;
    if (!is_cell(a) || direction < kDirLeft || direction > kDirDown) return;
    // Without this test a step right from 34 would land on 35, the first cell of the next row.
    const bool at_edge = (direction == kDirLeft && column_of(a) == 0) ||
                         (direction == kDirRight && column_of(a) == kCrateBoardSide - 1) ||
                         (direction == kDirUp && row_of(a) == 0) ||
                         (direction == kDirDown && row_of(a) == kCrateBoardSide - 1);
    if (at_edge) return;
    const int16_t n = static_cast<int16_t>(a + kCellStep[step_index(direction)]);
    switch (cell(n)) {
        case kCellFree:
            find_crate_path(host, n);
            break;
        case kCellCrate:
            target_and_plan(host, push_goal(n));
            break;
        case kCellHole:
            target_and_plan(host, n);
            break;
        default:
            break;
    }
}

// Breadth-first search from the character's cell. Each step costs the same, so the first arrival
// at the goal is by a shortest route. If the goal cannot be reached, the path and the current
// target stay as they were.
void CratePuzzle::find_crate_path(EngineHost& host, int16_t goal)
{
    constexpr int16_t kUnvisited = -2;
    constexpr int16_t kNone = -1;
    const int16_t start = s_.player_cell;
    if (!is_cell(start)) return;

    std::array<int16_t, kCrateBoardCells> parent;
    parent.fill(kUnvisited);
    // The start holds the character and so is not free; marking it here also stops the search from
    // returning to it and ends the walk back through the parents.
    parent[static_cast<size_t>(start)] = kNone;
    std::deque<int16_t> queue{start};
    bool reached = false;
    while (!queue.empty()) {
        const int16_t a = queue.front();
        queue.pop_front();
        if (a == goal) {
            reached = true;
            break;
        }
        // Indexes parent before calling cell(), so n must already be on the board; the edge tests
        // below ensure that and also stop a step from wrapping into another row.
        const auto visit = [&](int16_t n) {
            if (parent[static_cast<size_t>(n)] != kUnvisited || cell(n) != kCellFree) return;
            parent[static_cast<size_t>(n)] = a;
            queue.push_back(n);
        };
        if (column_of(a) > 0) visit(static_cast<int16_t>(a - 1));
        if (column_of(a) < kCrateBoardSide - 1) visit(static_cast<int16_t>(a + 1));
        if (a >= kCrateBoardSide) visit(static_cast<int16_t>(a - kCrateBoardSide));
        if (a < kCrateBoardCells - kCrateBoardSide) visit(static_cast<int16_t>(a + kCrateBoardSide));
    }
    if (!reached) return;

    s_.path.clear();
    // Walks back from the goal and pushes to the front, so the path runs from the first step to
    // the goal and leaves out the start.
    for (int16_t c = goal; c != start; c = parent[static_cast<size_t>(c)]) s_.path.push_front(static_cast<uint16_t>(c));
    if (s_.path.empty()) return;
    // The first cell becomes the target and leaves the path; step_crate_walk takes the remaining
    // cells one at a time.
    s_.target_cell = static_cast<int16_t>(s_.path.front());
    s_.path.pop_front();
    plan_crate_move(host);
}

// Turns the line from player_cell to target_cell into a direction, a distance and perhaps a push,
// then starts the turn. At most one crate may stand in between, and target_cell is where that
// crate ends up, not the character.
void CratePuzzle::plan_crate_move(EngineHost& host)
{
    const int16_t a = s_.player_cell;
    int16_t b = s_.target_cell;
    // This also catches the -1 that push_goal gives for a crate that cannot be pushed.
    if (b == a || !is_cell(b) || !is_cell(a)) return;
    const int16_t target_value = cell(b);
    // Free cells and the hole pass. The previous plan is still untouched at this point.
    if (target_value >= kCellCrate && target_value <= kCellCharacter) return;

    s_.direction = kDirNone;
    s_.pushing = false;
    s_.pushed_crate.reset();

    int16_t direction = kDirNone;
    if (row_of(a) == row_of(b))
        direction = b > a ? kDirRight : kDirLeft;
    else if (column_of(a) == column_of(b))
        direction = b > a ? kDirDown : kDirUp;
    else
        return;
    const int16_t step = kCellStep[step_index(direction)];

    std::optional<int16_t> crate;
    // Looks only at the cells strictly between the two ends, since the target itself was checked
    // above.
    for (int16_t c = static_cast<int16_t>(a + step); c != b; c = static_cast<int16_t>(c + step)) {
        const int16_t v = cell(c);
        if (v == kCellFree) continue;
        if (v == kCellCrate && !crate) {
            crate = c;
            continue;
        }
        return;  // a barrel, a corner, the hole or a second crate blocks the way
    }
    if (!crate && target_value != kCellFree) return;  // no walking into the hole

    s_.direction = direction;
    s_.pushing = crate.has_value();
    if (crate) {
        const int16_t e = *crate;
        s_.crate_cell = e;
        // No sprite remembers its cell, so the pushed one is found by its centre. Hidden sprites
        // are passed over because they stand for no crate on the board.
        for (const auto& object : s_.crates) {
            if (!object || host.object_hidden(*object)) continue;
            const std::optional<ObjectRect> r = host.object_bounds(*object);
            if (!r) continue;
            const int16_t at = crate_cell_at(saturating_cast<int32_t>(r->x + r->width * 0.5f),
                                             saturating_cast<int32_t>(r->y + r->height * 0.5f));
            if (at == e) {
                s_.pushed_crate = object;
                break;
            }
        }
        // Distance until the character is next to the crate. From 45 with the crate on 31 and the
        // target 24 this is 2 * 56 - 56 = 56; the character then stops on 31 after steps_left =
        // 112 pixels, and the crate moves for the second half.
        s_.push_countdown = static_cast<int16_t>((e - a) / step * kCellSize - kCellSize);
        b = static_cast<int16_t>(b - step);  // the character stops one cell short; the crate ends in b
    }
    s_.target_cell = b;
    s_.steps_left = static_cast<int16_t>((b - a) / step * kCellSize);
    s_.walk_state = CrateWalk::Turning;

    if (s_.player) {
        host.char_turn_to(*s_.player, kHeading[step_index(direction)], 0.0f);
        // If the turn is still running, the state stays Turning and no steps are taken yet.
        if (!host.actor_turning(*s_.player)) begin_crate_steps(host);
    } else {
        s_.walk_state = CrateWalk::Stepping;
        if (s_.pushing && s_.push_countdown <= 0) start_push(host);
        s_.step_progress = 0;
    }
}

// A crate right in front starts the push at once; otherwise the character walks until
// step_crate_walk has counted push_countdown down.
void CratePuzzle::begin_crate_steps(EngineHost& host)
{
    s_.walk_state = CrateWalk::Stepping;
    if (s_.pushing && s_.push_countdown <= 0)
        start_push(host);
    else if (s_.player)
        host.play_char_anim(*s_.player, "walk", 0.0f);
    // Drops the fraction left from the previous move so that it does not shift this one.
    s_.step_progress = 0;
}

void CratePuzzle::start_push(EngineHost& host)
{
    if (s_.player) host.play_char_anim(*s_.player, "push", 0.0f);
    host.play_sound(fmt::format("drag{}", host.host_random() % 3 + 1), "dgpuza", false);
    host.say_line(fmt::format("gasp{}", host.host_random() % 5 + 1), "qj", "qj");
    // Each push costs points when the crate falls, see crate_falls.
    s_.pushes = static_cast<uint16_t>(s_.pushes + 1);
    s_.push_started = true;
}

// A negative n moves backwards, which step_crate_walk uses to take back an overshoot. The
// character's depth is left alone here; write_back_character sets it afterwards.
void CratePuzzle::move_crate_pieces(EngineHost& host, int16_t n, bool move_crate)
{
    float dx = 0;
    float dy = 0;
    switch (s_.direction) {
        case kDirLeft:
            dx = -n;
            break;
        case kDirRight:
            dx = n;
            break;
        case kDirUp:
            dy = -n;
            break;
        case kDirDown:
            dy = n;
            break;
        default:
            break;
    }
    if (s_.player) {
        const LogicPos3 p = host.object_position(*s_.player).value_or(LogicPos3{});
        host.set_actor_pos(*s_.player, p.x + dx, p.y + dy, p.z);
    }
    if (move_crate && s_.pushed_crate) {
        if (const std::optional<ObjectRect> r = host.object_bounds(*s_.pushed_crate))
            host.set_object_pos(*s_.pushed_crate, r->x + dx, r->y + dy);
    }
}

int16_t CratePuzzle::character_cell(EngineHost& host) const
{
    if (!s_.player) return -1;
    const std::optional<LogicPos3> p = host.object_position(*s_.player);
    if (!p) return -1;
    // The character's origin is 2 left of and 3 above the corner, so adding 30 probes about the
    // middle of the cell, and a few pixels of overshoot still give the right cell.
    return crate_cell_at(saturating_cast<int32_t>(p->x + 30.0f), saturating_cast<int32_t>(p->y + 30.0f));
}

// A cell the character's position does not give (no character, or off the
// board) is refused: the board keeps the character where it was last known.
void CratePuzzle::move_character_to_cell(int16_t k)
{
    if (!is_cell(k)) return;
    // The old cell is cleared first, so k equal to player_cell still ends up holding the
    // character.
    set_cell(s_.player_cell, kCellFree);
    set_cell(k, kCellCharacter);
    s_.player_cell = k;
}

// Depth is the negated y, so it has to be renewed after a vertical move.
void CratePuzzle::write_back_character(EngineHost& host)
{
    if (!s_.player) return;
    if (const std::optional<LogicPos3> p = host.object_position(*s_.player))
        host.set_actor_pos(*s_.player, p->x, p->y, -p->y);
}

// Does for the pushed crate what write_back_character does for the character, and also cuts its
// position to whole pixels.
void CratePuzzle::fix_up_pushed_crate(EngineHost& host)
{
    if (!s_.pushing || !s_.pushed_crate) return;
    const std::optional<ObjectRect> r = host.object_bounds(*s_.pushed_crate);
    if (!r) return;
    host.set_object_z(*s_.pushed_crate, -r->y);
    host.set_object_pos(*s_.pushed_crate, std::trunc(r->x), std::trunc(r->y));
}

// Moves by whole pixels and keeps the fraction: a 16 ms frame adds 1.2, moves 1 and carries 0.2.
// When the distance is used up it either plans the next cell of the path or ends the move and
// updates the board.
void CratePuzzle::step_crate_walk(EngineHost& host, float dt_ms)
{
    s_.step_progress += dt_ms * kStepSpeed;
    if (s_.step_progress < 1.0f) return;

    const int16_t n = saturating_cast<int16_t>(s_.step_progress);
    const bool move_crate = s_.pushing && s_.pushed_crate && s_.push_countdown <= 0;
    move_crate_pieces(host, n, move_crate);
    s_.steps_left = wrapping_sub16(s_.steps_left, n);
    s_.step_progress -= static_cast<float>(n);

    // Counted down only while positive, so the push starts once per move even
    // when a frame steps past zero.
    if (s_.pushing && s_.push_countdown > 0) {
        s_.push_countdown = wrapping_sub16(s_.push_countdown, n);
        if (s_.push_countdown <= 0 && !(s_.player && is_named(host.char_anim_name(*s_.player), "push")))
            start_push(host);
    }

    if (s_.steps_left > 0) {
        write_back_character(host);
        fix_up_pushed_crate(host);
        return;
    }

    // Read before the overshoot is taken back below, which the probe in the middle of the cell
    // tolerates.
    const int16_t k = character_cell(host);
    s_.target_cell = k;
    if (!s_.path.empty()) {
        // Must come before plan_crate_move, which measures the next leg from player_cell.
        move_character_to_cell(k);
        while (!s_.path.empty() && static_cast<int32_t>(s_.path.front()) == k) s_.path.pop_front();
        if (!s_.path.empty()) {
            s_.target_cell = static_cast<int16_t>(s_.path.front());
            s_.path.pop_front();
            plan_crate_move(host);
            return;
        }
    }

    // Set before crate_falls can run, since that replaces Idle with Falling.
    s_.walk_state = CrateWalk::Idle;
    if (s_.player) host.play_char_anim(*s_.player, "idle1", 0.0f);
    s_.push_started = false;
    const bool pushed = s_.pushing && s_.pushed_crate;
    // With 1 pixel left and a step of 3, steps_left is -2, and this pulls the character and the
    // pushed crate back by 2.
    if (s_.steps_left < 0) move_crate_pieces(host, s_.steps_left, pushed);

    if (pushed) {
        // The crate stands one cell beyond the character.
        const int32_t d = int32_t{k} + kCellStep[step_index(s_.direction)];
        // Has to precede move_character_to_cell: after a push of one cell the character stands
        // where the crate was, and clearing that cell later would erase it.
        set_cell(s_.crate_cell, kCellFree);
        if (!is_cell(d) || cell(d) == kCellHole) {
            crate_falls(host);
        } else {
            set_cell(d, kCellCrate);
            check_dead_crates(host);
        }
    }
    move_character_to_cell(k);
    write_back_character(host);
    fix_up_pushed_crate(host);
}

// Requires pushed_crate to be set, which the caller has checked. The crate's old cell is already
// free and the hole keeps its value, so the board needs no change here.
void CratePuzzle::crate_falls(EngineHost& host)
{
    host.set_object_hidden(*s_.pushed_crate, true);
    s_.fall_object = host.find_object("fall");
    if (s_.fall_object) {
        host.set_object_hidden(*s_.fall_object, false);
        host.restart_anim(*s_.fall_object);
        const float one[] = {1.0f};
        host.object_command(*s_.fall_object, "field2c6", one);
    }
    host.play_sound(fmt::format("boxfall{}", host.host_random() % 3 + 1), "dgpuza", false);
    host.say_line(kFallVoices[host.host_random() % kFallVoices.size()], "qj", "qj");
    s_.walk_state = CrateWalk::Falling;

    // In round 1 with 4 pushes a crate earns 160 + 50 - 40 = 170. The push that dropped it is
    // included, and the reward does not sink below 10.
    int16_t points = wrap16(160 + 50 * int64_t{base_.round} - 10 * int64_t{s_.pushes});
    if (points <= 10) points = 10;
    LogicPos3 at;
    if (s_.player) at = host.object_position(*s_.player).value_or(LogicPos3{});
    start_score_tally(base_, host, points, saturating_cast<int16_t>(at.x), saturating_cast<int16_t>(at.y));
    // The next crate is charged only for its own pushes.
    s_.pushes = 0;
}

// Returns at the first crate that can still be pushed. It looks only at the cells around each
// crate, not at whether the character can get there.
void CratePuzzle::check_dead_crates(EngineHost& host)
{
    const auto blocked = [&](int32_t k) {
        const int16_t v = cell(k);
        return v == kCellCrate || v == kCellBarrel || v == kCellCorner;
    };
    const auto standable = [&](int32_t k) { return cell(k) == kCellFree || cell(k) == kCellCharacter; };
    const auto open = [&](int32_t k) { return cell(k) == kCellFree || cell(k) == kCellHole; };

    int crates = 0;
    for (int32_t k = 0; k < kCrateBoardCells; ++k) {
        if (cell(k) != kCellCrate) continue;
        ++crates;
        const int32_t c = column_of(k);
        const int32_t r = row_of(k);
        // A crate on the edge can only slide along it, because nobody can stand behind it to push
        // it inwards, so it never reaches the central hole.
        if (c == 0 || c == kCrateBoardSide - 1 || r == 0 || r == kCrateBoardSide - 1) continue;
        const int32_t L = k - 1, R = k + 1, U = k - 7, D = k + 7;
        // Three blocked cells that form a 2 x 2 square with the crate lock it. For a crate on 16
        // one such square is 15, 9 and 8.
        const bool frozen =
            (blocked(L) && blocked(U) && blocked(U - 1)) || (blocked(L) && blocked(D) && blocked(D - 1)) ||
            (blocked(R) && blocked(U) && blocked(U + 1)) || (blocked(R) && blocked(D) && blocked(D + 1));
        if (frozen) continue;
        // A push needs a cell to stand on at one side and room for the crate at the opposite side.
        const bool vertical = (standable(U) && open(D)) || (standable(D) && open(U));
        const bool horizontal = (standable(L) && open(R)) || (standable(R) && open(L));
        if (vertical || horizontal) return;  // this crate can still move
    }
    // The loop has passed over every crate without returning, so the count is complete; with none
    // left nobody is stuck.
    if (crates == 0) return;

    s_.ask_again = true;
    set_text_line(base_, host, 0, 1, 2, 4.0f);
    // The second line depends on whether one crate or several remain.
    set_text_line(base_, host, crates == 1 ? 2 : 1, 2, 2, 4.0f);
}

}  // namespace vask
