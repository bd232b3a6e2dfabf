/*
 * Runs an alley game that alternates between waves of walking robots and rolling cans, both of
 * which the player can stop with thrown sodas. Odd values of s_.phase are robot phases and even
 * ones can phases; phase_step moves on after three robots or cans have been stopped or have left
 * at the bottom. Each update applies the actors' calls, runs the shared scene step and, once the
 * intro is over, steps sodas, robots and cans in that order. Robots are actors in scene
 * coordinates, while sodas and cans are sprites in screen coordinates, so tests between them must
 * allow for the scroll.
 */
#include "logic/scenes/zrmgc01.hpp"

#include <fmt/format.h>

#include <utility>
#include <variant>

#include "base/arith.hpp"
#include "base/text.hpp"
#include "logic/actors/players/player.hpp"
#include "logic/actors/players/services.hpp"
#include "logic/actors/players/zrpl.hpp"
#include "logic/actors/world.hpp"
#include "logic/base.hpp"
#include "logic/random_draw.hpp"
#include "logic/scenes/shared.hpp"

namespace vask {

namespace {

constexpr int16_t kZrmgc01StartLives = 5;
constexpr uint32_t kRefillHelper = 0x4141E0;
constexpr uint32_t kScrollBackHelper = 0x414260;
// Pixels taken off the y of robots and cans when the alley is moved back.
constexpr float kScrollBack = 450;
constexpr float kSodaSpeed = 0.35f;  // pixels per ms, upward

float half_second_steps(EngineHost& host)
{
    // Gives 0.5, 1.0 or 1.5 seconds: a remainder of 2 becomes (2 + 1) * 0.5 = 1.5.
    return static_cast<float>(host.host_random() % 3 + 1) * 0.5f;
}

// The sprite's own size, else the size of the art's first frame "{art}01".
SpriteSize art_size(EngineHost& host, const std::optional<ObjectId>& sprite, std::string_view art)
{
    if (sprite)
        if (const std::optional<SpriteSize> size = host.sprite_size(*sprite)) return *size;
    // The art name "soda" is looked up as "soda01".
    if (const std::optional<CanvasSize> size = host.canvas_size(fmt::format("{}01", art)))
        return {saturate_int<int16_t>(size->width), saturate_int<int16_t>(size->height)};
    return {};
}

bool open_overlap(float a0, float a1, float b0, float b1)
{
    // Spans that merely touch do not overlap: 0 to 10 and 10 to 20 give false.
    return a0 < b1 && b0 < a1;
}

// Returns null when there is no player or its index is out of range. The step methods below
// dereference the result unchecked, because update calls alley_step only after this has succeeded.
Actor* player_actor(ActorWorld& w)
{
    if (!w.player || *w.player >= w.actors.size()) return nullptr;
    return &w.actors[*w.player];
}

// False also when there is no player or its controller is not a ZrplController.
bool player_is_hit(ActorWorld& w)
{
    Actor* p = player_actor(w);
    if (p == nullptr) return false;
    const ZrplController* c = controller_as<ZrplController>(p->controller.get());
    return c != nullptr && c->is_hit;
}

float robot_speed(const SceneBase& b)
{
    // The Speed powerup halves the robots' pace from 50 to 25 pixels per second while it has time
    // left.
    return b.powerup == PowerupKind::Speed && b.powerup_time != 0 ? 0.025f : 0.05f;
}

float can_speed(const SceneBase& b)
{
    // Cans are slowed by the same rule, from 200 to 100 pixels per second.
    return b.powerup == PowerupKind::Speed && b.powerup_time != 0 ? 0.1f : 0.2f;
}

float robot_z(const Actor& a, int16_t vy)
{
    // Depth follows the robot's bottom edge on screen, so it must be set again whenever y changes.
    // Height 100, scroll 0 and y 200 give -327; at y 300 it is -427.
    return -27.0f - (static_cast<float>(a.sprite_size[1]) + static_cast<float>(vy) + a.position.y);
}

}  // namespace

SodaAlley::SodaAlley() : BasicSceneLogic(new_scene_base(0, 4))
{
    s_.lives_seen = kZrmgc01StartLives;
}

void SodaAlley::enter(EngineHost& host)
{
    SceneBase& b = base_;
    s_.wave_clock = 0;
    // The first wave and the first can each wait a random time of their own.
    s_.wave_interval = half_second_steps(host);
    s_.can_clock = 0;
    s_.can_interval = half_second_steps(host);

    b.show_score = true;
    b.show_lives = true;
    b.show_collected = true;
    b.lives = kZrmgc01StartLives;
    s_.lives_seen = kZrmgc01StartLives;
    b.area = 0;
    b.game = 4;

    for (const std::string_view bank : {"powerups", "props", "zrmgc", "porv"}) host.load_sound_bank(bank);
    b.collected = saturate_int<int16_t>(hide_collected_items(host, 0));
    setup_hud_icons(b, host);

    // The soda sprites are spawned once and kept hidden; throws reuse them. A slot whose spawn
    // failed stays empty and soda_step releases any throw made with it.
    for (AlleySprite& soda : s_.sodas) {
        soda.sprite = host.spawn_sceneart_anim("soda", 10, 0, 0, 0, 0);
        if (!soda.sprite) continue;
        host.set_anim_speed(*soda.sprite, 30.0f);
        host.hide_object(*soda.sprite, true);
    }
    for (AlleySprite& blast : s_.can_blasts) {
        blast.sprite = host.spawn_sceneart_anim("canexp", 12, 0, 0, 0, 0);
        if (!blast.sprite) continue;
        host.set_anim_speed(*blast.sprite, 15.0f);
        host.hide_object(*blast.sprite, true);
    }

    s_.stock.left = 6;
    for (size_t k = 0; k < s_.stock.icons.size(); ++k) {
        s_.stock.icons[k] = host.spawn_sprite("soda01", 0, 445, 10100.0f);
        // These flags mirror what is on screen, so refill knows which icons it has to show again.
        s_.stock.icon_hidden[k] = false;
    }

    // Seconds during which alley_step is held back; robots, cans and sodas stand still until this
    // reaches 0.
    b.intro_time = 2.5f;

    if (std::optional<ActorWorld> world = host.take_actor_world()) {
        b.has_players = world->player.has_value();
        host.put_actor_world(std::move(*world));
    } else {
        b.has_players = false;
    }
    s_.player_hit = zrpl_player_is_hit(host).value_or(false);
    publish_scene_state(b, host);
}

void SodaAlley::update(EngineHost& host, float dt_ms)
{
    SceneBase& b = base_;
    for (const ActorOutput& out : drain_actor_outputs(host))
        if (const auto* player = std::get_if<ActorOutput::Player>(&out.value)) apply_call(host, player->call);

    // Remembered so that a powerup running out inside scene_base_update can be noticed: time above
    // 0 before and exactly 0 after. The Strong kind also has a special run that must be ended
    // then.
    const float powerup_before = b.powerup_time;
    scene_base_update(*this, host, dt_ms);
    if (powerup_before > 0 && b.powerup_time == 0 && b.powerup == PowerupKind::Strong) zrpl_end_crazyrun(host);

    if (b.intro_time == 0) {
        publish_scene_state(b, host);
        if (std::optional<ActorWorld> world = host.take_actor_world()) {
            // The whole step relies on a valid player, so without one it is skipped and the world
            // is simply put back.
            if (player_actor(*world) != nullptr) alley_step(host, *world, dt_ms);
            host.put_actor_world(std::move(*world));
        }
    }

    // Read again after the step, since a hit may just have happened. motion_frozen has no host to
    // ask and answers from this copy.
    s_.player_hit = zrpl_player_is_hit(host).value_or(false);
    publish_scene_state(b, host);
}

void SodaAlley::apply_call(EngineHost& host, const PlayerCall& call)
{
    SceneBase& b = base_;
    if (const auto* powerup = std::get_if<PlayerCall::PowerUp>(&call.value)) {
        // Has to be read before the call is applied, because the new powerup replaces the old one.
        // Strong followed by another kind ends the special run; Strong followed by Strong lets it
        // go on.
        const bool was_strong = strong_powerup_running(b);
        apply_player_call(*this, host, call);
        if (was_strong && powerup->kind != static_cast<int16_t>(PowerupKind::Strong)) zrpl_end_crazyrun(host);
        return;
    }
    if (const auto* helper = std::get_if<PlayerCall::Helper>(&call.value)) {
        if (helper->addr == kRefillHelper) refill(host);
        if (helper->addr == kScrollBackHelper) scroll_back(host);
        // Helper calls stop here whether or not their address matched; the shared handler does not
        // see them.
        return;
    }
    apply_player_call(*this, host, call);
}

void SodaAlley::refill(EngineHost& host)
{
    s_.stock.left = 6;
    for (size_t k = 0; k < s_.stock.icons.size(); ++k) {
        // Icons already on screen are left alone, and a flag is cleared even where its sprite is
        // missing.
        if (!s_.stock.icon_hidden[k]) continue;
        if (s_.stock.icons[k]) host.hide_object(*s_.stock.icons[k], false);
        s_.stock.icon_hidden[k] = false;
    }
}

// Moves robots and cans up by kScrollBack. It takes the world from the host itself, so it must run
// while no caller holds it; update applies the calls before it takes the world.
void SodaAlley::scroll_back(EngineHost& host)
{
    std::optional<ActorWorld> world = host.take_actor_world();
    if (!world) return;
    ActorWorld& w = *world;
    const auto vy = saturating_cast<int16_t>(w.scroll[1]);
    for (size_t j = 0; j < s_.robot_slots.size(); ++j) {
        if (!robot_active(w, j)) continue;
        Actor& robot = w.actors[*s_.robot_slots[j]];
        robot.position.y -= kScrollBack;
        // A robot at y 400 would land at -50 and is dropped, while one at 500 stays on at 50.
        // Dropped robots do not count towards the phase.
        if (robot.position.y < 0) {
            robot.active = false;
            robot.visible = false;
            continue;
        }
        robot.position.z = robot_z(robot, vy);
        update_visibility(host, w, *s_.robot_slots[j]);
    }
    for (AlleySprite& can : s_.cans) {
        if (!can.on) continue;
        can.y -= kScrollBack;
        // Cans follow the same rule and are likewise dropped without a phase step.
        if (can.y < 0) {
            can.on = false;
            if (can.sprite) host.hide_object(*can.sprite, true);
        } else if (can.sprite) {
            host.move_object_to(*can.sprite, can.x, can.y);
        }
    }
    for (AlleySprite& blast : s_.can_blasts) {
        // Explosions still playing are cut short rather than shifted.
        if (!blast.sprite || !host.anim_playing_again(*blast.sprite)) continue;
        host.reset_anim(*blast.sprite);
        host.hide_object(*blast.sprite, true);
        blast.on = false;
    }
    host.put_actor_world(std::move(w));
}

// Finds the slot's "alleybot" actor on first use and remembers its row, so the rows must stay
// valid until leave clears them. An unknown or out-of-range row comes back empty.
std::optional<size_t> SodaAlley::robot_row(ActorWorld& w, size_t slot)
{
    if (!s_.robot_slots[slot]) s_.robot_slots[slot] = find_nth_actor_by_name(w, "alleybot", slot);
    if (s_.robot_slots[slot] && *s_.robot_slots[slot] >= w.actors.size()) return std::nullopt;
    return s_.robot_slots[slot];
}

// Does no lookup of its own: a slot that launch_wave has not yet resolved counts as inactive.
bool SodaAlley::robot_active(const ActorWorld& w, size_t slot) const
{
    const std::optional<size_t>& row = s_.robot_slots[slot];
    return row && *row < w.actors.size() && w.actors[*row].active;
}

void SodaAlley::update_visibility(EngineHost&, ActorWorld& w, size_t row)
{
    Actor& a = w.actors[row];
    const float sx = a.position.x + w.scroll[0], sy = a.position.y + w.scroll[1];
    // A sprite that only touches an edge is off screen, for example with its left side at exactly
    // 640.
    const bool on_screen = sx < 640 && sx + a.sprite_size[0] > 0 && sy + a.sprite_size[1] > 0 && sy < 480;
    a.visible = on_screen;
    // Both flags are kept as exact opposites; change them together.
    a.hidden = !on_screen;
}

void SodaAlley::alley_step(EngineHost& host, ActorWorld& w, float dt_ms)
{
    for (size_t i = 0; i < s_.sodas.size(); ++i)
        if (s_.stock.thrown[i]) soda_step(host, w, i, dt_ms);

    // Only robot phases run the wave clock; the can clock below runs in the other phases.
    if (s_.phase % 2 != 0) s_.wave_clock += dt_ms * 0.001f;
    // A wave also waits until the player is further down than y 400. The clock keeps its value, so
    // the wave comes as soon as that is true.
    if (s_.wave_clock >= s_.wave_interval && player_actor(w)->position.y > 400) launch_wave(host, w);

    for (size_t j = 0; j < s_.robot_slots.size(); ++j)
        if (robot_active(w, j)) robot_step(host, w, j, dt_ms);

    if (s_.phase % 2 == 0) s_.can_clock += dt_ms * 0.001f;
    if (s_.can_clock >= s_.can_interval && player_actor(w)->position.y > 400) spawn_can(host, w);

    for (size_t i = 0; i < s_.cans.size(); ++i) can_step(host, w, i, dt_ms);

    update_flagged_scene_objects(host);
    // After the game has ended the looping sounds are no longer started or stopped from here.
    if (!base_.game_over) loop_sounds(host, w);
}

void SodaAlley::soda_step(EngineHost& host, ActorWorld& w, size_t i, float dt_ms)
{
    AlleySprite& soda = s_.sodas[i];
    float& delay = s_.stock.delay[i];
    if (delay > 0) {
        // The delay counts in seconds, between the throw being accepted and the can leaving the
        // hand.
        delay -= dt_ms * 0.001f;
        if (delay > 0) return;
        delay = 0;
        if (!soda.sprite) {
            // Nothing to throw: the slot is free again rather than held for ever.
            s_.stock.thrown[i] = false;
            return;
        }
        const Actor& p = *player_actor(w);
        soda.x = p.position.x + 65;
        // The player's position is in scene coordinates, so the scroll is added to get the soda's
        // screen position.
        soda.y = p.position.y + static_cast<float>(saturating_cast<int16_t>(w.scroll[1])) + 10;
        host.move_object_to(*soda.sprite, soda.x, soda.y);
        host.hide_object(*soda.sprite, false);
        host.show_and_restart_anim(*soda.sprite);
        soda.on = true;
        // Tested at the starting point too, so a target right in front is hit before the soda
        // moves on.
        soda_hit_test(host, w, i);
        return;
    }
    if (!soda.on || !soda.sprite) return;
    soda.y -= kSodaSpeed * dt_ms;
    host.move_object_to(*soda.sprite, soda.x, soda.y);
    // The soda must be wholly above the screen before its slot is freed: at height 40 that is
    // below -40.
    if (soda.y < -static_cast<float>(art_size(host, soda.sprite, "soda").height)) {
        soda.on = false;
        host.hide_object(*soda.sprite, true);
        s_.stock.thrown[i] = false;
        return;
    }
    soda_hit_test(host, w, i);
}

void SodaAlley::soda_hit_test(EngineHost& host, ActorWorld& w, size_t i)
{
    AlleySprite& soda = s_.sodas[i];
    const float sx = soda.x, sy = soda.y;
    // Robots are compared in scene coordinates and need this value; cans are compared with sy as
    // it stands.
    const float sy_scene = sy - w.scroll[1];
    const auto stop_soda = [&] {
        soda.on = false;
        if (soda.sprite) host.hide_object(*soda.sprite, true);
        s_.stock.thrown[i] = false;
    };

    for (size_t j = 0; j < s_.robot_slots.size(); ++j) {
        if (!robot_active(w, j)) continue;
        const Actor& robot = w.actors[*s_.robot_slots[j]];
        const float x = robot.position.x, y = robot.position.y;
        // The hit area is a narrow strip within the robot: at x 115 the soda's left side must lie
        // from 160 to 200, and its top less than 75 pixels below the robot's.
        if (!(y < sy_scene && sy_scene < y + 75 && x + 45 <= sx && sx <= x + 85)) continue;
        // A robot already knocked out does not stop the soda. The robot search ends here and the
        // cans are still tested.
        if (robot.frozen) break;
        stop_soda();
        host.play_sound(fmt::format("can0{}", host.host_random() % 3 + 1), "zrmgc", false);
        host.play_sound(host.host_random() % 2 == 1 ? "robohit03" : "robohit04", "zrmgc", false);
        knock_out(host, w, j);
        // One soda stops one target, so cans are not tested after a robot was hit.
        return;
    }

    for (size_t c = 0; c < s_.cans.size(); ++c) {
        const AlleySprite& can = s_.cans[c];
        if (!can.on) continue;
        const SpriteSize size = art_size(host, can.sprite, "can");
        // The area reaches 10 pixels left of the can and 50 above it: a can at x 200 and 60 wide
        // is hit from 190 to 260.
        if (!(can.x - 10 <= sx && sx <= can.x + size.width && can.y - 50 < sy && sy < can.y + size.height)) continue;
        stop_soda();
        smash_can(host, c);
        return;
    }
}

void SodaAlley::launch_wave(EngineHost& host, ActorWorld& w)
{
    // Holds back another wave for as long as this one lasts; phase_step draws a real interval when
    // the next robot phase begins.
    s_.wave_interval = 9999.0f;
    s_.wave_clock = 0;
    // Counts the knockouts of this wave alone, which decides the bonus in knock_out.
    s_.wave_knocks = 0;
    const auto vy = saturating_cast<int16_t>(w.scroll[1]);
    for (int32_t j = 0; j < 3; ++j) {
        // A slot without a robot ends the draw too, and this robot is left out.
        const auto free_slot = [&](uint32_t slot) {
            const std::optional<size_t> r = robot_row(w, slot);
            return !r || !w.actors[*r].active;
        };
        // Three robots are drawn from four slots, so the one left out varies from wave to wave.
        const std::optional<uint32_t> slot = draw_usable(host, 4, free_slot);
        const std::optional<size_t> row = slot ? robot_row(w, *slot) : std::nullopt;
        if (!row) continue;
        Actor& robot = w.actors[*row];
        const int16_t h = robot.sprite_size[1];
        robot.active = true;
        robot.hidden = true;
        // The three lanes start at x 115, 265 and 415.
        robot.position.x = static_cast<float>(j * 150 + 115);
        // Places the robot just above the screen, or one or two half heights higher so the wave is
        // staggered. With h 100 and vy -200 the scene y is 100, 50 or 0, which is -100, -150 or
        // -200 on screen.
        robot.position.y = static_cast<float>(static_cast<int32_t>(host.host_random() % 3) * -(h / 2) - (vy + h));
        robot.position.z = robot_z(robot, vy);
        start_actor_anim(w, host, *row, "walk", 0);
        // The robot may still be frozen from an earlier knockout; without this it would neither
        // walk nor be hit.
        w.actors[*row].frozen = false;
        update_visibility(host, w, *row);
    }
}

void SodaAlley::robot_step(EngineHost& host, ActorWorld& w, size_t j, float dt_ms)
{
    const size_t row = *s_.robot_slots[j];
    const auto vy = saturating_cast<int16_t>(w.scroll[1]);
    Actor& robot = w.actors[row];
    // A robot above the screen is not visible but still has to walk in, so position counts as
    // well. With vy -200 the bottom edge is at scene y 680.
    if (robot.visible || robot.position.y < 480.0f - vy) {
        if (!robot.frozen) {
            robot.position.y += robot_speed(base_) * dt_ms;
            robot.position.z = robot_z(robot, vy);
            if (!player_is_hit(w)) {
                const Actor& p = *player_actor(w);
                // The contact width is rx + 45 to rx + 105, and it widens to rx + 25 to rx + 125
                // while "kill" plays.
                const float inset = robot.anim.current && iequals(*robot.anim.current, "kill") ? 0.0f : 20.0f;
                const float rx = robot.position.x, ry = robot.position.y;
                const bool touch =
                    open_overlap(p.position.x + 25, p.position.x + 100, rx + 25 + inset, rx + 125 - inset) &&
                    open_overlap(p.position.y + 80, p.position.y + 90, ry + 100, ry + 130);
                if (touch) {
                    // With the Strong powerup running, contact knocks the robot out instead of
                    // hurting the player.
                    if (strong_powerup_running(base_)) {
                        host.play_sound("porvberzerk", "zrmgc", false);
                        knock_out(host, w, j);
                    } else {
                        hit_player(host, w, "hit2");
                    }
                }
            }
        }
    } else {
        // Walking off the bottom counts towards the phase like a knockout, so a phase can end
        // without one.
        robot.active = false;
        phase_step(host, AlleyPhaseKind::Robot);
    }
    if (!host.scroll_pending()) update_visibility(host, w, row);
}

void SodaAlley::spawn_can(EngineHost& host, ActorWorld& w)
{
    // Drawn before the checks below, so if no can fits this time the next try comes after a fresh
    // wait.
    s_.can_interval = half_second_steps(host);
    s_.can_clock = 0;
    bool all_rolling = true;
    for (const AlleySprite& can : s_.cans) all_rolling = all_rolling && can.on;
    // With no slot free there is nothing to draw, so this returns first.
    if (all_rolling) return;

    const std::optional<uint32_t> slot = draw_usable(host, 3, [&](uint32_t pick) { return !s_.cans[pick].on; });
    if (!slot) return;
    AlleySprite& can = s_.cans[*slot];
    // The sprite is made on the slot's first use and reused afterwards.
    if (!can.sprite) can.sprite = host.spawn_sceneart_anim("can", 11, 0, 0, 0, 0);
    const SpriteSize size = art_size(host, can.sprite, "can");

    // A can may not start with an edge inside a walking robot's inner span.
    const auto blocked = [&](float x) {
        for (size_t j = 0; j < s_.robot_slots.size(); ++j) {
            if (!robot_active(w, j)) continue;
            const Actor& robot = w.actors[*s_.robot_slots[j]];
            // A robot at x 115 and 150 wide blocks 155 to 225, so a can 60 wide may not start at
            // 170 or at 110.
            const float lo = robot.position.x + 40, hi = robot.position.x + robot.sprite_size[0] - 40;
            const float right = x + size.width;
            if ((lo < x && x < hi) || (lo < right && right < hi)) return true;
        }
        return false;
    };
    // Start positions run from x 125 to 464; if no usable one is found, no can starts.
    const std::optional<uint32_t> x =
        draw_usable(host, 340, [&](uint32_t pick) { return !blocked(static_cast<float>(pick + 125)); });
    if (!x) return;
    can.x = static_cast<float>(*x + 125);
    // Starts exactly above the top edge and rolls into view.
    can.y = -static_cast<float>(size.height);
    can.on = true;
    if (!can.sprite) return;
    host.hide_object(*can.sprite, false);
    host.show_and_restart_anim(*can.sprite);
    host.move_object_to(*can.sprite, can.x, can.y);
}

void SodaAlley::can_step(EngineHost& host, ActorWorld& w, size_t i, float dt_ms)
{
    AlleySprite& blast = s_.can_blasts[i];
    // Handled before the test of can.on, because a can that has exploded is off while its
    // explosion still has to be hidden when it ends.
    if (s_.blast_playing[i] != 0 && blast.sprite && !host.anim_playing_again(*blast.sprite)) {
        s_.blast_playing[i] = 0;
        host.hide_object(*blast.sprite, true);
        blast.on = false;
    }
    AlleySprite& can = s_.cans[i];
    if (!can.on) return;
    can.y += can_speed(base_) * dt_ms;
    if (can.sprite) host.move_object_to(*can.sprite, can.x, can.y);
    // A can that gets past the player counts towards the phase just as a smashed one does.
    if (can.y > 480) {
        can.on = false;
        if (can.sprite) host.hide_object(*can.sprite, true);
        phase_step(host, AlleyPhaseKind::Can);
        return;
    }
    // While the player is down cans keep rolling but cannot hit again.
    if (player_is_hit(w)) return;
    const Actor& p = *player_actor(w);
    // Cans are in screen coordinates, so the player's y is converted before the test.
    const float py = p.position.y + w.scroll[1];
    const SpriteSize size = art_size(host, can.sprite, "can");
    const bool touch = open_overlap(p.position.x + 35, p.position.x + 90, can.x + 5, can.x + size.width - 5) &&
                       open_overlap(py + 80, py + 90, can.y + 5, can.y + size.height - 5);
    if (!touch) return;
    if (strong_powerup_running(base_))
        smash_can(host, i);
    else
        hit_player(host, w, "hit1");
}

void SodaAlley::loop_sounds(EngineHost& host, const ActorWorld& w)
{
    bool walking = false;
    for (size_t j = 0; j < s_.robot_slots.size(); ++j) {
        if (!robot_active(w, j)) continue;
        const Actor& robot = w.actors[*s_.robot_slots[j]];
        // A frozen or hidden robot makes no footsteps, so the loop stops when the last walking one
        // is knocked out.
        walking = walking || (!robot.frozen && !robot.hidden);
    }
    bool rolling = false;
    for (const AlleySprite& can : s_.cans) rolling = rolling || can.on;

    const auto keep = [&](bool wanted, bool& playing, std::string_view name) {
        // The host is called only when the wanted state changes; otherwise the loop would be
        // started anew every frame.
        if (wanted && !playing) host.play_sound(name, "zrmgc", true);
        if (!wanted && playing) host.stop_sound(name);
        playing = wanted;
    };
    keep(walking, s_.robowalk_playing, "robowalk");
    keep(rolling, s_.canroll_playing, "canroll");
}

// Plays the hit and freezes the player, who must exist in w. No life is taken here; that is done
// in lose_life.
void SodaAlley::hit_player(EngineHost& host, ActorWorld& w, std::string_view anim)
{
    const size_t row = *w.player;
    start_actor_anim(w, host, row, anim, 1);
    Actor& p = w.actors[row];
    p.frozen = true;
    ZrplController* c = controller_as<ZrplController>(p.controller.get());
    if (c != nullptr) {
        // Keeps player_is_hit true, which stops robots and cans from hitting again in the
        // meantime.
        c->is_hit = true;
        play_pain_voice_variant(c->player.voice, host);
    } else {
        // Without a ZrplController there is no stored voice, so a temporary string stands in for
        // the call.
        std::string voice;
        play_pain_voice_variant(voice, host);
    }
}

void SodaAlley::knock_out(EngineHost& host, ActorWorld& w, size_t j)
{
    const size_t row = *s_.robot_slots[j];
    start_actor_anim(w, host, row, "death", 1);
    Actor& robot = w.actors[row];
    // Stops the walking and contact tests for this robot until launch_wave uses its slot again.
    robot.frozen = true;
    robot.position.z = 1000.0f;
    const int16_t knocked_before = s_.wave_knocks;
    s_.wave_knocks = wrapping_add16(s_.wave_knocks, 1);
    // The third knockout of a wave pays double, so a full wave is worth 25 + 25 + 50 = 100 points.
    const int16_t points = knocked_before == 2 ? 50 : 25;
    const float cx = robot.position.x + static_cast<float>(robot.sprite_size[0]) / 2;
    // The tally appears on screen, so the scroll is added to the robot's scene position.
    const float cy = robot.position.y + static_cast<float>(robot.sprite_size[1]) / 2 + w.scroll[1];
    start_score_tally(base_, host, points, saturating_cast<int16_t>(cx), saturating_cast<int16_t>(cy));
    phase_step(host, AlleyPhaseKind::Robot);
}

void SodaAlley::smash_can(EngineHost& host, size_t i)
{
    host.play_sound(fmt::format("gcanhit{}", host.host_random() % 3 + 1), "zrmgc", false);
    const AlleySprite& can = s_.cans[i];
    // The tally takes the can's position before explode_can switches the can off.
    start_score_tally(base_, host, 10, saturating_cast<int16_t>(can.x), saturating_cast<int16_t>(can.y));
    explode_can(host, i);
}

void SodaAlley::explode_can(EngineHost& host, size_t i)
{
    AlleySprite& can = s_.cans[i];
    AlleySprite& blast = s_.can_blasts[i];
    if (blast.sprite) {
        blast.x = can.x - 150;
        blast.y = can.y - 50;
        host.move_object_to(*blast.sprite, blast.x, blast.y);
        host.hide_object(*blast.sprite, false);
        host.show_and_restart_anim(*blast.sprite);
        blast.on = true;
    }
    // Tells can_step to watch this explosion and hide its sprite once the animation is over.
    s_.blast_playing[i] = 1;
    can.on = false;
    if (can.sprite) host.hide_object(*can.sprite, true);
    phase_step(host, AlleyPhaseKind::Can);
}

void SodaAlley::phase_step(EngineHost& host, AlleyPhaseKind kind)
{
    const bool robot_phase = s_.phase % 2 != 0;
    // Leftovers of the other kind do not count: a can still rolling in a robot phase does not
    // bring its end nearer.
    if (robot_phase != (kind == AlleyPhaseKind::Robot)) return;
    s_.phase_count = wrapping_add16(s_.phase_count, 1);
    if (s_.phase_count < 3) return;
    s_.phase = wrapping_add16(s_.phase, 1);
    host.play_sound(fmt::format("porviclaugh{:02}", host.host_random() % 5 + 1), "porv", false);
    // Finishing a phase pays a bonus if no life was lost since the last one.
    score_hit(host);
    s_.phase_count = 0;
    // robot_phase was read before the phase moved on, so it names the phase just finished: going
    // from 1 to 2 starts the can clock.
    if (robot_phase) {
        s_.can_clock = 0;
        s_.can_interval = half_second_steps(host);
    } else {
        s_.wave_clock = 0;
        s_.wave_interval = half_second_steps(host);
    }
}

void SodaAlley::throw_soda(EngineHost& host)
{
    zrpl_throw_can(host, s_.stock);
}

void SodaAlley::pointer_moved(EngineHost& host, int32_t x, int32_t y)
{
    if (std::optional<ActorWorld> world = host.take_actor_world()) {
        player_steer_to(*world, host, x, y);
        host.put_actor_world(std::move(*world));
    }
}

void SodaAlley::button_down(EngineHost& host, const InputEvent&)
{
    // Read before dismiss_message, which may end the intro; a click made during the intro
    // therefore throws nothing.
    const bool was_blocked = base_.intro_time != 0;
    dismiss_message(*this, host);
    if (!was_blocked && !base_.game_over) throw_soda(host);
}

void SodaAlley::key_down(EngineHost& host, const InputEvent& event)
{
    if (scene_key_prelude(*this, host, event) != KeyStep::Action) return;
    host.player_action_key();
    dismiss_message(*this, host);
    if (!base_.game_over) throw_soda(host);
}

void SodaAlley::scroll_by(EngineHost& host, int32_t dx, int32_t dy)
{
    scroll_scene_with_players(base_, host, dx, dy);
}

bool SodaAlley::motion_frozen() const
{
    return s_.player_hit;
}

void SodaAlley::score_hit(EngineHost&)
{
    // Pays 25 points if the lives match those at the previous bonus. After a loss it pays nothing
    // but stores the new count, so the next bonus can be earned again.
    if (base_.lives == s_.lives_seen) base_.score = add_score(base_.score, 25);
    s_.lives_seen = base_.lives;
}

void SodaAlley::lose_life(EngineHost& host)
{
    SceneBase& b = base_;
    // Must come before end_powerup, since the check needs the powerup still running.
    if (strong_powerup_running(b)) zrpl_end_crazyrun(host);
    b.lives = wrapping_sub16(b.lives, 1);
    b.streak = 0;
    if (b.powerup_time != 0) end_powerup(b, host);
}

void SodaAlley::on_win(EngineHost& host)
{
    if (base_.result_recorded) return;
    record_game_result(base_, host);
    // The voice is played when game variable 0 is 0 or exactly five items are collected.
    if (host.game_var(0) == 0 || base_.collected == 5)
        host.play_sound(fmt::format("porvicgood{:02}", host.host_random() % 7 + 1), "porv", false);
}

void SodaAlley::leave(EngineHost& host)
{
    // The remembered rows belong to this scene's actor list, so they are looked up afresh next
    // time.
    s_.robot_slots.fill(std::nullopt);
    const auto remove = [&](std::optional<ObjectId>& sprite) {
        if (sprite) host.remove_object(*sprite);
        sprite.reset();
    };
    for (AlleySprite& can : s_.cans) remove(can.sprite);
    for (AlleySprite& blast : s_.can_blasts) remove(blast.sprite);
    for (AlleySprite& soda : s_.sodas) remove(soda.sprite);
    for (std::optional<ObjectId>& icon : s_.stock.icons) remove(icon);
}

void SodaAlley::resume_anims(EngineHost& host)
{
    for (const AlleySprite& can : s_.cans)
        if (can.sprite) host.reset_anim(*can.sprite);
    for (const AlleySprite& soda : s_.sodas)
        if (soda.sprite) host.reset_anim(*soda.sprite);
}

void SodaAlley::intro_ended(EngineHost& host)
{
    // Brings the player's special run into line with the powerup state at the moment the intro
    // ends.
    zrpl_set_crazyrun(host, strong_powerup_running(base_));
}

void SodaAlley::good_reaction(EngineHost& host)
{
    host.play_sound("porvicgood07", "porv", false);
}

void SodaAlley::bad_reaction(EngineHost& host)
{
    host.play_sound("porvicbad05", "porv", false);
}

std::unique_ptr<SceneLogic> new_zrmgc01_scene(std::string_view, int16_t, int16_t)
{
    return std::make_unique<SodaAlley>();
}

}  // namespace vask
