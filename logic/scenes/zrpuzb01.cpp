/*
 * Runs a drag-and-drop puzzle in which costume pieces go from a shelf to their places in the
 * scene. enter records where the scene shows each piece, and only then may layout_shelf move them
 * into a centred row. pick_up starts a drag and remembers the way back, pointer_moved carries the
 * piece along, and drop compares the pointer with the piece's own place. A right drop marks the
 * piece in placed, lays out the shelf again and tests for the win; any other drop sends it back.
 * Pieces are known throughout by an index from zero, and placed and shelf_offset decide what the
 * shelf shows.
 */
#include "logic/scenes/zrpuzb01.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "base/arith.hpp"
#include "logic/base.hpp"
#include "logic/scenes/shared.hpp"

namespace vask {

namespace {

constexpr int32_t kZrpuzb01ShelfWidth = 570;
constexpr float kZrpuzb01ShelfY = 396.0f;
constexpr float kHeldDepth = -50.0f;  // in front of everything while dragged
constexpr size_t kTrevoltPiece = 9;   // piece 10 dresses Trevolt
// These two are the first argument of script_function that turns the shelf back or on.
constexpr int32_t kZrpuzb01TurnBack = 20;
constexpr int32_t kZrpuzb01TurnOn = 30;
constexpr std::array<std::string_view, 3> kWrongPlaceVoices = {"H000N", "H000G", "H000F"};

std::optional<ObjectId> piece_object(EngineHost& host, size_t k)
{
    return host.find_object(costume_piece_name(k));
}

// Whole pixels; 0 for a missing piece or one without a rectangle.
int32_t piece_width(EngineHost& host, size_t k)
{
    const std::optional<ObjectId> o = piece_object(host, k);
    if (!o) return 0;
    const std::optional<ObjectRect> r = host.object_bounds(*o);
    return r ? saturating_cast<int32_t>(r->width) : 0;
}

// Drop targets take their left and top edges, not their right and lower ones.
bool contains(const std::optional<ObjectRect>& r, int32_t x, int32_t y)
{
    if (!r) return false;
    const auto px = static_cast<float>(x), py = static_cast<float>(y);
    return r->x <= px && px < r->x + r->width && r->y <= py && py < r->y + r->height;
}

// The pieces under the pointer are found strictly inside their rectangles.
bool strictly_inside(const ObjectRect& r, int32_t x, int32_t y)
{
    const auto px = static_cast<float>(x), py = static_cast<float>(y);
    return r.x < px && px < r.x + r.width && r.y < py && py < r.y + r.height;
}

void hide_if_shown(EngineHost& host, std::string_view name)
{
    if (const std::optional<ObjectId> o = host.find_object(name))
        if (!host.object_hidden(*o)) host.set_object_hidden(*o, true);
}

}  // namespace

// Names count from one with two digits: index 0 is prop01 and index 9 is prop10.
std::string costume_piece_name(size_t k)
{
    return fmt::format("prop{:02}", k + 1);
}

CostumePuzzle::CostumePuzzle() : BasicSceneLogic(new_scene_base(0, 5)) {}

void CostumePuzzle::enter(EngineHost& host)
{
    s_.placed.fill(0);
    s_.held_piece.reset();
    s_.dragging = false;
    base_.area = 0;
    base_.game = 5;
    base_.last_item = -1;
    setup_hud_icons(base_, host);
    host.load_sound_bank("qj");
    host.load_sound_bank("props");
    host.load_sound_bank("zrpuzb");
    // The scene puts every piece on its place; the shelf is about to move them all.
    for (size_t k = 0; k < kCostumePieces; ++k) {
        // A piece without an object or a rectangle is left with no place, and contains() then
        // rejects every drop on it.
        s_.places[k].reset();
        s_.place_z[k] = 0;
        const std::optional<ObjectId> o = piece_object(host, k);
        if (!o) continue;
        s_.places[k] = host.object_bounds(*o);
        if (const std::optional<LogicPos3> p = host.object_position(*o)) s_.place_z[k] = p->z;
    }
    layout_shelf(host);
}

// Fills the shelf with unplaced pieces in the order free_item_slots gives, until the next one no
// longer fits, and hides the rest. With three pieces 200 wide the third would make 600, over 570,
// so two are shown, at x = (640 - 400) / 2 = 120 and at 320.
void CostumePuzzle::layout_shelf(EngineHost& host)
{
    const std::vector<size_t> free = free_item_slots(s_.shelf_offset, s_.placed, 0, kCostumePieces);
    std::vector<int32_t> widths;
    int32_t total = 0;
    for (const size_t k : free) {
        const int32_t w = piece_width(host, k);
        // Stops instead of trying narrower pieces further on, so the shelf always shows an
        // unbroken run of the list.
        if (total + w > kZrpuzb01ShelfWidth) break;
        total += w;
        widths.push_back(w);
    }
    // Everything still to place is on the shelf, so there is nothing to turn to.
    if (widths.size() == free.size()) {
        hide_if_shown(host, "arrowleft");
        hide_if_shown(host, "arrowright");
    }
    int32_t x = (640 - total) / 2;
    for (size_t i = 0; i < free.size(); ++i) {
        const std::optional<ObjectId> o = piece_object(host, free[i]);
        if (i >= widths.size()) {
            // Hiding also takes the piece out of play, since piece_under passes over hidden
            // objects.
            if (o) host.set_object_hidden(*o, true);
            continue;
        }
        if (o) {
            host.set_actor_pos(*o, static_cast<float>(x), kZrpuzb01ShelfY, 0.0f);
            host.set_object_hidden(*o, false);
        }
        x += widths[i];
    }
}

// Moves the start of the shelf by one unplaced piece and lays it out again. When all unplaced
// pieces fit at once, nothing is done.
void CostumePuzzle::script_function(EngineHost& host, int32_t a, int32_t)
{
    int32_t all = 0;
    for (size_t k = 0; k < kCostumePieces; ++k)
        if (s_.placed[k] == 0) all += piece_width(host, k);
    if (all <= kZrpuzb01ShelfWidth) return;

    // The nearest piece still to place before or after the shelf's start.
    const auto turn = [&](int32_t step) {
        auto k = static_cast<int32_t>(std::max<int16_t>(s_.shelf_offset, 0));
        for (size_t n = 0; n < kCostumePieces; ++n) {
            // Adding 15 keeps the left side from going negative: one step back from 0 gives 14.
            // Placed pieces are stepped over, and if none is left the offset stays as it was.
            k = (k + step + 15) % 15;
            if (s_.placed[static_cast<size_t>(k)] == 0) {
                s_.shelf_offset = static_cast<int16_t>(k);
                return;
            }
        }
    };
    if (a == kZrpuzb01TurnBack) turn(-1);
    if (a == kZrpuzb01TurnOn) turn(1);
    layout_shelf(host);
}

void CostumePuzzle::layout_strip(EngineHost& host)
{
    layout_shelf(host);
}

// Searches from the shelf's start and wraps around, so where rectangles overlap the piece nearest
// the start wins. Placed pieces are skipped and cannot be picked up again.
std::optional<size_t> CostumePuzzle::piece_under(EngineHost& host, int32_t x, int32_t y)
{
    const auto start = static_cast<size_t>(std::max<int16_t>(s_.shelf_offset, 0));
    for (size_t i = 0; i < kCostumePieces; ++i) {
        const size_t k = (start + i) % kCostumePieces;
        if (s_.placed[k] != 0) continue;
        const std::optional<ObjectId> o = piece_object(host, k);
        if (!o || host.object_hidden(*o)) continue;
        const std::optional<ObjectRect> r = host.object_bounds(*o);
        if (r && strictly_inside(*r, x, y)) return k;
    }
    return std::nullopt;
}

// During a drag the piece follows and last_item is left alone; otherwise last_item tracks the
// piece under the pointer, or -1 for none.
void CostumePuzzle::pointer_moved(EngineHost& host, int32_t x, int32_t y)
{
    if (s_.dragging) {
        if (s_.held_piece) host.drag_object(*s_.held_piece, x, y);
        return;
    }
    const std::optional<size_t> k = piece_under(host, x, y);
    base_.last_item = k ? static_cast<int16_t>(*k) : int16_t{-1};
}

void CostumePuzzle::pick_up(EngineHost& host, int32_t x, int32_t y)
{
    if (s_.dragging || base_.message_time > 0 || base_.intro_time != 0 || host.bars_request_pending()) return;
    const std::optional<size_t> k = piece_under(host, x, y);
    if (!k) return;
    const std::optional<ObjectId> o = piece_object(host, *k);
    if (!o) return;
    s_.held_piece = o;
    host.grab_object(*o, x, y);
    s_.dragging = true;
    s_.held_index = static_cast<int16_t>(*k);
    // Must be read before the piece is moved to the held depth, or return_held would put it back
    // at -50.
    const LogicPos3 home = host.object_position(*o).value_or(LogicPos3{});
    s_.held_home_x = home.x;
    s_.held_home_y = home.y;
    s_.held_home_z = home.z;
    host.set_actor_pos(*o, home.x, home.y, kHeldDepth);
}

void CostumePuzzle::button_down(EngineHost& host, const InputEvent& event)
{
    // Comes before dismiss_message on purpose: pick_up refuses while a message is up, so the click
    // that dismisses one does not also grab a piece.
    pick_up(host, event.x, event.y);
    dismiss_message(*this, host);
}

void CostumePuzzle::return_held(EngineHost& host, ObjectId held)
{
    host.set_actor_pos(held, s_.held_home_x, s_.held_home_y, s_.held_home_z);
    host.grab_offset(held);
}

// Ends a drag by judging the pointer's position, not the piece's rectangle. The piece's own place
// is tried first, then Trevolt for piece 10, and anything else is a wrong drop.
void CostumePuzzle::drop(EngineHost& host, int32_t x, int32_t y)
{
    if (!s_.dragging) return;
    s_.dragging = false;
    base_.last_item = -1;
    // Taking the id out leaves held_piece empty on every path below, so a finished drag keeps no
    // object.
    const std::optional<ObjectId> held = std::exchange(s_.held_piece, std::nullopt);
    const auto k = static_cast<size_t>(std::clamp<int16_t>(s_.held_index, 0, kCostumePieces - 1));

    // An empty place is never a hit, so the places[k] values used below are known to exist.
    if (contains(s_.places[k], x, y)) {
        host.play_sound("magicright", "zrpuzb", false);
        // Has to be set before placed_steps, which lays out the shelf and tests for the win from
        // these marks.
        s_.placed[k] = 1;
        if (held) {
            host.grab_offset(*held);
            host.set_object_hidden(*held, true);
        }
        if (const std::optional<ObjectId> piece = piece_object(host, k)) {
            // It settles exactly on its place, wherever inside it the drop was.
            host.set_actor_pos(*piece, s_.places[k]->x, s_.places[k]->y, s_.place_z[k]);
            host.set_object_hidden(*piece, false);
        }
        // prop02 comes with a second object that appears together with it.
        if (k == 1)
            if (const std::optional<ObjectId> extra = host.find_object("prop02a"))
                host.set_object_hidden(*extra, false);
        placed_steps(host);
        return;
    }

    const std::optional<ObjectId> trevolt = host.find_object("trevolt");
    std::optional<ObjectRect> trevolt_rect;
    if (trevolt) trevolt_rect = host.object_bounds(*trevolt);
    // This piece may be dropped anywhere on Trevolt. His model changes to the dressed one and the
    // piece itself stays hidden.
    if (k == kTrevoltPiece && contains(trevolt_rect, x, y)) {
        host.set_char_model(*trevolt, "models\\people\\trevolt\\trevoltoutfit_model");
        host.play_sound("magicright", "zrpuzb", false);
        s_.placed[kTrevoltPiece] = 1;
        if (held) {
            host.grab_offset(*held);
            host.set_object_hidden(*held, true);
        }
        placed_steps(host);
        return;
    }

    // Looks for a spot that still waits for another piece. Filled places do not count, and Trevolt
    // counts only until he is dressed. A hit plays a random one of three voices, a miss the plain
    // wrong sound.
    bool on_other_place = s_.placed[kTrevoltPiece] == 0 && contains(trevolt_rect, x, y);
    for (size_t i = 0; i < kCostumePieces && !on_other_place; ++i)
        if (i != kTrevoltPiece && i != k && s_.placed[i] == 0) on_other_place = contains(s_.places[i], x, y);
    if (on_other_place)
        host.play_sound(kWrongPlaceVoices[host.host_random() % kWrongPlaceVoices.size()], "qj", false);
    else
        host.play_sound("magicwrong", "zrpuzb", false);
    if (held) return_held(host, *held);
}

void CostumePuzzle::placed_steps(EngineHost& host)
{
    layout_shelf(host);
    if (finished()) on_win(host);
}

void CostumePuzzle::button_up(EngineHost& host, const InputEvent& event)
{
    drop(host, event.x, event.y);
}

// Puts the held piece back without judging it and without a sound.
void CostumePuzzle::cancel_drag(EngineHost& host)
{
    if (s_.dragging)
        if (const std::optional<ObjectId> held = std::exchange(s_.held_piece, std::nullopt)) return_held(host, *held);
    s_.dragging = false;
    base_.last_item = -1;
}

void CostumePuzzle::key_down(EngineHost& host, const InputEvent& event)
{
    if (scene_key_prelude(*this, host, event) != KeyStep::Action) return;
    host.player_action_key();
    // There is no pointer position here, so a piece is taken only if its rectangle covers (-1,
    // -1). The shelf's row starts at x = 35 or further right.
    pick_up(host, -1, -1);
}

// Releasing enter or space ends any drag, also one begun with the pointer. Unless a target covers
// (-1, -1), the piece goes back.
void CostumePuzzle::key_up(EngineHost& host, const InputEvent& event)
{
    if (event.kind == kEnterKind || event.code == kKeySpace) drop(host, -1, -1);
}

bool CostumePuzzle::input_blocked(EngineHost& host)
{
    return s_.dragging || SceneLogic::input_blocked(host);
}

bool CostumePuzzle::finished() const
{
    return std::all_of(s_.placed.begin(), s_.placed.end(), [](int16_t p) { return p != 0; });
}

// Leaves at once when the result is already recorded, so a repeated call then queues no second
// flow step.
void CostumePuzzle::on_win(EngineHost& host)
{
    if (base_.result_recorded) return;
    check_high_score(base_, host);
    record_game_result(base_, host);
    host.queue_flow_step(host.game_var(0) != 0 ? "script trans2 zrbgt01" : "script trans3 zrload01");
}

std::unique_ptr<SceneLogic> new_zrpuzb01_scene(std::string_view, int16_t, int16_t)
{
    return std::make_unique<CostumePuzzle>();
}

}  // namespace vask
