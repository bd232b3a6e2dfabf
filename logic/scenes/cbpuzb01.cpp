/*
 * Deals fifteen parts into a tray in random order and has the player drag them onto a machine in
 * one fixed sequence. part_numbers maps a tray slot to its part and placed marks the used slots;
 * from these first_missing_part finds the next step, on which drops, the marker and the test
 * button all rest. A press goes to grab, which stores the held part and its home position; the
 * release goes to drop, which sends the part home or marks its slot, lays out the tray again and
 * checks for the win. The result is recorded before the final movie is queued.
 */
#include "logic/scenes/cbpuzb01.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <span>

#include "base/arith.hpp"
#include "logic/base.hpp"
#include "logic/random_draw.hpp"
#include "logic/scenes/shared.hpp"
#include "logic/scenes/tray.hpp"

namespace vask {

// Part numbers in the order they must be fitted; the index is the step. Step 0 wants part number
// 8, the object "parts09", whose target is kPartTargets[8] = 5, so "part06".
const std::array<int16_t, 15> kAssemblyOrder = {8, 2, 1, 12, 10, 11, 0, 7, 3, 5, 6, 4, 9, 14, 13};

namespace {

// The target place of each part number ("part" + two digits of the entry + 1).
constexpr std::array<int16_t, 15> kPartTargets = {4, 6, 8, 12, 0, 2, 9, 13, 5, 1, 7, 3, 11, 10, 14};

struct Marker {
    std::string_view name;
    int16_t x, y;  // scene coordinates
};
// Indexed by step and not by part number, so it must stay in line with kAssemblyOrder. The names
// repeat because two marker objects are moved from place to place.
constexpr std::array<Marker, 15> kMarkers = {{
    {"a", 1381, 15},
    {"a1", 1603, 34},
    {"a1", 1765, 76},
    {"a", 1570, 237},
    {"a", 1378, 263},
    {"a", 1204, 153},
    {"a", 1089, 253},
    {"a1", 934, -23},
    {"a1", 1001, 78},
    {"a", 611, 289},
    {"a1", 727, 140},
    {"a1", 690, 59},
    {"a", 681, -9},
    {"a", 457, -2},
    {"a", 391, 217},
}};

constexpr std::array<std::string_view, 3> kFitSounds = {"qjgood4", "qjgood7", "qjgood8"};
constexpr std::array<std::string_view, 3> kMissSounds = {"H000N", "H000G", "H000F"};
constexpr float kTrayY = 396.0f;

// The edges do not count, so a point on the border between two neighbouring parts hits neither.
bool inside_open(const ObjectRect& r, int32_t x, int32_t y)
{
    const float px = static_cast<float>(x);
    const float py = static_cast<float>(y);
    return r.x < px && px < r.x + r.width && r.y < py && py < r.y + r.height;
}

}  // namespace

PartsPuzzle::PartsPuzzle() : BasicSceneLogic(new_scene_base(4, 5)) {}

std::unique_ptr<SceneLogic> new_cbpuzb01_scene(std::string_view, int16_t, int16_t)
{
    return std::make_unique<PartsPuzzle>();
}

// Slots hold part numbers from 0 while the object names count from 01, so number 0 is "parts01".
std::optional<ObjectId> PartsPuzzle::part_object(EngineHost& host, size_t slot) const
{
    if (slot >= s_.part_numbers.size()) return std::nullopt;
    return host.find_object(fmt::format("parts{:02}", s_.part_numbers[slot] + 1));
}

// A part without an object or bounds counts as zero wide, which lets the sums over the tray go on.
int32_t PartsPuzzle::part_width(EngineHost& host, size_t slot) const
{
    const std::optional<ObjectId> part = part_object(host, slot);
    if (!part) return 0;
    const std::optional<ObjectRect> r = host.object_bounds(*part);
    return r ? saturating_cast<int32_t>(r->width) : 0;
}

std::vector<size_t> PartsPuzzle::tray_slots() const
{
    return free_item_slots(s_.tray_start, s_.placed, 0, 15);
}

// Returns a step, not a slot or a part number. The first gap in the order decides, and a part
// number found in no slot counts as missing.
std::optional<size_t> PartsPuzzle::first_missing_part() const
{
    for (size_t i = 0; i < kAssemblyOrder.size(); ++i) {
        const auto slot = std::find(s_.part_numbers.begin(), s_.part_numbers.end(), kAssemblyOrder[i]);
        if (slot == s_.part_numbers.end() || s_.placed[static_cast<size_t>(slot - s_.part_numbers.begin())] == 0)
            return i;
    }
    return std::nullopt;
}

// Shows the first fit.count free parts as a centred row and hides the rest. With a fit.width of
// 500 the row starts at (640 - 500) / 2 = 70, and a first part 100 wide puts the second at 170.
// widths runs parallel to slots, so one index must serve both.
void PartsPuzzle::layout_tray(EngineHost& host)
{
    const std::vector<size_t> slots = tray_slots();
    std::vector<int32_t> widths;
    for (size_t slot : slots) widths.push_back(part_width(host, slot));
    const TrayFit fit = fit_tray(widths);

    if (fit.count == slots.size()) {
        for (std::string_view arrow : {"leftarrow", "rightarrow"})
            if (const std::optional<ObjectId> o = host.find_object(arrow)) host.set_object_hidden(*o, true);
    }

    int32_t x = (640 - fit.width) / 2;
    for (size_t i = 0; i < slots.size(); ++i) {
        const std::optional<ObjectId> part = part_object(host, slots[i]);
        if (!part) continue;
        if (i < fit.count) {
            host.set_actor_pos(*part, static_cast<float>(x), kTrayY, 0.0f);
            host.set_object_hidden(*part, false);
            x += widths[i];
        } else {
            host.set_object_hidden(*part, true);
        }
    }
}

void PartsPuzzle::show_part_marker(EngineHost& host)
{
    // Both markers are hidden first because the next step may use the other one; with no step
    // missing they stay hidden.
    for (std::string_view name : {"a", "a1"})
        if (const std::optional<ObjectId> o = host.find_object(name)) host.set_object_hidden(*o, true);
    const std::optional<size_t> step = first_missing_part();
    if (!step) return;
    const Marker& m = kMarkers[*step];
    const std::optional<ObjectId> marker = host.find_object(m.name);
    if (!marker) return;
    const ViewOffset view = host.get_view_offset();
    const int32_t x = int32_t{view.x} + m.x;
    const int32_t y = int32_t{view.y} + m.y;
    host.set_object_hidden(*marker, false);
    host.set_object_pos(*marker, static_cast<float>(x), static_cast<float>(y));
    // A marker at 391 with a view x of -600 comes out at -209, past the left edge, so a scroll is
    // queued.
    if (x < 0) host.queue_scroll(320);
}

void PartsPuzzle::script_function(EngineHost& host, int32_t n, int32_t)
{
    int32_t total = 0;
    for (size_t slot = 0; slot < s_.placed.size(); ++slot)
        if (s_.placed[slot] == 0) total = wrapping_add32(total, part_width(host, slot));
    // While the free parts together are no wider than kTrayWidth there is nothing to scroll to,
    // and the arrows' calls are ignored.
    if (total < kTrayWidth + 1) return;

    const auto placed = [&](size_t slot) { return s_.placed[slot] != 0; };
    if (n == 20) s_.tray_start = step_tray_start(s_.tray_start, -1, placed);
    if (n == 30) s_.tray_start = step_tray_start(s_.tray_start, 1, placed);
    layout_tray(host);
    host.value_hook(0);
}

void PartsPuzzle::layout_strip(EngineHost& host)
{
    layout_tray(host);
}

void PartsPuzzle::pointer_moved(EngineHost& host, int32_t x, int32_t y)
{
    if (s_.dragging) {
        if (s_.held_part) host.drag_object(*s_.held_part, x, y);
        return;
    }
    // Holds the part number under the pointer; clearing it first makes -1 the answer when the
    // search finds none.
    base_.last_item = -1;
    for (size_t k = 0; k < kTraySlots; ++k) {
        // The search starts at tray_start and wraps at kTraySlots. Without the max, a negative
        // start would become a huge size_t.
        const size_t slot = (static_cast<size_t>(std::max<int16_t>(s_.tray_start, 0)) + k) % kTraySlots;
        if (s_.placed[slot] != 0) continue;
        const std::optional<ObjectId> part = part_object(host, slot);
        if (!part || host.object_hidden(*part)) continue;
        const std::optional<ObjectRect> r = host.object_bounds(*part);
        if (r && inside_open(*r, x, y)) {
            base_.last_item = s_.part_numbers[slot];
            return;
        }
    }
}

void PartsPuzzle::grab(EngineHost& host, int32_t x, int32_t y)
{
    // During a drag, a message, the intro or a bars request a press can only dismiss the message;
    // it neither tests the machine nor picks up a part.
    if (s_.dragging || base_.message_time > 0 || base_.intro_time != 0 || host.bars_request_pending()) {
        dismiss_message(*this, host);
        return;
    }
    if (x >= 546 && y < 64) {
        // The test button: the machine fails at the first step still missing.
        if (const std::optional<size_t> step = first_missing_part())
            host.queue_flow_step(fmt::format("movie fail{:02}", *step + 1));
        return;
    }
    for (size_t k = 0; k < kTraySlots; ++k) {
        const size_t slot = (static_cast<size_t>(std::max<int16_t>(s_.tray_start, 0)) + k) % kTraySlots;
        if (s_.placed[slot] != 0) continue;
        const std::optional<ObjectId> part = part_object(host, slot);
        if (!part || host.object_hidden(*part)) continue;
        const std::optional<ObjectRect> r = host.object_bounds(*part);
        if (!r || !inside_open(*r, x, y)) continue;

        host.grab_object(*part, x, y);
        s_.held_part = part;
        s_.dragging = true;
        s_.held_slot = static_cast<int16_t>(slot);
        // The home position has to be read before the part is pulled to z -50, or a missed drop
        // would put it back at that depth.
        const LogicPos3 home = host.object_position(*part).value_or(LogicPos3{});
        s_.home_x = home.x;
        s_.home_y = home.y;
        s_.home_z = home.z;
        host.set_actor_pos(*part, s_.home_x, s_.home_y, -50.0f);  // to the front
        break;
    }
    dismiss_message(*this, host);
}

void PartsPuzzle::button_down(EngineHost& host, const InputEvent& event)
{
    grab(host, event.x, event.y);
}

void PartsPuzzle::drop(EngineHost& host, int32_t x, int32_t y)
{
    if (!s_.dragging) return;
    s_.dragging = false;
    base_.last_item = -1;
    // Emptying held_part along with dragging ends the drag on every path below, whether the part
    // fits or not.
    const std::optional<ObjectId> part = std::exchange(s_.held_part, std::nullopt);
    if (!part) return;

    const size_t slot = static_cast<size_t>(std::clamp<int16_t>(s_.held_slot, 0, 14));
    const int16_t n = s_.part_numbers[slot];
    const std::optional<size_t> next = first_missing_part();
    // Only the part of the first open step is accepted, so the right place at the wrong time is a
    // miss too.
    const bool right = next && kAssemblyOrder[*next] == n;

    const std::optional<ObjectId> target = host.find_object_nth(
        fmt::format("part{:02}", kPartTargets[static_cast<size_t>(std::clamp<int16_t>(n, 0, 14))] + 1), 0);
    const ViewOffset view = host.get_view_offset();
    bool fits = false;
    if (target) {
        if (const std::optional<ObjectRect> r = host.object_bounds(*target)) {
            // The part's x is measured in the scrolled machine; y is not scrolled.
            const float px = static_cast<float>(int64_t{x} - view.x);
            const float py = static_cast<float>(y);
            // Left and top edges count here, right and bottom do not. With a view x of -600 a
            // pointer at 100 is tested as 700.
            fits = r->x <= px && px < r->x + r->width && r->y <= py && py < r->y + r->height && right;
        }
    }

    if (!fits) {
        host.set_actor_pos(*part, s_.home_x, s_.home_y, s_.home_z);
        host.object_command(*part, "apply_scroll", {});
        host.grab_offset(*part);
        host.play_sound(kMissSounds[host.host_random() % kMissSounds.size()], "qj", false);
        return;
    }

    host.play_sound(kFitSounds[host.host_random() % kFitSounds.size()], "qj", false);
    host.object_command(*part, "e0_vt4c", {});
    host.set_object_hidden(*target, false);
    // Must come before layout_tray, show_part_marker and finished, which all work from placed;
    // otherwise the fitted part would be laid out again.
    s_.placed[slot] = 1;
    host.grab_offset(*part);
    host.set_object_hidden(*part, true);
    layout_tray(host);
    show_part_marker(host);
    host.value_hook(0);
    if (finished() && !base_.result_recorded) {
        record_game_result(base_, host);
        host.queue_flow_step("movie final");
    }
}

void PartsPuzzle::button_up(EngineHost& host, const InputEvent& event)
{
    drop(host, event.x, event.y);
}

// Puts the part back at its home position as a missed drop does, but without the miss sound.
void PartsPuzzle::cancel_drag(EngineHost& host)
{
    if (!s_.dragging) return;
    if (const std::optional<ObjectId> part = std::exchange(s_.held_part, std::nullopt)) {
        host.set_actor_pos(*part, s_.home_x, s_.home_y, s_.home_z);
        host.grab_offset(*part);
    }
    s_.dragging = false;
    base_.last_item = -1;
}

void PartsPuzzle::key_down(EngineHost& host, const InputEvent& event)
{
    if (scene_key_prelude(*this, host, event) != KeyStep::Action) return;
    host.player_action_key();
    grab(host, -1, -1);
}

void PartsPuzzle::key_up(EngineHost& host, const InputEvent& event)
{
    // drop returns at once when nothing is being dragged, so releasing the key has no effect then.
    if (event.kind == kEnterKind || event.code == kKeySpace) drop(host, -1, -1);
}

bool PartsPuzzle::input_blocked(EngineHost& host)
{
    return s_.dragging || SceneLogic::input_blocked(host);
}

bool PartsPuzzle::finished() const
{
    return std::all_of(s_.placed.begin(), s_.placed.end(), [](int16_t p) { return p != 0; });
}

void PartsPuzzle::on_win(EngineHost& host)
{
    // drop may have recorded the win already; without this test the result and the final movie
    // would come twice.
    if (base_.result_recorded) return;
    record_game_result(base_, host);
    host.queue_flow_step("movie final");
}

// Only the "final" movie moves the flow on; a "fail" movie ends with nothing recorded.
void PartsPuzzle::movie_finished(EngineHost& host)
{
    if (!base_.result_recorded) return;
    check_high_score(base_, host);
    // game_var(0) chooses the way on: any value but zero leads to cbbgt01, zero to cbload01.
    host.queue_flow_step(host.game_var(0) != 0 ? "script trans2 cbbgt01" : "script trans3 cbload01");
}

void PartsPuzzle::scroll_by(EngineHost& host, int32_t dx, int32_t dy)
{
    scroll_scene_base(base_, host, dx, dy);
    if (!s_.dragging || !s_.held_part) return;
    // The held part stays under the pointer while the machine scrolls.
    if (const std::optional<LogicPos3> p = host.object_position(*s_.held_part))
        host.set_actor_pos(*s_.held_part, p->x - static_cast<float>(dx), p->y, p->z);
    host.object_command(*s_.held_part, "apply_scroll", {});
}

void PartsPuzzle::enter(EngineHost& host)
{
    s_.placed.fill(0);
    s_.held_part.reset();
    s_.dragging = false;
    base_.area = 4;
    base_.game = 5;
    base_.last_item = -1;
    setup_hud_icons(base_, host);
    host.load_sound_bank("parts");
    host.load_sound_bank("cbpuzb");
    s_.test_sprite = host.spawn_sprite("test", 545.0f, 0.0f, 10100.0f);
    // Each draw is handed the slots filled so far, an empty span for slot 0, to keep numbers from
    // repeating. first_missing_part needs every part number in some slot, or its step could never
    // be completed.
    for (size_t slot = 0; slot < s_.part_numbers.size(); ++slot)
        s_.part_numbers[slot] = draw_untaken(host, 15, std::span(s_.part_numbers.data(), slot));
    layout_tray(host);
    host.value_hook(0);
}

void PartsPuzzle::leave(EngineHost& host)
{
    // The exchange empties test_sprite, so a second call removes nothing.
    if (const std::optional<ObjectId> sprite = std::exchange(s_.test_sprite, std::nullopt)) host.remove_object(*sprite);
}

}  // namespace vask
