/*
 * Runs a weighing puzzle in which items are dragged from a scrolling shelf onto two pans until
 * everything is placed and both sides weigh the same. A press picks an item from the shelf or a
 * pan, pointer movement drags it, and a release puts it in a free pan slot or sends it back. The
 * pan arrays hold item indices with -1 for an empty slot, while item_state is 0 for shelf items
 * and 1 for those on a pan, and the two must change together. After a change the pans are drawn
 * again by show_weight and the shelf by layout_shelf.
 */
#include "logic/scenes/dgpuzb01.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#include "base/arith.hpp"
#include "base/text.hpp"
#include "logic/base.hpp"

namespace vask {

namespace {

// They sum to 46, so a balanced scale holds 23 on each pan.
constexpr std::array<int16_t, kBootyItems> kWeights = {3, 5, 1, 4, 4, 4, 3, 3, 4, 2, 3, 5, 1, 2, 2};

// Top left corner of an item in a pan slot while the scale is level.
struct SlotPlace {
    int32_t x = 0, y = 0;
};
// Slots are filled in this order, which is not left to right. The right pan uses the same places
// shifted by 386, so its first slot is at x = 473.
constexpr std::array<SlotPlace, kPanSlots> kLeftSlots = {
    {{87, 200}, {122, 200}, {100, 225}, {135, 225}, {158, 200}, {64, 225}, {56, 200}, {171, 225}}};
constexpr int32_t kRightPanShift = 386;

constexpr int32_t kShelfWidth = 570;
constexpr int32_t kShelfGap = 5;
constexpr float kShelfY = 416.0f;
constexpr float kCarriedDepth = -500.0f;
constexpr int16_t kMaxTilt = 5;
constexpr int32_t kTiltStep = 12;  // pixels per unit of weight difference
constexpr int32_t kTurnBack = 20;
constexpr int32_t kTurnOn = 30;
// Marks in return_pos that the carried item came from a pan and has no shelf position to go back
// to.
constexpr LogicPos3 kFromPan = {-1.0f, -1.0f, -1.0f};

// An item's object with the rectangle the scene tests: the position's corner
// and the bounds' size (each 0 when the host has none).
struct Item {
    std::optional<ObjectId> object;
    ObjectRect rect;
    LogicPos3 position;
};
Item item_object(EngineHost& host, size_t n)
{
    Item item;
    item.object = host.find_object(booty_name(n));
    if (!item.object) return item;
    if (const std::optional<LogicPos3> p = host.object_position(*item.object)) {
        item.position = *p;
        item.rect.x = p->x;
        item.rect.y = p->y;
    }
    if (const std::optional<ObjectRect> r = host.object_bounds(*item.object)) {
        item.rect.width = r->width;
        item.rect.height = r->height;
    }
    return item;
}

// Points on the border do not count, so an item without bounds, whose size is 0, is never hit.
bool strictly_contains(const ObjectRect& r, int32_t x, int32_t y)
{
    const auto px = static_cast<float>(x), py = static_cast<float>(y);
    return r.x < px && px < r.x + r.width && r.y < py && py < r.y + r.height;
}

// The gap is added to each item, the last one included.
int32_t shelf_width_of(const Item& item)
{
    return saturating_cast<int32_t>(item.rect.width) + kShelfGap;
}

void set_shown(EngineHost& host, std::string_view name, bool shown)
{
    // Calls the host only when the state differs: object_hidden equal to shown means the object is
    // in the wrong state.
    const std::optional<ObjectId> o = host.find_object(name);
    if (o && host.object_hidden(*o) == shown) host.set_object_hidden(*o, !shown);
}

}  // namespace

int16_t booty_weight(size_t item)
{
    // An index past the table weighs nothing instead of reading beyond it.
    return item < kBootyItems ? kWeights[item] : int16_t{0};
}

std::string booty_name(size_t item)
{
    // Object names count from 1, so item 0 is booty1.
    return fmt::format("booty{}", item + 1);
}

BalancePuzzle::BalancePuzzle() : BasicSceneLogic(new_scene_base(3, 5)) {}

namespace {

// The items in shelf order: from shelf_start on, wrapping.
std::array<size_t, kBootyItems> shelf_order(int16_t shelf_start)
{
    std::array<size_t, kBootyItems> order{};
    // The second modulo brings a negative start into range: -1 becomes 14. A start of 13 gives the
    // order 13, 14, 0, 1 and so on.
    const auto start = static_cast<size_t>((shelf_start % 15 + 15) % 15);
    for (size_t i = 0; i < kBootyItems; ++i) order[i] = (start + i) % kBootyItems;
    return order;
}

}  // namespace

// Empties both pans and returns all items to the shelf. The layout comes last because it reads the
// item_state that was just cleared.
void BalancePuzzle::enter(EngineHost& host)
{
    s_.left_pan.fill(-1);
    s_.right_pan.fill(-1);
    s_.item_state.fill(0);
    s_.return_pos = LogicPos3{};
    s_.carried.reset();
    s_.dragging = false;
    s_.tilt_sign.reset();
    base_.last_item = -1;
    base_.area = 3;
    base_.game = 5;
    setup_hud_icons(base_, host);
    host.load_sound_bank("booty");
    host.load_sound_bank("dgpuzb");
    layout_shelf(host);
}

int16_t BalancePuzzle::pan_weight(bool right) const
{
    int32_t sum = 0;
    // Empty slots are skipped before the cast, which would turn -1 into a huge index.
    for (const int16_t item : right ? s_.right_pan : s_.left_pan)
        if (item >= 0) sum += booty_weight(static_cast<size_t>(item));
    return static_cast<int16_t>(sum);
}

// Places as many shelf items as fit from shelf_start on, centred in 640 pixels, and hides the
// rest. Items 45 wide take 50 each, so 11 fit in 570 and the row starts at x = (640 - 550) / 2 =
// 45.
void BalancePuzzle::layout_shelf(EngineHost& host)
{
    std::vector<Item> shelf;
    for (const size_t n : shelf_order(s_.shelf_start)) {
        if (s_.item_state[n] != 0) continue;
        Item item = item_object(host, n);
        if (item.object) shelf.push_back(item);
    }
    int32_t total = 0;
    size_t fitting = 0;
    for (const Item& item : shelf) {
        // Stops at the first item that does not fit, even if a later one is narrower, so that the
        // shelf keeps its order.
        if (total + shelf_width_of(item) > kShelfWidth) break;
        total += shelf_width_of(item);
        ++fitting;
    }
    // The arrows appear only while some shelf items are out of sight.
    set_shown(host, "arrowleft", fitting < shelf.size());
    set_shown(host, "arrowright", fitting < shelf.size());

    int32_t x = (640 - total) / 2;
    for (size_t i = 0; i < shelf.size(); ++i) {
        const ObjectId o = *shelf[i].object;
        if (i >= fitting) {
            host.set_object_hidden(o, true);
            continue;
        }
        if (host.object_hidden(o)) host.set_object_hidden(o, false);
        host.set_actor_pos(o, static_cast<float>(x), kShelfY, 0.0f);
        host.set_shadow_shown(o, true);
        x += shelf_width_of(shelf[i]);
    }
}

// Scrolls the shelf by one item when the shelf items together are wider than the shelf. An
// argument that is neither of the two turn codes only lays the shelf out again.
void BalancePuzzle::script_function(EngineHost& host, int32_t a, int32_t)
{
    int32_t all = 0;
    for (size_t n = 0; n < kBootyItems; ++n) {
        if (s_.item_state[n] != 0) continue;
        const Item item = item_object(host, n);
        if (item.object) all += shelf_width_of(item);
    }
    if (all <= kShelfWidth) return;

    const int32_t step = a == kTurnBack ? -1 : a == kTurnOn ? 1 : 0;
    if (step != 0) {
        // Steps over items lying on a pan, so one turn always changes the first item shown. The
        // count bounds the search to one full round.
        for (size_t n = 0; n < kBootyItems; ++n) {
            s_.shelf_start = static_cast<int16_t>(((s_.shelf_start + step) % 15 + 15) % 15);
            if (s_.item_state[static_cast<size_t>(s_.shelf_start)] == 0) break;
        }
    }
    layout_shelf(host);
}

void BalancePuzzle::layout_strip(EngineHost& host)
{
    layout_shelf(host);
}

// Shows the sign for the current tilt, moves the items on both pans to match and returns the full
// weight difference. With 10 on the left and 7 on the right it shows left3, adds 36 to y on the
// left and takes 36 off on the right.
int16_t BalancePuzzle::show_weight(EngineHost& host)
{
    const int16_t left = pan_weight(false), right = pan_weight(true);
    // The old sign is hidden before a new one is looked up; equal pans leave none showing.
    if (const std::optional<ObjectId> sign = std::exchange(s_.tilt_sign, std::nullopt))
        host.set_object_hidden(*sign, true);

    const auto d = static_cast<int16_t>(std::abs(left - right));
    // The picture stops at 5, so a difference of 9 tilts by 60 pixels, while the caller still gets
    // 9.
    const int16_t t = std::min(d, kMaxTilt);
    int32_t left_offset = 0, right_offset = 0;
    if (left > right) {
        s_.tilt_sign = host.find_object(fmt::format("left{}", t));
        left_offset = kTiltStep * t;
        right_offset = -kTiltStep * t;
    } else if (right > left) {
        s_.tilt_sign = host.find_object(fmt::format("right{}", t));
        left_offset = -kTiltStep * t;
        right_offset = kTiltStep * t;
    }
    if (s_.tilt_sign) host.set_object_hidden(*s_.tilt_sign, false);

    const auto place_pan = [&](const std::array<int16_t, kPanSlots>& pan, int32_t shift, int32_t offset) {
        for (size_t slot = 0; slot < kPanSlots; ++slot) {
            if (pan[slot] < 0) continue;
            const std::optional<ObjectId> o = host.find_object(booty_name(static_cast<size_t>(pan[slot])));
            if (!o) continue;
            // Depth is taken from the tilted y, so it has to be worked out after the offset.
            const int32_t y = kLeftSlots[slot].y + offset;
            host.set_actor_pos(*o, static_cast<float>(kLeftSlots[slot].x + shift), static_cast<float>(y),
                               static_cast<float>(-y));
        }
    };
    place_pan(s_.left_pan, 0, left_offset);
    place_pan(s_.right_pan, kRightPanShift, right_offset);
    return d;
}

void BalancePuzzle::pointer_moved(EngineHost& host, int32_t x, int32_t y)
{
    if (s_.dragging) {
        if (s_.carried) host.drag_object(*s_.carried, x, y);
        return;
    }
    // While nothing is dragged, last_item names the visible shelf item under the pointer, or -1.
    // Pan items are not looked at.
    base_.last_item = -1;
    for (const size_t n : shelf_order(s_.shelf_start)) {
        if (s_.item_state[n] != 0) continue;
        const Item item = item_object(host, n);
        if (!item.object || host.object_hidden(*item.object)) continue;
        if (strictly_contains(item.rect, x, y)) {
            base_.last_item = static_cast<int16_t>(n);
            return;
        }
    }
}

// Used for shelf and pan items alike. It sets return_pos to the current position, so the pan
// branch of button_down must write kFromPan after this call.
void BalancePuzzle::pick_up(EngineHost& host, ObjectId object, size_t item, const LogicPos3& at, int32_t x, int32_t y)
{
    s_.carried = object;
    host.grab_object(object, x, y);
    host.set_shadow_shown(object, true);
    s_.dragging = true;
    s_.carried_item = static_cast<int16_t>(item);
    host.set_actor_pos(object, at.x, at.y, kCarriedDepth);
    s_.return_pos = at;
}

void BalancePuzzle::button_down(EngineHost& host, const InputEvent& event)
{
    const int32_t x = event.x, y = event.y;
    const SceneBase& b = base_;
    // Picking up waits until messages, the intro and a pending bars request are over; the
    // dismissal at the end runs regardless.
    if (!s_.dragging && b.message_time <= 0 && b.intro_time == 0 && !host.bars_request_pending()) {
        bool taken = false;
        for (const size_t n : shelf_order(s_.shelf_start)) {
            if (s_.item_state[n] != 0) continue;
            const Item item = item_object(host, n);
            if (!item.object || host.object_hidden(*item.object) || !strictly_contains(item.rect, x, y)) continue;
            pick_up(host, *item.object, n, item.position, x, y);
            taken = true;
            break;
        }
        // The right pan's items are picked a little inside their rectangles.
        for (const bool right : {false, true}) {
            std::array<int16_t, kPanSlots>& pan = right ? s_.right_pan : s_.left_pan;
            for (size_t slot = 0; slot < kPanSlots && !taken; ++slot) {
                if (pan[slot] < 0) continue;
                const auto n = static_cast<size_t>(pan[slot]);
                const Item item = item_object(host, n);
                if (!item.object || host.object_hidden(*item.object)) continue;
                ObjectRect r = item.rect;
                // Five pixels are taken off on each side.
                if (right) r = ObjectRect{r.x + 5, r.y + 5, r.width - 10, r.height - 10};
                if (!strictly_contains(r, x, y)) continue;
                pick_up(host, *item.object, n, item.position, x, y);
                // The item counts as a shelf item from here on, but the shelf is laid out only at
                // the drop, so it does not shift during the drag.
                s_.item_state[n] = 0;
                s_.return_pos = kFromPan;
                // The slot must be empty before show_weight, which would otherwise move the
                // carried item back onto the pan.
                pan[slot] = -1;
                show_weight(host);
                taken = true;
            }
        }
    }
    dismiss_message(*this, host);
}

void BalancePuzzle::put_back(EngineHost& host)
{
    const std::optional<ObjectId> carried = std::exchange(s_.carried, std::nullopt);
    if (!carried) return;
    // An item from a pan already has state 0, so laying out the shelf finds it a place; a shelf
    // item just returns to its old position.
    if (s_.return_pos == kFromPan)
        layout_shelf(host);
    else
        host.set_actor_pos(*carried, s_.return_pos.x, s_.return_pos.y, s_.return_pos.z);
    host.grab_offset(*carried);
}

// Ends the drag on every path. The item lands in the first free slot of the pan under the pointer;
// with no object there it goes back silently, and with another object or a full pan it goes back
// with a message and a sound.
void BalancePuzzle::button_up(EngineHost& host, const InputEvent& event)
{
    if (!s_.dragging) return;
    s_.dragging = false;
    base_.last_item = -1;

    const std::optional<ObjectId> target = host.object_at(event.x, event.y);
    if (!target) {
        put_back(host);
        return;
    }
    std::string name;
    for (const ObjectInfo& info : host.scene_objects())
        if (info.object == *target) {
            name = info.name;
            break;
        }
    const bool right = iequals(name, "right");
    std::array<int16_t, kPanSlots>* pan = right ? &s_.right_pan : iequals(name, "left") ? &s_.left_pan : nullptr;
    std::optional<size_t> slot;
    // The test of pan comes first because it is null when the target is neither pan.
    for (size_t i = 0; pan && i < kPanSlots && !slot; ++i)
        if ((*pan)[i] < 0) slot = i;
    if (!slot || !s_.carried) {
        set_text_line(base_, host, 0, 1, 1, 2.5f);
        host.play_sound("hit01", "dgpuzb", false);
        put_back(host);
        return;
    }

    (*pan)[*slot] = s_.carried_item;
    const SlotPlace place = kLeftSlots[*slot];
    const ObjectId carried = *std::exchange(s_.carried, std::nullopt);
    // This is the level position; show_weight below corrects it for the tilt.
    host.set_actor_pos(carried, static_cast<float>(place.x + (right ? kRightPanShift : 0)), static_cast<float>(place.y),
                       static_cast<float>(-place.y));
    host.set_shadow_shown(carried, true);
    // Must be set before layout_shelf, which would put the item back on the shelf, and before
    // finished, which counts it.
    s_.item_state[static_cast<size_t>(std::clamp<int16_t>(s_.carried_item, 0, kBootyItems - 1))] = 1;
    host.grab_offset(carried);
    const int16_t d = show_weight(host);
    layout_shelf(host);
    if (!finished()) {
        // A difference at the tilt limit has its own sound; smaller ones draw one of three.
        if (d >= kMaxTilt) {
            host.play_sound("scaledropfull", "dgpuzb", false);
        } else {
            static constexpr std::array<std::string_view, 3> kSlides = {"boxfall1", "slidedown", "slideup"};
            host.play_sound(kSlides[host.host_random() % kSlides.size()], "dgpuzb", false);
        }
        return;
    }
    on_win(host);
}

// Ends a drag without treating it as a drop: the item goes back as in put_back, and no pan is
// looked up.
void BalancePuzzle::cancel_drag(EngineHost& host)
{
    if (s_.dragging && s_.carried) {
        const ObjectId carried = *std::exchange(s_.carried, std::nullopt);
        if (s_.return_pos == kFromPan) {
            host.grab_offset(carried);
            layout_shelf(host);
        } else {
            host.set_actor_pos(carried, s_.return_pos.x, s_.return_pos.y, s_.return_pos.z);
            host.grab_offset(carried);
        }
    }
    // Also clears an item left in carried when no drag was running.
    s_.carried.reset();
    s_.dragging = false;
    base_.last_item = -1;
}

void BalancePuzzle::key_down(EngineHost& host, const InputEvent& event)
{
    if (scene_key_prelude(*this, host, event) != KeyStep::Action) return;
    host.player_action_key();
    // The point (-1, -1) lies outside the shelf and pan places, so a key picks nothing up and only
    // dismisses a message.
    button_down(host, InputEvent{-1, -1, event.kind, event.code});
}

void BalancePuzzle::key_up(EngineHost& host, const InputEvent& event)
{
    if (event.kind == kEnterKind || event.code == kKeySpace)
        button_up(host, InputEvent{-1, -1, event.kind, event.code});
}

// A running drag counts as blocked input on top of the base rule.
bool BalancePuzzle::input_blocked(EngineHost& host)
{
    return s_.dragging || SceneLogic::input_blocked(host);
}

// Equal pans alone are not enough: 3 against 3 with items still on the shelf does not win. With
// everything placed, equal means 23 on each side.
bool BalancePuzzle::finished() const
{
    const bool all_on_pans = std::all_of(s_.item_state.begin(), s_.item_state.end(), [](int16_t v) { return v == 1; });
    return all_on_pans && pan_weight(false) == pan_weight(true);
}

void BalancePuzzle::on_win(EngineHost& host)
{
    // Once the result is recorded, a further call neither scores nor queues the next scene again.
    if (base_.result_recorded) return;
    check_high_score(base_, host);
    record_game_result(base_, host);
    host.queue_flow_step(host.game_var(0) != 0 ? "script trans2 dgbgt01" : "script trans3 dgload01");
}

std::unique_ptr<SceneLogic> new_dgpuzb01_scene(std::string_view, int16_t, int16_t)
{
    return std::make_unique<BalancePuzzle>();
}

}  // namespace vask
