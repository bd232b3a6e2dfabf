/*
 * Runs a shooting game in which one blast at a time is flown across the screen and tested against
 * robots first, then props and powerup boxes. A shot goes through three stages kept in s_: waiting
 * out its delay, flying, and idle again once hide_blast clears shot.active, which lets fire start
 * another. Each update applies the actors' calls, runs the shared scene step and then moves the
 * blast while it holds the actor world taken from the host. The blast is kept in screen pixels and
 * turned into scene coordinates for the hit tests.
 */
#include "logic/scenes/zrmgb01.hpp"

#include <span>
#include <utility>
#include <variant>
#include <vector>

#include "base/arith.hpp"
#include "base/text.hpp"
#include "logic/actors/world.hpp"
#include "logic/base.hpp"
#include "logic/player_calls.hpp"
#include "logic/scenes/shared.hpp"

namespace vask {

namespace {

constexpr int16_t kZrmgb01StartLives = 5;
constexpr float kBlastSpeed = 0.35f;  // pixels per ms

// The sprite's size as the engine knows it, else the size of its art's first frame.
std::pair<int32_t, int32_t> blast_size(EngineHost& host, ObjectId sprite)
{
    // The engine's size wins because it describes the sprite in use; the canvas size is clamped to
    // 16 bits to match it.
    if (const std::optional<SpriteSize> size = host.sprite_size(sprite)) return {size->width, size->height};
    if (const std::optional<CanvasSize> size = host.canvas_size("s01"))
        return {saturate_int<int16_t>(size->width), saturate_int<int16_t>(size->height)};
    // With no size known the blast counts as a point: its centre is its top-left corner, and it is
    // gone once that corner leaves the screen.
    return {0, 0};
}

int32_t trunc_to_int32(float v)
{
    // Converting an out-of-range float with a plain cast is undefined in C++, so the value is
    // clamped instead.
    return saturating_cast<int32_t>(v);
}

}  // namespace

BlastGame::BlastGame() : BasicSceneLogic(new_scene_base(0, 2)) {}

void BlastGame::enter(EngineHost& host)
{
    SceneBase& b = base_;
    b.lives = kZrmgb01StartLives;
    b.show_score = true;
    b.show_lives = true;
    b.show_collected = true;
    b.area = 0;
    b.game = 2;
    // The count starts from what hide_collected_items reports, so items found earlier stay
    // counted.
    b.collected = saturate_int<int16_t>(hide_collected_items(host, 0));
    for (const std::string_view bank : {"props", "zrmgb", "qj"}) host.load_sound_bank(bank);
    setup_hud_icons(b, host);

    // One sprite serves every shot: it is spawned hidden here, then moved, shown and restarted by
    // blast_step. The optional stays empty if the spawn fails, so uses of it are guarded.
    s_.blast_sprite = host.spawn_sceneart_anim("s", 27, 5.0f, 0, 0, 0);
    if (s_.blast_sprite) {
        host.set_anim_speed(*s_.blast_sprite, 25.0f);
        host.hide_object(*s_.blast_sprite, true);
    }
    s_.blast_moving = false;
    for (std::optional<ObjectId>* spare : {&s_.spare_sprite_a, &s_.spare_sprite_b}) {
        *spare = host.spawn_sceneart_anim("t", 22, 0, 0, 0, 0);
        if (!*spare) continue;
        host.set_anim_speed(**spare, 15.0f);
        host.hide_object(**spare, true);
    }

    host.move_pointer(320, 280);
    zrpl_center_target(host);
    host.play_sound("qjreefblower01", "qj", false);

    // The world is moved out of the host just to look for a player and has to be put back on this
    // same path.
    if (std::optional<ActorWorld> world = host.take_actor_world()) {
        b.has_players = world->player.has_value();
        host.put_actor_world(std::move(*world));
    } else {
        b.has_players = false;
    }
    publish_scene_state(b, host);
}

void BlastGame::update(EngineHost& host, float dt_ms)
{
    // Calls are drained before the shared step, so a life lost to a robot's shot already counts in
    // this frame's scene_base_update.
    for (const ActorOutput& out : drain_actor_outputs(host)) {
        if (const auto* player = std::get_if<ActorOutput::Player>(&out.value)) {
            apply_player_call(*this, host, player->call);
        } else if (const auto* robot = std::get_if<ActorOutput::Robot>(&out.value)) {
            if (const auto* shot = std::get_if<RobotCall::ProjectileTest>(&robot->call.value))
                robot_shot(host, robot->row, shot->x, shot->y);
        }
    }

    scene_base_update(*this, host, dt_ms);
    // Published once after the shared step and again at the end, because blast_step can still
    // change the score, the collected count and the powerup.
    publish_scene_state(base_, host);
    if (std::optional<ActorWorld> world = host.take_actor_world()) {
        blast_step(host, *world, dt_ms);
        host.put_actor_world(std::move(*world));
    }
    update_flagged_scene_objects(host);
    publish_scene_state(base_, host);
}

void BlastGame::robot_shot(EngineHost& host, size_t row, float x, float y)
{
    SceneBase& b = base_;
    // The test can also come back empty; neither that nor false costs a life.
    if (zrmgb01_hit_player(host, strong_powerup_running(b), x, y) != std::optional<bool>(true)) return;
    b.lives = wrapping_sub16(b.lives, 1);
    b.streak = 0;
    // Being hit also ends a running powerup, whichever kind it is.
    if (b.powerup_time != 0) end_powerup(b, host);
    host.play_sound("splat01", "zrmgb", false);
    zrpl_pain_voice(host);
    reset_bbot_robot(host, row);
}

// Ends the shot and makes the blower ready again. It dereferences blast_sprite, so call it only
// where the sprite is known to exist, as blast_step has checked.
void BlastGame::hide_blast(EngineHost& host)
{
    s_.blast_moving = false;
    host.hide_object(*s_.blast_sprite, true);
    s_.shot.active = false;
}

void BlastGame::blast_step(EngineHost& host, ActorWorld& w, float dt_ms)
{
    if (!s_.shot.active || !s_.blast_sprite) return;
    const ObjectId sprite = *s_.blast_sprite;
    // The player's index is checked against the actor list before it is used below.
    const bool player = w.player && *w.player < w.actors.size();

    if (s_.shot.delay > 0) {
        // The delay is in seconds and dt_ms in milliseconds: a 0.2 s delay lasts for 200 ms of
        // frames.
        s_.shot.delay -= dt_ms * 0.001f;
        if (s_.shot.delay > 0 || !player) return;
        // The blast leaves the blower: it shows in front of the player.
        const Actor& p = w.actors[*w.player];
        s_.shot.delay = 0;
        s_.blast_moving = true;
        // The start point lies 30 pixels from the blower along the firing direction. With dir_x 1
        // and dir_z 0 that is 100 right of the player's position and 100 below it; a positive
        // dir_z raises the blast, since screen y grows downwards.
        s_.blast_x = p.position.x + s_.shot.dir_x * 30 + 70;
        s_.blast_y =
            static_cast<float>(saturating_cast<int16_t>(w.scroll[1])) + p.position.y + 100 - s_.shot.dir_z * 30;
        host.move_object_to(sprite, s_.blast_x, s_.blast_y);
        host.hide_object(sprite, false);
        host.show_and_restart_anim(sprite);
        // The first frame shows the blast at its start point; flight and hit tests begin with the
        // next update.
        return;
    }

    if (s_.blast_moving) {
        // A 20 ms frame moves the blast 7 pixels for a direction component of 1.
        s_.blast_x += s_.shot.dir_x * dt_ms * kBlastSpeed;
        s_.blast_y -= s_.shot.dir_z * dt_ms * kBlastSpeed;
        host.move_object_to(sprite, s_.blast_x, s_.blast_y);
    }

    const auto [width, height] = blast_size(host, sprite);
    // The blast must be wholly off the left or top edge before it ends: a 60 pixel wide one goes
    // on until x is below -60.
    if (s_.blast_x > 640 || s_.blast_x < static_cast<float>(-width) || s_.blast_y > 480 ||
        s_.blast_y < static_cast<float>(-height)) {
        hide_blast(host);
        return;
    }

    // The blast's centre in scene coordinates.
    const int32_t cx = trunc_to_int32(s_.blast_x - w.scroll[0] + static_cast<float>(width) / 2);
    // Subtracting the scroll undoes the offset added at launch, so the centre can be compared with
    // actor positions.
    const int32_t cy = trunc_to_int32(s_.blast_y - w.scroll[1] + static_cast<float>(height) / 2);

    for (const size_t row : actor_indices_with_tag(w, "BBOT")) {
        Actor& robot = w.actors[row];
        // A destroyed robot is frozen below, so later blasts pass through it while it falls.
        if (robot.frozen) continue;
        const float rx = robot.position.x, ry = robot.position.y;
        // The target is a 60 by 60 box inside the sprite, with its right and bottom edges left
        // out. A robot at (200, 100) is hit for cx 295 to 354 and cy 220 to 279.
        if (!(trunc_to_int32(rx + 95) <= cx && cx < trunc_to_int32(rx + 155) && trunc_to_int32(ry + 120) <= cy &&
              cy < trunc_to_int32(ry + 180)))
            continue;
        hide_blast(host);
        robot.walking = false;
        robot.walker_walking = false;
        robot.frozen = true;
        start_actor_anim(w, host, row, "death2", 1);
        host.play_sound(host.host_random() % 2 == 1 ? "robohit01" : "robohit02", "zrmgb", false);
        base_.score = add_score(base_.score, 50);
        // One blast takes one robot, and a robot shields any prop behind it.
        return;
    }

    const ViewOffset view = host.get_view_offset();
    for (const ObjectInfo& info : host.scene_objects()) {
        // Picked-up objects are hidden, so this test also keeps them from being taken twice.
        if (info.hidden) continue;
        const bool prop = iequals(info.tag, "prop");
        if (!prop && !iequals(info.tag, "prup")) continue;
        const std::optional<ObjectRect> r = host.object_bounds(info.object);
        if (!r) continue;
        const int16_t x = saturating_cast<int16_t>(r->x), y = saturating_cast<int16_t>(r->y);
        const int16_t bw = saturating_cast<int16_t>(r->width), bh = saturating_cast<int16_t>(r->height);
        if (!(x <= cx && y <= cy && cx < x + bw && cy < y + bh)) continue;
        // The effect is placed at the middle of the box's width and at its top edge, shifted by
        // the view offset: x 100 and width 51 give 125.
        pick_up(host, info, static_cast<float>(x + bw / 2), static_cast<float>(y + view.y), prop);
        return;
    }
}

void BlastGame::pick_up(EngineHost& host, const ObjectInfo& info, float ex, float ey, bool prop)
{
    SceneBase& b = base_;
    if (prop) {
        // A prop's effect may restart another prop's but does not cut short a powerup's, which has
        // colour 1. A powerup replaces whatever is running.
        if (b.effect_time == 0 || b.effect_colour == 0) {
            b.effect_colour = 0;
            b.effect_x = ex;
            b.effect_y = ey;
            b.effect_life = 500;
            b.effect_interval = 50;
            b.effect_time = 2000;
        }
        host.object_command(info.object, "vt4c", std::span<const float>());
        host.set_object_hidden(info.object, true);
        // Item flags are kept for numbers 0 to 14; a prop without such a number gives the effect
        // and nothing else.
        if (!info.number || *info.number >= 15) return;
        const uint16_t item = *info.number;
        int16_t& flag = host.progress_mut().areas[0].item_flags[item];
        // An item already flagged in the progress is not counted or announced again.
        if (flag != 0) return;
        flag = 1;
        b.collected = wrapping_add16(b.collected, 1);
        b.last_item = static_cast<int16_t>(item);
        host.show_item_popup(b.area, static_cast<int16_t>(item),
                             b.mode == SceneMode::Collecting || b.mode == SceneMode::CollectingBest);
        return;
    }
    b.effect_colour = 1;
    b.effect_x = ex;
    b.effect_y = ey;
    b.effect_life = 200;
    b.effect_interval = 5;
    b.effect_time = 2000;
    apply_powerup(b, host, info.number.value_or(0));
    host.set_object_hidden(info.object, true);
}

void BlastGame::fire(EngineHost& host)
{
    // A press while a shot is waiting or flying is ignored, so shots do not queue up.
    if (!s_.shot.active) zrpl_fire_blast(host, s_.shot);
}

void BlastGame::button_down(EngineHost& host, const InputEvent&)
{
    dismiss_message(*this, host);
    fire(host);
}

void BlastGame::key_down(EngineHost& host, const InputEvent& event)
{
    // The prelude deals with the scene's other keys first; only an Action result may fire.
    if (scene_key_prelude(*this, host, event) != KeyStep::Action) return;
    host.player_action_key();
    dismiss_message(*this, host);
    fire(host);
}

void BlastGame::scroll_by(EngineHost& host, int32_t dx, int32_t dy)
{
    scroll_scene_with_players(base_, host, dx, dy);
}

void BlastGame::leave(EngineHost& host)
{
    for (std::optional<ObjectId>* sprite : {&s_.blast_sprite, &s_.spare_sprite_a, &s_.spare_sprite_b}) {
        if (*sprite) host.remove_object(**sprite);
        // Clearing the handles keeps a later call from using a removed object.
        sprite->reset();
    }
}

void BlastGame::resume_anims(EngineHost& host)
{
    if (s_.blast_sprite) host.reset_anim(*s_.blast_sprite);
    reset_bbot_attachments(host);
}

void BlastGame::on_win(EngineHost& host)
{
    // Leaving early here keeps the script step from being queued again for a result that is
    // already recorded.
    if (base_.result_recorded) return;
    record_game_result(base_, host);
    host.queue_flow_step("script zrmgb01");
}

void BlastGame::on_lose(EngineHost& host)
{
    SceneLogic::on_lose(host);
    host.queue_flow_step("script zrmglose");
}

std::unique_ptr<SceneLogic> new_zrmgb01_scene(std::string_view, int16_t, int16_t)
{
    return std::make_unique<BlastGame>();
}

}  // namespace vask
