/*
 * Runs captions inside a whole app and checks when they end, what they release and what they draw.
 * A caption counts down a time worked out from its text or, when voiced, lasts until a speaker
 * sound is gone; a script waiting on it goes on only if the end carries the signal. Tests start
 * captions through a script or start_caption, advance the app in frames of 16 ms, and read the
 * caption state and sprites. Drawing follows the state in the next frame, so a step comes before
 * pictures are checked. The game files are built once and shared, while each fixture test gets its
 * own app.
 */
#include "engine/av/caption.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "engine/av/caption_font.hpp"
#include "engine/av/transition.hpp"
#include "engine/script/runner.hpp"
#include "engine/world_engine/resources.hpp"
#include "platform/render.hpp"
#include "tests/engine/support/app_test_support.hpp"
#include "tests/engine/support/scene_test_support.hpp"
#include "tools/font_writer.hpp"
#include "tools/qj3_writer.hpp"

namespace vask {
namespace {

using namespace std::chrono_literals;

const std::string k45 = std::string(44, 'x') + ".";  // 2 s
const std::string k60 = std::string(59, 'x') + "!";  // 3 s

// Scene "ca01" with a caption font (set 0 white, set 2 green, 4 x 6 glyphs),
// its text table, the voice "voice1" (300 ms) and two scripts.
const Vfs& caption_game()
{
    // Both statics are built on the first call, in this order, and kept for the rest of the run.
    // The lambda can use `game` without a capture because it is static.
    static test::SceneGame game("captions");
    static const Vfs vfs = [] {
        std::vector<FontGlyphEntry> glyphs;
        // Sets 0 and 2 differ in colour alone, so the colour of a drawn pixel tells which set was
        // used.
        for (const char* c = font_glyph_order; *c; ++c) {
            glyphs.push_back({0, *c, solid_canvas(4, 6, rgb555(255, 255, 255))});
            glyphs.push_back({2, *c, solid_canvas(4, 6, rgb555(0, 255, 0))});
        }
        game.file("Font.omt", write_font_archive(glyphs));
        CameraSpec camera;
        game.scene("ca01", {write_camera(camera)});
        // The scripts name these lines by position: 0 is k45, 1 is k60 and 2 is "xx".
        game.file("Text/ca01.qj3", write_line_file({k45, k60, "xx"}));
        game.file("Sounds/ca.omt", write_omt({{"Wave", 1, "voice1", test::silent_wav(300)}}));
        game.file("Scripts/two.qj3",
                  write_script_lines({{"caption", "none", "0", "kim"}, {"caption", "none", "1", "kim"}}));
        game.file("Scripts/voiced.qj3", write_script_lines({{"caption", "voice1", "2", "kim"}}));
        return game.open();
    }();
    return vfs;
}

class CaptionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        app_ = test::play_scene(caption_game(), "ca01");
        // Voices play only with the Sound option on, whatever the test profile holds.
        set_option(world(), static_cast<int32_t>(GameOption::Sound), 1);
    }

    World& world() { return app_->world(); }
    const CaptionState& state() { return world().resource<const CaptionState>(); }
    std::vector<Entity> sprites() { return test::with<CaptionSprite>(*app_); }
    void step(int n = 1) { test::step(*app_, n); }

    // Frames run while `holds` (at most `limit`).
    int frames_while(const std::function<bool()>& holds, int limit = 1000)
    {
        int n = 0;
        // The condition is tested before each frame, so the result is the number of frames run.
        // The limit ends a wait that would otherwise hang, and the upper bounds in the tests then
        // reject the result.
        while (holds() && n < limit) {
            step();
            ++n;
        }
        return n;
    }

    void run_script(const std::string& name)
    {
        test::send_step(*app_, "script " + name);
        // The command takes effect during a frame, so up to 5 are allowed. Stopping in the frame
        // that starts the caption lets a test still see its full starting time.
        frames_while([&] { return !state().active; }, 5);
        // A failed ASSERT returns from this helper, not from the test that called it.
        ASSERT_TRUE(state().active);
    }

    std::unique_ptr<App> app_;
};

TEST(CaptionRulesTest, counted_captions_last_a_second_per_twenty_characters_and_at_least_two)
{
    struct Case {
        std::string text;
        float seconds;
    };
    std::string ellipses;
    for (int i = 0; i < 60; ++i) ellipses += "\xc2\x85";  // 60 characters in 120 bytes
    // Whole twenties make seconds, with 2 as the least: 59 / 20 gives 2 and 79 / 20 gives 3. A
    // line end counts as a character, so 119 + 1 gives 6. In the last case counting bytes would
    // give 6 instead of 3.
    const Case cases[] = {
        {"", 2.0f},
        {k45, 2.0f},
        {std::string(59, 'a'), 2.0f},
        {k60, 3.0f},
        {std::string(79, 'a'), 3.0f},
        {std::string(100, 'a'), 5.0f},
        {std::string(119, 'a') + "\n", 6.0f},
        {ellipses, 3.0f},
    };
    for (const Case& c : cases) EXPECT_EQ(counted_caption_seconds(c.text), c.seconds) << c.text.size();
}

TEST(CaptionRulesTest, the_lead_characters_speak_in_the_first_style)
{
    struct Case {
        const char* speaker;
        uint8_t style;
    };
    // A name that starts with "qj", in upper or lower case, gives style 0; a lone "q" or a "qj"
    // further in does not.
    const Case cases[] = {{"QJ", 0}, {"qjmom", 0}, {"Qj2", 0}, {"q", 1}, {"", 1}, {"kim", 1}, {"xqj", 1}};
    for (const Case& c : cases) EXPECT_EQ(caption_style(c.speaker), c.style) << c.speaker;
}

TEST_F(CaptionTest, a_counted_caption_releases_its_waiting_script_once_when_its_time_is_up)
{
    run_script("two");
    EXPECT_EQ(state().line, 0u);
    EXPECT_EQ(state().speaker, "kim");
    EXPECT_EQ(state().remaining, 2.0f);

    // 2 s of 16 ms frames; the next caption starts in the frame the first ends.
    const int first = frames_while([&] { return state().line == 0; });
    EXPECT_GE(first, 125);
    EXPECT_LE(first, 126);
    EXPECT_TRUE(state().active);
    EXPECT_EQ(state().line, 1u);
    EXPECT_EQ(state().text, k60);

    // A second signal would release the second caption command early.
    int second = 0;
    // The second caption runs for 3 / 0.016 = 187.5, so 188 frames, and the script must still be
    // waiting before each of them.
    while (state().active && second < 400) {
        EXPECT_TRUE(script_is_running(world())) << second;
        step();
        ++second;
    }
    EXPECT_GE(second, 188);
    EXPECT_LE(second, 189);
    step();
    EXPECT_FALSE(script_is_running(world()));
}

TEST_F(CaptionTest, a_voiced_caption_lasts_until_the_voice_is_gone)
{
    run_script("voiced");
    // A voiced caption sets no time and keeps no speaker in the state; the speaker is stored next
    // to the sound entity instead.
    EXPECT_EQ(state().remaining, 0.0f);
    EXPECT_EQ(state().speaker, "");
    const auto& voices = world().resource<const SpeakerSounds>().sounds;
    ASSERT_EQ(voices.size(), 1u);
    const Entity voice = voices[0].first;
    EXPECT_EQ(voices[0].second, "kim");
    ASSERT_EQ(world().resource<const Talkers>().lines.size(), 1u);

    int frames = 0;
    while (world().is_alive(voice) && frames < 200) {
        EXPECT_TRUE(state().active);
        EXPECT_TRUE(script_is_running(world()));
        step();
        ++frames;
    }
    // The voice goes after the caption systems have run; the next frame finds
    // it gone and releases the script, long before a countdown would.
    step();
    EXPECT_FALSE(state().active);
    EXPECT_FALSE(script_is_running(world()));
    // 300 ms are about 19 frames, while the shortest countdown of 2 s takes 125, so a bound of 40
    // tells the two apart.
    EXPECT_LT(frames, 40);
    EXPECT_TRUE(world().resource<const SpeakerSounds>().sounds.empty());
}

TEST_F(CaptionTest, any_speaker_sound_ending_ends_the_caption_and_sound_off_ends_it_too)
{
    // The fourth argument picks the kind of caption: false for one that waits for a sound, true
    // for one that counts down.
    start_caption(world(), 7, "xx", false, "kim");
    const Entity other = world().spawn(SoundName{"line"});
    start_speaker_talk(world(), other, "qj");
    // A sound with an empty speaker name is not entered, so the list holds just the "qj" sound.
    start_speaker_talk(world(), world().spawn(SoundName{"ignored"}), "");
    EXPECT_EQ(world().resource<const SpeakerSounds>().sounds.size(), 1u);
    step(100);
    EXPECT_TRUE(state().active);  // no countdown
    // The caption is for "kim" and the sound for "qj", but the names are not matched: losing a
    // listed sound is enough to end the caption.
    world().despawn(other);
    step();
    EXPECT_FALSE(state().active);

    // Switching the sound off stops every named sound, so the caption ends next frame.
    start_caption(world(), 8, "xx", false, "kim");
    start_speaker_talk(world(), world().spawn(SoundName{"voice"}), "kim");
    step();
    set_option(world(), static_cast<int32_t>(GameOption::Sound), 0);
    // The talk lines are cleared within set_option itself, while the caption needs the next frame
    // to notice that its sound is gone.
    EXPECT_TRUE(world().resource<const Talkers>().lines.empty());
    step();
    EXPECT_FALSE(state().active);
}

TEST_F(CaptionTest, the_countdown_runs_on_the_game_clock_and_a_stalled_frame_counts_a_tenth)
{
    start_caption(world(), 0, k45, true, "");
    step();
    const float left = state().remaining;
    EXPECT_NEAR(left, 2.0f - 0.016f, 1e-5);
    pause_world(world(), 4);
    // 200 frames are 3.2 s, longer than the whole caption, so a countdown that ignored the pause
    // would have ended it.
    step(200);
    EXPECT_TRUE(state().active);
    EXPECT_EQ(state().remaining, left);
    resume_world(world(), 4);
    step();
    const float resumed = state().remaining;
    // Taken in full, a 5 s frame would end this 2 s caption at once; the limit of 0.1 s per frame
    // carries it through a stall.
    world().resource<ManualClock>().step = 5s;
    step();
    EXPECT_NEAR(state().remaining, resumed - 0.1f, 1e-5);
    EXPECT_TRUE(state().active);
}

TEST_F(CaptionTest, every_line_number_is_a_caption_and_a_new_caption_replaces_the_old_in_place)
{
    // The largest line number is no "no caption": the caption runs and ends.
    start_caption(world(), 0xffffffffu, "", true, "");
    EXPECT_TRUE(caption_active(world()));
    // 50 frames use 0.8 of the 2 s that an empty text gets. The voiced caption below does not
    // reset the rest, so 1.2 / 0.016 = 75 frames remain.
    step(50);
    start_caption(world(), 3, k60, false, "qj");
    EXPECT_EQ(state().line, 3u);
    EXPECT_EQ(state().speaker, "");  // voiced: no speaker kept
    // The countdown left over from the counted caption still runs out.
    const int frames = frames_while([&] { return state().active; });
    EXPECT_GE(frames, 75);
    EXPECT_LE(frames, 76);

    end_caption(world(), true);  // nothing active: nothing happens
    EXPECT_FALSE(state().active);
}

TEST_F(CaptionTest, ending_without_the_signal_leaves_the_script_waiting)
{
    run_script("two");
    step(10);
    end_caption(world(), false);
    EXPECT_FALSE(state().active);
    // 300 frames are 4.8 s, more than the first caption's 2 s, so a late release would show. No
    // second caption appears because the script is still held at its first command.
    step(300);
    EXPECT_TRUE(script_is_running(world()));
    EXPECT_FALSE(state().active);
}

TEST_F(CaptionTest, lines_are_drawn_on_the_overlay_at_their_place_in_the_speakers_glyph_set)
{
    start_caption(world(), 2, "xx", true, "kim");
    EXPECT_EQ(state().style, 1);
    EXPECT_TRUE(sprites().empty());  // drawn from the next frame on
    step();
    ASSERT_EQ(sprites().size(), 1u);
    const Entity line = sprites()[0];
    EXPECT_TRUE(world().has<SceneEntity>(line));
    EXPECT_EQ(world().get<const RenderLayers>(line), RenderLayers::layer(kOverlayLayer));
    // 8 x 6 pixels with the top-left corner at (316, 440).
    const auto& t = world().get<const Transform>(line).translation;
    // The sprite is placed by its centre: 316 + 4 = 320 and 440 + 3 = 443. y is negated because
    // caption positions count downwards while the world's y axis points up.
    EXPECT_EQ(t, glm::vec3(320.0f, -443.0f, kCaptionDepth));
    const Image* image = world().resource<const Assets<Image>>().get(world().get<const Sprite>(line).image);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, 8u);
    EXPECT_EQ(image->height, 6u);
    EXPECT_EQ(image->levels[0][0], 0);  // green: set 2
    EXPECT_EQ(image->levels[0][1], 255);

    // The same text, style and line count keep the picture.
    start_caption(world(), 9, "xx", true, "someone");
    // The line number and speaker changed, but both speakers give style 1, so the same entity must
    // stay.
    step();
    EXPECT_EQ(sprites(), std::vector<Entity>{line});

    // The lead character's lines use set 0.
    start_caption(world(), 9, "xx", true, "QJ");
    step();
    ASSERT_EQ(sprites().size(), 1u);
    // The style went from 1 to 0, so the sprite is replaced although the text is the same.
    EXPECT_NE(sprites()[0], line);
    const Image* white = world().resource<const Assets<Image>>().get(world().get<const Sprite>(sprites()[0]).image);
    EXPECT_EQ(white->levels[0][0], 255);

    // Two lines: 416 - 22 apart above a base of 450.
    std::string two_lines;
    for (int i = 0; i < 15; ++i) two_lines += "xxxxxxxxxx ";  // 15 words of 40 pixels: 675 wide
    start_caption(world(), 1, two_lines, true, "QJ");
    // A word takes 40 + 5 pixels, so 14 words fill 630 exactly and the fifteenth goes to the
    // second line.
    EXPECT_EQ(state().line_count, 2);
    step();
    ASSERT_EQ(sprites().size(), 2u);
    // The upper line's top is 450 - 22 = 428, and half the glyph height of 6 leads to the centre.
    EXPECT_EQ(world().get<const Transform>(sprites()[0]).translation.y, -(428.0f + 3.0f));
    EXPECT_EQ(world().get<const Transform>(sprites()[1]).translation.y, -(450.0f + 3.0f));

    end_caption(world(), true);
    step();
    EXPECT_TRUE(sprites().empty());
}

TEST_F(CaptionTest, the_captions_option_hides_the_pictures_only)
{
    set_option(world(), static_cast<int32_t>(GameOption::Captions), 0);
    start_caption(world(), 2, "xx", true, "kim");
    step(10);
    EXPECT_TRUE(sprites().empty());
    // The caption runs on while hidden, so switching the option back on brings the picture back
    // without a new start_caption.
    EXPECT_TRUE(state().active);
    set_option(world(), static_cast<int32_t>(GameOption::Captions), 1);
    step();
    EXPECT_EQ(sprites().size(), 1u);
    set_option(world(), static_cast<int32_t>(GameOption::Captions), 0);
    step();
    EXPECT_TRUE(sprites().empty());

    // An empty caption draws nothing but still counts down.
    set_option(world(), static_cast<int32_t>(GameOption::Captions), 1);
    start_caption(world(), 40, "", true, "");
    step(10);
    EXPECT_TRUE(sprites().empty());
    EXPECT_TRUE(state().active);
}

TEST_F(CaptionTest, a_new_scene_starts_without_a_caption)
{
    start_caption(world(), 2, "xx", false, "kim");
    start_speaker_talk(world(), world().spawn(SoundName{"voice"}), "kim");
    // The sprite has to exist before the scene is left, or finding none afterwards would prove
    // nothing.
    step();
    ASSERT_EQ(sprites().size(), 1u);
    test::leave_scene(*app_);
    EXPECT_TRUE(sprites().empty());
    // The same scene is entered again, so the empty state below comes from a reset on entry and
    // not from a change of scene name.
    world().resource<CurrentScene>().name = "ca01";
    test::enter_state(*app_, AppState::Loading);
    step(2);
    EXPECT_FALSE(state().active);
    EXPECT_EQ(state().text, "");
    EXPECT_TRUE(world().resource<const SpeakerSounds>().sounds.empty());
    EXPECT_TRUE(sprites().empty());
}

}  // namespace
}  // namespace vask
