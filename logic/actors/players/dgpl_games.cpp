// The DGPL player's object games: flags carried between LADD bases (mode 0),
// coins carried from BOOT objects to a LADD drop (mode 2), BOOT items and
// PRUP powerups in both.
#include <cmath>

#include "base/arith.hpp"
#include "logic/actors/players/dgpl.hpp"
#include "logic/actors/players/services.hpp"
#include "logic/actors/world_internal.hpp"

namespace vask {

namespace {

// Each of these is the first value of a PlayerCall::Helper and fixes what follows it: base and
// flag number for the first two, the slot for the third, nothing for a taken coin, and 1 with the
// drop for a dropped one.
constexpr uint32_t kHelperFlagExchanged = 0x433210;
constexpr uint32_t kHelperFlagTaken = 0x433430;
constexpr uint32_t kHelperFlagHome = 0x433540;
constexpr uint32_t kHelperCoinTaken = 0x434200;
constexpr uint32_t kHelperCoinDropped = 0x434240;
constexpr int16_t kDgArea = 3;

// LADD members: 744 nonzero takes nothing; 746 the flag a base offers; 748 the flag a home slot takes.
constexpr uint16_t kTakesNothing = 744, kOffersFlag = 746, kTakesFlag = 748;

struct Points {
    float mx, my;    // the player's centre
    int32_t ax, ay;  // 25 pixels ahead, truncated to i16
};

// Heading 0 looks toward smaller x. With the centre at (100, 100), heading 0 gives the ahead point
// (75, 100), and a quarter turn gives (100, 125).
Points points_of(const Actor& a)
{
    const auto [mx, my] = actor_centre(a);
    const float th = static_cast<float>(a.heading) * kHeadingToRadians;
    return {mx, my, saturating_cast<int16_t>(mx - 25 * std::cos(th)), saturating_cast<int16_t>(my + 25 * std::sin(th))};
}

// Measures centre to centre, so the size of the box does not matter; a distance of exactly 25 is
// already too far.
bool near(const ObjectBox& r, const Points& p)
{
    const float cx = static_cast<float>(r.left + r.right) * 0.5f, cy = static_cast<float>(r.top + r.bottom) * 0.5f;
    return std::hypot(cx - p.mx, cy - p.my) < 25.0f;
}

// Adding the scroll turns the box into screen coordinates. The comparisons are strict: a box whose
// right edge lands on 0 does not show.
bool on_screen(const ActorWorld& w, const ObjectBox& r)
{
    const int32_t vx = saturating_cast<int32_t>(w.scroll[0]), vy = saturating_cast<int32_t>(w.scroll[1]);
    return r.left + vx < 640 && r.top + vy < 480 && r.right + vx > 0 && r.bottom + vy > 0;
}

// Swaps the current animation when it is one of `from`, without the carrying substitutions.
void switch_anim(ActorWorld& w, EngineHost& host, size_t row, std::initializer_list<std::string_view> from,
                 std::string_view to)
{
    for (std::string_view f : from)
        if (anim_is(w.actors[row].anim, f)) {
            // Returning after the first match keeps a swap from being matched again by a later
            // name in the list.
            play_actor_anim(w, host, row, to, 0, false);
            return;
        }
}

// Marks an area item owned and raises Collect once.
void collect(ActorWorld& w, EngineHost& host, size_t row, uint16_t item)
{
    // The range test must come before the lookup, because item indexes item_flags directly.
    if (item >= kAreaItemCount) return;
    int16_t& owned = area_progress(host.progress_mut(), kDgArea).item_flags[item];
    if (owned != 0) return;
    owned = 1;
    post_player_call(w, row, {PlayerCall::Collect{static_cast<int16_t>(item)}});
}

// Hiding the object is what stops the pick-up scans from taking it again, since they skip hidden
// entries. Without an item number the effect still plays but nothing is collected.
void take_item(ActorWorld& w, EngineHost& host, size_t row, const ObjectEntry& e, std::optional<uint16_t> item)
{
    emit_effect_at(w, row, e.rect, 0);
    host.set_object_hidden(e.info.object, true);
    host.object_command(e.info.object, "vt4c", {});
    if (item) collect(w, host, row, *item);
}

}  // namespace

// Handles the LADD object ahead first, then at most one BOOT item. An object that takes a flag
// (748 nonzero) is a home slot and can't be the base, so the two searches never pick the same
// object.
void DgplController::flag_game(ActorWorld& w, EngineHost& host, size_t row)
{
    const Points p = points_of(w.actors[row]);
    const std::vector<ObjectEntry> ladders = collect_tagged_objects(host, "LADD");
    const auto field = [&](const ObjectEntry& e, uint16_t key) { return host.get_object_field(e.info.object, key); };
    // Points into ladders, which therefore must not be changed while base is in use.
    const ObjectEntry* base = nullptr;
    for (const ObjectEntry& e : ladders)
        if (box_contains(e.rect, p.ax, p.ay) && field(e, kTakesFlag) == 0 && field(e, kTakesNothing) == 0) {
            base = &e;
            break;
        }
    at_base = base != nullptr;
    base_id = base ? base->info.object : 0;

    // A base that has nothing to offer counts like no base here: it rearms the exchange and still
    // lets a carried flag go home.
    if (!base || field(*base, kOffersFlag) == 0) {
        rearm = true;
        if (flag != 0) {
            for (const ObjectEntry& e : ladders) {
                // Carrying flag 3, only a slot ahead with 748 equal to 3, 746 equal to 0 and 744
                // equal to 0 accepts it.
                if (!box_contains(e.rect, p.ax, p.ay) || field(e, kOffersFlag) != 0 || field(e, kTakesFlag) != flag ||
                    field(e, kTakesNothing) != 0)
                    continue;
                // Closes the slot, so a later call no longer matches it.
                host.set_object_field(e.info.object, kTakesNothing, 1);
                post_player_call(w, row, {PlayerCall::Helper{kHelperFlagHome, {static_cast<float>(e.info.object)}}});
                flag = 0;
                switch_anim(w, host, row, {"flagidle"}, "idle1");
                switch_anim(w, host, row, {"flagwalk"}, "run2");
                rearm = true;
                break;
            }
        }
    } else if (rearm) {
        // One exchange per visit: the base rearms once the player steps away from it.
        const int32_t offered = field(*base, kOffersFlag);
        const std::vector<float> args{static_cast<float>(base_id), static_cast<float>(offered)};
        // Must be tested before flag is overwritten below. Carrying flag 2 at a base offering 5
        // posts the exchange with 5, and flag becomes 5.
        if (flag != 0) {
            post_player_call(w, row, {PlayerCall::Helper{kHelperFlagExchanged, args}});
        } else {
            post_player_call(w, row, {PlayerCall::Helper{kHelperFlagTaken, args}});
            switch_anim(w, host, row, {"walk", "run", "run2", "rotate"}, "flagwalk");
            switch_anim(w, host, row, {"idle1"}, "flagidle");
        }
        flag = saturate_int<int16_t>(offered);
        // Without this, a base that offers the old flag after an exchange would swap it straight
        // back on the next call.
        rearm = false;
    }

    for (const ObjectEntry& e : collect_tagged_objects(host, "BOOT")) {
        if (e.info.hidden || !on_screen(w, e.rect) || !near(e.rect, p)) continue;
        take_item(w, host, row, e, e.info.number);
        break;
    }
}

void DgplController::coin_game(ActorWorld& w, EngineHost& host, size_t row)
{
    if (w.scene_state.hold) return;
    const Points p = points_of(w.actors[row]);
    if (coins != 0) {
        // The drop is tried before any pick-up and ends the call, so a coin can't be dropped and
        // another taken in the same call.
        for (const ObjectEntry& drop : collect_tagged_objects(host, "LADD")) {
            if (!box_contains(drop.rect, p.ax, p.ay) || host.get_object_field(drop.info.object, kTakesNothing) != 0)
                continue;
            // A coin from the scene rings without drawing a random number; for an ordinary coin an
            // odd draw gives "kaching" and an even one "coindump".
            const bool kaching = coins == 2 || host.host_random() % 2 == 1;
            play_world_variant(w, host, kaching ? "kaching" : "coindump", 2);
            post_player_call(w, row,
                             {PlayerCall::Helper{kHelperCoinDropped, {1.0f, static_cast<float>(drop.info.object)}}});
            coins = 0;
            switch_anim(w, host, row, {"carryidle"}, "idle1");
            switch_anim(w, host, row, {"carrywalk"}, "run");
            return;
        }
    }
    for (const ObjectEntry& e : collect_tagged_objects(host, "BOOT")) {
        if (e.info.hidden || !near(e.rect, p)) continue;
        // An object without a number is treated as number 0. Numbers below kAreaItemCount are
        // items and can be taken even while a coin is carried.
        const uint16_t number = e.info.number.value_or(0);
        if (number < kAreaItemCount) {
            take_item(w, host, row, e, number);
            return;
        }
        // A coin; one is carried at a time.
        if (coins != 0) continue;
        host.set_object_hidden(e.info.object, true);
        coins = 1;
        play_world_variant(w, host, "kaching", 2);
        post_player_call(w, row, {PlayerCall::Helper{kHelperCoinTaken, {}}});
        // The running loop and the idle pose need separate swaps, because each has its own
        // carrying animation; any other animation plays on.
        switch_anim(w, host, row, {"walk", "run", "rotate"}, "carrywalk");
        switch_anim(w, host, row, {"idle1"}, "carryidle");
        return;
    }
}

void DgplController::powerup_pick_up(ActorWorld& w, EngineHost& host, size_t row)
{
    const Points p = points_of(w.actors[row]);
    // Only the first visible powerup within reach is taken; others wait for a later call.
    for (const ObjectEntry& e : collect_tagged_objects(host, "PRUP")) {
        if (e.info.hidden || !on_screen(w, e.rect) || !near(e.rect, p)) continue;
        pick_up_powerup(w, host, row, e.info, e.rect);
        return;
    }
}

}  // namespace vask
