/*
 * Runs a crossing through four lanes of boat robots, with a pause before each attempt and a reward
 * that shrinks with the lives lost. enter lays out the lanes and sets the counters; update then
 * applies the player's calls, plays ambient sounds, runs the base update and publishes the result
 * to the actors. When a scroll ends, scroll_done lays new lanes, pays the crossing and starts the
 * pause again. The methods share base_, s_ and the actor world, which must be back in the host
 * before a helper that borrows it is called.
 */
#include "logic/scenes/zrmga01.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <variant>

#include "base/arith.hpp"
#include "logic/actors/players/player.hpp"
#include "logic/actors/players/zrpl.hpp"
#include "logic/actors/robots/bbot.hpp"
#include "logic/actors/world.hpp"
#include "logic/base.hpp"
#include "logic/player_calls.hpp"
#include "logic/random_draw.hpp"
#include "logic/scenes/shared.hpp"
#include "logic/scenes/zrmg_alley.hpp"

namespace vask {

namespace {

constexpr int16_t kZrmga01StartLives = 5;
constexpr float kPauseSeconds = 2.5f;

// Two neighbouring actors of the same name; first is the index of the earlier one among the actors
// of that name.
struct RobotPair {
    std::string_view name;
    size_t first;
};
// The pairs cover four "boatbot01", four "boatbot02" and two "boatbot03", the same counts that
// layout_boat_lanes switches off. Change both together, or robots of an old layout may stay
// active.
constexpr std::array<RobotPair, 5> kPairs = {{
    {"boatbot01", 0},
    {"boatbot01", 2},
    {"boatbot02", 0},
    {"boatbot02", 2},
    {"boatbot03", 0},
}};
constexpr std::array<float, 4> kLaneSpeeds = {0.25f, 0.5f, 0.75f, 1.0f};
constexpr std::array<std::string_view, 5> kAmbient = {"horn01", "horn02", "horn03", "car01", "car02"};

ZrplController* zrmga01_player(ActorWorld& w)
{
    if (!w.player || *w.player >= w.actors.size()) return nullptr;
    return controller_as<ZrplController>(w.actors[*w.player].controller.get());
}

int32_t trunc32(float v)
{
    return saturating_cast<int32_t>(v);
}

}  // namespace

BoatCrossing::BoatCrossing() : BasicSceneLogic(new_scene_base(0, 0)) {}

// Switches all the boat robots off, then gives each lane its own pair, a common speed and one or
// two robots. It borrows the world itself, so callers must not hold it.
void BoatCrossing::layout_boat_lanes(EngineHost& host)
{
    std::optional<ActorWorld> world = host.take_actor_world();
    if (!world) return;
    ActorWorld& w = *world;

    const auto switch_off = [&](std::string_view name, size_t count) {
        for (size_t n = 0; n < count; ++n) {
            if (const std::optional<size_t> row = find_nth_actor_by_name(w, name, n)) {
                w.actors[*row].active = false;
                w.actors[*row].visible = false;
            }
        }
    };
    switch_off("boatbot01", 4);
    switch_off("boatbot02", 4);
    switch_off("boatbot03", 2);

    // Only the side of the top lane is drawn; the flip at the end of each pass makes neighbouring
    // lanes run in opposite directions.
    s_.first_side = static_cast<uint16_t>(host.host_random() & 1);
    for (size_t lane = 0; lane < 4; ++lane) {
        const float speed = kLaneSpeeds[host.host_random() % 4];
        const size_t count = 1 + (host.host_random() & 1);
        // The span holds just the lanes filled so far in this call, so pairs of the previous
        // layout are free again. With five pairs and at most three taken, a free one is always
        // left.
        const int16_t pair = draw_untaken(host, 5, std::span(s_.lane_pairs.data(), lane));
        s_.lane_pairs[lane] = pair;

        const uint16_t side = s_.first_side;
        const float vy = host.get_view_offset().y;
        // Subtracting the view offset fixes the lanes on the screen, at 50, 135, 220 and 305. With
        // vy = 100, lane 2 gets y = 120, which shows at 220.
        const float y = 85.0f * static_cast<float>(lane) - vy + 50;
        const RobotPair& robots = kPairs[static_cast<size_t>(pair)];
        for (size_t i = 0; i < count; ++i) {
            const std::optional<size_t> row = find_nth_actor_by_name(w, robots.name, robots.first + i);
            if (!row) continue;
            Actor& a = w.actors[*row];
            const auto width = static_cast<float>(a.sprite_size[0]);
            const int16_t height = a.sprite_size[1];
            float x = 0;
            if (i == 0) {
                // The first robot starts just outside the screen edge, on the side it comes from.
                x = side == 1 ? -width : 640;
            } else {
                // The second robot waits farther out, behind the first. For a width of 100 it
                // starts at 740 or 890 on the right, at -200 or -350 on the left, so the two never
                // start overlapped.
                const bool odd = host.host_random() % 2 == 1;
                if (side == 0)
                    x = odd ? width + 640 : 2.5f * width + 640;
                else
                    x = odd ? -2 * width : -3.5f * width;
            }
            a.active = true;
            a.visible = true;
            a.suspended = false;
            // vy cancels out in the depth, leaving half the height plus the lane's screen y. At
            // height 60, lane 0 gets -80 and lane 3 gets -335, so depth follows the lane and not
            // the scroll.
            a.position = {x, y, -(static_cast<float>(height / 2) + vy + y)};
            a.spin_angles = {static_cast<uint16_t>(side == 1 ? 14336 : 2048), 0};
            a.heading = side == 1 ? 8192 : 0;
            start_actor_anim(w, host, *row, "walk", 0);
            // The controller is looked up only after the animation start, which may have
            // reinstalled it; values set earlier could be lost.
            if (BbotController* c = controller_as<BbotController>(w.actors[*row].controller.get())) {
                c->walk_dir = static_cast<int16_t>(side);
                c->speed = speed;
                c->upper_y = static_cast<int16_t>(lane + 1);
            }
        }
        s_.first_side = side ^ 1u;
    }
    host.put_actor_world(std::move(w));
}

// Pays 100 points less 25 for each life lost since the last payment: going from 5 lives to 3 gives
// 50, from 5 to 0 gives -25. Moving the checkpoint afterwards makes each lost life count once.
void BoatCrossing::crossing_reward()
{
    SceneBase& b = base_;
    // Taking the larger value keeps gained lives from paying more than 100.
    const int16_t m = std::max(s_.checkpoint_lives, b.lives);
    s_.checkpoint_lives = b.lives;
    // A crossing after heavy losses may take points away, down to 0.
    b.score = add_score(b.score, 25 * (int32_t{b.lives} - m) + 100);
}

// Puts the pointer and the walking target on the middle of the player's sprite, lift pixels
// higher. w.player must be a valid index, which the callers check first.
void BoatCrossing::aim_at_player(EngineHost& host, ActorWorld& w, float lift)
{
    Actor& p = w.actors[*w.player];
    ZrplController* c = zrmga01_player(w);
    if (c != nullptr) {
        c->start_x = saturating_cast<int16_t>(p.position.x);
        c->start_y = saturating_cast<int16_t>(p.position.y);
    }
    // Adding the scroll turns the actor position into a screen position: a sprite 80 wide at x =
    // 200 with a scroll of 20 gives 260. The start position above stays without scroll.
    const int32_t px = trunc32(static_cast<float>(p.sprite_size[0] / 2) + p.position.x + w.scroll[0]);
    const int32_t py = trunc32(static_cast<float>(p.sprite_size[1] / 2) + p.position.y + w.scroll[1] - lift);
    host.move_pointer(px, py);
    if (c != nullptr) {
        c->player.target_x = px;
        c->player.target_y = py;
    }
}

void BoatCrossing::enter(EngineHost& host)
{
    SceneBase& b = base_;
    layout_boat_lanes(host);
    s_.checkpoint_lives = kZrmga01StartLives;
    b.lives = kZrmga01StartLives;
    b.show_score = true;
    b.show_lives = true;
    b.show_collected = true;
    b.streak = 0;
    b.area = 0;
    b.game = 0;
    b.collected = saturate_int<int16_t>(hide_collected_items(host, 0));
    for (const std::string_view bank : {"powerups", "props", "zrmga", "qj"}) host.load_sound_bank(bank);
    setup_hud_icons(b, host);
    s_.horn_clock = 0;
    // Gives a wait of 3, 4 or 5 seconds.
    s_.horn_interval = static_cast<float>(host.host_random() % 3 + 3);

    // Stays false unless the world holds a valid player index.
    b.has_players = false;
    if (std::optional<ActorWorld> world = host.take_actor_world()) {
        if (world->player && *world->player < world->actors.size()) {
            aim_at_player(host, *world, 0);
            b.has_players = true;
        }
        host.put_actor_world(std::move(*world));
    }
    b.intro_time = kPauseSeconds;
    publish_scene_state(b, host, kPauseSeconds);
}

void BoatCrossing::update(EngineHost& host, float dt_ms)
{
    // Player calls are applied before the base update, and publishing comes last, so the actors
    // get the state as this frame leaves it.
    for (const ActorOutput& out : drain_actor_outputs(host))
        if (const auto* player = std::get_if<ActorOutput::Player>(&out.value))
            apply_player_call(*this, host, player->call);

    s_.horn_clock += dt_ms / 1000;
    if (s_.horn_clock > s_.horn_interval) {
        s_.horn_clock = 0;
        s_.horn_interval = static_cast<float>(host.host_random() % 3 + 3);
        host.play_sound(kAmbient[host.host_random() % 5], "zrmga", false);
    }
    scene_base_update(*this, host, dt_ms);
    publish_scene_state(base_, host);
}

void BoatCrossing::pointer_moved(EngineHost& host, int32_t x, int32_t y)
{
    // Published first so that steering works with the current pause, powerup and view offset.
    publish_scene_state(base_, host);
    if (std::optional<ActorWorld> world = host.take_actor_world()) {
        player_steer_to(*world, host, x, y);
        host.put_actor_world(std::move(*world));
    }
}

// A pause can be cut short only while a ZRPL player has its exposed_flag set. Without a world or
// with another player the answer is false, and the pause runs its full time.
bool BoatCrossing::pause_may_end(EngineHost& host)
{
    bool exposed = false;
    if (std::optional<ActorWorld> world = host.take_actor_world()) {
        const ZrplController* c = zrmga01_player(*world);
        exposed = c != nullptr && c->exposed_flag != 0;
        host.put_actor_world(std::move(*world));
    }
    return exposed;
}

void BoatCrossing::button_down(EngineHost& host, const InputEvent&)
{
    if (base_.intro_time != 0 && !pause_may_end(host)) return;
    dismiss_message(*this, host);
}

void BoatCrossing::key_down(EngineHost& host, const InputEvent& event)
{
    SceneBase& b = base_;
    // One key press does one thing: it ends the pause along with any message, or clears a message,
    // or acts. The press that ends a pause never reaches the player.
    if (b.intro_time != 0) {
        if (!pause_may_end(host)) return;
        b.intro_time = 0;
        if (b.message_time > 0) clear_messages(b);
        return;
    }
    if (b.message_time > 0) {
        clear_messages(b);
        return;
    }
    if (event.kind != kEnterKind && event.code != kKeySpace) return;
    host.player_action_key();
    // The pause is already over at this point, so this goes on to dismiss_message.
    button_down(host, event);
}

void BoatCrossing::scroll_by(EngineHost& host, int32_t dx, int32_t dy)
{
    scroll_scene_with_players(base_, host, dx, dy);
}

void BoatCrossing::scroll_done(EngineHost& host)
{
    SceneBase& b = base_;
    if (b.powerup_time != 0) end_powerup(b, host);
    layout_boat_lanes(host);
    // Must come before aim_at_player, which reads the scroll copied here. b.intro_time is set only
    // at the end, so the pause length is passed by hand.
    publish_scene_state(b, host, kPauseSeconds);

    if (std::optional<ActorWorld> world = host.take_actor_world()) {
        ActorWorld& w = *world;
        if (w.player && *w.player < w.actors.size()) {
            Actor& p = w.actors[*w.player];
            const float vy = host.get_view_offset().y;
            // Keeps the player no lower than 420 on the screen: with vy = 480 and y = -20 it would
            // show at 460, so y becomes -60.
            if (vy + p.position.y > 420) p.position.y = 420 - vy;
            // Both walking flags are cleared so that the player doesn't carry its old walk into
            // the new crossing.
            p.walking = false;
            p.walker_walking = false;
            aim_at_player(host, w, 25);
        }
        host.put_actor_world(std::move(w));
    }
    crossing_reward();
    update_flagged_scene_objects(host);
    if (std::optional<ActorWorld> world = host.take_actor_world()) {
        // The pause after a crossing cannot be cut short.
        if (ZrplController* c = zrmga01_player(*world)) c->exposed_flag = 0;
        host.put_actor_world(std::move(*world));
    }
    b.intro_time = kPauseSeconds;
    publish_scene_state(b, host, kPauseSeconds);
}

void BoatCrossing::score_hit(EngineHost&)
{
    crossing_reward();
}

void BoatCrossing::on_win(EngineHost& host)
{
    // Once a result is recorded, a repeated win neither pays nor records again.
    if (base_.result_recorded) return;
    crossing_reward();
    record_game_result(base_, host);
}

void BoatCrossing::finish(EngineHost& host, bool won)
{
    SceneBase& b = base_;
    if (won) {
        on_win(host);
        return;
    }
    b.lives = 0;
    if (b.mode == SceneMode::Rounds) {
        if (b.result_recorded) return;
        // The same sum as crossing_reward with no lives left: a checkpoint of 5 gives -25, one of
        // 3 gives 25. Clearing the checkpoint keeps those lives from being charged again.
        const int16_t m = std::max<int16_t>(s_.checkpoint_lives, 0);
        s_.checkpoint_lives = 0;
        b.score = add_score(b.score, 100 - 25 * int32_t{m});
        record_game_result(b, host);
        return;
    }
    // Outside the Rounds mode no points are paid here, and the shared loss handling takes over.
    SceneLogic::on_lose(host);
}

std::unique_ptr<SceneLogic> new_zrmga01_scene(std::string_view, int16_t, int16_t)
{
    return std::make_unique<BoatCrossing>();
}

}  // namespace vask
