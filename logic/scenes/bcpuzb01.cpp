/*
 * Runs the drag and drop of the gadgets around one table, s_.placed: tray layout, hit test,
 * scrolling and the finished test all read it, and a right drop in button_up sets an entry to 1. A
 * press finds a free gadget under the pointer and remembers its slot and home position, moves drag
 * it, and the release compares the number in the target's name with the slot. Slots count from 0
 * but gadget numbers and table entries from 1, hence the slot + 1 throughout. The last right drop
 * records the result and queues the script that leaves the scene.
 */
#include "logic/scenes/bcpuzb01.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <span>

#include "base/arith.hpp"
#include "base/text.hpp"
#include "logic/base.hpp"
#include "logic/scenes/shared.hpp"
#include "logic/scenes/tray.hpp"

namespace vask {

namespace {

struct Place {
    int16_t x, y;
};
// Where each gadget 1..15 rests on its place.
constexpr std::array<Place, 15> kPlaces = {{
    {268, 129},
    {167, 235},
    {149, 315},
    {360, 223},
    {307, 234},
    {171, 155},
    {260, 45},
    {247, 237},
    {389, 141},
    {372, 69},
    {195, 50},
    {325, 124},
    {386, 317},
    {229, 307},
    {298, 303},
}};

// Screen height in pixels on which the vertical middle of a tray gadget lies.
constexpr float kTrayMiddle = 434;

std::string gadget_name(size_t number)
{
    return fmt::format("gadget{}", number);
}

struct Size {
    int32_t width = 0, height = 0;
};

// A missing object, or one without bounds, counts as 0 by 0 and so takes no room in the tray.
Size object_size(EngineHost& host, const std::optional<ObjectId>& object)
{
    if (!object) return {};
    const std::optional<ObjectRect> r = host.object_bounds(*object);
    if (!r) return {};
    return {saturating_cast<int32_t>(r->width), saturating_cast<int32_t>(r->height)};
}

// The first ANIM or 2DOB object of that name: the gadget drawn on its place.
std::optional<ObjectId> find_anim_object(EngineHost& host, std::string_view name)
{
    // The tag has to be tested because the gadget in the tray is looked up under the same name.
    for (const ObjectInfo& info : host.scene_objects())
        if ((iequals(info.tag, "ANIM") || iequals(info.tag, "2DOB")) && iequals(info.name, name)) return info.object;
    return std::nullopt;
}

constexpr bool is_blank(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

}  // namespace

int32_t gadget_place_number(std::string_view name)
{
    // "place07" and "place 7" both give 7, but "place7" leaves "e7", which stops at the letter and
    // gives 0. Two characters hold at most 99, so the sum cannot overflow.
    std::string_view tail = name.size() > 2 ? name.substr(name.size() - 2) : name;
    while (!tail.empty() && is_blank(tail.front())) tail.remove_prefix(1);
    bool negative = false;
    if (!tail.empty() && (tail.front() == '+' || tail.front() == '-')) {
        negative = tail.front() == '-';
        tail.remove_prefix(1);
    }
    int32_t value = 0;
    for (char c : tail) {
        if (c < '0' || c > '9') break;
        value = value * 10 + (c - '0');
    }
    return negative ? -value : value;
}

GadgetPuzzle::GadgetPuzzle() : BasicSceneLogic(new_scene_base(2, 5)) {}

std::unique_ptr<SceneLogic> new_bcpuzb01_scene(std::string_view, int16_t, int16_t)
{
    return std::make_unique<GadgetPuzzle>();
}

std::vector<size_t> GadgetPuzzle::gadget_tray_slots() const
{
    // The subspan drops the unused entry 0, so that an index into it is a slot number.
    return free_item_slots(s_.tray_start, std::span(s_.placed).subspan<1, 15>(), 0, 15);
}

// Looks through the slots from the tray's start and wraps round, returning the first free, visible
// gadget whose bounds hold the point. A point exactly on an edge does not count.
std::optional<size_t> GadgetPuzzle::gadget_at(EngineHost& host, int32_t x, int32_t y) const
{
    const float px = static_cast<float>(x);
    const float py = static_cast<float>(y);
    // A negative start would become a huge index when cast to size_t, so it is raised to 0 first.
    const size_t start = static_cast<size_t>(std::max<int16_t>(s_.tray_start, 0));
    for (size_t k = 0; k < kTraySlots; ++k) {
        const size_t slot = (start + k) % kTraySlots;
        if (s_.placed[slot + 1] != 0) continue;
        const std::optional<ObjectId> gadget = host.find_object(gadget_name(slot + 1));
        if (!gadget || host.object_hidden(*gadget)) continue;
        const std::optional<ObjectRect> r = host.object_bounds(*gadget);
        if (r && r->y < py && r->x < px && px < r->x + r->width && py < r->y + r->height) return slot;
    }
    return std::nullopt;
}

// Shows as many free gadgets as fit_tray says will fit, side by side and centred as a group, and
// hides the rest. It reads s_.placed, so a change there must come before the call.
void GadgetPuzzle::layout_gadget_tray(EngineHost& host)
{
    const std::vector<size_t> slots = gadget_tray_slots();
    std::vector<std::optional<ObjectId>> gadgets;
    std::vector<Size> sizes;
    std::vector<int32_t> widths;
    for (size_t slot : slots) {
        gadgets.push_back(host.find_object(gadget_name(slot + 1)));
        sizes.push_back(object_size(host, gadgets.back()));
        widths.push_back(sizes.back().width);
    }
    const TrayFit fit = fit_tray(widths);
    if (fit.count == slots.size()) {
        for (std::string_view arrow : {"arrowleft", "arrowright"})
            if (const std::optional<ObjectId> o = host.find_object(arrow)) host.set_object_hidden(*o, true);
    }
    // Centres the row on a screen 640 wide: a fitted width of 500 starts at x = 70. Each shown
    // gadget then moves x on by its own width.
    int32_t x = (640 - fit.width) / 2;
    for (size_t i = 0; i < slots.size(); ++i) {
        if (!gadgets[i]) continue;
        if (i < fit.count) {
            host.set_object_hidden(*gadgets[i], false);
            // Centred on the tray's middle line.
            host.set_actor_pos(*gadgets[i], static_cast<float>(x),
                               kTrayMiddle - static_cast<float>(sizes[i].height / 2), 0.0f);
            x += sizes[i].width;
        } else {
            host.set_object_hidden(*gadgets[i], true);
        }
    }
}

// While this is true a press can do no more than dismiss a message, and script functions are
// ignored.
bool GadgetPuzzle::busy(EngineHost& host) const
{
    return s_.dragging || base_.message_time > 0 || base_.intro_time != 0 || host.bars_request_pending();
}

void GadgetPuzzle::enter(EngineHost& host)
{
    s_.placed.fill(0);
    s_.held_gadget.reset();
    s_.dragging = false;
    base_.area = 2;
    base_.game = 5;
    base_.last_item = -1;
    s_.last_sound.clear();
    setup_hud_icons(base_, host);
    host.load_sound_bank("gadgets");
    host.load_sound_bank("bcpuzb");
    layout_gadget_tray(host);
}

void GadgetPuzzle::pointer_moved(EngineHost& host, int32_t x, int32_t y)
{
    if (s_.dragging) {
        if (s_.held_gadget) host.drag_object(*s_.held_gadget, x, y);
        return;
    }
    const std::optional<size_t> slot = gadget_at(host, x, y);
    base_.last_item = slot ? static_cast<int16_t>(*slot) : int16_t{-1};
}

void GadgetPuzzle::button_down(EngineHost& host, const InputEvent& event)
{
    if (busy(host)) {
        dismiss_message(*this, host);
        return;
    }
    const std::optional<size_t> slot = gadget_at(host, event.x, event.y);
    const std::optional<ObjectId> gadget = slot ? host.find_object(gadget_name(*slot + 1)) : std::nullopt;
    // A press beside the gadgets still dismisses a message.
    if (!gadget) {
        dismiss_message(*this, host);
        return;
    }
    if (!s_.last_sound.empty()) host.stop_sound(s_.last_sound);
    s_.last_sound.clear();
    for (const ObjectInfo& info : host.scene_objects()) {
        if (info.object == *gadget) {
            s_.last_sound = info.name;
            break;
        }
    }
    host.grab_object(*gadget, event.x, event.y);
    s_.held_gadget = gadget;
    s_.dragging = true;
    s_.held_slot = static_cast<int16_t>(*slot);
    // The home position must be read before the move to depth -50 below, or a gadget sent home
    // would stay in front of the others.
    const LogicPos3 home = host.object_position(*gadget).value_or(LogicPos3{});
    s_.home_x = home.x;
    s_.home_y = home.y;
    s_.home_z = home.z;
    host.set_actor_pos(*gadget, s_.home_x, s_.home_y, -50.0f);  // to the front
    dismiss_message(*this, host);
}

// The exchange empties held_gadget as it reads it, so a second call does nothing. The dragging
// flag is left to the caller.
void GadgetPuzzle::send_gadget_home(EngineHost& host)
{
    if (const std::optional<ObjectId> gadget = std::exchange(s_.held_gadget, std::nullopt)) {
        host.set_actor_pos(*gadget, s_.home_x, s_.home_y, s_.home_z);
        host.grab_offset(*gadget);
    }
}

// Both callers test result_recorded first, so that one game is not recorded twice.
void GadgetPuzzle::record_and_leave(EngineHost& host)
{
    check_high_score(base_, host);
    record_game_result(base_, host);
    host.queue_flow_step(host.game_var(0) != 0 ? "script trans2 bcbgt01" : "script trans3 bcload01");
}

void GadgetPuzzle::button_up(EngineHost& host, const InputEvent& event)
{
    if (!s_.dragging) return;
    s_.dragging = false;
    base_.last_item = -1;
    if (!s_.held_gadget) return;

    const std::optional<ObjectId> target = host.object_at(event.x, event.y);
    if (!target) {
        send_gadget_home(host);
        return;
    }
    // A place ending in 07 gives 7 and accepts only held slot 6. Names without a number give 0 and
    // count as a wrong drop, while a drop on no object goes home without a sound.
    const int32_t d = gadget_place_number(host.object_name(*target));
    // The number comes from scene data: only a place of the held gadget is written.
    if (d - 1 != s_.held_slot || d < 1 || d > 15) {
        host.play_sound("wrong", "bcpuzb", false);
        send_gadget_home(host);
        return;
    }

    const ObjectId gadget = *s_.held_gadget;
    if (const std::optional<ObjectId> shown = find_anim_object(host, gadget_name(static_cast<size_t>(d))))
        host.set_object_hidden(*shown, false);
    host.play_sound("right", "bcpuzb", false);
    // kPlaces starts at gadget 1 and s_.placed at the unused entry 0: gadget 7 rests at
    // kPlaces[6], which is (260, 45), and sets placed[7]. Depth -25 keeps it behind a gadget being
    // dragged at -50.
    const Place& place = kPlaces[static_cast<size_t>(d - 1)];
    host.set_actor_pos(gadget, place.x, place.y, -25.0f);
    // Must precede the layout, which would otherwise put the gadget back in the tray, and
    // finished(), which would miss the last one.
    s_.placed[static_cast<size_t>(d)] = 1;
    layout_gadget_tray(host);
    if (finished() && !base_.result_recorded) record_and_leave(host);
    host.grab_offset(gadget);
    s_.held_gadget.reset();
}

// Numbers up to 15 play the sound of a gadget not yet placed; 20 and 30 scroll the tray back and
// forward.
void GadgetPuzzle::script_function(EngineHost& host, int32_t n, int32_t)
{
    if (busy(host) || n < 0) return;
    if (n <= 15) {
        if (s_.placed[static_cast<size_t>(n)] != 0) return;
        if (!s_.last_sound.empty()) host.stop_sound(s_.last_sound);
        s_.last_sound = gadget_name(static_cast<size_t>(n));
        host.play_sound(s_.last_sound, "gadgets", false);
        return;
    }
    int32_t total = 0;
    for (size_t slot = 0; slot < kTraySlots; ++slot)
        if (s_.placed[slot + 1] == 0) total += object_size(host, host.find_object(gadget_name(slot + 1))).width;
    // When the free gadgets together are no wider than the tray, there is nothing to scroll.
    if (total < kTrayWidth + 1) return;
    const auto placed = [&](size_t slot) { return s_.placed[slot + 1] != 0; };
    if (n == 20) s_.tray_start = step_tray_start(s_.tray_start, -1, placed);
    if (n == 30) s_.tray_start = step_tray_start(s_.tray_start, 1, placed);
    layout_gadget_tray(host);
}

void GadgetPuzzle::layout_strip(EngineHost& host)
{
    layout_gadget_tray(host);
}

bool GadgetPuzzle::condition(EngineHost&, int32_t n, int32_t)
{
    // Hotspot conditions pass any number; only the table's own entries answer.
    if (n < 0 || n >= static_cast<int32_t>(s_.placed.size())) return false;
    return s_.placed[static_cast<size_t>(n)] == 0;
}

// Ends a drag without judging the drop: the gadget goes home and no sound plays.
void GadgetPuzzle::cancel_drag(EngineHost& host)
{
    if (!s_.dragging) return;
    send_gadget_home(host);
    s_.dragging = false;
    base_.last_item = -1;
}

void GadgetPuzzle::key_down(EngineHost& host, const InputEvent& event)
{
    if (scene_key_prelude(*this, host, event) != KeyStep::Action) return;
    host.player_action_key();
    // The action key acts as a press at (-1, -1), outside the screen, so its use is to dismiss a
    // message.
    button_down(host, InputEvent{-1, -1, event.kind, event.code});
}

void GadgetPuzzle::key_up(EngineHost& host, const InputEvent& event)
{
    // Without a drag under way button_up returns at once.
    if (event.kind == kEnterKind || event.code == kKeySpace)
        button_up(host, InputEvent{-1, -1, event.kind, event.code});
}

bool GadgetPuzzle::input_blocked(EngineHost& host)
{
    return s_.dragging || SceneLogic::input_blocked(host);
}

bool GadgetPuzzle::finished() const
{
    // Entry 0 is left out because no drop ever sets it; counting it would keep the puzzle
    // unfinished.
    return std::all_of(s_.placed.begin() + 1, s_.placed.end(), [](int16_t p) { return p != 0; });
}

void GadgetPuzzle::on_win(EngineHost& host)
{
    // Covers a win that comes by another way than the last drop, which has already recorded its
    // result.
    if (!base_.result_recorded) record_and_leave(host);
}

}  // namespace vask
