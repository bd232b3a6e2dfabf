// The KELP controller's rowing (mode 1) and chopper (mode 2) modes.
#include <algorithm>
#include <cmath>

#include "base/arith.hpp"
#include "base/text.hpp"
#include "logic/actors/players/kelp.hpp"
#include "logic/actors/players/play_internal.hpp"
#include "logic/actors/players/services.hpp"
#include "logic/actors/robots/kbot.hpp"

namespace vask {

namespace {

// A height the helicopter is set to exactly, so comparing the float position with it for equality
// ends the landing.
constexpr float kChopperLandingY = 315.0f;
// Limit for how far chopper_restart may take the view back: the offset stops at -7680.
constexpr int32_t kChopperScroll = 7680;

using play_detail::trunc16;

// A robot whose picture shows on the screen.
bool on_screen(const ActorWorld& w, const Actor& r)
{
    // Adding the scroll offset turns a world position into a screen position on the 640 by 480
    // view. A picture that merely touches an edge does not count, since the comparisons are
    // strict.
    const float x = w.scroll[0] + r.position.x, y = w.scroll[1] + r.position.y;
    return x < 640 && x + static_cast<float>(r.sprite_size[0]) > 0 && y < 480 &&
           y + static_cast<float>(r.sprite_size[1]) > 0;
}

}  // namespace

// ---- rowing -------------------------------------------------------------------------------

void KelpController::rowing_step(ActorWorld& w, EngineHost& host, size_t row, float dt)
{
    // After a crash the wreck's drift replaces the whole step, so steering, scoring, the current
    // and pick-ups stop.
    if (crashed) {
        sink(w, host, row, dt);
        return;
    }
    Actor& a = w.actors[row];
    const int32_t ww = a.sprite_size[0], h = a.sprite_size[1];

    // The waterline follows the pointer at a speed proportional to the distance.
    const int32_t target = player.target_y - saturating_cast<int32_t>(w.scroll[1]);
    // The waterline lies 40 pixels above the sprite's bottom edge. It is also the bottom of the
    // hull used for collisions and the line held at the lower bank.
    const int32_t waterline = trunc16(a.position.y + static_cast<float>(h) - 40);
    const int64_t gap = std::abs(int64_t{target} - waterline);
    // Within 10 pixels of the pointer the boat rests, which keeps it from jittering around the
    // target. Beyond that it moves by whole pixels, at least one: a gap of 200 at dt 16 gives 3.2,
    // so 3 pixels.
    if (gap >= 10) {
        const int32_t s = std::max(1, saturating_cast<int32_t>(static_cast<float>(gap) * 0.001f * dt));
        a.position.y += target > waterline ? static_cast<float>(s) : -static_cast<float>(s);
    }

    // The part of the sprite that can collide: 70 pixels are cut off the left, 75 off the right
    // and top, and 40 off the bottom. Touching edges do not overlap.
    struct Hull {
        int32_t bx, by, top, low;
        bool across(const ObjectBox& o, int32_t width) const { return bx + 70 < o.right && o.left < bx + width - 75; }
        bool down(const ObjectBox& o) const { return top < o.bottom && o.top < low; }
    };
    // Built afresh for each obstacle and gate, because a push changes position.y and the next test
    // must see the boat where it now is.
    const auto hull = [&] {
        const int32_t bx = trunc16(a.position.x), by = trunc16(a.position.y);
        return Hull{bx, by, by + 75, by + h - 40};
    };

    // Rocks and crevices: a graze of up to 10 pixels pushes the boat off, more sinks it.
    std::vector<ObjectEntry> obstacles = collect_tagged_objects(host, "CREV");
    // Rocks carry no tag of their own; they are visible 2DOB objects whose names begin with
    // "rock". They join the crevices so that one loop handles both.
    for (const ObjectInfo& info : host.scene_objects()) {
        if (!iequals(info.tag, "2DOB") || !istarts_with(info.name, "rock") || info.hidden) continue;
        if (const auto box = object_bounds_i16(host, info.object)) obstacles.push_back({info, *box});
    }
    for (const ObjectEntry& o : obstacles) {
        const Hull b = hull();
        if (!b.across(o.rect, ww) || !b.down(o.rect)) continue;
        // The hull's top edge has dipped into the obstacle's lower edge. With the obstacle's
        // bottom at 300 and the hull's top at 294, the boat moves down 6 pixels and just touches
        // it, which no longer counts as overlap.
        if (b.top >= o.rect.top && o.rect.bottom - b.top <= 10) {
            a.position.y += static_cast<float>(o.rect.bottom - b.top);
        } else if (b.low <= o.rect.bottom && b.low - o.rect.top <= 10) {
            a.position.y -= static_cast<float>(b.low - o.rect.top);
        } else {
            // Returning at once keeps the wreck from scoring a gate or hitting a gator in the same
            // frame.
            crash_boat(w, host, row, o.info.object, std::nullopt);
            return;
        }
    }

    // Gates: nudged into line, each scores once when passed wholly inside.
    for (const ObjectEntry& gate : collect_tagged_objects(host, "LADD")) {
        const Hull b = hull();
        if (!b.across(gate.rect, ww) || !b.down(gate.rect)) continue;
        // A hull that sticks out above or below is moved flush with the gate's edge in one step.
        // Scoring is the other branch, so a nudged boat scores on a later frame at the earliest.
        if (b.top < gate.rect.top || b.low > gate.rect.bottom) {
            if (b.top < gate.rect.top)
                a.position.y += static_cast<float>(gate.rect.top - b.top);
            else
                a.position.y -= static_cast<float>(b.low - gate.rect.bottom);
        } else if (host.get_object_field(gate.info.object, 744) == 0) {
            // Field 744 remembers that this gate has paid out; without it the score would repeat
            // on every frame the boat spends inside.
            host.set_object_field(gate.info.object, 744, 1);
            post_player_call(w, row, {PlayerCall::Score{}});
            play_random_variant(player.voice, host, "qjlaugh", 10, "qj");
        }
    }

    // Gators on screen.
    {
        const Hull b = hull();
        const ObjectBox box{b.bx + 70, b.top, b.bx + ww - 75, b.low};
        for (size_t r = 0; r < w.actors.size(); ++r) {
            const Actor& g = w.actors[r];
            if (g.tag != "KBOT" || !on_screen(w, g)) continue;
            const int32_t kx = trunc16(g.position.x), ky = trunc16(g.position.y);
            const int32_t kw = g.sprite_size[0], kh = g.sprite_size[1];
            // The gator's picture is trimmed too, by 34 pixels at either side, 72 at the top and 5
            // at the bottom, so a bite needs real contact between the bodies.
            if (box.left < kx + kw - 34 && kx + 34 < box.right && box.top < ky + kh - 5 && ky + 72 < box.bottom) {
                crash_boat(w, host, row, std::nullopt, r);
                return;
            }
        }
    }

    // The river's banks.
    if (a.position.y + 75 <= 100) a.position.y = 25;
    float waterline_y = a.position.y + static_cast<float>(h) - 40;
    if (waterline_y > 430) {
        a.position.y = static_cast<float>(470 - h);
        waterline_y = 430;
    }
    // Smaller z is drawn nearer, so a boat further down the picture covers what lies behind it.
    // This must follow the bank limits to match the final position.
    a.position.z = -waterline_y;

    // Once the view stands, the current carries the boat off the left edge.
    if (a.position.x > -static_cast<float>(ww) && !host.scroll_pending() && w.scroll[0] == 0) {
        // The boat moves by whole pixels and the fraction waits in scroll_carry. At 0.4 pixels a
        // frame it stands still twice, then moves 1 on the third frame and keeps 0.2.
        scroll_carry += host.scroll_speed() * dt;
        const float t = std::trunc(scroll_carry);
        a.position.x -= t;
        scroll_carry -= t;
    }
    // The win waits until the sprite has left the view completely and no script is running.
    if (a.position.x <= -static_cast<float>(ww) && !host.script_running()) {
        post_player_call(w, row, {PlayerCall::Win{}});
        host.stop_sound("slide");
        host.stop_sound("rowloop");
    }
    pick_up_test(w, host, row);
}

// Callers pass either a rock or a gator. Setting crashed hands the following frames to sink, and
// only a rock gives the wreck something to drift toward; after a bite sunk_on is empty and the
// boat stays put.
void KelpController::crash_boat(ActorWorld& w, EngineHost& host, size_t row, std::optional<ObjectId> rock,
                                std::optional<size_t> gator)
{
    host.stop_sound("rowloop");
    play_random_variant(player.voice, host, "qjpain", 14, "qj");
    if (gator) start_actor_anim(w, host, *gator, "attack", 1);
    crashed = true;
    sunk_on = rock;
    hit_gator = gator;
    if (gator) {
        start_anim(w, host, row, "death2", 1);
    } else {
        start_anim(w, host, row, "death1", 1);
        host.play_sound("boatbump", w.sound_bank, false);
    }
}

void KelpController::sink(ActorWorld& w, EngineHost& host, size_t row, float dt)
{
    if (!sunk_on) return;
    const auto b = host.object_bounds(*sunk_on);
    if (!b) return;
    // The wreck drifts toward the rock's middle and top, drawn just in front of it.
    const int32_t left = trunc16(b->x), right = trunc16(b->x + b->width), top = trunc16(b->y);
    const float depth = host.object_z(*sunk_on);
    Actor& a = w.actors[row];
    const int32_t middle = trunc16(a.position.x + 0.5f * static_cast<float>(a.sprite_size[0]));
    if ((left + right) / 2 < middle) a.position.x -= 0.15f * dt;
    if (static_cast<float>(top) < a.position.y + 92) a.position.y -= 0.15f * dt;
    a.position.z = depth - 10;
}

// ---- chopper ------------------------------------------------------------------------------

bool KelpController::cave_hit(const ActorWorld& w, EngineHost& host, size_t row, bool tall) const
{
    const Actor& a = w.actors[row];
    const int32_t bx = trunc16(a.position.x), by = trunc16(a.position.y);
    const int32_t ww = a.sprite_size[0], h = a.sprite_size[1];
    // The normal box is smaller than the sprite, to forgive near misses; the tall one reaches
    // beyond it, so that a restart spot has room above and below. For y 200 and height 100 they
    // span 210 to 270 and 190 to 320.
    const ObjectBox box = tall ? ObjectBox{bx + 25, by - 10, bx + ww - 35, by + h + 20}
                               : ObjectBox{bx + 25, by + 10, bx + ww - 35, by + h - 30};
    const auto caves = collect_tagged_objects(host, "CREV");
    return std::any_of(caves.begin(), caves.end(), [&](const ObjectEntry& e) { return boxes_overlap(box, e.rect); });
}

bool KelpController::gator_hit(const ActorWorld& w, size_t row) const
{
    // While the strong powerup runs, gators cannot bring the helicopter down; cave_hit has no such
    // exception.
    if (powerup_running(w, kPowerupStrong)) return false;
    const Actor& a = w.actors[row];
    const int32_t bx = trunc16(a.position.x), by = trunc16(a.position.y);
    const ObjectBox box{bx + 25, by + 10, bx + a.sprite_size[0] - 85, by + a.sprite_size[1] - 50};
    for (const Actor& g : w.actors) {
        if (g.tag != "KBOT" || !on_screen(w, g)) continue;
        const int32_t kx = trunc16(g.position.x), ky = trunc16(g.position.y);
        if (box.left < kx + g.sprite_size[0] - 30 && kx < box.right && box.top < ky + g.sprite_size[1] - 20 &&
            ky < box.bottom)
            return true;
    }
    return false;
}

void KelpController::chopper_step(ActorWorld& w, EngineHost& host, size_t row, float dt)
{
    // The helicopter hangs still during the intro and until the start, except that a crashed one
    // goes on falling through the intro.
    if ((w.scene_state.intro_time != 0 && !crashed) || w.scene_state.start_pending) return;
    Actor& a = w.actors[row];
    const float width = a.sprite_size[0], h = a.sprite_size[1];
    // Picks the branch below: steering while x is at least 340, landing when further left, falling
    // after a crash, and otherwise drifting out with the view at rest. Once the helicopter is
    // wholly past the left edge this turns true again, so the drift and its Win do not repeat.
    const bool flight = host.scroll_pending() || w.scroll[0] != 0 || a.position.x <= -width || crashed;
    if (flight && !crashed && a.position.x >= 340) {
        a.position.y += (climbing ? -0.1f : 0.1f) * dt;
        // Leaving the band from -15 to 495 - h counts as a crash just like touching the cave or a
        // gator.
        if (a.position.y < -15 || a.position.y > 495 - h || cave_hit(w, host, row, false) || gator_hit(w, row)) {
            host.stop_sound("chopperloop");
            host.play_sound("choppercrash", w.sound_bank, false);
            crashed = true;
            start_anim(w, host, row, "fall1", 1);
        }
    } else if (flight && !crashed) {
        // Past the cave's mouth the helicopter sets down and the player crawls out.
        if (a.position.y != kChopperLandingY) {
            const float d = kChopperLandingY - a.position.y;
            // When the rest is no more than one step, 1.6 pixels at dt 16, y snaps to the landing
            // height. That avoids overshooting, and the crawl and its sound start once, as the
            // outer test fails from then on.
            if (std::abs(d) <= 0.1f * dt) {
                a.position.y = kChopperLandingY;
                start_anim(w, host, row, "crawl", 0);
                host.stop_sound("chopperloop");
                host.play_sound("slime", w.sound_bank, true);
            } else {
                a.position.y += d > 0 ? 0.1f * dt : -0.1f * dt;
            }
        }
    } else if (flight) {
        // The fall runs on to well below the 480-pixel view before a life is taken. With no lives
        // left it simply continues and lose_life is not called.
        if (a.position.y <= 680 || w.scene_state.lives == 0)
            a.position.y += 0.25f * dt;
        else
            lose_life(w, host, row);
    } else {
        scroll_carry += host.scroll_speed() * dt;
        const float t = std::trunc(scroll_carry);
        a.position.x -= t;
        scroll_carry -= t;
        if (a.position.x <= -width && !host.script_running()) {
            post_player_call(w, row, {PlayerCall::Win{}});
            host.stop_sound("slide");
            host.stop_sound("chopperloop");
        }
    }
    pick_up_test(w, host, row);
}

void KelpController::chopper_restart(ActorWorld& w, EngineHost& host, size_t row)
{
    // The gators on screen go back to the water line (or above the screen, for floaters).
    for (size_t r = 0; r < w.actors.size(); ++r) {
        Actor& g = w.actors[r];
        if (g.tag != "KBOT" || !(g.position.y < 480 && g.position.y > -static_cast<float>(g.sprite_size[1]))) continue;
        // Field 1696 tells the two kinds apart: zero, or no controller, goes to 355 and anything
        // else to -9. This happens before the search for a free spot, which tests the gators at
        // their new places.
        g.position.y = !g.controller || g.controller->get_field(1696) == 0.0f ? 355.0f : -9.0f;
        if (auto* k = controller_as<KbotController>(g.controller.get())) k->attack_played = k->sounds_started = 0;
        start_actor_anim(w, host, r, "idle1", 0);
    }
    Actor& a = w.actors[row];
    a.position.y = std::trunc((480.0f - static_cast<float>(a.sprite_size[1])) * 0.5f);

    // Back up along the level: every pixel the helicopter moves past x 480 takes the view one pixel back.
    const int32_t n = a.position.x > 1175 && a.position.x < 1475 ? 740 : 640;
    int32_t g = saturating_cast<int32_t>(w.scroll[0]);
    for (int32_t i = 0; i < n && g > -kChopperScroll; ++i) {
        a.position.x += 1;
        if (a.position.x > 480) --g;
    }
    const int32_t view_y = saturating_cast<int32_t>(w.scroll[1]);
    host.set_view_offset(g, view_y);
    // w.scroll must match the host's view before the search below, since gator_hit uses it to
    // decide which gators are on the screen.
    w.scroll = {static_cast<float>(g), static_cast<float>(view_y)};

    while ((cave_hit(w, host, row, true) || gator_hit(w, row)) && a.position.y >= 0) a.position.y -= 20;
    while ((cave_hit(w, host, row, true) || gator_hit(w, row)) && a.position.y <= 480) a.position.y += 20;

    host.play_sound("chopperloop", w.sound_bank, true);
    start_anim(w, host, row, "walk", 0);
    host.float_hook(static_cast<float>(view_y));
    // Together with start_pending this holds chopper_step still, so the player gets a pause before
    // the flight resumes.
    w.scene_state.intro_time = 2.5f;
    post_player_call(w, row, {PlayerCall::SetIntro{2.5f}});
    w.scene_state.start_pending = true;
    post_player_call(w, row, {PlayerCall::SetRoundOver{true}});
    // g is zero or negative here in normal play, so -g is the distance the view must travel to get
    // back to 0, where the flight ends.
    host.queue_scroll(-g);
}

}  // namespace vask
