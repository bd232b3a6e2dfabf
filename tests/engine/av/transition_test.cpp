/*
 * Tests the two black bars that slide over the screen between scenes, first as plain
 * TransitionBars data and then inside a running app. start_bars places missing bars and picks a
 * state, and tick_bars moves them by elapsed time until it returns the code of the finished
 * movement. Positions are top edges in a 640 x 480 screen with y pointing down: the upper bar
 * covers at 0 and is gone at -240, the lower covers at 240 and is gone at 480. In the world the
 * plugin ticks the bars, mirrors them as sprites and sends a TransitionDone message.
 */
#include "engine/av/transition.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <random>
#include <vector>

#include "engine/core/components.hpp"
#include "engine/core/hooks.hpp"
#include "engine/state/app_state.hpp"
#include "engine/state/condition.hpp"
#include "engine/state/game_state.hpp"
#include "platform/app.hpp"
#include "platform/log.hpp"
#include "platform/render.hpp"
#include "platform/time.hpp"

namespace vask {
namespace {

using Pos = std::optional<float>;

// Bars already running for a while, so the next tick has a real dt.
TransitionBars bars_at(Pos upper, Pos lower, uint64_t now = 1000)
{
    // The state keeps its default of 0, idle, until start_bars or the test itself sets one.
    TransitionBars bars;
    bars.upper_y = upper;
    bars.lower_y = lower;
    bars.last_tick_ms = now;
    return bars;
}

// The run stops at its first report, so codes holds one entry, or none when the limit was reached.
struct TickRun {
    int ticks = 0;
    std::vector<uint32_t> codes;
};

// Ticks every `dt_ms` until a code is reported (or `limit` ticks pass).
TickRun run_until_report(TransitionBars& bars, uint64_t dt_ms, int limit = 10000)
{
    // Time continues from the last tick, which must therefore be set; bars_at sees to that.
    // Starting elsewhere would make the first step longer or shorter than dt_ms.
    TickRun run;
    uint64_t now = *bars.last_tick_ms;
    while (run.ticks < limit && run.codes.empty()) {
        now += dt_ms;
        ++run.ticks;
        if (auto code = tick_bars(bars, now)) run.codes.push_back(*code);
    }
    return run;
}

TEST(TransitionKindTest, script_words_parse_in_any_letter_case_and_nothing_else)
{
    struct Case {
        const char* word;
        std::optional<TransitionKind> kind;
    };
    // The whole word has to match. Spaces are not trimmed, so " close" and "open " are rejected,
    // and so is a longer word such as "opened".
    const Case cases[] = {
        {"letterbox", TransitionKind::Letterbox},
        {"BLACK", TransitionKind::Black},
        {"CloseHalf", TransitionKind::CloseHalf},
        {"close", TransitionKind::Close},
        {"Open", TransitionKind::Open},
        {"openHALF", TransitionKind::OpenHalf},
        {"", std::nullopt},
        {"close half", std::nullopt},
        {" close", std::nullopt},
        {"open ", std::nullopt},
        {"nextscene", std::nullopt},
        {"opened", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_transition_kind(c.word), c.kind) << '"' << c.word << '"';
    EXPECT_EQ(transition_kind_name(TransitionKind::Close), "Close");
    EXPECT_EQ(transition_kind_name(TransitionKind::OpenHalf), "OpenHalf");
}

TEST(TransitionBarsTest, starting_places_only_missing_bars)
{
    struct Case {
        TransitionKind kind;
        Pos upper, lower;  // before
        Pos upper_after, lower_after;
        uint8_t state_after;
    };
    // Closing kinds place missing bars off screen and opening kinds place them covering it.
    // Letterbox and Black only place bars and leave state 0, so they have nothing to report. The
    // states 1 to 4 stand for CloseHalf, Close, Open and OpenHalf. Each bar is filled in on its
    // own: Open with the upper bar at -100 and no lower one adds just the lower, at 240.
    const Case cases[] = {
        {TransitionKind::Letterbox, {}, {}, -176.0f, 416.0f, 0},
        {TransitionKind::Black, {}, {}, 0.0f, 240.0f, 0},
        {TransitionKind::CloseHalf, {}, {}, -240.0f, 480.0f, 1},
        {TransitionKind::Close, {}, {}, -240.0f, 480.0f, 2},
        {TransitionKind::Open, {}, {}, 0.0f, 240.0f, 3},
        {TransitionKind::OpenHalf, {}, {}, 0.0f, 240.0f, 4},
        // Bars on screen move from where they are.
        {TransitionKind::Close, -176.0f, 416.0f, -176.0f, 416.0f, 2},
        {TransitionKind::Open, -100.0f, {}, -100.0f, 240.0f, 3},
        {TransitionKind::Black, -176.0f, 416.0f, -176.0f, 416.0f, 0},
        {TransitionKind::Letterbox, 0.0f, 240.0f, 0.0f, 240.0f, 0},
        // The letterbox already up: CloseHalf changes nothing at all.
        {TransitionKind::CloseHalf, -176.0f, 416.0f, -176.0f, 416.0f, 0},
        {TransitionKind::CloseHalf, 0.0f, 240.0f, 0.0f, 240.0f, 1},
    };
    for (const Case& c : cases) {
        TransitionBars bars = bars_at(c.upper, c.lower);
        start_bars(bars, c.kind);
        EXPECT_EQ(bars.upper_y, c.upper_after) << transition_kind_name(c.kind);
        EXPECT_EQ(bars.lower_y, c.lower_after) << transition_kind_name(c.kind);
        EXPECT_EQ(bars.bar_state, c.state_after) << transition_kind_name(c.kind);
    }
    // A new start during a movement only replaces the state.
    TransitionBars bars = bars_at(-200.0f, 440.0f);
    bars.bar_state = 2;
    start_bars(bars, TransitionKind::Open);
    // The upper bar stays at -200, so the opening continues from there instead of jumping to the
    // covered position first.
    EXPECT_EQ(bars.bar_state, 3);
    EXPECT_EQ(bars.upper_y, -200.0f);
}

TEST(TransitionBarsTest, a_close_at_20_ms_frames_covers_in_48_frames_and_reports_after_the_hold)
{
    TransitionBars bars = bars_at({}, {});
    start_bars(bars, TransitionKind::Close);
    uint64_t now = 1000;
    // A bar moves a quarter pixel per millisecond, 5 pixels in 20 ms. After 47 frames the upper
    // bar is at -240 + 235 = -5 and the lower at 480 - 235 = 245.
    for (int frame = 1; frame <= 47; ++frame) {
        now += 20;
        EXPECT_FALSE(tick_bars(bars, now));
        EXPECT_EQ(bars.bar_state, 2);
    }
    EXPECT_EQ(bars.upper_y, -5.0f);
    EXPECT_EQ(bars.lower_y, 245.0f);
    now += 20;
    EXPECT_FALSE(tick_bars(bars, now));
    EXPECT_EQ(bars.upper_y, 0.0f);
    EXPECT_EQ(bars.lower_y, 240.0f);
    // Covering the screen does not report yet: state 5 holds the black for a while. The tick that
    // arrives already counts its own 20 ms towards the hold.
    EXPECT_EQ(bars.bar_state, 5);
    EXPECT_EQ(bars.hold_ms, 20.0f);
    for (int frame = 1; frame <= 11; ++frame) {
        now += 20;
        EXPECT_FALSE(tick_bars(bars, now)) << frame;
    }
    // 20 ms from the arriving tick plus 11 frames make 240, which is not yet enough. The next tick
    // brings 260 and reports the close's code 2, 60 frames after the start.
    EXPECT_EQ(bars.hold_ms, 240.0f);
    now += 20;
    EXPECT_EQ(tick_bars(bars, now), 2u);
    EXPECT_EQ(bars.bar_state, 0);
    EXPECT_EQ(bars.lower_y, 240.0f);  // the positions stay where the movement left them
}

TEST(TransitionBarsTest, movements_end_on_their_targets_with_their_codes)
{
    struct Case {
        TransitionKind kind;
        Pos upper, lower;
        uint64_t dt;
        int ticks;
        uint32_t code;
        float upper_end, lower_end;
    };
    // The expected ticks are the distance divided by the step, rounded up, because the last step
    // is cut off at the target. CloseHalf covers 64 pixels at 5 each and needs 13 ticks instead of
    // 12.8. With a 1000 ms frame limited to 100 ms, 240 pixels at 25 each take 10. Close is not in
    // the table because its hold adds ticks after the movement.
    const Case cases[] = {
        // A scene opening from black: 240 pixels at 5 per frame.
        {TransitionKind::Open, {}, {}, 20, 48, 3, -240.0f, 480.0f},
        {TransitionKind::CloseHalf, {}, {}, 20, 13, 1, -176.0f, 416.0f},  // 64 pixels: 12.8 frames
        {TransitionKind::OpenHalf, {}, {}, 16, 44, 4, -176.0f, 416.0f},   // 176 pixels at 4 per frame
        // A frame of 1000 ms counts as 100 ms: 25 pixels.
        {TransitionKind::Open, {}, {}, 1000, 10, 3, -240.0f, 480.0f},
        // On the far side of the target: one jump, reported in the first tick.
        {TransitionKind::CloseHalf, 0.0f, 240.0f, 20, 1, 1, -176.0f, 416.0f},
    };
    for (const Case& c : cases) {
        TransitionBars bars = bars_at(c.upper, c.lower);
        start_bars(bars, c.kind);
        const TickRun run = run_until_report(bars, c.dt);
        ASSERT_EQ(run.codes, std::vector<uint32_t>{c.code}) << transition_kind_name(c.kind);
        EXPECT_EQ(run.ticks, c.ticks) << transition_kind_name(c.kind);
        EXPECT_EQ(bars.upper_y, c.upper_end);
        EXPECT_EQ(bars.lower_y, c.lower_end);
        EXPECT_EQ(bars.bar_state, 0);
    }
}

TEST(TransitionBarsTest, a_step_is_truncated_toward_zero_on_whole_pixels)
{
    // 17 ms: K = 4.25.
    TransitionBars closing = bars_at(-240.0f, 480.0f);
    // Setting the state by hand skips start_bars, so the tick alone is measured.
    closing.bar_state = 2;
    tick_bars(closing, 1017);
    // Truncating the new position, not the step, makes the directions differ: for the same 17 ms a
    // closing bar moves 5 pixels and an opening bar 4.
    EXPECT_EQ(closing.upper_y, -235.0f);  // -235.75
    EXPECT_EQ(closing.lower_y, 475.0f);   // 475.75

    TransitionBars opening = bars_at(0.0f, 240.0f);
    opening.bar_state = 3;
    tick_bars(opening, 1017);
    EXPECT_EQ(opening.upper_y, -4.0f);  // -4.25
    EXPECT_EQ(opening.lower_y, 244.0f);

    // Fractional positions are taken as whole pixels first.
    TransitionBars fractional = bars_at(-239.9f, 479.9f);
    fractional.bar_state = 2;
    tick_bars(fractional, 1017);
    // Without dropping the fraction first, -239.9 + 4.25 = -235.65 would end on -235 instead of
    // -234.
    EXPECT_EQ(fractional.upper_y, -234.0f);  // -239 + 4.25
    EXPECT_EQ(fractional.lower_y, 474.0f);   // 479 - 4.25
}

TEST(TransitionBarsTest, ticks_without_time_move_nothing_but_still_end_a_movement_on_target)
{
    // The first tick in a scene has no previous time.
    TransitionBars first;
    start_bars(first, TransitionKind::Open);
    // With no earlier tick the elapsed time is taken as zero, so the clock value 5000 is only
    // stored. Counting it as a frame would make the bars jump at the start of a scene.
    EXPECT_FALSE(tick_bars(first, 5000));
    EXPECT_EQ(first.upper_y, 0.0f);
    EXPECT_EQ(first.lower_y, 240.0f);
    EXPECT_EQ(first.last_tick_ms, 5000u);

    // Two ticks within one millisecond.
    EXPECT_FALSE(tick_bars(first, 5000));
    EXPECT_EQ(first.lower_y, 240.0f);

    TransitionBars letterboxed;
    start_bars(letterboxed, TransitionKind::Letterbox);
    start_bars(letterboxed, TransitionKind::OpenHalf);
    // The bars already stand on the half-open target, so the movement ends in this tick although
    // no time passed. A script waiting for code 4 would otherwise depend on the next frame.
    EXPECT_EQ(tick_bars(letterboxed, 0), 4u);

    TransitionBars black;
    start_bars(black, TransitionKind::Black);
    start_bars(black, TransitionKind::Close);
    // The screen is covered from the start, so the close goes straight into its hold. It still
    // reports nothing, because the hold has to be waited out even when there was no distance to
    // travel.
    EXPECT_FALSE(tick_bars(black, 0));
    EXPECT_EQ(black.bar_state, 5);
    EXPECT_EQ(black.hold_ms, 0.0f);

    // The clock going backwards counts as no time.
    TransitionBars back = bars_at({}, {}, 3000);
    start_bars(back, TransitionKind::Close);
    // The times are unsigned, so plain subtraction of 3000 from 2000 would wrap to a huge value
    // and move the bars by a full 100 ms step.
    EXPECT_FALSE(tick_bars(back, 2000));
    EXPECT_EQ(back.lower_y, 480.0f);
}

TEST(TransitionBarsTest, the_clock_is_read_in_whole_milliseconds)
{
    EXPECT_EQ(clock_ms(0.0), 0u);
    EXPECT_EQ(clock_ms(1.2345), 1234u);
    EXPECT_EQ(clock_ms(-3.0), 0u);
    // Values outside the range are clamped. Converting such a double to an integer directly is
    // undefined behaviour in C++.
    EXPECT_EQ(clock_ms(1e30), UINT64_MAX);
}

// Frames shorter than 4 ms move a bar by less than a pixel; truncated toward
// zero an opening bar would never move again. Each such frame moves one pixel.
TEST(TransitionBarsTest, short_frames_still_finish_every_movement)
{
    // At 1 ms an opening bar at 0 would reach -0.25 and be truncated back to 0. A closing bar has
    // no such trouble: -239.75 truncates to -239. The limit of 5000 ticks leaves ample room for a
    // close at 1 ms, about 240 frames of movement and as many of hold.
    for (const uint64_t dt : {1u, 2u, 3u}) {
        for (const TransitionKind kind :
             {TransitionKind::Open, TransitionKind::OpenHalf, TransitionKind::Close, TransitionKind::CloseHalf}) {
            TransitionBars bars = bars_at({}, {});
            start_bars(bars, kind);
            const TickRun run = run_until_report(bars, dt, 5000);
            EXPECT_EQ(run.codes.size(), 1u) << transition_kind_name(kind) << " at " << dt << " ms";
        }
    }
    // One pixel per 2 ms frame: 240 frames for an opening.
    TransitionBars bars = bars_at({}, {});
    start_bars(bars, TransitionKind::Open);
    EXPECT_EQ(run_until_report(bars, 2).ticks, 240);
    // 6 ms (K = 1.5) keeps the truncated step: one pixel a frame on the way out too.
    TransitionBars six = bars_at(0.0f, 240.0f);
    six.bar_state = 3;
    tick_bars(six, 1006);
    EXPECT_EQ(six.upper_y, -1.0f);
    EXPECT_EQ(six.lower_y, 241.0f);
}

TEST(TransitionBarsTest, every_started_movement_reports_exactly_once_for_any_frame_times)
{
    const Pos starts[] = {std::nullopt, -240.0f, -176.0f, -100.0f, 0.0f};
    const TransitionKind kinds[] = {TransitionKind::Letterbox, TransitionKind::Black, TransitionKind::CloseHalf,
                                    TransitionKind::Close,     TransitionKind::Open,  TransitionKind::OpenHalf};
    // The code each running state ends with (a close reports after its hold).
    const uint32_t code_of_state[] = {0, 1, 2, 3, 4, 2};
    for (uint32_t seed = 1; seed <= 400; ++seed) {
        // The seed fixes the whole case, so the seed printed with a failure is enough to replay it
        // with the same standard library.
        std::mt19937 rng(seed);
        const TransitionKind kind = kinds[rng() % 6];
        const Pos upper = starts[rng() % 5];
        Pos lower;
        // 240 - upper is the mirrored position, for example 416 for -176. The shift of -17, 0 or
        // 17 pixels lets the two bars reach their targets in different frames, which must not
        // produce two reports.
        if (upper) lower = 240.0f - *upper + static_cast<float>(static_cast<int>(rng() % 3) - 1) * 17.0f;
        TransitionBars bars = bars_at(upper, lower, rng() % 100000);
        // Now and then a movement is already under way and is replaced (or kept).
        if (rng() % 4 == 0) bars.bar_state = static_cast<uint8_t>(1 + rng() % 5);
        start_bars(bars, kind);
        // Read after start_bars, since the start may replace the state, keep it or leave the bars
        // idle. This value, not the requested kind, decides which code is due.
        const uint8_t running = bars.bar_state;
        // Mostly frames of a few milliseconds, some long ones.
        std::uniform_int_distribution<uint64_t> short_dt(1, 5), long_dt(1, 400);
        uint64_t now = *bars.last_tick_ms;
        std::vector<uint32_t> codes;
        int frames = 0;
        for (; frames < 4000 && bars.bar_state != 0; ++frames) {
            // About a third of the frames are drawn from 1 to 400 ms, so some exceed the 100 ms
            // limit on a single step.
            now += rng() % 3 == 0 ? long_dt(rng) : short_dt(rng);
            if (auto code = tick_bars(bars, now)) codes.push_back(*code);
        }
        // Idle ticks afterwards report nothing more.
        for (int i = 0; i < 50; ++i) {
            now += short_dt(rng);
            if (auto code = tick_bars(bars, now)) codes.push_back(*code);
        }
        // Letterbox, Black and a CloseHalf that finds the letterbox already up can leave nothing
        // running, and then no code may appear.
        if (running == 0) {
            EXPECT_TRUE(codes.empty()) << "seed " << seed;
            continue;
        }
        ASSERT_EQ(codes.size(), 1u) << "seed " << seed << " kind " << transition_kind_name(kind);
        EXPECT_EQ(codes[0], code_of_state[running]) << "seed " << seed;
    }
}

// --- In the world -------------------------------------------------------------------------------

class TransitionWorldTest : public ::testing::Test {
protected:
    TransitionWorldTest()
    {
        // The manual clock gives each update 20 ms, or 5 pixels of movement, so results don't
        // depend on the speed of the machine.
        app.insert_resource(ManualClock{std::chrono::milliseconds(20)});
        app.add_plugin<TimePlugin>();
        app.init_state(AppState::Playing);
        app.insert_resource(game_state_default());
        app.add_plugin<TransitionPlugin>();
    }

    World& world() { return app.world(); }
    TransitionBars& bars() { return world().resource<TransitionBars>(); }

    // Collects the codes not read before. The reader is a member so that its place in the message
    // stream lasts from one call to the next.
    std::vector<uint32_t> done_codes()
    {
        std::vector<uint32_t> codes;
        done_reader.for_each(world(), [&](const TransitionDone& d) { codes.push_back(d.code); });
        return codes;
    }

    // Copies the position out of the query, and is empty while no sprite for that bar exists. Bar
    // 0 is the lower one and bar 1 the upper.
    std::optional<glm::vec3> bar_position(uint8_t which)
    {
        std::optional<glm::vec3> out;
        world().query<const Bar, const Transform>().each([&](const Bar& b, const Transform& t) {
            if (b.which == which) out = t.translation;
        });
        return out;
    }

    App app;
    MessageReader<TransitionDone> done_reader;
};

TEST_F(TransitionWorldTest, the_overlay_camera_draws_layer_31_over_the_others)
{
    app.update();
    const std::vector<Entity> cams = world().query<const OverlayCamera>().entities();
    ASSERT_EQ(cams.size(), 1u);
    const Entity cam = cams.front();
    const Camera& camera = world().get<const Camera>(cam);
    EXPECT_EQ(camera.order, 10);
    // Clearing would wipe what cameras of lower order have drawn; without it the bars go on top of
    // the scene.
    EXPECT_EQ(camera.clear_color.kind, ClearKind::None);
    EXPECT_FALSE(camera.viewport);
    EXPECT_TRUE(camera.is_active);
    EXPECT_EQ(world().get<const RenderLayers>(cam), RenderLayers::layer(31));
    // World y points up, so a screen with its top left corner at the origin has its centre at
    // (320, -240).
    EXPECT_EQ(world().get<const Transform>(cam).translation, glm::vec3(320.0f, -240.0f, 0.0f));
    EXPECT_TRUE(world().has<Camera2d>(cam));
    EXPECT_FALSE(world().has<SceneEntity>(cam));  // it outlives every scene
}

TEST_F(TransitionWorldTest, an_opening_from_black_shows_the_bars_and_reports_once)
{
    app.update();
    LogCapture log(LogLevel::debug);
    start_transition(world(), TransitionKind::Open);
    EXPECT_TRUE(log.contains(LogLevel::debug, "vask::transition", "transition Open"));
    EXPECT_TRUE(transition_active(world()));
    app.update();  // the tick moves them, the sync spawns the sprites
    app.update();
    ASSERT_TRUE(bar_position(0));
    ASSERT_TRUE(bar_position(1));
    EXPECT_EQ(bar_position(0)->z, 850.0f);
    // A sprite is placed by its centre: half the bar's height of 240 is added to the top edge and
    // the sign flipped for the upward y axis.
    EXPECT_EQ(bar_position(1)->y, -(*bars().upper_y + 120.0f));
    EXPECT_EQ(bar_position(0)->y, -(*bars().lower_y + 120.0f));
    std::vector<uint32_t> codes;
    // An opening needs 48 frames of 20 ms, so 60 more updates pass its end and would also reveal a
    // repeated report.
    for (int i = 0; i < 60; ++i) {
        app.update();
        for (uint32_t c : done_codes()) codes.push_back(c);
    }
    EXPECT_EQ(codes, std::vector<uint32_t>{3});
    EXPECT_FALSE(transition_active(world()));
    // The visible area runs from y 0 down to -480. The lower bar now spans -480 to -720 and the
    // upper 240 to 0, so both lie just outside it while their sprites still exist.
    EXPECT_EQ(bar_position(0)->y, -600.0f);  // lower bar at 480: its centre at y 600
    EXPECT_EQ(bar_position(1)->y, 120.0f);

    // Each bar sprite is a 640 x 240 black rectangle on layer 31 that leaves with the scene.
    world().query<const Bar, const Sprite>().each([&](Entity e, const Bar&, const Sprite& sprite) {
        EXPECT_EQ(sprite.color, Color::black());
        EXPECT_EQ(sprite.custom_size, glm::vec2(640.0f, 240.0f));
        EXPECT_EQ(world().get<const RenderLayers>(e), RenderLayers::layer(31));
        EXPECT_TRUE(world().has<SceneEntity>(e));
    });
}

TEST_F(TransitionWorldTest, bars_freeze_while_the_game_clock_is_paused)
{
    app.update();
    start_transition(world(), TransitionKind::Close);
    app.update();
    app.update();
    const float lower = *bars().lower_y;
    // Pausing virtual time stops the bars although the app keeps updating, so they follow the game
    // clock and not the number of frames.
    world().resource<Time<Virtual>>().pause();
    for (int i = 0; i < 30; ++i) app.update();
    EXPECT_EQ(*bars().lower_y, lower);
    world().resource<Time<Virtual>>().unpause();
    app.update();
    app.update();
    EXPECT_LT(*bars().lower_y, lower);
}

TEST_F(TransitionWorldTest, variable_480_picks_the_opening_of_the_next_scene_and_is_reset)
{
    struct Case {
        uint16_t value;
        uint8_t state;
    };
    for (const Case c : {Case{1, 1}, Case{2, 2}, Case{3, 3}, Case{4, 4}, Case{5, 0}, Case{0, 0}}) {
        // Fresh bars keep the rounds apart; otherwise the state 4 left by one round could still be
        // there when the value 5 expects 0.
        bars() = TransitionBars{};
        set_var(world(), kVarOpeningTransition, static_cast<int16_t>(c.value));
        next_scene_transition(world());
        EXPECT_EQ(bars().bar_state, c.state) << c.value;
        // The choice is used up by one scene. A value left in place would play the same opening
        // again in the next.
        EXPECT_EQ(lookup_game_var(world().resource<const GameState>(), kVarOpeningTransition), 0) << c.value;
    }
}

TEST_F(TransitionWorldTest, leaving_playing_resets_the_bars)
{
    app.update();
    start_transition(world(), TransitionKind::Close);
    app.update();
    // The change is only queued here and takes effect during the following update, which also
    // clears the bars.
    world().resource<NextState<AppState>>().set(AppState::Loading);
    app.update();
    EXPECT_EQ(bars().bar_state, 0);
    EXPECT_FALSE(bars().upper_y);
    EXPECT_FALSE(bars().lower_y);
    // Dropping the last tick time matters as much as the positions: the next scene's first tick
    // then counts no time instead of the whole loading period.
    EXPECT_FALSE(bars().last_tick_ms);
    // Outside Playing nothing ticks.
    start_transition(world(), TransitionKind::Close);
    app.update();
    // The first tick would store the clock, so a time that is still empty proves that no tick ran,
    // even with a movement started.
    EXPECT_FALSE(bars().last_tick_ms);
}

}  // namespace
}  // namespace vask
