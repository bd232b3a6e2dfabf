/*
 * Drives the movie player through a whole game app, one update at a time, with the wave file
 * builder tested on its own. The helpers write small generated Bink movies into a fresh game
 * folder and swap it in as the app's file layer; a step command or the boot chain then starts a
 * movie. From there each test steps the app and reads the outcome back from the world: player
 * resource, movie entities, pause bits, shown pixel, trace and log lines. Elapsed time comes from
 * the manual clock, so update counts follow from a movie's length. The folder has to be in place
 * before the movie is asked for.
 */
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/bytes.hpp"
#include "engine/av/transition.hpp"
#include "engine/core/components.hpp"
#include "engine/core/flow_requests.hpp"
#include "engine/core/hooks.hpp"
#include "engine/files/vfs.hpp"
#include "engine/movie/player.hpp"
#include "engine/state/app_state.hpp"
#include "engine/state/condition.hpp"
#include "engine/state/pause.hpp"
#include "platform/audio.hpp"
#include "platform/input.hpp"
#include "platform/log.hpp"
#include "platform/render.hpp"
#include "platform/time.hpp"
#include "platform/transform.hpp"
#include "platform/wav.hpp"
#include "tests/engine/support/app_test_support.hpp"
#include "tools/bink_writer.hpp"

namespace vask {
namespace {

namespace fs = std::filesystem;
using test::app_state;
using test::send_step;
using test::step;
using Bytes = std::vector<uint8_t>;
using Rgb = std::array<uint8_t, 3>;

// The environment variable wins over the system's temporary folder, so a test run can be pointed
// at a folder of its own.
fs::path scratch_root()
{
    if (const char* tmp = std::getenv("VASK_TEST_TMP")) return fs::path(tmp);
    return fs::temp_directory_path();
}

// A game folder holding only the given movies, opened as the game file layer of `app`.
// `others`: further files, empty, so that the flow finds a scene there.
void use_movies(App& app, const std::map<std::string, Bytes>& movies, const std::vector<std::string>& others = {})
{
    // Numbers the folders so that two apps in one process never share one. The count restarts at 1
    // with each process, which is why a folder left by an earlier run is removed before it is
    // filled.
    static int counter = 0;
    const fs::path root = scratch_root() / ("movie-test-" + std::to_string(++counter));
    fs::remove_all(root);
    fs::create_directories(root / "Movies");
    for (const auto& [name, bytes] : movies) {
        std::ofstream out(root / "Movies" / (name + ".bik"), std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    for (const std::string& path : others) {
        fs::create_directories((root / path).parent_path());
        // The unnamed stream closes at the end of the statement and leaves an empty file behind.
        std::ofstream(root / path, std::ios::binary);
    }
    auto vfs = open_game_folder(root);
    // A failed ASSERT returns from this helper only; the calling test goes on with the file layer
    // the app had before.
    ASSERT_TRUE(vfs);
    app.world().insert_resource(std::move(*vfs));
}

// One solid colour per frame, so the picture tells which frame is on show.
Bytes colour_steps_movie(const std::vector<Rgb>& colours, uint32_t rate_num, uint32_t rate_den)
{
    // The rate is a fraction, frames per second = rate_num / rate_den: 8 and 1 give 8 per second.
    // A denominator of 0 is passed on as it is, which one of the broken movies relies on.
    BinkWriterMovie movie;
    movie.width = 16;
    movie.height = 16;
    movie.rate_num = rate_num;
    movie.rate_den = rate_den;
    BinkVideoWriter writer(movie.width, movie.height);
    for (const Rgb& c : colours) {
        RgbaImage picture(movie.width, movie.height);
        for (uint32_t y = 0; y < movie.height; ++y)
            for (uint32_t x = 0; x < movie.width; ++x) {
                uint8_t* p = picture.at(x, y);
                p[0] = c[0];
                p[1] = c[1];
                p[2] = c[2];
                p[3] = 255;
            }
        movie.video.push_back(writer.encode_picture(bink_picture_from_rgba(picture)));
    }
    return write_bink_movie(movie);
}

// Eight frames of distinct colours at 8 frames per second: one second.
std::vector<Rgb> eight_colours()
{
    std::vector<Rgb> out;
    // Runs from (10, 128, 220) to (220, 128, 45). Neighbours differ by 30 in red and 25 in blue,
    // far more than the tolerance of expect_colour, so a picture one frame off is noticed.
    for (uint8_t i = 0; i < 8; ++i)
        out.push_back({static_cast<uint8_t>(30 * i + 10), 128, static_cast<uint8_t>(220 - 25 * i)});
    return out;
}

// Null when no movie is playing, which is how the tests see that one has ended. Fetch it again
// after each step, since an update can remove or replace the player.
const MoviePlayer* player(App& app)
{
    return app.world().get_resource<const MoviePlayer>();
}

// The top-left pixel of the movie's picture.
std::array<uint8_t, 4> shown_pixel(App& app)
{
    // Without a player, an image or a full pixel the result is four zeros. Its alpha of 0 then
    // fails the check for 255 in expect_colour, so a missing picture cannot pass for a black one.
    const MoviePlayer* p = player(app);
    if (!p) return {};
    const Image* image = app.world().resource<const Assets<Image>>().get(p->image);
    if (!image || image->levels.empty() || image->levels[0].size() < 4) return {};
    const auto& px = image->levels[0];
    return {px[0], px[1], px[2], px[3]};
}

void expect_colour(const std::array<uint8_t, 4>& got, const Rgb& want, const char* what)
{
    // The colour has been through the movie encoder and decoder, so each channel may be off by up
    // to 3. Alpha must match exactly.
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[c], want[c], 3) << what << " channel " << c;
    EXPECT_EQ(got[3], 255) << what;
}

size_t movie_entities(App& app)
{
    return app.world().query<const MovieEntity>().count();
}

// Counts only sounds that also carry KeepPlaying, so a movie sound spawned without that mark would
// show up here as missing.
size_t movie_sounds(App& app)
{
    return app.world().query<const MovieEntity, const AudioPlayer>().with<KeepPlaying>().count();
}

// Sets how far the clock moves per update. Tests that don't call it run on the 16 ms frames their
// counts are worked out from.
void set_frame_time(App& app, std::chrono::nanoseconds dt)
{
    app.world().resource<ManualClock>().step = dt;
}

// Keeps the order of the trace and drops all other lines, so a test can compare the full sequence
// of movies and events without depending on unrelated trace output.
std::vector<std::string> movie_and_event_lines(const test::TraceCapture& trace)
{
    std::vector<std::string> out;
    for (const std::string& line : trace.lines())
        if (line.starts_with("movie ") || line.starts_with("event ")) out.push_back(line);
    return out;
}

// A scene's sound, as the audio sync would have started it.
std::shared_ptr<VoiceControl> spawn_scene_sound(World& world)
{
    // The control is shared between the sink and the test, which can then read the paused flag
    // without looking the entity up again.
    auto control = std::make_shared<VoiceControl>();
    world.spawn(AudioSink(control));
    return control;
}

// Each test starts from the reset test configuration, so no setting carries over from the test
// before it.
class MovieTest : public ::testing::Test {
protected:
    void SetUp() override { test::reset_test_config(); }
};

// ---- the sound track as a WAVE file ----

TEST(MovieWave, header_and_samples_are_laid_out_byte_for_byte)
{
    BinkAudio audio;
    // Four interleaved 16-bit values, two for each channel, make 8 data bytes. 0x1234 shows that
    // the low byte comes first, and -32768 is the lowest value a sample can hold.
    audio.samples = {1, -2, 0x1234, -32768};
    audio.sample_rate = 22050;
    audio.channels = 2;
    const Bytes expected = {
        'R',  'I',  'F',  'F',  44,   0,    0,    0,     // 2 x 4 + 36
        'W',  'A',  'V',  'E',  'f',  'm',  't',  ' ',   //
        16,   0,    0,    0,    1,    0,    2,    0,     // chunk size, PCM, channels
        0x22, 0x56, 0,    0,    0x88, 0x58, 0x01, 0,     // 22050, 22050 x 2 x 2 = 88200
        4,    0,    16,   0,    'd',  'a',  't',  'a',   // block align, bits
        8,    0,    0,    0,    1,    0,    0xfe, 0xff,  // 2 x 4 bytes; 1, -2
        0x34, 0x12, 0x00, 0x80,                          // 0x1234, -32768
    };
    const Bytes wave = movie_wave_file(audio);
    EXPECT_EQ(wave, expected);

    auto info = parse_wav(wave);
    // The message after << is evaluated only when the check fails, that is when the variant holds
    // the error text; on success std::get<std::string> would throw.
    ASSERT_TRUE(std::holds_alternative<WavInfo>(info)) << std::get<std::string>(info);
    EXPECT_EQ(std::get<WavInfo>(info).channels, 2);
    EXPECT_EQ(std::get<WavInfo>(info).sample_rate, 22050u);
    EXPECT_EQ(std::get<WavInfo>(info).data.size(), 8u);

    // With no samples the file is the bare 44-byte header: the RIFF size at offset 4 falls to 36
    // and the data size at offset 40 to 0.
    BinkAudio silent;
    silent.sample_rate = 11025;
    silent.channels = 1;
    const Bytes empty = movie_wave_file(silent);
    ASSERT_EQ(empty.size(), 44u);
    EXPECT_EQ(load_le<uint32_t>(empty.data() + 4), 36u);
    EXPECT_EQ(load_le<uint32_t>(empty.data() + 40), 0u);
}

// ---- the boot chain ----

TEST_F(MovieTest, boot_chain_plays_every_logo_movie_for_its_length_then_the_main_menu)
{
    auto app = test::make_game_app();
    // 4 frames at 15 per second (0.27 s) each; mwuq is missing and must not stop the chain.
    std::map<std::string, Bytes> movies;
    // Only mdorn has a sound track, so saw_sound below depends on that one movie. Wrapping the
    // literal in std::string makes the comparison go by text and not by pointer.
    for (const char* name : {"mlegal", "mdorn", "myuw", "mwobbert", "mintro"})
        movies[name] = make_solid_movie(16, 16, 4, 200, 40, 40, name == std::string("mdorn") ? 22050 : 0);
    use_movies(*app, movies);
    test::TraceCapture trace(app->world());
    LogCapture log(LogLevel::info);
    step(*app);
    test::enter_state(*app, AppState::Loading);

    int movie_frames = 0;
    bool saw_sound = false;
    // The limit of 400 updates, 6.4 s of game time against about 1.3 s of movies, turns a chain
    // that hangs into a failed assertion instead of an endless loop.
    for (int i = 0; i < 400 && app_state(*app) != AppState::Playing; ++i) {
        step(*app);
        if (app_state(*app) == AppState::Movie) ++movie_frames;
        saw_sound = saw_sound || movie_sounds(*app) > 0;
        // Full-screen movies never pause the world.
        EXPECT_EQ(app->world().resource<const PauseReasons>().bits, 0);
    }
    ASSERT_EQ(app_state(*app), AppState::Playing);
    EXPECT_EQ(app->world().resource<const CurrentScene>().name, "menu01");
    EXPECT_FALSE(app->world().resource<const MovieRequest>().boot_chain);
    EXPECT_FALSE(app->world().has_resource<MoviePlayer>());
    EXPECT_EQ(movie_entities(*app), 0u);
    EXPECT_TRUE(saw_sound);

    // Each movie leaves an event line and then a movie line. The missing mwuq has both as well: it
    // is started like the others and fails only when its file is looked up.
    std::vector<std::string> expected;
    for (const char* movie : {"mlegal", "mdorn", "mwuq", "myuw", "mwobbert", "mintro"}) {
        expected.push_back(std::string("event movie ") + movie);
        expected.push_back(std::string("movie ") + movie);
    }
    expected.push_back("event scene menu01");
    EXPECT_EQ(movie_and_event_lines(trace), expected);

    // Five movies of 0.27 s in 16 ms frames, the missing one ending at once.
    EXPECT_GE(movie_frames, 5 * 16);
    // 4 / 15 s over 16 ms is 16.7, so a movie takes about 17 updates and the five take about 85.
    // The bounds of 80 and 101 leave room for the updates spent on changing movies and on the
    // missing one.
    EXPECT_LE(movie_frames, 5 * 19 + 6);
    EXPECT_TRUE(
        log.contains(LogLevel::warn, "vask::movie", "movie mwuq: Movies/mwuq.bik is not in the game's Movies folder"));
    // The length is logged to one decimal: 0.267 s becomes 0.3s.
    EXPECT_TRUE(log.contains(LogLevel::info, "vask::movie", "movie mlegal: 0.3s"));
}

TEST_F(MovieTest, a_key_or_left_click_skips_a_boot_movie_to_the_main_menu)
{
    struct Case {
        const char* what;
        RawInput input;
        bool skips;
    };
    const Case cases[] = {
        {"space", RawInput::key_down(KeyCode::Space), true},
        {"escape", RawInput::key_down(KeyCode::Escape), true},
        {"left click", RawInput::mouse_down(MouseButton::Left), true},
        {"right click", RawInput::mouse_down(MouseButton::Right), false},
    };
    // Every case gets its own app, because a skip ends the boot chain and the button stays
    // pressed.
    for (const Case& c : cases) {
        auto app = test::make_game_app();
        // 30 frames at 15 per second last 2 s, or 125 updates. The ten or so updates of this test
        // can't reach the end, so only the input can have moved the flow on.
        use_movies(*app, {{"mlegal", make_solid_movie(16, 16, 30, 10, 10, 10)},
                          {"mdorn", make_solid_movie(16, 16, 30, 10, 10, 10)}});
        test::TraceCapture trace(app->world());
        step(*app);
        test::enter_state(*app, AppState::Loading);
        step(*app, 5);
        ASSERT_EQ(app_state(*app), AppState::Movie) << c.what;
        // Goes straight into the raw input queue, from which the next step turns it into button
        // state.
        app->world().resource<InputQueue>().events.push_back(c.input);
        step(*app);
        // A full-screen movie leaves the input as it is.
        if (c.input.kind == RawInput::Kind::KeyDown)
            EXPECT_TRUE(app->world().resource<const ButtonInput<KeyCode>>().pressed(c.input.key)) << c.what;
        else
            EXPECT_TRUE(app->world().resource<const ButtonInput<MouseButton>>().pressed(c.input.button)) << c.what;
        // Gives the flow a few updates to get from the ended movie to the menu, or in the right
        // click case to show that it stays where it is.
        step(*app, 4);
        const auto lines = movie_and_event_lines(trace);
        // A skip drops the rest of the chain and not just the current movie: mdorn is in the
        // folder, yet no line for it may appear before the menu's.
        if (c.skips) {
            EXPECT_EQ(lines, (std::vector<std::string>{"event movie mlegal", "movie mlegal", "event scene menu01"}))
                << c.what;
            EXPECT_FALSE(app->world().resource<const MovieRequest>().boot_chain) << c.what;
            EXPECT_EQ(app_state(*app), AppState::Playing) << c.what;
        } else {
            EXPECT_EQ(lines, (std::vector<std::string>{"event movie mlegal", "movie mlegal"})) << c.what;
            EXPECT_EQ(app_state(*app), AppState::Movie) << c.what;
        }
    }
}

// ---- movies over a scene ----

TEST_F(MovieTest, a_movie_over_the_scene_pauses_the_world_until_it_ends)
{
    // Being static, the counter can be used by the hook's lambda without a capture. It is set back
    // to 0 by hand because it outlives the test when the tests are repeated in one process.
    static int after_movie_calls = 0;
    after_movie_calls = 0;
    auto app = test::make_playing_app("world01");
    World& world = app->world();
    use_movies(*app, {{"mover", make_solid_movie(16, 16, 15, 40, 200, 40, 22050)}});
    game_hooks_mut(world).after_movie = [](World&) { ++after_movie_calls; };
    // Spawned before the movie starts, so that it stands for a sound the scene was already
    // playing.
    auto scene_sound = spawn_scene_sound(world);
    test::TraceCapture trace(world);

    send_step(*app, "movie mover");
    step(*app);
    ASSERT_NE(player(*app), nullptr);
    EXPECT_TRUE(player(*app)->over_scene);
    EXPECT_EQ(app_state(*app), AppState::Playing);
    // Compares the whole bit set, so any other pause reason left standing would fail here too.
    EXPECT_EQ(world.resource<const PauseReasons>().bits, kPauseMovie);
    EXPECT_TRUE(world.resource<const Time<Virtual>>().is_paused());
    EXPECT_EQ(movie_sounds(*app), 1u);
    world.query<const Sprite, const Transform>().with<MovieEntity>().each(
        [](const Sprite&, const Transform& t) { EXPECT_EQ(t.translation.z, kMovieOverSceneZ); });
    // The sound is checked one update later than the pause bits, and likewise one update after the
    // movie's end, to give the pause time to reach the sinks.
    step(*app);
    EXPECT_TRUE(scene_sound->paused);

    // The movie keeps to real time while the world stands still: 1 s of 16 ms frames.
    int frames = 2;
    // The count starts at 2 for the two steps already made. 1 s over 16 ms is 62.5, so the movie
    // should be gone at the 63rd update; one either way is accepted.
    while (player(*app) && frames < 200) {
        step(*app);
        ++frames;
    }
    EXPECT_GE(frames, 62);
    EXPECT_LE(frames, 64);
    EXPECT_FALSE(world.has_resource<MoviePlayer>());
    EXPECT_EQ(movie_entities(*app), 0u);
    EXPECT_EQ(world.resource<const PauseReasons>().bits, 0);
    EXPECT_FALSE(world.resource<const Time<Virtual>>().is_paused());
    EXPECT_EQ(after_movie_calls, 1);
    EXPECT_EQ(app_state(*app), AppState::Playing);
    step(*app);
    EXPECT_FALSE(scene_sound->paused);
    EXPECT_EQ(movie_and_event_lines(trace), (std::vector<std::string>{"event movie mover", "movie mover (overlay)"}));
}

TEST_F(MovieTest, the_scene_under_a_movie_sees_no_input_and_the_movie_follows_its_camera)
{
    auto app = test::make_playing_app("world01");
    World& world = app->world();
    use_movies(*app, {{"mover", make_solid_movie(16, 16, 30, 40, 200, 40)}});
    // A scrolled scene: its camera follows the view, the overlay camera stays where it is.
    ASSERT_EQ((world.query<const OverlayCamera, const Camera2d>().count()), 1u);
    // With this view the sprite is expected at x = 300 + 320 = 620 and y = -(100 + 240) = -340. If
    // it stayed with the overlay camera it would not move with view_x and view_y.
    world.resource<CurrentScene>().view_x = 300.0f;
    world.resource<CurrentScene>().view_y = 100.0f;
    step(*app);

    send_step(*app, "movie mover");
    step(*app);
    ASSERT_NE(player(*app), nullptr);
    world.query<const Transform>().with<MovieEntity, Sprite>().each(
        [](const Transform& t) { EXPECT_EQ(t.translation, glm::vec3(620.0f, -340.0f, kMovieOverSceneZ)); });

    // A held key and a click: the click skips, and neither reaches the scene.
    world.resource<InputQueue>().events.push_back(RawInput::key_down(KeyCode::KeyA));
    step(*app);
    EXPECT_FALSE(world.resource<const ButtonInput<KeyCode>>().pressed(KeyCode::KeyA));
    // Looks at the list of new presses as well as at the held state, since scene code can react to
    // either.
    EXPECT_TRUE(world.resource<const ButtonInput<KeyCode>>().get_just_pressed().empty());
    EXPECT_FALSE(world.has_resource<MoviePlayer>());  // any key skips

    // The key has ended the first showing, so the movie is started again to try the mouse on its
    // own.
    send_step(*app, "movie mover");
    step(*app);
    ASSERT_NE(player(*app), nullptr);
    world.resource<InputQueue>().events.push_back(RawInput::mouse_down(MouseButton::Left));
    step(*app);
    EXPECT_FALSE(world.resource<const ButtonInput<MouseButton>>().pressed(MouseButton::Left));
    EXPECT_FALSE(world.resource<const ButtonInput<MouseButton>>().just_pressed(MouseButton::Left));
    EXPECT_FALSE(world.has_resource<MoviePlayer>());
    EXPECT_EQ(world.resource<const PauseReasons>().bits, 0);
}

TEST_F(MovieTest, a_second_movie_over_the_scene_replaces_the_first_at_once)
{
    auto app = test::make_playing_app("world01");
    World& world = app->world();
    // The widths differ, 16 against 32, so the image check further down can't be met by the first
    // movie's picture. Both have a sound track, which gives each of them two entities: a sprite
    // and a sound.
    use_movies(*app, {{"first", make_solid_movie(16, 16, 30, 200, 40, 40, 22050)},
                      {"second", make_solid_movie(32, 16, 30, 40, 40, 200, 22050)}});
    test::TraceCapture trace(world);
    send_step(*app, "movie first");
    step(*app, 3);
    ASSERT_NE(player(*app), nullptr);
    EXPECT_EQ(player(*app)->name, "first");
    // Kept so that these very entities can be checked after the switch. The count alone would be 2
    // both before and after it.
    const auto first_entities = world.query<const MovieEntity>().entities();
    EXPECT_EQ(first_entities.size(), 2u);

    send_step(*app, "movie second");
    step(*app);
    ASSERT_NE(player(*app), nullptr);
    EXPECT_EQ(player(*app)->name, "second");
    for (Entity e : first_entities) EXPECT_FALSE(world.is_alive(e));
    EXPECT_EQ(movie_entities(*app), 2u);
    EXPECT_EQ(movie_sounds(*app), 1u);
    const Image* image = world.resource<const Assets<Image>>().get(player(*app)->image);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, 32u);
    expect_colour(shown_pixel(*app), {40, 40, 200}, "second movie");
    // The pause must survive the change: ending the first movie may not leave the world running
    // under the second.
    EXPECT_EQ(world.resource<const PauseReasons>().bits, kPauseMovie);
    EXPECT_EQ(movie_and_event_lines(trace), (std::vector<std::string>{"event movie first", "movie first (overlay)",
                                                                      "event movie second", "movie second (overlay)"}));
}

TEST_F(MovieTest, leaving_playing_ends_a_movie_over_the_scene_but_not_a_full_screen_one)
{
    auto app = test::make_playing_app("world01");
    World& world = app->world();
    // 60 frames last 4 s, or 250 updates. The scene change gets at most ten, so the movie can't
    // have run out by itself when its player is found gone.
    use_movies(*app, {{"mover", make_solid_movie(16, 16, 60, 40, 200, 40, 22050)}},
               {"Scenes/zrbg01.scn3", "Sceneart/zrbg01.omt"});
    send_step(*app, "movie mover");
    step(*app, 2);
    ASSERT_NE(player(*app), nullptr);
    EXPECT_EQ(world.resource<const PauseReasons>().bits, kPauseMovie);

    send_step(*app, "scene zrbg01");
    // Stops at the first update outside Playing, so the checks below see the world right after the
    // state was left and not after the new scene has loaded.
    for (int i = 0; i < 10 && app_state(*app) == AppState::Playing; ++i) step(*app);
    EXPECT_FALSE(world.has_resource<MoviePlayer>());
    EXPECT_EQ(movie_entities(*app), 0u);
    EXPECT_EQ(world.resource<const PauseReasons>().bits, 0);
    EXPECT_FALSE(world.resource<const Time<Virtual>>().is_paused());

    // A full-screen movie is the flow's to end, not finish_movie's.
    start_movie(world, "mover", false);
    ASSERT_NE(player(*app), nullptr);
    // finish_movie returns false for a full-screen movie and changes nothing: the player and both
    // entities stay, and there is no pause to lift.
    EXPECT_FALSE(finish_movie(world));
    EXPECT_NE(player(*app), nullptr);
    EXPECT_EQ(movie_entities(*app), 2u);
    EXPECT_EQ(world.resource<const PauseReasons>().bits, 0);
}

// ---- frames in real time ----

TEST_F(MovieTest, frames_catch_up_with_real_time_and_the_last_stays_until_the_end)
{
    const auto colours = eight_colours();
    struct Case {
        std::chrono::nanoseconds frame;
        std::vector<uint64_t> next_frames;  // after each update until the movie ends
    };
    const Case cases[] = {
        // 0.3125 s per update at 8 frames per second: targets 3, 6, 8 (capped), then the end at 1.25 s.
        {std::chrono::microseconds(312500), {3, 6, 8}},
        // One long update decodes everything at once and ends the movie.
        {std::chrono::seconds(2), {}},
    };
    for (const Case& c : cases) {
        auto app = test::make_playing_app("world01");
        use_movies(*app, {{"steps", colour_steps_movie(colours, 8, 1)}});
        set_frame_time(*app, c.frame);
        send_step(*app, "movie steps");
        // next_frame is the number of frames taken so far, so the one on show is colours[want -
        // 1]. After the first update 0.3125 x 8 = 2.5, which means frames 0, 1 and 2 are due and
        // next_frame is 3.
        for (uint64_t want : c.next_frames) {
            step(*app);
            ASSERT_NE(player(*app), nullptr);
            EXPECT_EQ(player(*app)->next_frame, want);
            // At the third update 0.9375 s have passed and all eight frames are decoded, yet the
            // movie may not count as ended before its full second is over.
            EXPECT_FALSE(player(*app)->ended);
            expect_colour(shown_pixel(*app), colours[want - 1], "frame on show");
        }
        // In the first case this is the fourth update, at 1.25 s. In the 2 s case it is the very
        // first, so the movie starts and ends within one update and its player is never seen.
        step(*app);
        EXPECT_FALSE(app->world().has_resource<MoviePlayer>());
        EXPECT_EQ(app->world().resource<const PauseReasons>().bits, 0);
    }
}

TEST_F(MovieTest, a_full_screen_movie_shows_frame_zero_on_its_first_update)
{
    auto app = test::make_game_app();
    const auto colours = eight_colours();
    use_movies(*app, {{"mlegal", colour_steps_movie(colours, 8, 1)}});
    step(*app);
    test::enter_state(*app, AppState::Loading);
    step(*app);
    ASSERT_EQ(app_state(*app), AppState::Movie);
    ASSERT_NE(player(*app), nullptr);
    // Frame 0 has been taken and nothing more: at 8 frames per second the next one is due only
    // after 125 ms.
    EXPECT_EQ(player(*app)->next_frame, 1u);
    EXPECT_FALSE(player(*app)->over_scene);
    expect_colour(shown_pixel(*app), colours[0], "first frame");
    size_t sprites = 0;
    // Unlike a movie over a scene, a full-screen one sits at the origin with no camera offset and
    // no raised z. The count makes sure the check inside the loop ran at all.
    app->world().query<const Transform>().with<MovieEntity, Sprite>().each([&](const Transform& t) {
        ++sprites;
        EXPECT_EQ(t.translation, glm::vec3(0.0f));
    });
    EXPECT_EQ(sprites, 1u);
    EXPECT_EQ(movie_sounds(*app), 0u);  // no audio track, no sound entity
}

// ---- movies that cannot play ----

TEST_F(MovieTest, broken_movies_are_logged_and_end_without_holding_the_game)
{
    const auto colours = eight_colours();
    Bytes garbage(64, 0x5a);
    // A valid movie with an audio track whose fourth frame claims an audio packet past its end.
    Bytes damaged = make_solid_movie(16, 16, 8, 200, 40, 40, 22050);
    {
        auto header = parse_bink_header(damaged);
        ASSERT_TRUE(header);
        // The header supplies the byte offset of frame 3, whose first four bytes are the size of
        // its audio packet. The rest of the file stays valid, so the movie opens and fails only
        // when it gets there.
        store_le<uint32_t>(damaged.data() + header->frames[3].offset, 0x00ffffff);
    }
    // A rate of 8 / 0 yields no usable length, so the movie is expected to end at once and without
    // a warning.
    Bytes no_rate = colour_steps_movie(colours, 8, 0);

    struct Case {
        const char* step;
        std::vector<std::string> warnings;  // parts of WARN lines expected
        // Compared with a tolerance of one. For the damaged movie 0.533 s over 16 ms comes to 34
        // updates, the first of which is made before counting starts, leaving 33 against the 32
        // given.
        int updates_before_end;             // updates the movie stays after its start
        uint32_t width;
        bool sound;
        // Last and with a default, so that only the case without movies has to spell it out.
        bool movies_folder = true;  // the game has other movies
    };
    const Case cases[] = {
        // The message points at what is missing: one movie, or the whole folder the installer leaves on the CD.
        {"movie gone",
         {"movie gone: Movies/gone.bik is not in the game's Movies folder", "movie gone: "},
         0,
         640,
         false},
        {"movie gone",
         {"movie gone: not found (copy the CD's Movies folder into the game folder)", "movie gone: "},
         0,
         640,
         false,
         false},
        {"movie garbage", {"movie garbage: not a Bink"}, 0, 640, false},
        {"movie", {"movie request without a name"}, 0, 640, false},
        {"movie norate", {}, 0, 16, false},
        // 8 frames at 15 per second last 0.53 s whatever the damage.
        {"movie damaged", {"movie damaged: audio: ", "movie damaged: frame 3: "}, 32, 16, false},
    };
    for (const Case& c : cases) {
        auto app = test::make_playing_app("world01");
        // use_movies creates the Movies folder even for an empty list, so the other case has an
        // empty folder, and that is reported the same way as one that was not copied.
        if (c.movies_folder)
            use_movies(*app, {{"garbage", garbage}, {"damaged", damaged}, {"norate", no_rate}});
        else
            use_movies(*app, {});
        // Starts after the app and its files are set up, so that only warnings from the movie
        // request onwards are counted.
        LogCapture log(LogLevel::warn);
        send_step(*app, c.step);
        step(*app);
        int updates = 0;
        while (player(*app) && updates < 100) {
            // Looks at picture and sound once, and only if the movie outlived its first update.
            // One that ended within it has no image left to check.
            if (updates == 0) {
                const Image* image = app->world().resource<const Assets<Image>>().get(player(*app)->image);
                ASSERT_NE(image, nullptr) << c.step;
                EXPECT_EQ(image->width, c.width) << c.step;
                EXPECT_EQ(movie_sounds(*app) > 0, c.sound) << c.step;
            }
            step(*app);
            ++updates;
        }
        EXPECT_NEAR(updates, c.updates_before_end, 1) << c.step;
        EXPECT_FALSE(app->world().has_resource<MoviePlayer>()) << c.step;
        EXPECT_EQ(app->world().resource<const PauseReasons>().bits, 0) << c.step;
        for (const std::string& w : c.warnings)
            EXPECT_TRUE(log.contains(LogLevel::warn, "vask::movie", w)) << c.step << ": " << w;
        // The count catches extra warnings as well as missing ones. It also gives the short "movie
        // gone: " entries their meaning: the longer line would satisfy them too, but a count of 2
        // demands a second line.
        EXPECT_EQ(log.count(LogLevel::warn, "vask::movie", ""), c.warnings.size()) << c.step;
    }
}

TEST_F(MovieTest, a_damaged_frame_keeps_the_last_good_picture)
{
    const auto colours = eight_colours();
    Bytes movie = colour_steps_movie(colours, 8, 1);
    auto header = parse_bink_header(movie);
    ASSERT_TRUE(header);
    // Frame 2's video packet cut to a few bytes of noise.
    for (uint64_t i = 0; i < header->frames[2].size; ++i) movie[header->frames[2].offset + i] = 0xff;

    auto app = test::make_playing_app("world01");
    use_movies(*app, {{"steps", movie}});
    set_frame_time(*app, std::chrono::microseconds(187500));  // 1.5 frames per update
    LogCapture log(LogLevel::warn);
    send_step(*app, "movie steps");
    step(*app);
    ASSERT_NE(player(*app), nullptr);
    // 0.1875 x 8 = 1.5, so frames 0 and 1 are due and the good frame 1 is on show before the
    // damage is met.
    EXPECT_EQ(player(*app)->next_frame, 2u);
    expect_colour(shown_pixel(*app), colours[1], "before the damage");
    step(*app);
    ASSERT_NE(player(*app), nullptr);
    // By time only frames up to 3 would be due, 0.375 x 8 = 3, which would make this 4. The jump
    // to 8, the frame count, shows that decoding is given up after the bad frame.
    EXPECT_EQ(player(*app)->next_frame, 8u);
    expect_colour(shown_pixel(*app), colours[1], "after the damage");
    EXPECT_TRUE(log.contains(LogLevel::warn, "vask::movie", "movie steps: frame 2: "));
    // Still ends by its duration: 1 s.
    step(*app, 3);
    // Five updates make 0.9375 s, still short of the full second; the sixth reaches 1.125 s and
    // ends the movie.
    EXPECT_NE(player(*app), nullptr);
    step(*app);
    EXPECT_EQ(player(*app), nullptr);
}

}  // namespace
}  // namespace vask
