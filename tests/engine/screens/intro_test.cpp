// The intro card and the backdrop scene behind it.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

#include "engine/core/hooks.hpp"
#include "engine/screens/launcher.hpp"
#include "engine/state/app_state.hpp"
#include "platform/app.hpp"
#include "platform/input.hpp"
#include "platform/render.hpp"
#include "platform/time.hpp"
#include "tests/engine/support/app_test_support.hpp"

namespace vask {
namespace {

using std::chrono::duration_cast;
using std::chrono::nanoseconds;

// The cast drops fractions of a nanosecond, so a value such as 0.3 may come out slightly short.
// Tests compare the resulting times with a tolerance for that reason.
nanoseconds seconds(double s)
{
    return duration_cast<nanoseconds>(std::chrono::duration<double>(s));
}

// A bare world with the card (or the backdrop) spawned, a virtual clock and the state machine.
struct CardWorld {
    World world;
    // Neither an IntroClock nor any button input is inserted here. The card tests call spawn_card
    // before they touch the clock, and the skip test adds the clock and both inputs itself.
    CardWorld()
    {
        world.insert_resource(Time<Virtual>{});
        world.insert_resource(State<AppState>(AppState::Intro));
        world.insert_resource(NextState<AppState>{});
        world.insert_resource(LauncherArt{});
    }
    void spawn_card()
    {
        Commands commands = world.commands();
        spawn_intro(world, commands);
        // Spawning through Commands is deferred, so the queue is flushed here for the queries that
        // follow to find the entities.
        world.flush_commands();
    }
    void spawn_backdrop()
    {
        Commands commands = world.commands();
        ensure_launcher_scene(world, commands);
        world.flush_commands();
    }
    // One frame of `dt` seconds after the clock stood at `clock`.
    void animate(float clock, double dt)
    {
        // The clock is set first and animate_intro then adds the time step to it, so the state
        // examined belongs to clock + dt. For {1.5, 0.2} that is t = 1.7.
        world.resource<IntroClock>().seconds = clock;
        world.resource<Time<Virtual>>().advance_by(seconds(dt));
        animate_intro(world);
    }
    Entity one_with_title() { return *world.query<const Title>().first(); }
    Entity curtain() { return *world.query<const Curtain>().first(); }
    // The title and the subtitle both carry text while the curtain carries none, so leaving out
    // the Title leaves the subtitle alone.
    Entity subtitle() { return *world.query<const IntroItem, const Text2d>().without<Title>().first(); }
    // No state transition runs in this bare world, so a request for the launcher stays pending and
    // can be read here. It is empty while nothing has been requested.
    std::optional<AppState> requested() { return world.resource<const NextState<AppState>>().pending(); }
};

TEST(IntroTest, the_card_holds_a_curtain_a_title_and_a_subtitle_before_the_backdrop)
{
    CardWorld w;
    w.spawn_card();
    EXPECT_EQ(w.world.resource<const IntroClock>().seconds, 0.0f);
    EXPECT_EQ(w.world.query<const IntroItem>().count(), 3u);

    const Sprite& curtain = w.world.get<const Sprite>(w.curtain());
    // Without an image the sprite is a plain black rectangle, and custom_size gives it its extent.
    // At z 50 it lies in front of the backdrop, whose critter stands at z 2, and behind the texts
    // at z 60.
    EXPECT_FALSE(curtain.image);
    EXPECT_EQ(curtain.color, Color::black());
    EXPECT_EQ(curtain.custom_size, glm::vec2(2000, 2000));
    EXPECT_EQ(w.world.get<const Transform>(w.curtain()).translation, glm::vec3(0, 0, 50));

    const Text2d& title = w.world.get<const Text2d>(w.one_with_title());
    EXPECT_EQ(title.text, "ZANDOR REEF\nRESCUE");
    EXPECT_EQ(title.font_size, 72.0f);
    // The texts start with alpha 0, so they stay invisible until the fade-in begins.
    EXPECT_EQ(title.color, Color::srgba(1.0f, 0.92f, 0.35f, 0.0f));
    EXPECT_EQ(title.justify, TextAlign::Center);
    // 120 is the height the title reaches once it has risen; the animation starts lower, at 90,
    // and adds up to 30.
    EXPECT_EQ(w.world.get<const Transform>(w.one_with_title()).translation, glm::vec3(0, 120, 60));

    const Text2d& subtitle = w.world.get<const Text2d>(w.subtitle());
    EXPECT_EQ(subtitle.text, "native engine");
    EXPECT_EQ(subtitle.font_size, 28.0f);
    EXPECT_EQ(subtitle.color, Color::srgba(0.85f, 0.97f, 1.0f, 0.0f));
    EXPECT_EQ(w.world.get<const Transform>(w.subtitle()).translation, glm::vec3(0, 10, 60));
}

TEST(IntroTest, the_curtain_fades_and_the_texts_rise_fade_in_and_fade_out)
{
    struct Case {
        float clock;
        double dt;
        float curtain_alpha;
        float text_alpha;
        bool launcher;
    };
    // The curtain fades in a straight line over 1.5 s, so at 0.3 s it has 1 - 0.3 / 1.5 = 0.8
    // left. The texts fade in from 1.2 s to 2.2 s, which gives 0.5 at 1.7 s, and out from 4.2 s to
    // 5 s, which gives (5 - 4.6) / 0.8 = 0.5 at 4.6 s.
    const Case cases[] = {
        {0.0f, 0.3, 0.8f, 0.0f, false},    // the curtain still 80 % opaque
        {1.5f, 0.2, 0.0f, 0.5f, false},    // halfway through the fade-in
        {2.9f, 0.1, 0.0f, 1.0f, false},    // t = 3: fully there
        {4.5f, 0.1, 0.0f, 0.5f, false},    // fading out over the last 0.8 s
        {4.99f, 0.01, 0.0f, 0.0f, true},   // the first frame to reach 5 s
        {12.0f, 0.016, 0.0f, 0.0f, true},  // past the end
    };
    for (const Case& c : cases) {
        // A fresh world for each case keeps a launcher request or a moved title from carrying over
        // into the next one.
        CardWorld w;
        w.spawn_card();
        w.animate(c.clock, c.dt);
        // The expected height is worked out from the clock the animation really used, so rounding
        // in the added time step cannot upset the comparison.
        const float t = w.world.resource<const IntroClock>().seconds;
        EXPECT_NEAR(t, c.clock + c.dt, 1e-5) << c.clock;
        EXPECT_NEAR(w.world.get<const Sprite>(w.curtain()).color.a, c.curtain_alpha, 1e-5) << c.clock;
        // Fading touches alpha alone; the red here and the subtitle's green below have to keep
        // their values.
        EXPECT_EQ(w.world.get<const Sprite>(w.curtain()).color.r, 0.0f);
        EXPECT_NEAR(w.world.get<const Text2d>(w.one_with_title()).color.a, c.text_alpha, 1e-5) << c.clock;
        EXPECT_NEAR(w.world.get<const Text2d>(w.subtitle()).color.a, c.text_alpha, 1e-5) << c.clock;
        EXPECT_EQ(w.world.get<const Text2d>(w.subtitle()).color.g, 0.97f);
        const float fade_in = std::min(1.0f, std::max(0.0f, t - 1.2f));
        // Height is 90 plus a rise of 30 tied to the fade-in, plus a sway of 4 either way. At t =
        // 0.3 that is 90 + 0 + 4 sin 0.6, about 92.3. The rise does not follow the fade-out: at
        // 4.6 s the text is half transparent but still fully raised.
        EXPECT_NEAR(w.world.get<const Transform>(w.one_with_title()).translation.y,
                    90.0f + 30.0f * fade_in + 4.0f * std::sin(2.0f * t), 1e-4)
            << c.clock;
        EXPECT_EQ(w.world.get<const Transform>(w.one_with_title()).translation.x, 0.0f);
        // An empty request compares unequal to Launcher, so the cases marked false also cover the
        // frames in which nothing was requested.
        EXPECT_EQ(w.requested() == AppState::Launcher, c.launcher) << c.clock;
    }
    // At t = 3 the title stands at 120 + 4 sin 6.
    CardWorld w;
    w.spawn_card();
    w.animate(3.0f, 0.0);
    // sin 6 is about -0.28, so the title stands near 118.9, a little below its resting height.
    EXPECT_NEAR(w.world.get<const Transform>(w.one_with_title()).translation.y, 120.0f + 4.0f * std::sin(6.0f), 1e-4);
}

TEST(IntroTest, only_a_key_or_the_left_button_skips_and_the_clock_is_never_lowered)
{
    struct Case {
        const char* what;
        RawInput input;
        bool skips;
    };
    const Case cases[] = {
        {"key", RawInput::key_down(KeyCode::KeyA), true},
        {"escape", RawInput::key_down(KeyCode::Escape), true},
        {"left button", RawInput::mouse_down(MouseButton::Left), true},
        {"right button", RawInput::mouse_down(MouseButton::Right), false},
        {"middle button", RawInput::mouse_down(MouseButton::Middle), false},
        {"pointer move", RawInput::cursor_moved({100, 100}), false},
        {"wheel", RawInput::wheel(0, 1), false},
        {"typed text", RawInput::typed("x"), false},
    };
    for (const Case& c : cases) {
        // Each case gets its own app and a reset configuration, because a skip leaves the intro
        // for good and would spoil the next case.
        test::reset_test_config();
        auto app = test::make_game_app();
        test::step(*app, 10);
        ASSERT_EQ(test::app_state(*app), AppState::Intro);
        World& world = app->world();
        ASSERT_EQ(world.query<const IntroItem>().count(), 3u);
        world.resource<InputQueue>().events.push_back(c.input);
        // The skipping frame, the frame that asks for the launcher, the frame that enters it.
        test::step(*app, 3);
        if (c.skips) {
            EXPECT_EQ(test::app_state(*app), AppState::Launcher) << c.what;
            // Skipping does not change the state itself. It moves the clock to the end, and the
            // ordinary end of the card then asks for the launcher, which is why the clock is
            // checked as well as the state.
            EXPECT_GE(world.resource<const IntroClock>().seconds, 5.0f) << c.what;
            // The card goes with the intro; the backdrop stays for the launcher, once.
            EXPECT_EQ(world.query<const IntroItem>().count(), 0u) << c.what;
            // 30 entities are the result of one spawn. Entering the launcher with a second spawn
            // would give 60.
            EXPECT_EQ(world.query<const LauncherScene>().count(), 30u) << c.what;
        } else {
            EXPECT_EQ(test::app_state(*app), AppState::Intro) << c.what;
            // The intro has run for 13 short frames by now, so a clock still under one second
            // shows that the input did not move it.
            EXPECT_LT(world.resource<const IntroClock>().seconds, 1.0f) << c.what;
        }
    }

    // A key after five seconds keeps the later clock.
    CardWorld w;
    // CardWorld has no button input of its own, and skip_intro reads both kinds, so they are added
    // before the call.
    w.world.insert_resource(ButtonInput<KeyCode>{});
    w.world.insert_resource(ButtonInput<MouseButton>{});
    w.world.insert_resource(IntroClock{5.2f});
    w.world.resource<ButtonInput<KeyCode>>().press(KeyCode::Space);
    skip_intro(w.world);
    EXPECT_EQ(w.world.resource<const IntroClock>().seconds, 5.2f);
    // Nothing clears the key press between the two calls, so the second call sees the same press.
    // From 0.3 the clock goes up to 5, while 5.2 above was left alone: the result is the larger of
    // the two.
    w.world.insert_resource(IntroClock{0.3f});
    skip_intro(w.world);
    EXPECT_EQ(w.world.resource<const IntroClock>().seconds, 5.0f);
}

TEST(IntroTest, without_input_the_card_ends_in_the_first_frame_that_reaches_five_seconds)
{
    test::reset_test_config();
    auto app = test::make_game_app();
    World& world = app->world();
    test::step(*app);
    int frames = 0;
    // At 16 ms a frame five seconds take about 313 frames. The limit of 1000 ends the loop if the
    // clock should stop moving.
    while (world.resource<const IntroClock>().seconds < 5.0f && frames < 1000) {
        EXPECT_EQ(test::app_state(*app), AppState::Intro);
        test::step(*app);
        ++frames;
    }
    // The first frame to reach five seconds can overshoot by less than one time step; a larger
    // value would mean that the clock jumped or the loop ran on.
    EXPECT_LT(world.resource<const IntroClock>().seconds, 5.0f + 0.016f);
    EXPECT_EQ(test::app_state(*app), AppState::Intro);  // the request takes effect next frame
    test::step(*app);
    EXPECT_EQ(test::app_state(*app), AppState::Launcher);
    EXPECT_EQ(world.query<const IntroItem>().count(), 0u);
}

TEST(IntroTest, the_backdrop_scene_is_spawned_once_with_its_bubbles_scattered)
{
    CardWorld w;
    w.spawn_backdrop();
    w.spawn_backdrop();  // entering the launcher with the scene present adds nothing
    EXPECT_EQ(w.world.query<const LauncherScene>().count(), 30u);
    EXPECT_EQ(w.world.query<const Bubble>().count(), 28u);

    const Entity critter = *w.world.query<const Critter>().first();
    EXPECT_EQ(w.world.get<const Transform>(critter).translation, glm::vec3(-200, 40, 2));
    EXPECT_EQ(w.world.get<const Transform>(critter).scale, glm::vec3(4));

    // The checks below take the order of this list as the order of spawning, so bubbles[i] is
    // bubble i.
    std::vector<Entity> bubbles = w.world.query<const Bubble>().entities();
    const Bubble& b0 = w.world.get<const Bubble>(bubbles[0]);
    EXPECT_EQ(b0.speed, 30.0f);
    EXPECT_EQ(b0.phase, 0.0f);
    EXPECT_EQ(w.world.get<const Transform>(bubbles[0]).translation, glm::vec3(0, 480, 1));
    EXPECT_EQ(w.world.get<const Bubble>(bubbles[4]).speed, 32.0f);  // 52 mod 50 = 2
    // Speed is 30 + (13 * i mod 50). For bubble 27 that is 351 mod 50 = 1, so 31, and bubble 0
    // gets the plain 30.
    EXPECT_EQ(w.world.get<const Bubble>(bubbles[27]).speed, 30.0f + static_cast<float>(13 * 27 % 50));
    // Depth grows by a thousandth per bubble, which gives the bubbles a fixed drawing order among
    // themselves and keeps all 28 below the critter at z 2.
    EXPECT_NEAR(w.world.get<const Transform>(bubbles[27]).translation.z, 1.027f, 1e-6);
    // Bubble i uses bubble image i mod 3.
    const LauncherArt& art = w.world.resource<const LauncherArt>();
    // The remainder is taken before the sum: 5 % 3 = 2, so bubble 5 shows images[4]. The bubble
    // pictures begin at index 2.
    EXPECT_EQ(w.world.get<const Sprite>(bubbles[5]).image, art.images[2 + 5 % 3]);
}

TEST(IntroTest, bubbles_rise_sway_and_wrap_and_the_critter_turns_with_its_course)
{
    CardWorld w;
    w.spawn_backdrop();
    const Entity b0 = w.world.query<const Bubble>().entities()[0];
    Time<Virtual>& time = w.world.resource<Time<Virtual>>();

    // Bubble 0 starts at y 480 and rises 30 per second: past 500 after about 0.67 s.
    time.advance_by(seconds(0.5));
    animate_bubbles(w.world);
    // The reference is used again after the second step. That works because nothing is spawned or
    // removed in between, so the component stays where it is.
    Transform& t = w.world.get<Transform>(b0);
    EXPECT_NEAR(t.translation.y, 495.0f, 1e-4);
    // The sway is added to x on each call rather than computed from a fixed centre: 0.4 * sin(1.5
    // * 0.5) for this first frame, with phase 0. The x reached therefore depends on how many
    // frames were run.
    EXPECT_NEAR(t.translation.x, 0.4f * std::sin(0.75f), 1e-6);
    const float x_before = t.translation.x;
    time.advance_by(seconds(0.2));
    animate_bubbles(w.world);
    // 495 + 30 * 0.2 = 501 is past the top, so the bubble is put at exactly -500. The extra 1 is
    // not carried over, hence the exact comparison.
    EXPECT_EQ(t.translation.y, -500.0f);
    EXPECT_NEAR(t.translation.x, x_before + 0.4f * std::sin(1.5f * 0.7f), 1e-5);  // wraps with its x
    EXPECT_EQ(t.translation.z, 1.0f);

    struct Case {
        double elapsed;
        bool mirrored;
    };
    const double pi = 3.14159265358979;
    // The course is x = 420 sin(t / 4), which turns where t / 4 is an odd multiple of half pi: at
    // 2 pi, 6 pi and 10 pi. Between 2 pi and 6 pi the critter swims left and is mirrored. The
    // times lie 0.05 s before or after a turn.
    const Case cases[] = {{1.0, false},          {2 * pi - 0.05, false}, {2 * pi + 0.05, true},
                          {6 * pi - 0.05, true}, {6 * pi + 0.05, false}, {10 * pi + 0.05, true}};
    for (const Case& c : cases) {
        CardWorld cw;
        cw.spawn_backdrop();
        // One large jump is enough, since the position follows from the elapsed time and not from
        // the number of frames. The spawn position (-200, 40) plays no part in it.
        cw.world.resource<Time<Virtual>>().advance_by(seconds(c.elapsed));
        animate_critter(cw.world);
        const Entity e = *cw.world.query<const Critter>().first();
        const float el = cw.world.resource<const Time<Virtual>>().elapsed_secs();
        EXPECT_EQ(cw.world.get<const Sprite>(e).flip_x, c.mirrored) << c.elapsed;
        EXPECT_NEAR(cw.world.get<const Transform>(e).translation.x, 420.0f * std::sin(0.25f * el), 1e-3);
        EXPECT_NEAR(cw.world.get<const Transform>(e).translation.y, 60.0f + 18.0f * std::sin(1.7f * el), 1e-3);
        EXPECT_EQ(cw.world.get<const Transform>(e).translation.z, 2.0f);
    }
}

}  // namespace
}  // namespace vask
