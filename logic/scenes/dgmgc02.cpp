/*
 * Plays one boxing fight from set-up to the way back. On entry it takes hold of the coin game's
 * saved state, places both fighters and reads the fight level from game variable 492. Each update
 * first drains the actor world's output, where landed punches lower an energy; a knock-out
 * overwrites 492 with the result and starts a "death" animation, and the end of that animation
 * starts the countdown to the return script. The actor world is borrowed from the host and has to
 * be put back after use, so the fight's handlers work on the world passed to them. Fighters are
 * kept as row numbers and may be missing.
 */
#include "logic/scenes/dgmgc02.hpp"

#include <fmt/format.h>

#include <string>
#include <utility>
#include <variant>

#include "base/arith.hpp"
#include "base/text.hpp"
#include "logic/actors/players/dgpl.hpp"
#include "logic/actors/players/player.hpp"
#include "logic/actors/robots/gbot.hpp"
#include "logic/base.hpp"
#include "logic/player_calls.hpp"
#include "logic/scenes/player_family.hpp"

namespace vask {

namespace {

constexpr std::string_view kCoinGame = "dgmgc01";
constexpr uint16_t kDgmgc02FightVar = 492;
constexpr uint64_t kBarColour = 0xffff;

// Turns the found flag and row into one optional, so that a missing fighter cannot be mistaken for
// the actor in row 0.
std::optional<size_t> actor_named(const ActorWorld& w, std::string_view name)
{
    const auto [found, row] = find_actor_by_name(w, name);
    return found ? std::optional<size_t>(row) : std::nullopt;
}

// Rows are looked up once at set-up and used many frames later, so they are checked against the
// world's current size before each later use.
bool row_valid(const ActorWorld& w, const std::optional<size_t>& row)
{
    return row && *row < w.actors.size();
}

void play_numbered(EngineHost& host, std::string_view stem, uint32_t n, std::string_view bank)
{
    host.play_sound(fmt::format("{}{}", stem, n), bank, false);
}

}  // namespace

std::vector<CanvasRect> energy_bar_rects(int16_t player_energy, int16_t robot_energy)
{
    std::vector<CanvasRect> rects;
    // 146 is a full bar's width (169 - 23), and the lost share is rounded down. At energy 45 the
    // loss is 55 * 146 / 100 = 80, so the left bar ends at 89 and the right one starts at 551,
    // both 66 wide.
    if (player_energy >= 1) rects.push_back({23, 10, 169 - ((100 - int32_t{player_energy}) * 146) / 100, 32});
    if (robot_energy >= 1) rects.push_back({471 + ((100 - int32_t{robot_energy}) * 146) / 100, 10, 617, 32});
    return rects;
}

BoxingGame::BoxingGame() : BasicSceneLogic(new_scene_base(3, 4)) {}

void BoxingGame::enter(EngineHost& host)
{
    // Held for the whole fight. It may be null when no coin game was saved, which is why it is
    // tested before being stored back.
    saved_coin_game_ = host.lookup_named(kCoinGame);
    base_.area = 3;
    base_.game = 4;
    setup_hud_icons(base_, host);
    s_.player_energy = s_.robot_energy = 100;
    s_.player_bar = {23, 10, 169, 32};
    s_.robot_bar = {471, 10, 617, 32};
    if (std::optional<ActorWorld> w = host.take_actor_world()) {
        set_up_fighters(*w, host);
        host.put_actor_world(std::move(*w));
    } else {
        // Without an actor world there are no fighters to place, but the level is still needed for
        // the text in draw_hud.
        s_.fight_level = static_cast<int16_t>(host.read_var(kDgmgc02FightVar));
        draw_bars(host);
    }
    // Until this reaches zero the bell waits and a click throws no punch; a key press cuts it
    // short.
    base_.intro_time = 2.5f;
}

// Finds both fighters by name and brings them to their starting places, unfrozen, idle and with no
// attack under way. A fighter that is not found is skipped, and the later handlers check for that.
void BoxingGame::set_up_fighters(ActorWorld& w, EngineHost& host)
{
    s_.fighters.player = actor_named(w, "vrills");
    s_.fighters.robot = actor_named(w, "scurvybot");
    if (const auto robot = s_.fighters.robot) {
        Actor& a = w.actors[*robot];
        if (const auto object = host.find_object(a.name))
            for (const std::string_view anim : {"attack", "hit", "death", "victory"})
                host.load_char_anim(*object, anim);
        a.position.x = 285.0f;
        a.frozen = false;
        if (auto* g = controller_as<GbotController>(a.controller.get())) g->attack = 0;
        start_actor_anim(w, host, *robot, "idle1", 0);
    }
    if (const auto player = s_.fighters.player) {
        point_at_player_row(w, host, *player);
        Actor& a = w.actors[*player];
        if (const auto object = host.find_object(a.name))
            for (const std::string_view anim : {"boxing", "hit", "death", "victory"})
                host.load_char_anim(*object, anim);
        a.frozen = false;
        if (auto* d = controller_as<DgplController>(a.controller.get())) d->attack_kind = 0;
        start_actor_anim(w, host, *player, "idle1", 0);
        w.actors[*player].position.x = -75.0f;
    }
    draw_bars(host);
    s_.fight_level = static_cast<int16_t>(host.read_var(kDgmgc02FightVar));
    if (const auto robot = s_.fighters.robot) {
        if (auto* g = controller_as<GbotController>(w.actors[*robot].controller.get())) {
            g->difficulty = s_.fight_level;
            // Takes 0.2 s off the robot's action timer per level, except that level 4 takes off
            // the same 0.6 s as level 3 and not 0.8 s.
            g->action_timer -= s_.fight_level == 4 ? 0.6f : 0.2f * static_cast<float>(s_.fight_level);
        }
    }
}

void BoxingGame::draw_bars(EngineHost& host)
{
    const std::vector<CanvasRect> rects = energy_bar_rects(s_.player_energy, s_.robot_energy);
    host.redraw_canvas_rects(kBarColour, rects, true);
}

// The flag tells the coming leave that this is a replay, so it puts the level and the coin game
// back where the next enter looks for them.
void BoxingGame::restart(EngineHost& host)
{
    restart_requested_ = true;
    SceneLogic::restart(host);
}

void BoxingGame::leave(EngineHost& host)
{
    host.redraw_canvas_rects(kBarColour, {}, false);
    if (restart_requested_) {
        // The fight starts over: the next one takes the coin game over again and
        // reads the same level from 492, where a knock-out may have left its result.
        host.write_var(kDgmgc02FightVar, s_.fight_level);
        if (saved_coin_game_) host.store_named(kCoinGame, std::move(saved_coin_game_));
    }
    // Left any other way before its end (the end dialog's quit, the menu, the
    // map), the fight ends the coin game too: a later visit starts it afresh.
    saved_coin_game_.reset();
}

// The drain comes first, so a death animation that ended since the last frame starts the countdown
// in this same update. A fight_end_time of zero means no countdown is running, which leaves the
// other branch free to ring the bell once after the intro.
void BoxingGame::update(EngineHost& host, float dt_ms)
{
    dgmgc02_drain_output(*this, host);
    scene_base_update(*this, host, dt_ms);
    if (s_.fight_end_time != 0) {
        s_.fight_end_time -= dt_ms / 1000.0f;
        if (s_.fight_end_time <= 0) {
            // The countdown usually ends below zero, and any value but zero would enter this
            // branch again on the next frame and queue the script twice.
            s_.fight_end_time = 0;
            host.queue_flow_step("script trans5 dgmgc01");
            // Stored before the scene is left, because leave drops whatever is still held unless a
            // restart was asked for.
            if (saved_coin_game_) host.store_named(kCoinGame, std::move(saved_coin_game_));
            dgmgc02_idle_fighters(host, s_.fighters);
        }
    } else if (base_.intro_time == 0 && !s_.bell_rung) {
        s_.bell_rung = true;
        host.play_sound("boxingbell", "dgmgc", false);
    }
}

void BoxingGame::draw_hud(EngineHost& host, std::vector<HudDrawItem>& list)
{
    SceneLogic::draw_hud(host, list);
    const uint32_t line = s_.fight_level > 0 ? static_cast<uint32_t>(s_.fight_level) : 0;
    list.push_back(HudDrawItem{host.scene_text(line), 0, 10, 10100, 0, HudAlign::Centre});
}

void BoxingGame::pointer_moved(EngineHost& host, int32_t x, int32_t y)
{
    dgmgc02_player_steer(base_, host, x, y);
}

// Punches count only between the end of the intro and the start of the countdown. A message is
// dismissed either way.
void BoxingGame::button_down(EngineHost& host, const InputEvent&)
{
    if (base_.intro_time == 0 && s_.fight_end_time == 0) dgmgc02_player_attack(host, s_.fighters, base_);
    dismiss_message(*this, host);
}

// A key does one thing at a time: the first press ends the intro along with its message, a later
// one clears a message still showing, and only then do Enter and Space punch.
void BoxingGame::key_down(EngineHost& host, const InputEvent& event)
{
    if (base_.intro_time != 0) {
        base_.intro_time = 0;
        if (base_.message_time > 0) clear_messages(base_);
        return;
    }
    if (base_.message_time > 0) {
        clear_messages(base_);
        return;
    }
    if (event.kind != kEnterKind && event.code != kKeySpace) return;
    host.player_action_key();
    if (s_.fight_end_time == 0) dgmgc02_player_attack(host, s_.fighters, base_);
    dismiss_message(*this, host);
}

// A second way into fighter_down besides the drained output. Whichever reports the death first
// starts the countdown, and the other then stops at the fight_end_time test.
void BoxingGame::anim_ended(EngineHost& host, std::string_view, std::string_view anim)
{
    std::optional<ActorWorld> w = host.take_actor_world();
    if (!w) return;
    fighter_down(*w, host, anim);
    host.put_actor_world(std::move(*w));
}

// A hit costs 10 plus the fight level and cancels the player's own punch. At level 3 that is 13,
// so the eighth hit knocks the player out: seven leave 9, and the next goes below zero and is set
// to 0.
void BoxingGame::player_hit(ActorWorld& w, EngineHost& host)
{
    s_.player_energy = wrapping_sub16(s_.player_energy, static_cast<int16_t>(s_.fight_level + 10));
    const bool player = row_valid(w, s_.fighters.player);
    if (player)
        if (auto* d = controller_as<DgplController>(w.actors[*s_.fighters.player].controller.get())) {
            d->attack_timer = 0;
            d->attack_kind = 0;
        }
    const uint32_t r1 = host.host_random();
    const bool out = s_.player_energy <= 0;
    // The crowd boos at a knock-out and otherwise at about one hit in three, with one of boos1 to
    // boos3.
    if (out || r1 % 3 == 0) play_numbered(host, "boos", host.host_random() % 3 + 1, "dgmgc");
    if (out) {
        s_.player_energy = 0;
        // From here on 492 holds the result and no longer the level, which lives on only in
        // s_.fight_level.
        host.write_var(kDgmgc02FightVar, 2);
        if (player) {
            start_actor_anim(w, host, *s_.fighters.player, "death", 1);
            w.actors[*s_.fighters.player].frozen = true;
        }
        host.play_sound("vrillspain3", "vrills", false);
        draw_bars(host);
        return;
    }
    if (player) start_actor_anim(w, host, *s_.fighters.player, "hit", 1);
    // About half of the hits get a spoken line, vrillspain1 or vrillspain2; the third one is kept
    // for the knock-out.
    if (host.host_random() % 2 == 1)
        host.say_line(fmt::format("vrillspain{}", (host.host_random() & 1) + 1), "vrills", "vrills");
    play_numbered(host, "punch", host.host_random() % 5 + 1, "dgmgc");
    draw_bars(host);
}

// Costs the robot 10 whatever the level, so ten hits from 100 knock it out. The hit also breaks
// off its attack and sets its action timer to half a second.
void BoxingGame::robot_hit(ActorWorld& w, EngineHost& host)
{
    const int16_t e = s_.robot_energy;
    s_.robot_energy = wrapping_sub16(e, 10);
    const bool robot = row_valid(w, s_.fighters.robot);
    if (robot)
        if (auto* g = controller_as<GbotController>(w.actors[*s_.fighters.robot].controller.get())) {
            g->action_timer = 0.5f;
            g->attack = 0;
        }
    const uint32_t r1 = host.host_random();
    // Worked out in 32 bits from the energy before the hit, so a wrapped 16-bit result cannot pass
    // for a robot still standing.
    const bool out = int32_t{e} - 10 <= 0;
    if (out || r1 % 3 == 0) play_numbered(host, "crowdcheer", host.host_random() % 3 + 1, "dgmgc");
    if (out) {
        host.write_var(kDgmgc02FightVar, 1);
        if (robot) {
            start_actor_anim(w, host, *s_.fighters.robot, "death", 1);
            w.actors[*s_.fighters.robot].frozen = true;
        }
        host.play_sound("robotdie", "dgmgc", false);
        draw_bars(host);
        return;
    }
    if (robot) start_actor_anim(w, host, *s_.fighters.robot, "hit", 1);
    const uint32_t r3 = host.host_random();
    play_numbered(host, r3 % 3 == 1 ? "metalhit" : "punch", host.host_random() % 5 + 1, "dgmgc");
    draw_bars(host);
}

// Receives the player's calls that apply_player_call did not take. Only helper calls matter here,
// told apart by their address; others are ignored.
void BoxingGame::player_call(ActorWorld& w, EngineHost& host, const PlayerCall& call)
{
    const auto* helper = std::get_if<PlayerCall::Helper>(&call.value);
    if (!helper) return;
    switch (helper->addr) {
        case kPunchLanded:
            robot_hit(w, host);
            break;
        case kPunchMissed:
            play_numbered(host, "swipe", host.host_random() % 5 + 1, "dgmgc");
            break;
        case kBoxerHalted:
            if (row_valid(w, s_.fighters.robot)) gbot_break_attack(w, host, *s_.fighters.robot, *s_.fighters.robot);
            break;
        default:
            break;
    }
}

void BoxingGame::fighter_down(ActorWorld& w, EngineHost& host, std::string_view anim)
{
    // The countdown starts only for a finished death animation after a real knock-out, and only
    // once. The script test keeps a late animation end from starting it again when the return
    // script is already running.
    if (!iequals(anim, "death") || !knocked_out() || s_.fight_end_time != 0 || host.script_running()) return;
    host.play_sound("endboxingbell", "dgmgc", false);
    // One of the two is known to be down here, so any energy left to the player means the robot
    // lost.
    if (s_.player_energy >= 1) {
        if (row_valid(w, s_.fighters.player)) start_actor_anim(w, host, *s_.fighters.player, "victory", 1);
        play_numbered(host, "vrillscomment", host.host_random() % 3 + 4, "vrills");
    } else if (row_valid(w, s_.fighters.robot)) {
        start_actor_anim(w, host, *s_.fighters.robot, "victory", 1);
    }
    s_.fight_end_time = 2.5f;
}

bool dgmgc02_player_steer(const SceneBase& b, EngineHost& host, int32_t x, int32_t y)
{
    std::optional<ActorWorld> w = host.take_actor_world();
    if (!w) return false;
    copy_scene_state(*w, b);
    if (const auto row = player_row(*w)) actor_player_steer_to(*w, host, *row, x, y);
    host.put_actor_world(std::move(*w));
    return true;
}

bool dgmgc02_drain_output(BoxingGame& scene, EngineHost& host)
{
    std::optional<ActorWorld> w = host.take_actor_world();
    if (!w) return false;
    drain_world_output(*w, scene.base(), true, [&](ActorWorld& world, ActorOutput& entry) {
        if (const auto* ended = std::get_if<ActorOutput::AnimEnded>(&entry.value)) {
            scene.fighter_down(world, host, ended->anim);
        } else if (const auto* robot = std::get_if<ActorOutput::Robot>(&entry.value)) {
            // Only the robot's landed punch concerns the fight.
            if (std::holds_alternative<RobotCall::VrillsHit>(robot->call.value)) scene.player_hit(world, host);
        } else if (const auto* player = std::get_if<ActorOutput::Player>(&entry.value)) {
            // The shared handling gets the call first; the fight sees only what that turns down.
            if (!apply_player_call(scene, host, player->call)) scene.player_call(world, host, player->call);
        }
    });
    host.put_actor_world(std::move(*w));
    return true;
}

bool dgmgc02_idle_fighters(EngineHost& host, const Fighters& fighters)
{
    std::optional<ActorWorld> w = host.take_actor_world();
    if (!w) return false;
    if (row_valid(*w, fighters.player)) start_actor_anim(*w, host, *fighters.player, "idle1", 0);
    if (row_valid(*w, fighters.robot)) start_actor_anim(*w, host, *fighters.robot, "idle1", 0);
    host.put_actor_world(std::move(*w));
    return true;
}

// The answer tells only that a world was at hand: it is true even when no punch was thrown.
bool dgmgc02_player_attack(EngineHost& host, const Fighters& fighters, const SceneBase& b)
{
    std::optional<ActorWorld> w = host.take_actor_world();
    if (!w) return false;
    // A fighter being hit or knocked out is frozen; no punch is thrown then.
    if (row_valid(*w, fighters.player) && row_valid(*w, fighters.robot) && !w->actors[*fighters.player].frozen &&
        !w->actors[*fighters.robot].frozen) {
        copy_scene_state(*w, b);
        actor_player_action_key(*w, host, *fighters.player);
    }
    host.put_actor_world(std::move(*w));
    return true;
}

std::unique_ptr<SceneLogic> new_dgmgc02_scene(std::string_view, int16_t, int16_t)
{
    return std::make_unique<BoxingGame>();
}

}  // namespace vask
