// Frame animations, the form re-layout and the camera fit.
#include <gtest/gtest.h>

#include <limits>

#include "engine/screens/ui.hpp"
#include "platform/audio.hpp"
#include "platform/log.hpp"
#include "platform/render.hpp"
#include "platform/window.hpp"
#include "tests/engine/support/app_test_support.hpp"
#include "tests/engine/support/scene_test_support.hpp"

namespace vask::test {
namespace {

// The frames are empty image handles, which is enough because stepping only works with their
// number and the index. Playing is set by hand, so restart_frame_anim and what it resets stay out
// of the picture.
FrameAnim anim_of(size_t frames, float fps)
{
    FrameAnim a;
    a.frames.resize(frames);
    a.fps = fps;
    a.playing = true;
    return a;
}

// The frame shown after each step of `dt` seconds.
std::vector<size_t> run(FrameAnim& a, int steps, float dt = 1.0f)
{
    // Holds what is shown after each step, so the starting frame is not in the list: three looping
    // frames from 0 give 1, 2, 0. The animation itself is changed, which lets the caller check its
    // end state.
    std::vector<size_t> shown;
    for (int i = 0; i < steps; ++i) {
        step_frame_anim(a, dt);
        shown.push_back(a.current);
    }
    return shown;
}

TEST(FrameAnimSteps, sequences)
{
    // Checks both the frames shown and whether the animation still counts as playing, since a run
    // that has stopped and one that is waiting out its pause can show the same frame.
    struct Case {
        const char* what;
        FrameAnim anim;
        int steps;
        float dt;
        std::vector<size_t> want;
        bool playing_after;
    };
    // The edit runs after the defaults, so a row states only what differs from a forward run that
    // starts at frame 0 and does not loop.
    auto make = [](size_t frames, float fps, auto&& edit) {
        FrameAnim a = anim_of(frames, fps);
        edit(a);
        return a;
    };
    // At 1 fps with steps of 1 s, each entry is one frame step. Ping-pong shows an end frame once
    // per turn: 1, 2, 1, 0. With a pause of 2, the third step ends the run, the wait lasts through
    // the fifth, and the sixth shows frame 1 again; playing stays true throughout. Slow rates are
    // bounded at two seconds a frame, so 0.1 fps gives 0, 1, 1, 2.
    const Case cases[] = {
        {"looping ping-pong turns at both ends",
         make(3, 1, [](FrameAnim& a) { a.looping = a.ping_pong = true; }),
         7,
         1,
         {1, 2, 1, 0, 1, 2, 1},
         true},
        {"looping wraps", make(3, 1, [](FrameAnim& a) { a.looping = true; }), 5, 1, {1, 2, 0, 1, 2}, true},
        {"non-looping returns to the first frame, waits the pause and plays again",
         make(3, 1, [](FrameAnim& a) { a.pause = 2; }),
         6,
         1,
         {1, 2, 0, 0, 0, 1},
         true},
        {"hold keeps the last frame through the wait, then restarts from the first",
         make(3, 1,
              [](FrameAnim& a) {
                  // The same timing as the row before; only the frame shown while waiting differs.
                  // The last frame, 2, stays for steps three and four, and the restart at step
                  // five goes to 0.
                  a.pause = 2;
                  a.hold = true;
              }),
         6,
         1,
         {1, 2, 2, 2, 0, 1},
         true},
        {"without a pause a finished run stays stopped", make(3, 1, [](FrameAnim&) {}), 4, 1, {1, 2, 0, 0}, false},
        {"a step limit with nothing left stops after one step",
         make(5, 1,
              [](FrameAnim& a) {
                  // Only the limit is set, and the counter of steps left is still zero. One step
                  // is taken before the stop, so the run ends on frame 1, and looping does not
                  // keep it alive.
                  a.looping = true;
                  a.step_limit = 3;
              }),
         3,
         1,
         {1, 1, 1},
         false},
        {"a step limit counts its steps",
         make(5, 1,
              [](FrameAnim& a) {
                  a.looping = true;
                  a.step_limit = 3;
                  // The counter, not the limit, decides how long the run lasts: three steps lead
                  // to frame 3 and the fourth changes nothing. restart_frame_anim is what normally
                  // loads the counter from the limit.
                  a.steps_left = 3;
              }),
         4,
         1,
         {1, 2, 3, 3},
         false},
        {"fps 4 takes four steps in one second", make(6, 4, [](FrameAnim& a) { a.looping = true; }), 1, 1, {4}, true},
        {"fps 0.1 steps every two seconds, not ten",
         make(3, 0.1f, [](FrameAnim& a) { a.looping = true; }),
         4,
         1,
         {0, 1, 1, 2},
         true},
        {"backwards without ping-pong wraps to the top",
         make(3, 1, [](FrameAnim& a) { a.looping = a.backwards = true; }),
         4,
         1,
         {2, 1, 0, 2},
         true},
        {"a range limits the frames",
         make(6, 1,
              [](FrameAnim& a) {
                  a.looping = true;
                  // Both ends belong to the range, so frame 3 is shown before the wrap, which goes
                  // to 1 and not to 0.
                  a.range = {{1, 3}};
                  a.current = 1;
              }),
         4,
         1,
         {2, 3, 1, 2},
         true},
        {"a range past the end is cut to the last frame",
         make(3, 1,
              [](FrameAnim& a) {
                  a.looping = true;
                  // Both ends lie beyond the three frames and are cut to index 2. The range then
                  // holds a single frame, so the animation keeps playing without a visible change
                  // and without an index past the end.
                  a.range = {{5, 9}};
                  a.current = 2;
              }),
         2,
         1,
         {2, 2},
         true},
        {"rewinding steps back and stops",
         make(6, 1,
              [](FrameAnim& a) {
                  a.current = 4;
                  a.rewinding = 1;
                  // Two steps back from 4 give 3 and 2. Then playing turns false, and the third
                  // step leaves the frame alone.
                  a.rewind_steps = 2;
              }),
         3,
         1,
         {3, 2, 2},
         false},
        {"rewinding stops at the first frame",
         make(6, 1,
              [](FrameAnim& a) {
                  a.current = 1;
                  a.rewinding = 1;
                  // Nine steps are asked for but only one is possible from frame 1. The run must
                  // stop at 0 and not wrap, because the index is unsigned.
                  a.rewind_steps = 9;
              }),
         2,
         1,
         {0, 0},
         false},
        {"a long frame does not step a finished run further",
         make(3, 1, [](FrameAnim& a) { a.hold = true; }),
         1,
         10,
         {2},
         false},
        {"no frames: stops", make(0, 1, [](FrameAnim& a) { a.looping = true; }), 1, 1, {0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A copy, because the table is const and stepping changes the animation.
        FrameAnim a = c.anim;
        EXPECT_EQ(run(a, c.steps, c.dt), c.want);
        EXPECT_EQ(a.playing, c.playing_after);
    }
}

TEST(FrameAnimSteps, a_boundless_rate_steps_at_most_a_thousand_frames_in_one_frame)
{
    // +inf makes a step of no time at all: once ended the frame, now it stops
    // after the bound, drops the time left and plays on in the next frame.
    FrameAnim endless = anim_of(3, std::numeric_limits<float>::infinity());
    // Looping matters here: a run that does not loop would finish after a few steps and never
    // reach the bound.
    endless.looping = true;
    step_frame_anim(endless, 0.016f);
    EXPECT_TRUE(endless.playing);
    EXPECT_EQ(endless.current, 1u);  // a thousand steps round three frames
    EXPECT_EQ(endless.time, 0.0f);
    step_frame_anim(endless, 0.016f);
    // The second frame takes another thousand steps from frame 1: 1001 % 3 = 2. This proves that
    // the bound ends only the frame's work, not the animation.
    EXPECT_EQ(endless.current, 2u);

    // A huge finite rate: the same thousand steps, not ten million.
    FrameAnim huge = anim_of(3, 1e7f);
    huge.looping = true;
    step_frame_anim(huge, 1.0f);
    // 1000 % 3 = 1, as with the infinite rate. The time still owed is dropped; if it were kept,
    // later frames would go on working off the backlog.
    EXPECT_EQ(huge.current, 1u);
    EXPECT_EQ(huge.time, 0.0f);

    // A sane rate over a long frame steps every frame it owes and keeps the rest.
    FrameAnim sane = anim_of(3, 100.0f);
    sane.looping = true;
    step_frame_anim(sane, 5.005f);
    // 5.005 s at 100 fps is 500.5 steps, which is below the bound. 500 are taken, ending on frame
    // 2, and about half a step of time is carried over. The rest is only compared with zero
    // because float rounding makes its exact value unreliable.
    EXPECT_EQ(sane.current, 500u % 3);
    EXPECT_GT(sane.time, 0.0f);
}

TEST(FrameAnimSteps, restart_and_stop)
{
    FrameAnim a = anim_of(4, 1);
    a.range = {{1, 3}};
    a.current = 2;
    stop_frame_anim(a);
    EXPECT_FALSE(a.playing);
    // Stopping goes to frame 0 even though the range starts at 1; only a restart honours the
    // range.
    EXPECT_EQ(a.current, 0u);
    restart_frame_anim(a);
    EXPECT_TRUE(a.playing);
    EXPECT_EQ(a.current, 1u);  // lo
    a.backwards = true;
    restart_frame_anim(a);
    EXPECT_EQ(a.current, 3u);  // hi when running backwards
    a.step_limit = 2;
    a.current = 2;
    restart_frame_anim(a);
    EXPECT_EQ(a.steps_left, 2);
    // The animation is still set to run backwards, so without the limit this restart would have
    // jumped to 3.
    EXPECT_EQ(a.current, 2u);  // a step limit keeps the frame
}

// One scene serves all three tests: "spin" loops, "still" does not and is not playing when the
// tests look at it, and the form "boat" gives the re-layout something to put back.
class SceneAnimApp : public ::testing::Test {
protected:
    static Vfs build(SceneGame& game)
    {
        AnimRecord spin;
        spin.header.name = "spin";
        spin.frame_count = 3;
        spin.fps = 10;
        spin.looping = true;
        AnimRecord still;
        still.header.name = "still";
        still.frame_count = 2;
        still.fps = 10;
        game.scene("a01", {write_camera({}), write_anim(spin), write_anim(still),
                           write_form({"boat", 200, 300, 50, 1, 10, 90, 2.5f})});
        // Frames are found by the animation's name and a two-digit number counted from 01. The
        // boat's size of 30 x 20 also fixes the rectangle and centre that the re-layout test
        // expects.
        game.art("a01",
                 {solid_canvas_entry(1, "spin01", 4, 4, 255, 0, 0), solid_canvas_entry(2, "spin02", 4, 4, 0, 255, 0),
                  solid_canvas_entry(3, "spin03", 4, 4, 0, 0, 255), solid_canvas_entry(4, "still01", 4, 4, 1, 1, 1),
                  solid_canvas_entry(5, "still02", 4, 4, 2, 2, 2), solid_canvas_entry(6, "boat", 30, 20, 3, 3, 3),
                  solid_canvas_entry(7, "background", 800, 600, 0, 0, 0)});
        return game.open();
    }
};

TEST_F(SceneAnimApp, sprites_show_the_current_frame)
{
    SceneGame game("scene_anim_app");
    auto app = play_scene(build(game), "a01");
    World& w = app->world();
    const Entity spin = *object_named(*app, "spin");
    for (int i = 0; i < 20; ++i) {
        step(*app);
        const FrameAnim& a = w.get<const FrameAnim>(spin);
        // Checked after every step and not just at the end, since a sprite that lags one frame
        // behind would be wrong only in the frames where the animation moves on.
        ASSERT_TRUE(w.get<const Sprite>(spin).image == a.frames[a.current]) << "frame " << i;
    }
    // 16 ms frames at 10 fps: 21 frames x 16 ms = 336 ms, three steps round the loop.
    EXPECT_TRUE(w.get<const FrameAnim>(spin).playing);
    EXPECT_FALSE(w.get<const FrameAnim>(*object_named(*app, "still")).playing);
}

TEST_F(SceneAnimApp, a_relayout_puts_forms_back_and_restarts_only_playing_animations)
{
    SceneGame game("scene_anim_relayout");
    auto app = play_scene(build(game), "a01");
    World& w = app->world();
    const Entity boat = *object_named(*app, "boat");
    // Depth is not part of the move, so the value from the first layout is kept and must come back
    // unchanged.
    const float z = w.get<const Transform>(boat).translation.z;
    // The logic moved the boat and turned it round; the animations moved on.
    w.get<Transform>(boat).translation = {500, -20, z};
    w.get<SceneObject>(boat).rect = {485, 10, 515, 30};
    w.get<FormMotion>(boat).direction = -1;
    w.get<FrameAnim>(*object_named(*app, "spin")).current = 2;
    w.get<FrameAnim>(*object_named(*app, "still")).current = 1;

    // Only queued here; the forms are put back during the next step.
    w.write_message(FormRelayout{});
    step(*app);
    // The form's corner is 200, 300 and its image 30 x 20, so the centre is 215, 310. World y
    // points up while scene y points down, hence -310.
    EXPECT_EQ(w.get<const Transform>(boat).translation, glm::vec3(215, -310, z));
    EXPECT_EQ(w.get<const SceneObject>(boat).rect, (Rect4{200, 300, 230, 320}));
    EXPECT_EQ(w.get<const FormMotion>(boat).direction, 1.0f);
    EXPECT_LE(w.get<const FrameAnim>(*object_named(*app, "spin")).current, 1u);   // restarted at 0, maybe stepped
    EXPECT_EQ(w.get<const FrameAnim>(*object_named(*app, "still")).current, 1u);  // not playing: left alone

    // Each message is handled once.
    w.get<FormMotion>(boat).direction = -1;
    // No new message was written, so a direction that flipped back to 1 would mean the old one was
    // handled again.
    step(*app);
    EXPECT_EQ(w.get<const FormMotion>(boat).direction, -1.0f);
}

TEST_F(SceneAnimApp, camera_fit_follows_window_state_and_view)
{
    SceneGame game("scene_anim_camera");
    auto app = play_scene(build(game), "a01");
    World& w = app->world();
    const Entity window = *primary_window(w);
    std::optional<Entity> camera;
    // The scene camera is the one without RenderLayers, so a camera drawing special layers is not
    // picked up by mistake.
    w.query<const Camera2d>().without<RenderLayers>().each([&](Entity e, const Camera2d&) { camera = e; });
    ASSERT_TRUE(camera);
    // Looks the component up again on each call, so it gives the value after the latest step and
    // not a stale one.
    auto scale = [&] { return std::get<OrthographicProjection>(w.get<const Projection>(*camera).value).scale; };
    auto where = [&] { return w.get<const Transform>(*camera).translation; };

    struct Case {
        uint32_t pw, ph;
        float factor;
        float want;
    };
    // The scale is the larger of 640 / width and 480 / height in logical pixels, so the whole 640
    // x 480 view fits. At factor 2, 1280 x 960 is logically 640 x 480 and gives 1. For 1600 x 900
    // the height decides, 0.533 against 0.4. The last row leaves 0.5, which the checks further
    // down rely on.
    const Case cases[] = {{1280, 960, 2.0f, 1.0f}, {1600, 900, 1.0f, 480.0f / 900.0f}, {1280, 960, 1.0f, 0.5f}};
    for (const Case& c : cases) {
        auto& res = w.get<Window>(window).resolution;
        res.physical_width = c.pw;
        res.physical_height = c.ph;
        res.scale_factor = c.factor;
        step(*app);
        EXPECT_FLOAT_EQ(scale(), c.want) << c.pw << " x " << c.ph << " at " << c.factor;
    }
    // The camera looks at the middle of the view, so half of 640 x 480 is added to the offset: 80
    // + 320 = 400 and 60 + 240 = 300, with y negated.
    w.resource<CurrentScene>().view_x = 80;
    w.resource<CurrentScene>().view_y = 60;
    step(*app);
    EXPECT_EQ(where().x, 400.0f);
    EXPECT_EQ(where().y, -300.0f);

    // A minimised window keeps the camera as it was.
    auto& res = w.get<Window>(window).resolution;
    // A size of zero has no usable scale, as the fit divides by it, so both scale and position
    // must stay as they were.
    res.physical_width = 0;
    res.physical_height = 0;
    step(*app);
    EXPECT_FLOAT_EQ(scale(), 0.5f);
    EXPECT_EQ(where().x, 400.0f);

    res.physical_width = 1280;
    res.physical_height = 960;
    // In Movie the scale stays, the view goes back to the origin (set directly: a missing movie ends at once).
    w.insert_resource(State<AppState>(AppState::Movie));
    // Called directly, because a step would let the Movie state end before the camera could be
    // checked.
    fit_scene_camera(w);
    EXPECT_EQ(where().x, 0.0f);
    EXPECT_EQ(where().y, 0.0f);
    EXPECT_FLOAT_EQ(scale(), 0.5f);
    // Playing is put back by hand so that the change to the launcher starts from a regular scene
    // state. There the scale returns to 1 whatever the window size.
    w.insert_resource(State<AppState>(AppState::Playing));
    enter_state(*app, AppState::Launcher);
    step(*app);
    EXPECT_FLOAT_EQ(scale(), 1.0f);
}

TEST(SceneAnimSound, plays_once_per_arrival_and_stops_when_hidden)
{
    SceneGame game("scene_anim_sound");
    AnimRecord drip;
    drip.header.name = "drip";
    drip.frame_count = 2;
    drip.fps = 10;
    drip.looping = true;
    drip.sound = "drip";
    drip.sound_frame = 1;
    // Copied after the sound fields are filled in, so it differs from "drip" only in its name and
    // in a sound that the archive does not hold.
    AnimRecord mute = drip;
    mute.header.name = "mute";
    mute.sound = "nosuchsound";
    game.scene("d01", {write_camera({}), write_anim(drip), write_anim(mute)});
    game.art("d01", {solid_canvas_entry(1, "drip01", 4, 4, 1, 1, 1), solid_canvas_entry(2, "drip02", 4, 4, 2, 2, 2),
                     solid_canvas_entry(3, "mute01", 4, 4, 1, 1, 1), solid_canvas_entry(4, "mute02", 4, 4, 2, 2, 2)});
    game.file("Sounds/d.omt", write_omt({{"Wave", 1, "drip", silent_wav(5000)}}));
    auto app = play_scene(game.open(), "d01");
    World& w = app->world();
    const Entity e = *object_named(*app, "drip");
    auto sounds = [&] { return w.query<const AudioPlayer>().entities(); };
    // Sets the frame and runs the sound system directly, with no app step, so the animations
    // cannot move on by themselves and each call is exactly one look at the given frame.
    auto show = [&](size_t frame) {
        w.get<FrameAnim>(e).current = frame;
        w.get<FrameAnim>(*object_named(*app, "mute")).current = frame;
        play_anim_sounds(w);
    };
    // Clears whatever started while the scene was opening, so the counts below begin at zero.
    for (Entity s : sounds()) w.despawn(s);

    LogCapture log(LogLevel::warn);
    show(1);
    ASSERT_EQ(sounds().size(), 1u);
    const Entity first = sounds().front();
    // The animation remembers the entity of its sound. That is how a later arrival can tell that
    // the sound is still playing, and how hiding finds what to silence.
    EXPECT_EQ(w.get<const AnimSound>(e).playing_sound, std::optional<Entity>(first));
    show(1);  // stays on the trigger frame: once
    EXPECT_EQ(sounds().size(), 1u);
    show(0);
    show(1);  // back while the first still plays: not again
    EXPECT_EQ(sounds(), std::vector<Entity>{first});
    show(0);
    w.despawn(first);  // it ended
    show(1);
    ASSERT_EQ(sounds().size(), 1u);
    // The remembered entity was gone, so this arrival started a new sound and did not take the old
    // one for still playing.
    EXPECT_NE(sounds().front(), first);
    // The missing sound of the other animation was looked for at each arrival, and warned about once.
    EXPECT_EQ(log.count(LogLevel::warn, "vask::scene", "sound nosuchsound not in d"), 1u);

    // Hiding silences it at once.
    w.insert(e, Visibility::Hidden);
    // The frame is still the trigger frame, so it is the hidden state alone that ends the sound.
    // The remembered sound and frame are cleared with it, and nothing from before the hiding is
    // left over.
    play_anim_sounds(w);
    EXPECT_TRUE(sounds().empty());
    EXPECT_FALSE(w.get<const AnimSound>(e).playing_sound.has_value());
    EXPECT_FALSE(w.get<const AnimSound>(e).last_frame.has_value());
}

}  // namespace
}  // namespace vask::test
