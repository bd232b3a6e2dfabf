/*
 * Drops rocks from three reusable slots onto a climber and works out when one strikes. Each update
 * runs the base scene first, copies two of the climber's fields, may start one rock, then moves
 * those that are falling and tests them against the climber. A strike writes the climber's jump
 * field, which holds off further strikes until it is zero again, and makes that one rock bounce.
 * Without a climber no rocks drop. Sprites are kept between drops and removed in leave.
 */
#include "logic/scenes/bcmgb01.hpp"

#include "base/arith.hpp"
#include "logic/base.hpp"
#include "logic/random_draw.hpp"

namespace vask {

namespace {

constexpr int16_t kArea = 2;
constexpr int16_t kGame = 2;
constexpr int16_t kStartLives = 5;
constexpr std::array<std::string_view, 3> kRockArt = {"rock", "rock1", "rock2"};
constexpr int32_t kRockFrames = 8;
// A rock has this depth from its drop until a bounce turns downward, when move_rock sets it to 0.
constexpr float kTopDepth = 9999.0f;
// Rocks start only once the climber's top is below this line.
constexpr float kDropLine = 200.0f;
constexpr float kFallSpeed = 0.25f;     // pixels per ms
constexpr float kSlowFallSpeed = 0.1f;  // while the slowing powerup runs
constexpr float kBounceRise = 0.15f;    // pixels per ms
constexpr float kBounceFall = 0.25f;    // pixels per ms
// Length of the rise and again of the fall after it: roughly 0.15 x 150 = 22.5 pixels up, then
// 0.25 x 150 = 37.5 down, before the ordinary fall takes over.
constexpr float kBouncePhase = 0.15f;   // s
constexpr float kScreenBottom = 480.0f;

}  // namespace

// Takes the first match in list order; an empty list or one without a match gives none.
std::optional<ObjectId> first_flagged_object(const std::vector<ObjectInfo>& objects)
{
    for (const ObjectInfo& info : objects)
        if (info.state_one) return info.object;
    return std::nullopt;
}

FallingRocksGame::FallingRocksGame() : BasicSceneLogic(new_scene_base(kArea, kGame)) {}

void FallingRocksGame::enter(EngineHost& host)
{
    s_.climber = first_flagged_object(host.scene_objects());
    if (s_.climber) {
        host.load_char_anim(*s_.climber, "jump4");
        host.load_char_anim(*s_.climber, "jump5");
    }
    SceneBase& b = base_;
    b.show_score = true;
    b.show_lives = true;
    b.show_collected = true;
    b.lives = kStartLives;
    b.area = kArea;
    b.game = kGame;
    b.collected = saturate_int<int16_t>(hide_collected_items(host, b.area));
    for (const std::string_view bank : {"gadgets", "bcmga", "qj", "stalagbot"}) host.load_sound_bank(bank);
    setup_hud_icons(b, host);
}

void FallingRocksGame::update(EngineHost& host, float dt_ms)
{
    scene_base_update(*this, host, dt_ms);
    if (s_.climber) {
        s_.climber_flag_a = host.get_object_field(*s_.climber, kClimberFreezeField) != 0;
        s_.climber_flag_b = host.get_object_field(*s_.climber, kClimberReleaseField) != 0;
    }
    // The clock runs on while the climber is still too high for a drop, so a rock can come at once
    // when the climber's top passes the drop line.
    s_.rock_clock += dt_ms * 0.001f;
    if (s_.climber) drop_rock(host);

    const SceneBase& b = base_;
    // The Speed powerup slows the rocks: a 16 ms frame moves them 1.6 pixels instead of 4. A
    // bouncing rock keeps its own speeds.
    const bool slowed = b.powerup_time != 0 && b.powerup == PowerupKind::Speed;
    const float fall_speed = slowed ? kSlowFallSpeed : kFallSpeed;
    for (size_t k = 0; k < s_.rocks.size(); ++k)
        if (s_.rocks[k].sprite && s_.rocks[k].falling) move_rock(host, k, dt_ms, fall_speed);
}

void FallingRocksGame::drop_rock(EngineHost& host)
{
    const std::optional<ObjectRect> body = host.object_bounds(*s_.climber);
    // y grows downward, so the climber's top must be below 200. An object without bounds gets no
    // rock, and the clock is left running.
    if (!body || !(body->y > kDropLine) || !(s_.rock_clock >= s_.rock_interval)) return;
    s_.rock_clock = 0;
    // A remainder of 0 to 4 gives a wait of 1 to 5 seconds; the 2 seconds in ClimbState hold just
    // for the first drop.
    s_.rock_interval = static_cast<float>(host.host_random() % 5 + 1);
    bool all_falling = true;
    for (const FallingRock& r : s_.rocks) all_falling = all_falling && r.sprite && r.falling;
    // The interval is drawn again even when no slot is free.
    if (all_falling) return;

    const auto free_slot = [&](uint32_t v) { return !(s_.rocks[v].sprite && s_.rocks[v].falling); };
    // Draws among the slots that have no sprite or a rock at rest. If the draw yields nothing,
    // slot 0 is used and its rock starts again from the top.
    const size_t slot = draw_usable(host, 3, free_slot).value_or(0);
    FallingRock& rock = s_.rocks[slot];
    // A slot's sprite is made at its first drop and reused after that. If spawning fails the slot
    // stays empty and can be drawn again, but the clock has already restarted.
    if (!rock.sprite) {
        rock.sprite = host.spawn_sceneart_anim(kRockArt[slot], kRockFrames, 0.0f, 0.0f, 0.0f, 0.0f);
        if (!rock.sprite) return;
        const std::optional<SpriteSize> size = host.sprite_size(*rock.sprite);
        rock.width = size ? size->width : 0;
        rock.height = size ? size->height : 0;
        rock.x = rock.y = 0;
    }
    rock.falling = true;
    host.hide_object(*rock.sprite, false);
    rock.x = static_cast<float>(host.host_random() % 500 + 50);
    // The rock starts just out of sight: one 40 pixels high begins at y = -40.
    rock.y = -static_cast<float>(rock.height);
    rock.z = kTopDepth;
    host.move_object_to(*rock.sprite, rock.x, rock.y);
    host.set_object_depth(*rock.sprite, kTopDepth);
}

void FallingRocksGame::move_rock(EngineHost& host, size_t slot, float dt_ms, float fall_speed)
{
    FallingRock& rock = s_.rocks[slot];
    // One rock at a time can bounce; the rest take the ordinary fall below.
    if (s_.bounce_rock == static_cast<int16_t>(slot)) {
        s_.bounce_clock += dt_ms * 0.001f;
        if (s_.bounce_phase == 1 || s_.bounce_phase == 2) rock.y -= dt_ms * kBounceRise;
        if (s_.bounce_phase == 3 || s_.bounce_phase == 4) rock.y += dt_ms * kBounceFall;
        if (s_.bounce_clock > kBouncePhase) {
            if (s_.bounce_phase == 1 || s_.bounce_phase == 2) {
                s_.bounce_clock = 0;
                // Phase 1 becomes 3 and 2 becomes 4, so the side chosen at the strike is kept
                // while the rock turns from rising to falling.
                s_.bounce_phase = static_cast<int16_t>(s_.bounce_phase + 2);
                rock.z = 0;
            } else {
                s_.bounce_clock = 0;
                s_.bounce_phase = 0;
                // Releasing the rock returns it to the ordinary fall from the next update on.
                s_.bounce_rock = -1;
            }
        }
    } else {
        rock.y += fall_speed * dt_ms;
    }
    host.move_object_to(*rock.sprite, rock.x, rock.y);
    host.set_object_depth(*rock.sprite, rock.z);
    if (rock.y <= kScreenBottom) {
        strike_test(host, slot);
    } else {
        // Past the bottom the sprite is hidden, not removed, which frees the slot for another
        // drop.
        rock.falling = false;
        host.hide_object(*rock.sprite, true);
    }
}

void FallingRocksGame::strike_test(EngineHost& host, size_t slot)
{
    // A nonzero jump field rules out a strike. This includes the value written below, so a rock
    // overlapping the climber for several frames strikes once as long as that value stands.
    if (!s_.climber || host.get_object_field(*s_.climber, kClimberJumpField) != 0) return;
    const std::optional<ObjectRect> body = host.object_bounds(*s_.climber);
    if (!body) return;
    const FallingRock& rock = s_.rocks[slot];
    const int32_t bx = saturating_cast<int32_t>(body->x);
    const int32_t by = saturating_cast<int32_t>(body->y);
    const int32_t bw = saturating_cast<int32_t>(body->width);
    const int32_t bh = saturating_cast<int32_t>(body->height);
    const float vy = host.get_view_offset().y;
    // The view's vertical offset is taken off the rock's y before it is compared with the
    // climber's bounds.
    const float top = rock.y - vy;
    const bool struck = top <= static_cast<float>(by + 20) && static_cast<float>(by + 20) < top + rock.height &&
                        top < static_cast<float>(by + bh) &&
                        static_cast<float>(bx + 20) < rock.x + static_cast<float>(rock.width) - 10.0f &&
                        rock.x + 10.0f < static_cast<float>(bx + bw - 20);
    if (!struck) return;
    host.set_object_field(*s_.climber, kClimberJumpField, kClimberStruck);
    host.stop_sound("climbing01");
    host.play_sound("hit01", "bcmga", false);
    host.play_char_anim(*s_.climber, "lostgrip", 1.0f);
    s_.bounce_clock = 0;
    s_.bounce_rock = static_cast<int16_t>(slot);
    const float rock_centre = rock.x + static_cast<float>(rock.width) / 2.0f;
    const float climber_centre = static_cast<float>(bx) + static_cast<float>(bw) / 2.0f;
    // A rock centred left of the climber gets phase 2; one to the right, or exactly level, gets 1.
    s_.bounce_phase = rock_centre < climber_centre ? 2 : 1;
}

void FallingRocksGame::score_hit(EngineHost&)
{
    shooting_score_hit(base_);
}

void FallingRocksGame::lose_life(EngineHost& host)
{
    SceneLogic::lose_life(host);
    for (FallingRock& rock : s_.rocks) {
        if (!rock.sprite || !rock.falling) continue;
        rock.falling = false;
        host.hide_object(*rock.sprite, true);
    }
    // The climber gets a full interval without new rocks after losing a life; the interval itself
    // is not drawn again.
    s_.rock_clock = 0;
}

bool FallingRocksGame::motion_frozen() const
{
    // Reads the copies made by the last update, as no host is at hand here. The release flag
    // overrides the freeze flag.
    return s_.climber.has_value() && s_.climber_flag_a && !s_.climber_flag_b;
}

void FallingRocksGame::leave(EngineHost& host)
{
    for (FallingRock& rock : s_.rocks) {
        if (!rock.sprite) continue;
        host.hide_object(*rock.sprite, true);
        host.remove_object(*rock.sprite);
        // Clearing the handle keeps later calls off the removed object and makes the next drop in
        // this slot spawn a new sprite.
        rock.sprite.reset();
    }
}

void FallingRocksGame::resume_anims(EngineHost& host)
{
    for (const FallingRock& rock : s_.rocks)
        if (rock.sprite) host.show_and_restart_anim(*rock.sprite);
}

void FallingRocksGame::on_win(EngineHost& host)
{
    // Once a result is recorded, a further win neither records again nor queues the script a
    // second time.
    if (base_.result_recorded) return;
    record_game_result(base_, host);
    host.queue_flow_step("script bcmgb01");
}

void FallingRocksGame::on_lose(EngineHost& host)
{
    SceneLogic::on_lose(host);
    host.queue_flow_step("script bcmglose");
}

std::unique_ptr<SceneLogic> new_bcmgb01_scene(std::string_view, int16_t, int16_t)
{
    return std::make_unique<FallingRocksGame>();
}

}  // namespace vask
