/*
 * Plays a beam-and-robot minigame, holding the borrowed actor world for a whole frame step. A step
 * first drains the actors' calls into the scene state, then runs the shared base step, then lets
 * the robots look for the player about once a second. The retracting and pulsing values advance
 * next and the beams are drawn last, so the picture shows this step's values. Code that takes the
 * world puts it back before it returns.
 */
#include "logic/scenes/cbmga01.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include "base/arith.hpp"
#include "logic/actors/players/player.hpp"
#include "logic/actors/players/services.hpp"
#include "logic/actors/robots/lbot.hpp"
#include "logic/actors/walker.hpp"
#include "logic/actors/world.hpp"
#include "logic/base.hpp"
#include "logic/player_calls.hpp"
#include "logic/scenes/player_family.hpp"

namespace vask {

namespace {

// Field offsets that draw_beams reads from the LADD objects.
constexpr uint16_t kBeamOff = 744;
constexpr uint16_t kBeamVertical = 746;
constexpr uint16_t kBeamColour = 748;
// Offsets that take_calls matches against a player's SetField call; it ignores other offsets.
constexpr uint16_t kFadeTimeField = 2176;
constexpr uint16_t kFadeColourField = 2182;
constexpr uint64_t kWhite = canvas_colour(0xffff, 0xffff, 0xffff);
constexpr float kIntroSeconds = 3.5f;
constexpr float kPulseStep = 0.15f;
constexpr float kMessageSeconds = 4.5f;

// Callers add in 64 bits and clamp here, so INT32_MAX plus 10 stays INT32_MAX instead of
// overflowing a signed int.
int32_t clamp_i32(int64_t v)
{
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// The part of a beam's length still out while it retracts: saturated, NaN 0.
int32_t faded_length(int32_t length, float fade)
{
    // The seconds left double as the length factor: 200 pixels with 0.25 s left give 50.
    return saturating_cast<int32_t>(static_cast<double>(length) * static_cast<double>(fade));
}

}  // namespace

uint64_t beam_colour(int32_t index)
{
    static constexpr std::array<uint64_t, 4> kColours = {canvas_colour(0xffff, 0xffff, 0), canvas_colour(0xffff, 0, 0),
                                                         canvas_colour(0, 0xffff, 0), canvas_colour(0, 0, 0xffff)};
    // The mask keeps the index inside the table whatever the field holds: 5 gives entry 1, -1
    // gives entry 3.
    return kColours[static_cast<size_t>(index & 3)];
}

BeamGame::BeamGame() : BasicSceneLogic(new_scene_base(4, 0)) {}

void BeamGame::enter(EngineHost& host)
{
    SceneBase& b = base_;
    b.show_score = true;
    b.show_lives = true;
    b.show_collected = true;
    b.lives = 5;
    b.streak = 0;
    b.area = 4;
    b.game = 0;
    b.collected = saturate_int<int16_t>(hide_collected_items(host, 4));

    for (const std::string_view bank : {"powerups", "parts", "cbmga", "qj"}) host.load_sound_bank(bank);
    host.redraw_canvas_rects(kWhite, {}, true);
    s_.canvas_on = true;
    setup_hud_icons(b, host);

    // The pointer starts on the player, so steering does not pull it away at once.
    if (std::optional<ActorWorld> w = host.take_actor_world()) {
        point_at_player(*w, host);
        host.put_actor_world(std::move(*w));
    }

    set_text_line(b, host, 0, 1, 2, kIntroSeconds);
    b.intro_time = kIntroSeconds;
    // This timer stands still while intro_time is nonzero, so the first look comes a full second
    // after the opening pause.
    s_.chase_time = 1.0f;
}

void BeamGame::take_calls(ActorWorld& w, EngineHost& host)
{
    drain_world_output(w, base_, false, [&](ActorWorld&, ActorOutput& entry) {
        const auto* player = std::get_if<ActorOutput::Player>(&entry.value);
        // apply_player_call gets the first try; only a call it turns down is read as a field of
        // this scene.
        if (player == nullptr || apply_player_call(*this, host, player->call)) return;
        const auto* field = std::get_if<PlayerCall::SetField>(&player->call.value);
        if (field == nullptr) return;
        if (field->offset == kFadeTimeField) s_.fade_time = field->value;
        if (field->offset == kFadeColourField) s_.fade_colour = saturating_cast<int16_t>(field->value);
    });
}

void BeamGame::update(EngineHost& host, float dt_ms)
{
    const float s = dt_ms * 0.001f;
    // The world stays borrowed for the whole step: the chase and the calls see one state.
    std::optional<ActorWorld> w = host.take_actor_world();
    if (w) {
        take_calls(*w, host);
        copy_scene_state(*w, base_);
    }
    scene_base_update(*this, host, dt_ms);

    // With the player absent or frozen, during the opening pause and after game over, the timer
    // stops and keeps what is left of its second.
    if (w && w->player && *w->player < w->actors.size() && !w->actors[*w->player].frozen && base_.intro_time == 0 &&
        !base_.game_over) {
        s_.chase_time -= s;
        if (s_.chase_time <= 0) {
            // Set back to a full second, not increased by one, so a long frame still causes a
            // single look.
            s_.chase_time = 1.0f;
            chase(*w, host);
        }
    }
    fade_step(host, s);
    pulse_step(s);
    draw_beams(host);

    if (w) {
        copy_scene_state(*w, base_);
        host.put_actor_world(std::move(*w));
    }
}

// Counts a switch in the one step in which the fade time runs out. At zero the method returns at
// once, so the same fade is not counted again.
void BeamGame::fade_step(EngineHost& host, float seconds)
{
    if (!(s_.fade_time > 0)) return;
    s_.fade_time -= seconds;
    if (s_.fade_time > 0) return;
    s_.switches = saturate_int<int16_t>(int32_t{s_.switches} + 1);
    s_.fade_time = 0;
    // A running powerup has its own text up; the switch still counts.
    if (base_.powerup_time > 0) return;
    if (s_.switches == 4 && base_.collected <= 4) {
        set_text_line(base_, host, 5, 1, 2, kMessageSeconds);
        set_text_line(base_, host, 6, 2, 2, kMessageSeconds);
    } else {
        set_text_line(base_, host, static_cast<size_t>(std::max<int16_t>(s_.switches, 0)), 1, 1, kMessageSeconds);
    }
}

void BeamGame::pulse_step(float seconds)
{
    s_.pulse_time += seconds;
    if (!(s_.pulse_time > kPulseStep)) return;
    s_.pulse_time = 0;
    // The direction flips on reaching 2 and on reaching 0, so the value stays within 0..2 and a
    // full cycle takes four steps, a little over 0.6 s.
    s_.pulse = static_cast<int16_t>(s_.pulse + (s_.pulse_down == 0 ? 1 : -1));
    if (s_.pulse == 0 || s_.pulse == 2) s_.pulse_down = s_.pulse_down == 0 ? 1 : 0;
}

void BeamGame::set_chasing(size_t row, bool on)
{
    // Rows are added on demand; chasing() treats a row past the end as not chasing.
    if (row >= s_.chasing.size()) s_.chasing.resize(row + 1, 0);
    s_.chasing[row] = on ? 1 : 0;
}

void BeamGame::chase(ActorWorld& w, EngineHost& host)
{
    if (!w.player || *w.player >= w.actors.size()) return;
    const Actor& p = w.actors[*w.player];
    // The target is the middle of the sprite: x 100 with a width of 50 gives 125.
    const float cx = p.position.x + static_cast<float>(p.sprite_size[0]) / 2.0f;
    const float cy = p.position.y + static_cast<float>(p.sprite_size[1]) / 2.0f;
    for (const size_t row : actor_indices_with_tag(w, "LBOT")) {
        // Where the robot was headed before the chase is where it goes back to.
        const Vec3 headed = w.actors[row].waypoint;
        if (walk_actor_to(w, host, row, cx, cy, false)) {
            // On a repeated look the waypoint already belongs to the chase. Saving it again would
            // overwrite the place the robot has to return to.
            if (chasing(row)) continue;
            if (LbotController* c = lbot_controller(w, row)) {
                c->export_a = headed.x;
                c->export_b = headed.y;
                c->export_c = headed.z;
            }
            set_chasing(row, true);
        } else if (chasing(row)) {
            // The path is lost: the flag is cleared so that the next successful look saves a fresh
            // goal, then the robot is sent to the saved one.
            set_chasing(row, false);
            w.actors[row].walker_walking = false;
            if (const LbotController* c = lbot_controller(w, row))
                walk_actor_to(w, host, row, c->export_a, c->export_b, true);
        }
    }
}

void BeamGame::draw_beams(EngineHost& host)
{
    host.clear_canvas();
    const ViewOffset view = host.get_view_offset();
    const int32_t vx = view.x, vy = view.y;
    for (const ObjectEntry& beam : collect_tagged_objects(host, "LADD")) {
        if (beam.info.hidden) continue;
        const ObjectId id = beam.info.object;
        const int32_t off = host.get_object_field(id, kBeamOff);
        const int32_t colour = host.get_object_field(id, kBeamColour);
        const bool fading = colour == s_.fade_colour && s_.fade_time != 0;
        const int32_t x0 = beam.rect.left, y0 = beam.rect.top, x1 = beam.rect.right, y1 = beam.rect.bottom;
        // A beam that is switched off is still drawn while its colour retracts; after that it is
        // skipped.
        if (off != 0 && !fading) continue;
        if (x1 < 0 || y1 < 0 || x0 + vx >= 640 || y0 + vy >= 480) continue;

        CanvasRect r{x0 + vx, y0 + vy, x1 + vx, y1 + vy};
        if (host.get_object_field(id, kBeamVertical) != 0) {
            if (fading) {
                // The top edge stays and the bottom edge moves up to it: top 100, bottom 300 and
                // 0.25 s left give a bottom of 150.
                r.y1 = clamp_i32(int64_t{r.y0} + faded_length(y1 - y0, s_.fade_time));
            } else {
                r.y0 += s_.pulse;
                r.y1 -= s_.pulse;
            }
        } else if (fading) {
            r.x1 = clamp_i32(int64_t{r.x0} + faded_length(x1 - x0, s_.fade_time));
        } else {
            // A steady beam gives up 0 to 2 pixels at both ends, which makes it pulse.
            r.x0 += s_.pulse;
            r.x1 -= s_.pulse;
        }
        host.fill_canvas_rect(beam_colour(colour), r);
    }
}

void BeamGame::scroll_by(EngineHost& host, int32_t dx, int32_t dy)
{
    SceneLogic::scroll_by(host, dx, dy);
    std::optional<ActorWorld> w = host.take_actor_world();
    if (!w) return;
    const float fx = static_cast<float>(dx), fy = static_cast<float>(dy);
    scroll_players(*w, host, fx, fy);
    // A chasing robot's path was planned in screen points, so it moves with the view.
    for (const size_t row : actor_indices_with_tag(*w, "LBOT")) {
        if (!chasing(row)) continue;
        Actor& a = w->actors[row];
        // The waypoint and the stored path points must shift together, or the robot would turn
        // towards a spot from before the scroll.
        a.waypoint.x += fx;
        a.waypoint.y += fy;
        for (Vec3& p : a.walker_path) {
            p.x += fx;
            p.y += fy;
        }
    }
    host.put_actor_world(std::move(*w));
}

void BeamGame::leave(EngineHost& host)
{
    host.redraw_canvas_rects(kWhite, {}, false);
    s_.canvas_on = false;
}

void BeamGame::pointer_moved(EngineHost& host, int32_t x, int32_t y)
{
    steer_player(base_, host, x, y);
}

void BeamGame::score_hit(EngineHost&)
{
    base_.score = add_score(base_.score, 25);
}

void BeamGame::finish(EngineHost& host, bool won)
{
    finish_game(base_, host, won);
}

int32_t BeamGame::message_offset() const
{
    // The opening line is set while the count is 0; the lines from fade_step come after it has
    // risen and use 210.
    return s_.switches != 0 ? 210 : 0;
}

std::unique_ptr<SceneLogic> new_cbmga01_scene(std::string_view, int16_t, int16_t)
{
    return std::make_unique<BeamGame>();
}

}  // namespace vask
