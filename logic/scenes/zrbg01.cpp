// The bowling game's frames, scoring, input and score card; the lane itself
// (arrow, throw, ball and pins) is in zrbg01_lane.cpp.
#include "logic/scenes/zrbg01.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "base/arith.hpp"
#include "base/text.hpp"
#include "logic/base.hpp"
#include "logic/hud.hpp"

namespace vask {

namespace {

// Entry k is the occurrence number that enter() passes to find_object_nth for pin k + 1, so the
// scene's robots need not be placed in pin order: the head pin asks for 9 and pin 10 for 1.
constexpr std::array<uint32_t, kBowlingPins> kPinObjectIndex = {9, 7, 8, 4, 5, 6, 0, 2, 3, 1};

// Arguments of one spawn_sceneart_anim call in enter(); x and y are where the animation is placed.
struct ResultArt {
    std::string_view art;
    int32_t last_frame;
    float x, y;
};
// The order must match ResultAnim, because react() turns the enum value straight into an index of
// result_anims.
constexpr std::array<ResultArt, kResultAnims> kResultArt = {{
    {"double1", 10, 483, 7},
    {"spare1", 11, 483, 7},
    {"split1", 14, 505, 7},
    {"strike1", 14, 483, 8},
    {"tripple1", 15, 483, 6},
    {"4bag", 16, 482, 4},
}};

// anim_ended() compares the reported events with several of these names, so a renamed animation
// has to be changed there too.
constexpr std::array<std::string_view, 7> kBowlerAnims = {"bowl01", "bowl02",   "pickup",  "lose1",
                                                          "lose2",  "victory1", "victory2"};

// The bowler's spot behind the foul line, where it walks back after a roll.
constexpr float kBackX = -125.0f;
constexpr float kBackY = -505.0f;

constexpr int32_t kZrbg01HudDepth = 10100;

size_t frame_index(int16_t frame)
{
    // The clamp makes every int16_t a usable index of the sheet: -1 gives 0 and 12 gives 9.
    return static_cast<size_t>(std::clamp<int16_t>(frame, 0, kBowlingFrames - 1));
}

std::string number(int32_t v)
{
    return fmt::format("{}", v);
}

// The streak of cleared racks picks the strike's animation: 1..4 in a row.
ResultAnim strike_anim(int16_t streak)
{
    // end_roll() keeps the streak within 0..4 and has already counted the current rack, so a lone
    // strike arrives here as 1 and takes the default.
    switch (streak) {
        case 2:
            return ResultAnim::Double;
        case 3:
            return ResultAnim::Triple;
        case 4:
            return ResultAnim::FourBagger;
        default:
            return ResultAnim::Strike;
    }
}

}  // namespace

// ---- score sheet ----

void update_frame_totals(ScoreSheet& frames, int16_t current)
{
    // Works from the first frame on and returns at the first ball still missing, so known totals
    // always form an unbroken run from frame 0. Calling it again after each ball is cheap and
    // fills in whatever that ball has settled.
    const size_t last = frame_index(current);
    for (size_t f = 0; f <= last; ++f) {
        FrameScore& fr = frames[f];
        // A stored total is final and is not computed again; only -1 is open.
        if (fr.total != -1) continue;
        const int32_t before = f == 0 ? 0 : frames[f - 1].total;
        // Totals are running sums, so a frame can't be settled before the one in front of it.
        if (before < 0 || fr.first < 0) return;
        int32_t value = 0;
        if (f < kBowlingFrames - 1) {
            const FrameScore& next = frames[f + 1];
            if (fr.first == 10) {
                // Strike: 10 plus the next two balls. With a strike followed by 3 and 4, the frame
                // is worth 10 + 3 + 4 = 17; with strike, strike, 5 it is 10 + 10 + 5 = 25.
                if (next.first < 0) return;
                // Two strikes in a row take the second bonus ball from the frame
                // after; the ninth frame finds both in the tenth.
                int16_t second_bonus = next.second;
                // The exception for the ninth frame also keeps f + 2 inside the sheet; the highest
                // f that gets here is 7, which reads frame index 9.
                if (next.first == 10 && f != kBowlingFrames - 2) second_bonus = frames[f + 2].first;
                if (second_bonus < 0) return;
                value = 10 + next.first + second_bonus;
            } else {
                if (fr.second < 0) return;
                // Spare: only one bonus ball counts, so 7 and 3 followed by 5 give 10 + 5 = 15.
                if (fr.first + fr.second == 10) {
                    if (next.first < 0) return;
                    value = 10 + next.first;
                } else {
                    value = fr.first + fr.second;
                }
            }
        } else {
            // The tenth frame holds its own bonus balls. An open 6 and 3 is settled at 9, while a
            // strike or spare waits for the third ball.
            if (fr.second < 0) return;
            value = fr.first + fr.second;
            if (fr.first == 10 || fr.first + fr.second == 10) {
                if (fr.third < 0) return;
                value += fr.third;
            }
        }
        fr.total = saturate_int<int16_t>(before + value);
    }
}

std::optional<int16_t> latest_total(const ScoreSheet& frames, int16_t current)
{
    std::optional<int16_t> out;
    // Later hits overwrite earlier ones, so the highest settled frame wins. Open frames behind it,
    // such as a strike waiting for its bonus, leave the result unchanged.
    for (size_t f = 0; f <= frame_index(current); ++f)
        if (frames[f].total >= 0) out = frames[f].total;
    return out;
}

// ---- construction, entry, leaving ----

BowlingScene::BowlingScene() : BasicSceneLogic(new_scene_base(0, 6)) {}

std::unique_ptr<SceneLogic> new_zrbg01_scene(std::string_view, int16_t, int16_t)
{
    // The arguments are ignored; the constructor fixes area 0 and game 6.
    return std::make_unique<BowlingScene>();
}

// Object look-ups, sound banks and spawned animations are handled only while started is false.
// Everything after that block runs on each entry and puts the game back to the first ball of the
// first frame.
void BowlingScene::enter(EngineHost& host)
{
    SceneBase& b = base_;
    s_.phase = kBowlAiming;
    s_.frames.fill(FrameScore{});

    if (!b.started) {
        b.area = 0;
        b.game = 6;
        setup_hud_icons(b, host);
        for (size_t k = 0; k < kBowlingPins; ++k) s_.pins[k] = host.find_object_nth("robot", kPinObjectIndex[k]);
        s_.arrow = host.find_object("arrow");
        if (s_.arrow) {
            // The arrow starts where the scene places it. From then on arrow_x is the master copy
            // that aim() moves and writes back to the object.
            if (const std::optional<ObjectRect> r = host.object_bounds(*s_.arrow)) {
                s_.arrow_x = r->x;
                s_.arrow_y = r->y;
            }
        }
        s_.bowler = host.find_object("porvbowling");
        if (s_.bowler)
            for (std::string_view anim : kBowlerAnims) host.load_char_anim(*s_.bowler, anim);
        host.load_sound_bank("zrbg");
        host.load_sound_bank("porv");
        s_.ball = host.find_object("bowlingwob");
        if (s_.ball) {
            const float on[] = {1.0f};
            host.object_command(*s_.ball, "field741", on);
        }
        for (size_t k = 0; k < kResultAnims; ++k) {
            const ResultArt& a = kResultArt[k];
            // All result animations are spawned up front and kept hidden, so react() only has to
            // unhide and restart one.
            s_.result_anims[k] = host.spawn_sceneart_anim(a.art, a.last_frame, 0.0f, a.x, a.y, 0.0f);
            if (s_.result_anims[k]) {
                host.set_anim_speed(*s_.result_anims[k], 7.0f);
                host.hide_object(*s_.result_anims[k], true);
            }
            s_.result_hidden[k] = true;
        }
    }

    reset_pins(host);
    s_.arrow_step = 0;
    s_.arrow_dir = 0;
    s_.servo_time = 0;
    s_.laughed = false;
    s_.approach_x = 0;
    s_.lane_x = 0;
    s_.idle_time = 0;
    s_.phase_time = 0;
    s_.frame = 0;
    s_.roll = 0;
    s_.split = false;
    s_.gutter = false;
    b.streak = 0;
    s_.result_anim.reset();
    // A whole number of seconds from 1 to 5 until the first pin wobble; the fidget below gets 1 to
    // 7.
    s_.servo_interval = static_cast<float>(host.host_random() % 5 + 1);
    s_.idle_interval = static_cast<float>(host.host_random() % 7 + 1);
}

void BowlingScene::reset_pins(EngineHost& host)
{
    // The standing flags, the pin objects and pins_left have to change together: end_roll() counts
    // the flags, while row_step() takes a hidden object as a pin that has already fallen.
    s_.standing.fill(1);
    for (const std::optional<ObjectId>& pin : s_.pins)
        if (pin && host.object_hidden(*pin)) host.set_object_hidden(*pin, false);
    // Fall sprites are only hidden here. row_step() removes the old one when the same pin falls
    // again, and leave() removes the rest.
    for (const std::optional<ObjectId>& sprite : s_.fall_sprites)
        if (sprite) host.hide_object(*sprite, true);
    s_.pins_left = 10;
}

void BowlingScene::leave(EngineHost& host)
{
    // Emptying the handle before the removal means a second leave() finds nothing to remove twice.
    for (std::optional<ObjectId>& sprite : s_.fall_sprites)
        if (const std::optional<ObjectId> o = std::exchange(sprite, std::nullopt)) host.remove_object(*o);
    for (std::optional<ObjectId>& anim : s_.result_anims)
        if (const std::optional<ObjectId> o = std::exchange(anim, std::nullopt)) host.remove_object(*o);
}

void BowlingScene::resume_anims(EngineHost& host)
{
    for (const std::optional<ObjectId>& sprite : s_.fall_sprites)
        if (sprite) host.reset_anim(*sprite);
    for (const std::optional<ObjectId>& anim : s_.result_anims)
        if (anim) host.reset_anim(*anim);
}

bool BowlingScene::finished() const
{
    if (s_.frame != kBowlingFrames - 1) return false;
    if (s_.roll == 3) return true;
    return s_.roll == 2 && s_.pins_left > 0 && s_.frames[kBowlingFrames - 1].first < 10;
}

// ---- the frame ----

void BowlingScene::update(EngineHost& host, float dt)
{
    // The shared update runs first, so that the intro_time it may have touched is cleared
    // afterwards in every frame.
    scene_base_update(*this, host, dt);
    SceneBase& b = base_;
    // The bowling game has no opening pause.
    b.intro_time = 0;

    if (s_.phase == kBowlOver) {
        // game_over() already tries to record the result. This catches the case where the flag is
        // still unset, and waits until no message is showing and no bars request is pending.
        if (b.message_time <= 0 && !host.bars_request_pending() && !b.result_recorded) record_game_result(b, host);
        return;
    }

    if (s_.phase == kBowlAiming || s_.phase == kBowlApproach) servo_step(host, dt);

    if (s_.phase == kBowlAiming) {
        aim(host, dt);
        fidget_step(host, dt);
    } else if (s_.phase == kBowlApproach) {
        // The countdown starts only when anim_ended() sets phase_time at the end of the walk. The
        // test for a positive value keeps release() from firing while no wind-up is being timed.
        if (s_.phase_time > 0) {
            s_.phase_time -= dt / 1000.0f;
            if (s_.phase_time <= 0) release(host);
        }
    } else if (s_.phase >= kBowlBall && s_.phase < kBowlReaction) {
        // ball_run() dereferences the ball handle without a check of its own.
        if (s_.ball) ball_run(host);
    } else if (s_.phase == kBowlReaction) {
        if (s_.phase_time > 0) {
            s_.phase_time -= dt / 1000.0f;
            if (s_.phase_time <= 0) {
                // Zeroing the timer makes the command go out once per pick-up, not in every later
                // frame.
                s_.phase_time = 0;
                if (s_.bowler) host.object_command(*s_.bowler, "vt11c", {});
            }
        }
    }

    // While a strike or spare waits for its bonus balls, the shown score stays at the last settled
    // total.
    if (const std::optional<int16_t> total = latest_total(s_.frames, s_.frame)) b.score = *total;
}

// ---- the bowler's reports ----

void BowlingScene::anim_ended(EngineHost& host, std::string_view actor, std::string_view event)
{
    // Every report, the bowler's or not, walk ends included, clears this flag of the bowler.
    if (s_.bowler) {
        const float off[] = {0.0f};
        host.object_command(*s_.bowler, "field3a4", off);
    }
    if (!iequals(actor, "porvbowling")) return;

    if (s_.phase == kBowlApproach && iequals(event, "walk")) {
        // At the foul line: turn to the lane and wind up.
        if (s_.bowler) {
            const float off[] = {0.0f};
            const float on[] = {1.0f};
            host.char_turn_to(*s_.bowler, 12288, 500.0f);
            host.object_command(*s_.bowler, "field3b4", off);
            host.play_char_anim(*s_.bowler, "bowl02", 1.0f);
            host.object_command(*s_.bowler, "field3b4", on);
        }
        // update() counts this wind-up down and then calls release(), which puts the ball on the
        // lane.
        s_.phase_time = 0.5525f;
        return;
    }
    if (s_.phase != kBowlReaction) return;

    // The walk back starts after the cheer or the sulk; its end comes in as the walk event below.
    // After an ordinary hit react() starts that walk itself, so both ways meet there.
    if (iequals(event, "victory1") || iequals(event, "victory2") || iequals(event, "lose1") ||
        iequals(event, "lose2")) {
        if (s_.bowler) host.char_move_to(*s_.bowler, kBackX, kBackY);
        return;
    }
    if (iequals(event, "walk")) {
        // The ball is counted only now, so end_roll() and react() still saw the 0-based number of
        // the ball just rolled. The split and gutter flags are likewise kept until react() has
        // used them.
        s_.roll = wrapping_add16(s_.roll, 1);
        s_.split = false;
        s_.gutter = false;
        // Asked before pick_up() runs, while pins_left still holds what the ball just rolled left
        // standing.
        if (!finished()) {
            if (s_.bowler) host.play_char_anim(*s_.bowler, "pickup", 1.0f);
            host.play_sound("getball", "zrbg", false);
            s_.phase_time = 0.5f;
            return;
        }
        // The game's last ball has no pick-up.
        pick_up(host);
        return;
    }
    if (iequals(event, "pickup")) pick_up(host);
}

void BowlingScene::pick_up(EngineHost& host)
{
    if (s_.result_anim && !s_.result_hidden[*s_.result_anim]) {
        if (const std::optional<ObjectId> anim = s_.result_anims[*s_.result_anim]) host.hide_object(*anim, true);
        s_.result_hidden[*s_.result_anim] = true;
        // An empty result_anim also lets draw_hud() show the best score again.
        s_.result_anim.reset();
    }
    // Aiming is the default outcome; game_over() replaces the phase below when the last ball has
    // been rolled.
    s_.phase = kBowlAiming;
    s_.laughed = false;
    if (s_.bowler) host.char_turn_to(*s_.bowler, 11377, 500.0f);
    if (s_.arrow) host.set_object_hidden(*s_.arrow, false);

    // The same rack gets its second ball. This covers the tenth frame too: 7 pins on its first
    // ball leaves 3 standing and roll at 1.
    if (s_.pins_left > 0 && s_.roll < 2) return;
    if (s_.frame < static_cast<int16_t>(kBowlingFrames - 1)) {
        s_.frame = wrapping_add16(s_.frame, 1);
        s_.roll = 0;
        reset_pins(host);
        return;
    }

    const FrameScore& tenth = s_.frames[kBowlingFrames - 1];
    // In the tenth frame, roll 1 gets past the early return only with no pins left, which means a
    // strike on the first ball.
    if (s_.roll == 1) {
        reset_pins(host);
    } else if (s_.roll == 2) {
        // An empty rack after two balls is a spare or a second strike, and both earn a third ball
        // at ten new pins.
        if (s_.pins_left == 0)
            reset_pins(host);
        else if (tenth.first != 10)
            game_over(host);
        // After a first-ball strike the third ball goes at the pins left.
    } else {
        game_over(host);
    }
}

void BowlingScene::game_over(EngineHost& host)
{
    SceneBase& b = base_;
    s_.phase = kBowlOver;
    if (s_.arrow) host.set_object_hidden(*s_.arrow, true);
    // The tenth total is a running sum, so it is the score of the whole game; by now all its bonus
    // balls are known.
    b.score = s_.frames[kBowlingFrames - 1].total;
    clear_messages(b);
    if (!b.result_recorded) record_game_result(b, host);
}

// ---- the end of a roll ----

void BowlingScene::end_roll(EngineHost& host)
{
    if (s_.ball) {
        const float still[] = {0.0f, 0.0f, 0.0f};
        const float off[] = {0.0f};
        host.object_command(*s_.ball, "spin", still);
        host.object_command(*s_.ball, "field3f8", off);
        host.set_object_hidden(*s_.ball, true);
    }

    // Kept from before the recount so react() can tell a miss from a hit.
    const int16_t old_pins_left = s_.pins_left;
    s_.phase = kBowlReaction;
    s_.pins_left = static_cast<int16_t>(std::count(s_.standing.begin(), s_.standing.end(), int16_t{1}));

    FrameScore& fr = s_.frames[frame_index(s_.frame)];
    const bool tenth = frame_index(s_.frame) == kBowlingFrames - 1;
    // Counts everything down on the current rack, not just this ball. After a 7, a second ball
    // that takes 2 more gives 9 down, and the frame stores 9 - 7 = 2.
    const int16_t down = static_cast<int16_t>(10 - s_.pins_left);
    if (s_.roll == 0) {
        fr.first = down;
    } else if (s_.roll == 1) {
        // In the tenth frame a first-ball strike brings a fresh rack for the second.
        fr.second = (tenth && fr.first == 10) ? down : static_cast<int16_t>(down - fr.first);
    } else if (s_.roll == 2) {
        // After a strike and a second ball of 6 the rack is not renewed, so 9 down means a third
        // ball of 3. After two strikes or a spare the rack is new and the count stands as it is.
        fr.third = (fr.first == 10 && fr.second != 10) ? static_cast<int16_t>(down - fr.second) : down;
    }

    SceneBase& b = base_;
    // The streak runs 1, 2, 3, 4 and then starts again at 1. Any ball that leaves a pin standing
    // sets it to 0, the first ball of a later spare included.
    if (s_.pins_left == 0)
        b.streak = static_cast<int16_t>(b.streak >= 4 ? 1 : b.streak + 1);
    else
        b.streak = 0;

    // Must come after the ball is stored, since this ball may also settle strikes and spares of
    // earlier frames.
    update_frame_totals(s_.frames, s_.frame);
    if (const std::optional<int16_t> total = latest_total(s_.frames, s_.frame)) b.score = *total;

    react(host, old_pins_left);
}

void BowlingScene::react(EngineHost& host, int16_t old_pins_left)
{
    SceneBase& b = base_;
    const FrameScore& fr = s_.frames[frame_index(s_.frame)];
    const bool tenth = frame_index(s_.frame) == kBowlingFrames - 1;

    if (s_.pins_left == 0) {
        // A cleared rack is a strike only if one ball did it. In the tenth frame 7, 3, 10 ends in
        // a strike, but 10, 0, 10 ends in a spare, because the third ball cleared the rack the
        // second had missed.
        const bool strike = s_.roll == 0 || (tenth && s_.roll == 1 && fr.first == 10) ||
                            (tenth && s_.roll == 2 && fr.third == 10 && fr.second != 0);
        if (s_.bowler) host.play_char_anim(*s_.bowler, strike ? "victory1" : "victory2", 1.0f);
        set_text_line(b, host, strike ? 0 : 1, 1, 2, 3.5f);
        s_.result_anim = static_cast<size_t>(strike ? strike_anim(b.streak) : ResultAnim::Spare);
        host.play_sound(fmt::format("porvicgood{:02}", host.host_random() % 7 + 1), "porv", false);
    } else if (s_.gutter || (s_.split && s_.roll == 0)) {
        if (s_.bowler) host.play_char_anim(*s_.bowler, "lose1", 1.0f);
        if (s_.gutter)
            host.play_sound(fmt::format("porvicpain{:02}", host.host_random() % 5 + 1), "porv", false);
        else
            host.play_sound(fmt::format("porvicbad{:02}", host.host_random() % 7 + 1), "porv", false);
    } else if (s_.pins_left < old_pins_left) {
        // Some pins fell: no fuss, straight back for the next ball.
        if (s_.bowler) host.char_move_to(*s_.bowler, kBackX, kBackY);
    } else {
        // Nothing fell, yet the ball was not marked as a gutter ball.
        if (s_.bowler) host.play_char_anim(*s_.bowler, "lose2", 1.0f);
        host.play_sound(fmt::format("porvicpain{:02}", host.host_random() % 5 + 1), "porv", false);
    }

    // A strike or spare has already chosen its animation above, so a split only fills an empty
    // slot.
    if (!s_.result_anim && s_.split && s_.roll == 0) s_.result_anim = static_cast<size_t>(ResultAnim::Split);
    if (s_.result_anim) {
        const size_t k = *s_.result_anim;
        if (const std::optional<ObjectId> anim = s_.result_anims[k]) {
            if (s_.result_hidden[k]) {
                host.hide_object(*anim, false);
                s_.result_hidden[k] = false;
            }
            host.show_and_restart_anim(*anim);
        }
    }
}

// ---- input ----

void BowlingScene::throw_or_dismiss(EngineHost& host)
{
    // Between the throw and the end of the game neither branch applies, so clicks and keys then do
    // nothing.
    if (s_.phase == kBowlAiming)
        start_throw(host);
    else if (base_.result_recorded)
        dismiss_message(*this, host);
}

void BowlingScene::button_down(EngineHost& host, const InputEvent&)
{
    throw_or_dismiss(host);
}

void BowlingScene::key_down(EngineHost& host, const InputEvent& event)
{
    if (scene_key_prelude(*this, host, event) != KeyStep::Action) return;
    host.player_action_key();
    throw_or_dismiss(host);
}

void BowlingScene::good_reaction(EngineHost& host)
{
    host.play_sound("porvicgood07", "porv", false);
}

void BowlingScene::bad_reaction(EngineHost& host)
{
    host.play_sound("porvicbad05", "porv", false);
}

// ---- HUD ----

void BowlingScene::draw_hud(EngineHost& host, std::vector<HudDrawItem>& list)
{
    draw_scene_hud(*this, host, list);
    draw_score_card(host, list);

    // The best score makes way while a result animation is up; the score card stays.
    if (s_.result_anim) return;
    const SceneBase& b = base_;
    const int16_t stored = area_progress(host.progress(), 0).best_score[6];
    // A game that beats the stored best shows its own total at once. With no settled total yet the
    // stored value stands in for both sides.
    const int16_t best = std::max(stored, latest_total(s_.frames, kBowlingFrames - 1).value_or(stored));
    const std::string label = host.generic_text(1);
    const std::string value = number(best);
    const int32_t w1 = saturate_int<int32_t>(host.measure_text(label));
    const int32_t w2 = saturate_int<int32_t>(host.measure_text(value));
    const uint8_t highlight = (b.new_best && s_.phase == kBowlOver && b.blink_phase) ? 1 : 0;
    list.push_back(HudDrawItem{label, 510, 40, kZrbg01HudDepth, highlight, HudAlign::Left});
    // Centres the value under the label: with widths 80 and 20 it starts at 510 + 30 = 540.
    list.push_back(HudDrawItem{value, 510 + (w1 - w2) / 2, 64, kZrbg01HudDepth, highlight, HudAlign::Left});
}

void BowlingScene::draw_score_card(EngineHost& host, std::vector<HudDrawItem>& list)
{
    // Each text is centred in its box of the card.
    const auto put = [&](std::string text, int32_t box_x, int32_t box_w, int32_t y) {
        // A text 8 wide in the box at 590 with width 22 starts at 597. A text wider than its box
        // sticks out evenly on both sides.
        const int32_t w = saturate_int<int32_t>(host.measure_text(text));
        list.push_back(HudDrawItem{std::move(text), box_x + (box_w - w) / 2, y, kZrbg01HudDepth, 0, HudAlign::Left});
    };

    const size_t rows = frame_index(s_.frame) + 1;
    for (size_t r = 0; r < rows; ++r) {
        const FrameScore& fr = s_.frames[r];
        const int32_t base_y = 35 * static_cast<int32_t>(r);
        if (fr.total >= 0) put(number(fr.total), 560, 30, base_y + 126);
        if (r < kBowlingFrames - 1) {
            if (fr.first >= 0) put(fr.first == 10 ? "X" : number(fr.first), 590, 22, base_y + 121);
            // In the first nine frames a strike leaves the second ball at -1, so its box stays
            // empty.
            if (fr.second >= 0 && fr.first != 10)
                put(fr.first + fr.second == 10 ? "*" : number(fr.second), 612, 18, base_y + 121);
            continue;
        }
        if (fr.first >= 0) put(fr.first == 10 ? "X" : number(fr.first), 592, 14, base_y + 121);
        if (fr.second >= 0) {
            std::string text = number(fr.second);
            // A second ball of 10 is a strike only after another strike; after a 0 it picked up
            // the whole rack and shows as a spare.
            if (fr.first == 10 && fr.second == 10)
                text = "X";
            else if (fr.first < 10 && fr.first + fr.second == 10)
                text = "*";
            put(std::move(text), 606, 14, base_y + 121);
        }
        if (fr.third >= 0) {
            std::string text = number(fr.third);
            // 10, 0, 10 shows a spare in the last box. 10, 6, 4 does so too, through the next
            // test, while 4, 6, 4 keeps its plain 4 because the first two balls already made the
            // spare. A last ball of 0 after two strikes stays 0.
            if (fr.third == 10)
                text = fr.second == 0 ? "*" : "X";
            else if (fr.first + fr.second != 10 && fr.third != 0 && fr.second + fr.third == 10)
                text = "*";
            put(std::move(text), 620, 12, base_y + 121);
        }
    }
}

}  // namespace vask
