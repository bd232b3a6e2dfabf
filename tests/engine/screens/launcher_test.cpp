// The launcher: its status line over real folders, its buttons driven through
// the pointer, the folder picker, the remembered folder, and what "Play" starts.
#include "engine/screens/launcher.hpp"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>

#include "base/files.hpp"
#include "engine/av/art.hpp"
#include "engine/core/hooks.hpp"
#include "engine/files/game_dir.hpp"
#include "engine/files/vfs.hpp"
#include "engine/state/app_state.hpp"
#include "engine/state/condition.hpp"
#include "engine/state/settings.hpp"
#include "platform/app.hpp"
#include "platform/input.hpp"
#include "platform/log.hpp"
#include "platform/media.hpp"
#include "platform/picker.hpp"
#include "platform/render.hpp"
#include "platform/render_gl.hpp"
#include "platform/screenshot.hpp"
#include "platform/sdl/sdl_backend.hpp"
#include "platform/text.hpp"
#include "platform/ui.hpp"
#include "tests/engine/support/app_test_support.hpp"
#include "tests/support/gl_test_support.hpp"
#include "tools/pack_fixture.hpp"
#include "tools/sample_game.hpp"

namespace vask {
namespace {

namespace fs = std::filesystem;

const std::string kNoFolder =
    "Point me at your installed copy of the game: the folder that contains\nqj3.omt, Sceneart, Scenes and Sounds.";

// Holds for a folder that exists but lacks the game's shape. A missing folder and one without its
// first scene get other second lines.
std::string not_a_game(const fs::path& p)
{
    return path_text(p) + "\ndoes not look like the installed game (expected qj3.omt, Scenes/, Sceneart/).";
}

// A game folder with the first scene's files, so the launcher offers to play it.
void make_playable_folder(const fs::path& folder)
{
    // The first call gives the folder the game's shape, which is not enough for Play: the two
    // menu01 files are looked for as well. Their content is a single letter, as the status depends
    // on their presence.
    make_test_game_folder(folder);
    write_test_file(folder / "Scenes" / "menu01.scn3", "x");
    write_test_file(folder / "Sceneart" / "menu01.omt", "x");
}

// The disk is examined here and the outcome handed on, so the text and the Play flag follow from
// the arguments. Without a folder there is nothing to examine and no reason is passed.
LauncherStatus status_on_disk(bool embedded, const std::optional<fs::path>& folder, const StatusFit& fit = {})
{
    return launcher_status_text(embedded, folder, folder ? unplayable_folder_reason(*folder) : std::nullopt, fit);
}

// Grey is Play while it cannot be used, yellow an idle button and the paler yellow one under the
// pointer. In bytes grey is 115, 115, 128 and yellow 250, 204, 51, the values the screenshot test
// looks for.
const Color kGrey = Color::srgb(0.45f, 0.45f, 0.50f);
const Color kLauncherYellow = Color::srgb(0.98f, 0.80f, 0.20f);
const Color kHot = Color::srgb(1.0f, 0.90f, 0.45f);

TEST(LauncherStatusTest, the_status_line_follows_the_folder_on_disk)
{
    ScratchDir dir("launcher-status");
    make_playable_folder(dir / "good");
    fs::create_directories(dir / "empty");
    make_playable_folder(dir / "vanished");
    fs::remove_all(dir / "vanished");
    // Two of the three parts the game's shape needs are present, so this folder tells a complete
    // check from one that stops at the first match.
    write_test_file(dir / "half" / "qj3.omt", "x");
    fs::create_directories(dir / "half" / "Scenes");  // no Sceneart
    // The game's shape, but the boot would end on a black screen.
    make_test_game_folder(dir / "no_menu");
    write_test_file(dir / "no_menu" / "Scenes" / "menu01.scn3", "x");

    struct Case {
        const char* what;
        bool embedded;
        std::optional<fs::path> folder;
        std::string text;
        bool play;
    };
    // Built-in data comes first: with it a bad folder is neither mentioned nor held against Play.
    // Otherwise Play is enabled in the one case whose folder is complete.
    const Case cases[] = {
        {"packed", true, std::nullopt, "Game data is built into this program. Press Play.", true},
        {"packed over a bad folder", true, dir / "empty", "Game data is built into this program. Press Play.", true},
        {"none", false, std::nullopt, kNoFolder, false},
        {"good", false, dir / "good", "Game folder: " + path_text(dir / "good"), true},
        {"empty", false, dir / "empty", not_a_game(dir / "empty"), false},
        {"half", false, dir / "half", not_a_game(dir / "half"), false},
        {"vanished", false, dir / "vanished", path_text(dir / "vanished") + "\nno such folder.", false},
        {"no menu01", false, dir / "no_menu",
         path_text(dir / "no_menu") + "\nnot the whole game: Sceneart/menu01.omt is missing.", false},
    };
    for (const Case& c : cases) {
        const LauncherStatus s = status_on_disk(c.embedded, c.folder);
        EXPECT_EQ(s.text, c.text) << c.what;
        EXPECT_EQ(s.play_enabled, c.play) << c.what;
    }
}

TEST(LauncherStatusTest, a_path_too_wide_is_cut_in_its_middle_on_character_boundaries)
{
    // Ten pixels a code point.
    const TextWidth width = [](std::string_view s) {
        float w = 0;
        // The loop header has no increment because next_code_point moves i past the character it
        // reads. Counting code points makes the three-byte ellipsis as wide as a letter, which a
        // count of bytes would not.
        for (size_t i = 0; i < s.size();) {
            next_code_point(s, i);
            w += 10.0f;
        }
        return w;
    };
    // At 60 pixels six characters fit: the ellipsis and five letters, the odd one going to the
    // front, so abc and jk remain. 61 pixels give the same, as a seventh needs 70. The Greek
    // letters take two bytes each, so a cut counted in bytes could split one.
    struct Case {
        std::string text;
        float max;
        std::string shown;
    } cases[] = {
        {"abcdefghij", 100, "abcdefghij"},
        {"abcdefghijk", 60, "abc\u2026jk"},
        {"abcdefghijk", 61, "abc\u2026jk"},
        {"\u03b1\u03b1\u03b1\u03b1\u03b2\u03b2\u03b2\u03b2", 50, "\u03b1\u03b1\u2026\u03b2\u03b2"},
        {"abcdefgh", 5, "a\u2026h"},  // never less than both ends
        {"ab", 5, "ab"},
        {"", -1, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(shorten_middle(c.text, c.max, width), c.shown) << c.text << " " << c.max;

    ScratchDir dir("launcher-fit");
    make_playable_folder(dir / "good");
    // Room for the lead and both ends of the path, the short folder name whole.
    const StatusFit fit{width, 250};
    // 250 pixels are 25 characters. "Game folder: " takes 13 and the ellipsis one, which leaves 11
    // for the path: six in front and five at the back, just enough for "/good". The second folder
    // does not exist, so its line is the path without the lead.
    for (const fs::path& folder : {dir / "good", dir / "bad"}) {
        const std::string text = status_on_disk(false, folder, fit).text;
        // The limit applies to the line that holds the path. When there is no second line, find
        // returns npos and substr yields the whole text.
        const std::string first_line = text.substr(0, text.find('\n'));
        EXPECT_LE(width(first_line), 250.0f) << text;
        EXPECT_NE(first_line.find("\u2026"), std::string::npos) << text;
        EXPECT_TRUE(first_line.ends_with(folder.filename().string())) << text;
    }
    // The lead is left uncut and the path keeps its beginning; shortening works on the path alone
    // and not on the finished sentence.
    EXPECT_TRUE(status_on_disk(false, dir / "good", fit).text.starts_with("Game folder: /")) << dir.path();
}

// A headless game in the launcher, whose settings.txt lives in a scratch folder.
class LauncherTest : public ::testing::Test {
protected:
    // The settings folder is found through the environment, so it is pointed into the scratch
    // folder before an app is made. APPDATA is removed so that it cannot lead elsewhere. The
    // environment belongs to the whole process, hence the saved copy.
    void SetUp() override
    {
        saved_env_ = process_env();
        ProcessEnv env = saved_env_;
        env.vars.erase("APPDATA");
        env.vars["XDG_CONFIG_HOME"] = path_text(dir_ / "config");
        set_process_env(env);
        test::reset_test_config();
    }
    // Runs after a failed assertion in the test body too, so later tests in this process get the
    // original environment back.
    void TearDown() override { set_process_env(saved_env_); }

    fs::path settings_file() const { return dir_ / "config" / "vask-native" / "settings.txt"; }
    // A file that does not exist reads as an empty string. Binary mode keeps line ends as they
    // were written, which the exact comparisons with "\n" need.
    std::string settings_text() const
    {
        std::ifstream in(settings_file(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // The game in the launcher with `folder` as the folder found at start.
    void start(std::optional<fs::path> folder, std::optional<Vfs> embedded = std::nullopt)
    {
        app_ = test::make_game_app();
        World& world = app_->world();
        // Replaces whatever folder the app found on this machine, before the first step can act on
        // it.
        world.resource<GameFolder>().path = std::move(folder);
        // A Vfs that is present before the launcher opens stands for a game built into the
        // program; the launcher then leaves out the folder button.
        if (embedded) world.insert_resource(std::move(*embedded));
        test::step(*app_);
        test::enter_state(*app_, AppState::Launcher);
        // point_at needs computed positions, and those exist after a step with the panel in place.
        test::step(*app_);  // laid out
        // A failed ASSERT leaves start() but not the test that called it, so the test's own checks
        // still run.
        ASSERT_EQ(test::app_state(*app_), AppState::Launcher);
    }

    World& world() { return app_->world(); }
    // The app's folder dialog is scripted in tests: it gives the prepared answers in order and
    // records its calls. The reference stays valid after the local pointer is gone because the
    // resource shares ownership of the picker.
    ScriptedFolderPicker& picker()
    {
        auto p = std::dynamic_pointer_cast<ScriptedFolderPicker>(world().resource<FolderDialog>().picker);
        EXPECT_TRUE(p);
        return *p;
    }
    // Gives nullopt for a button that is not on the panel, which the built-in game test checks
    // for. The helpers below dereference the result, so they are for buttons known to exist.
    std::optional<Entity> button(Action action)
    {
        for (Entity e : world().query<const Action>().entities())
            if (world().get<const Action>(e) == action) return e;
        return std::nullopt;
    }
    void queue(RawInput input) { world().resource<InputQueue>().events.push_back(std::move(input)); }
    // Aims at the centre of the button as last laid out. The move is only queued and takes effect
    // in the next step.
    void point_at(Action action)
    {
        const ComputedNode& c = world().get<const ComputedNode>(*button(action));
        queue(RawInput::cursor_moved({c.x + c.width / 2, c.y + c.height / 2}));
    }
    // The pointer is moved before the press within the same frame, so the press lands on the
    // button. Press and release take a step each, so a click advances the app by two frames.
    void click(Action action)
    {
        point_at(action);
        queue(RawInput::mouse_down(MouseButton::Left));
        test::step(*app_);
        queue(RawInput::mouse_up(MouseButton::Left));
        test::step(*app_);
    }
    Color background(Action action) { return world().get<const BackgroundColor>(*button(action)).color; }
    std::string status() { return world().get<const UiText>(*world().query<const StatusText>().first()).text; }
    std::optional<fs::path> folder() { return world().resource<const GameFolder>().path; }

    // Members are destroyed in reverse order, so the app goes before the scratch folder it works
    // in is removed.
    ScratchDir dir_{"launcher"};
    ProcessEnv saved_env_;
    std::unique_ptr<App> app_;
};

TEST_F(LauncherTest, the_panel_holds_the_title_the_status_line_and_three_buttons)
{
    start(std::nullopt);
    EXPECT_EQ(world().query<const LauncherUi>().count(), 1u);
    EXPECT_EQ(world().query<const Action>().count(), 3u);
    EXPECT_EQ(world().query<const PlayButton>().count(), 1u);
    EXPECT_TRUE(world().has<PlayButton>(*button(Action::Play)));
    // Left to right: choose, play, quit.
    const float x_choose = world().get<const ComputedNode>(*button(Action::ChooseFolder)).x;
    const float x_play = world().get<const ComputedNode>(*button(Action::Play)).x;
    const float x_quit = world().get<const ComputedNode>(*button(Action::Quit)).x;
    // The order is checked by laid-out position rather than by the order of the entities, so it
    // describes what a player sees.
    EXPECT_LT(x_choose, x_play);
    EXPECT_LT(x_play, x_quit);
    std::vector<std::string> labels;
    for (Entity e : world().query<const UiText>().entities()) labels.push_back(world().get<const UiText>(e).text);
    EXPECT_NE(std::find(labels.begin(), labels.end(), "ZANDOR REEF RESCUE"), labels.end());
    EXPECT_NE(std::find(labels.begin(), labels.end(), "Choose game folder..."), labels.end());
    // With no folder known the status is the request to choose one.
    EXPECT_EQ(status(), kNoFolder);
    // The backdrop from the intro is still there, once.
    EXPECT_EQ(world().query<const LauncherScene>().count(), 30u);
}

TEST_F(LauncherTest, without_a_folder_play_is_grey_under_the_pointer_and_does_nothing)
{
    start(std::nullopt);
    EXPECT_EQ(background(Action::Play), kGrey);
    EXPECT_EQ(background(Action::Quit), kLauncherYellow);
    point_at(Action::Play);
    test::step(*app_);
    // The pointer is registered on the button, so the grey that follows comes from Play being
    // disabled and not from a missed hover.
    EXPECT_EQ(world().get<const Interaction>(*button(Action::Play)), Interaction::Hovered);
    EXPECT_EQ(background(Action::Play), kGrey);
    click(Action::Play);
    // A state change takes effect in a later frame than its request, so two more steps run before
    // the launcher is found still in place. The missing Vfs shows that no game was opened either.
    test::step(*app_, 2);
    EXPECT_EQ(test::app_state(*app_), AppState::Launcher);
    EXPECT_FALSE(world().has_resource<Vfs>());
    EXPECT_EQ(background(Action::Play), kGrey);

    // The other buttons light up under the pointer and go back when it leaves.
    point_at(Action::Quit);
    test::step(*app_);
    EXPECT_EQ(background(Action::Quit), kHot);
    // The point (5, 5) lies in the corner of the window, away from the buttons.
    queue(RawInput::cursor_moved({5, 5}));
    test::step(*app_);
    EXPECT_EQ(background(Action::Quit), kLauncherYellow);
}

TEST_F(LauncherTest, choosing_folders_normalises_saves_good_ones_and_starts_where_the_last_ended)
{
    make_playable_folder(dir_ / "install" / "game_files");
    make_playable_folder(dir_ / "other");
    fs::create_directories(dir_ / "other" / "Scenes" / "deep");
    fs::create_directories(dir_ / "unrelated");
    start(std::nullopt);
    // One answer per click, in this order; the nullopt is the player cancelling the dialog. Two of
    // the answers are not the game folder itself but its parent and one of its subfolders.
    picker().answers = {dir_ / "install", std::nullopt, dir_ / "unrelated", dir_ / "other" / "Scenes"};

    // The folder holding the game as game_files: that one is kept and saved.
    click(Action::ChooseFolder);
    ASSERT_EQ(picker().calls.size(), 1u);
    EXPECT_EQ(picker().calls[0].title, "Select the Zandor Reef Rescue game folder");
    // Nothing has been chosen yet, so the dialog is given no folder to start in.
    EXPECT_FALSE(picker().calls[0].start);
    EXPECT_EQ(folder(), dir_ / "install" / "game_files");
    // The line holds the folder after normalising, with game_files at its end, not the parent that
    // was picked.
    EXPECT_EQ(settings_text(), "game_dir=" + path_text(dir_ / "install" / "game_files") + "\n");
    EXPECT_EQ(status(), "Game folder: " + path_text(dir_ / "install" / "game_files"));
    // "Play" turned usable but keeps its grey until the pointer touches it.
    EXPECT_EQ(background(Action::Play), kGrey);
    point_at(Action::Play);
    test::step(*app_);
    EXPECT_EQ(background(Action::Play), kHot);
    // Once the pointer has visited Play and left, the button shows the normal yellow and behaves
    // like the others.
    queue(RawInput::cursor_moved({5, 5}));
    test::step(*app_);
    EXPECT_EQ(background(Action::Play), kLauncherYellow);

    // Cancelled: nothing changes.
    click(Action::ChooseFolder);
    ASSERT_EQ(picker().calls.size(), 2u);
    // The start folder is the one in use, here the normalised path.
    EXPECT_EQ(picker().calls[1].start, dir_ / "install" / "game_files");
    EXPECT_EQ(folder(), dir_ / "install" / "game_files");

    // An unrelated folder is shown but not saved.
    click(Action::ChooseFolder);
    EXPECT_EQ(folder(), dir_ / "unrelated");
    EXPECT_EQ(status(), not_a_game(dir_ / "unrelated"));
    // The file still names the last good folder, so a wrong choice affects this run but is not
    // remembered.
    EXPECT_EQ(settings_text(), "game_dir=" + path_text(dir_ / "install" / "game_files") + "\n");
    // Losing its use turns Play grey without a visit of the pointer, unlike the change to usable
    // above.
    EXPECT_EQ(background(Action::Play), kGrey);

    // The next choice starts in the bad folder; a subfolder of a game gives the game.
    click(Action::ChooseFolder);
    ASSERT_EQ(picker().calls.size(), 4u);
    // The dialog starts from the folder shown last, even though that one was neither usable nor
    // saved.
    EXPECT_EQ(picker().calls[3].start, dir_ / "unrelated");
    EXPECT_EQ(folder(), dir_ / "other");
    EXPECT_EQ(settings_text(), "game_dir=" + path_text(dir_ / "other") + "\n");
}

TEST_F(LauncherTest, a_held_button_acts_once_and_on_the_press)
{
    fs::create_directories(dir_ / "a");
    start(std::nullopt);
    // A second answer is ready, so a button that fired again while held would show up as a second
    // recorded call.
    picker().answers = {dir_ / "a", dir_ / "a"};
    point_at(Action::ChooseFolder);
    queue(RawInput::mouse_down(MouseButton::Left));
    test::step(*app_);
    EXPECT_EQ(picker().calls.size(), 1u);  // before any release
    // The button stays down for five more frames, in which an action tied to the held state
    // instead of the press would repeat. The release afterwards must not open the dialog either.
    test::step(*app_, 5);
    queue(RawInput::mouse_up(MouseButton::Left));
    test::step(*app_, 2);
    EXPECT_EQ(picker().calls.size(), 1u);
}

TEST_F(LauncherTest, a_folder_that_vanishes_turns_the_status_and_play_off)
{
    make_playable_folder(dir_ / "game");
    start(dir_ / "game");
    EXPECT_EQ(status(), "Game folder: " + path_text(dir_ / "game"));
    // A folder that is good from the start gives Play its yellow at once; the lingering grey
    // belongs to a folder chosen later.
    EXPECT_EQ(background(Action::Play), kLauncherYellow);
    fs::remove_all(dir_ / "game");
    // One step without any input is enough: the launcher notices on its own that the folder has
    // gone.
    test::step(*app_);
    EXPECT_EQ(status(), path_text(dir_ / "game") + "\nno such folder.");
    EXPECT_EQ(background(Action::Play), kGrey);
    click(Action::Play);
    test::step(*app_, 2);
    EXPECT_EQ(test::app_state(*app_), AppState::Launcher);
    EXPECT_FALSE(world().has_resource<Vfs>());
}

TEST_F(LauncherTest, a_folder_without_the_first_scene_is_refused_with_the_reason_until_mended)
{
    make_test_game_folder(dir_ / "game");
    write_test_file(dir_ / "game" / "Sceneart" / "menu01.omt", "x");
    start(dir_ / "game");
    // The reason names the missing file by its path inside the game folder. Here it is the scene,
    // while the table above covers the missing artwork.
    EXPECT_EQ(status(), path_text(dir_ / "game") + "\nnot the whole game: Scenes/menu01.scn3 is missing.");
    EXPECT_EQ(background(Action::Play), kGrey);
    click(Action::Play);
    test::step(*app_, 2);
    EXPECT_EQ(test::app_state(*app_), AppState::Launcher);
    EXPECT_FALSE(world().has_resource<Vfs>());

    // Mended and picked again: the folder is looked at afresh.
    write_test_file(dir_ / "game" / "Scenes" / "menu01.scn3", "x");
    // The path is the same as before, so the new status comes from examining the folder again and
    // not from a change of folder.
    picker().answers = {dir_ / "game"};
    click(Action::ChooseFolder);
    EXPECT_EQ(status(), "Game folder: " + path_text(dir_ / "game"));
    click(Action::Play);
    EXPECT_TRUE(world().has_resource<Vfs>());
    // The test asks merely that the launcher has been left, since how far the boot chain gets
    // within the two steps of a click is not its subject.
    EXPECT_NE(test::app_state(*app_), AppState::Launcher);
}

TEST_F(LauncherTest, play_opens_the_chosen_sample_game_clears_the_launcher_and_starts_the_boot_chain)
{
    write_sample_game(dir_ / "sample");
    start(std::nullopt);
    picker().answers = {dir_ / "sample"};
    click(Action::ChooseFolder);
    ASSERT_EQ(folder(), dir_ / "sample");
    EXPECT_EQ(background(Action::Play), kGrey);  // until the pointer touches it

    // Capturing begins before the click, because the boot chain may log its first event in the
    // same frames.
    LogCapture log;
    click(Action::Play);
    ASSERT_TRUE(world().has_resource<Vfs>());
    EXPECT_EQ(world().resource<const Vfs>().kind(), Vfs::Kind::Folder);
    // The Vfs has to be rooted at the very folder that was chosen, which ties what is played to
    // what the status line showed.
    EXPECT_EQ(world().resource<const Vfs>().root(), dir_ / "sample");
    EXPECT_NE(test::app_state(*app_), AppState::Launcher);
    EXPECT_NE(test::app_state(*app_), AppState::Intro);
    EXPECT_EQ(world().query<const LauncherUi>().count(), 0u);
    // The backdrop outlasts the change from intro to launcher but not the start of the game, so
    // this count falls from 30 to 0.
    EXPECT_EQ(world().query<const LauncherScene>().count(), 0u);
    EXPECT_EQ(world().query<const IntroItem>().count(), 0u);
    EXPECT_TRUE(world().has_resource<LauncherArt>());  // the pictures stay for the run
    // The first movie event may come a few frames after the start, hence the extra steps before
    // the log is searched.
    test::step(*app_, 3);
    EXPECT_GE(log.count(LogLevel::info, "vask::flow", "event: movie mlegal"), 1u);
    EXPECT_EQ(log.count(LogLevel::err, "vask::launcher", "could not open game folder"), 0u);
}

TEST_F(LauncherTest, with_the_game_built_in_only_play_and_quit_show_and_play_starts_at_once)
{
    make_test_game_folder(dir_ / "packed");
    // The Vfs is opened from a real folder first and then handed to the app as its built-in data.
    auto vfs = open_game_folder(dir_ / "packed");
    ASSERT_TRUE(vfs);
    start(std::nullopt, std::move(*vfs));
    EXPECT_EQ(world().query<const Action>().count(), 2u);
    EXPECT_FALSE(button(Action::ChooseFolder));
    EXPECT_EQ(status(), "Game data is built into this program. Press Play.");
    fs::remove_all(dir_ / "packed");  // Play must not look at the disk
    click(Action::Play);
    EXPECT_NE(test::app_state(*app_), AppState::Launcher);
    EXPECT_EQ(world().query<const LauncherUi>().count(), 0u);
}

TEST_F(LauncherTest, a_long_folder_path_is_shortened_to_fit_the_panel)
{
    // Each round adds 26 characters, the name and a separator, until the path has at least 186
    // bytes. The length reached varies with the place of the scratch folder, so the checks below
    // use the two ends and the width, not an exact text.
    fs::path folder = dir_.path();
    while (path_text(folder).size() < 186) folder /= "a_rather_long_folder_name";
    make_playable_folder(folder);
    start(folder);
    const std::string shown = status();
    EXPECT_TRUE(shown.starts_with("Game folder: ")) << shown;
    EXPECT_NE(shown.find("\u2026"), std::string::npos) << shown;
    EXPECT_TRUE(shown.ends_with("a_rather_long_folder_name")) << shown;
    auto& text = world().resource<TextSystem>();
    // Measures with the default font at size 20, so the limits below are in the same pixels as the
    // layout.
    const float width = text.cache.measure(world().resource<const Assets<Font>>(), Handle<Font>{}, shown, 20.0f);
    EXPECT_LE(width, 1000.0f);
    // Characters are dropped one at a time, so the result should come close to 1000. A far
    // narrower text would mean that too much was cut away.
    EXPECT_GT(width, 800.0f);  // shortened no more than needed
    // The panel stays inside the window.
    const ComputedNode& status_node = world().get<const ComputedNode>(*world().query<const StatusText>().first());
    EXPECT_GE(status_node.x, 0.0f);
    EXPECT_LE(status_node.x + status_node.width, 1280.0f);
}

TEST_F(LauncherTest, quit_ends_the_application_with_success)
{
    start(std::nullopt);
    click(Action::Quit);
    // The exit code is empty while the app runs, so its presence is asserted before its value is
    // read.
    ASSERT_TRUE(app_->exit_code());
    EXPECT_EQ(*app_->exit_code(), 0);
}

TEST_F(LauncherTest, a_folder_that_cannot_be_remembered_is_used_and_the_failure_logged)
{
    // A line break in the path would be read back as another folder.
    make_playable_folder(dir_ / "two\nlines");
    // A configuration folder that cannot be made (its parent is a file).
    make_playable_folder(dir_ / "game");
    start(std::nullopt);
    picker().answers = {dir_ / "two\nlines", dir_ / "game"};

    LogCapture log;
    click(Action::ChooseFolder);
    EXPECT_EQ(folder(), dir_ / "two\nlines");
    EXPECT_EQ(status(), "Game folder: " + path_text(dir_ / "two\nlines"));
    // The scratch configuration has no settings file at this point: the first choice was refused
    // and nothing had been saved earlier.
    EXPECT_FALSE(fs::exists(settings_file()));
    EXPECT_EQ(log.count(LogLevel::warn, "vask::launcher", "line break"), 1u);

    // A plain file now stands where the configuration folder would go, so creating the folder
    // fails for the second choice. This works because no earlier save has made that folder.
    write_test_file(dir_ / "config", "not a folder");
    click(Action::ChooseFolder);
    EXPECT_EQ(folder(), dir_ / "game");
    // The count covers the whole capture: one warning for the path with the line break and one for
    // the folder that could not be made.
    EXPECT_EQ(log.count(LogLevel::warn, "vask::launcher", "not saved"), 2u);
    EXPECT_EQ(test::app_state(*app_), AppState::Launcher);
}

// The real window (offscreen): the intro card at three seconds, then the launcher.
TEST(LauncherScreenshotTest, the_intro_card_and_the_launcher_on_screen)
{
    if (!test::gl_ready()) GTEST_SKIP() << "no OpenGL 3.3 core context here";
    test::reset_test_config();
    App app;
    // Each update advances time by 100 ms, which brings the card to three seconds in about thirty
    // frames. The clock is inserted before the game is assembled.
    app.insert_resource(ManualClock{std::chrono::milliseconds(100)});
    assemble_game(app, MediaBackend::Windowed, std::nullopt);
    World& world = app.world();
    // Forgets any folder found on this machine, so Play is grey in the picture wherever the test
    // runs.
    world.resource<GameFolder>().path.reset();

    const char* tmp = std::getenv("VASK_TEST_TMP");
    const fs::path out = tmp ? fs::path(tmp) : fs::temp_directory_path();
    fs::create_directories(out);

    auto read_back = [&] {
        auto& backend = *world.resource<SdlWindowResource>().window;
        backend.renderer().render(world.resource<const RenderFrame>(), world.resource<const Assets<Image>>(),
                                  world.resource<const Assets<Mesh>>());
        const Window& w = world.get<const Window>(*primary_window(world));
        return backend.renderer().read_window(w.resolution.physical_width, w.resolution.physical_height);
    };
    // Allows a difference of 3 in each colour channel and ignores alpha. The result is a bool,
    // which the counts below add up as 0 or 1.
    auto near = [](const uint8_t* p, int r, int g, int b) {
        return std::abs(p[0] - r) <= 3 && std::abs(p[1] - g) <= 3 && std::abs(p[2] - b) <= 3;
    };

    // Intro at three seconds: the curtain has gone, the title is up.
    while (world.get_resource<const IntroClock>() == nullptr || world.resource<const IntroClock>().seconds < 2.95f)
        app.update();
    // The loop stops at 3.0 s. Its limit of 2.95 lies half a step lower, so rounding in the added
    // tenths does not cost another frame. The clock resource may be missing in the first frames,
    // which is why its presence is tested first.
    ASSERT_EQ(world.resource<const State<AppState>>().get(), AppState::Intro);
    request_screenshot(world, out / "launcher-intro.png");
    app.update();
    ASSERT_TRUE(fs::exists(out / "launcher-intro.png"));
    RgbaImage intro = read_back();
    ASSERT_EQ(intro.width, 1280u);
    ASSERT_EQ(intro.height, 960u);
    // Most of a grid away from the title shows the backdrop texel under it
    // (window pixel (x, y) is backdrop pixel (x / 4, y / 4)); bubbles and the
    // critter cover a few.
    const ArtCanvas backdrop = paint_backdrop();
    // The grid has 16 rows of 16 points. The block around the texts takes out 8 rows of 9, which
    // leaves 184 samples, and more than 165 of them have to match.
    int matching = 0, samples = 0;
    for (uint32_t y = 10; y < 960; y += 60) {
        for (uint32_t x = 10; x < 1280; x += 80) {
            if (y > 120 && y < 560 && x > 300 && x < 980) continue;  // the title and subtitle
            // The canvas packs a pixel with red in the lowest byte, then green, then blue. The
            // shifts bind tighter than the masks, so the next lines take one byte each.
            const uint32_t want = backdrop.get(x / 4, y / 4);
            ++samples;
            matching += near(intro.at(x, y), want & 0xff, want >> 8 & 0xff, want >> 16 & 0xff);
        }
    }
    EXPECT_GT(matching, samples * 9 / 10) << matching << " of " << samples;
    // 255, 235, 89 is the title's colour (1.0, 0.92, 0.35) in bytes. The title stands about 120
    // above the middle of the window, near row 360, inside the area searched.
    int yellow = 0;
    for (uint32_t y = 250; y < 450; ++y)
        for (uint32_t x = 400; x < 880; ++x) yellow += near(intro.at(x, y), 255, 235, 89);
    EXPECT_GT(yellow, 2000);  // the title's letters

    // Any key: the launcher, with "Play" grey as no folder is known.
    world.resource<InputQueue>().events.push_back(RawInput::key_down(KeyCode::Space));
    // Three updates skip the card, ask for the launcher and enter it; the fourth leaves time for
    // the panel to be laid out.
    for (int i = 0; i < 4; ++i) app.update();
    ASSERT_EQ(world.resource<const State<AppState>>().get(), AppState::Launcher);
    request_screenshot(world, out / "launcher-panel.png");
    app.update();
    ASSERT_TRUE(fs::exists(out / "launcher-panel.png"));
    RgbaImage panel = read_back();
    // Reads a pixel 10 to the right of the button's left edge at half height, clear of the centred
    // label. If the button does not exist, the corner pixel of the window is returned instead.
    auto button_left = [&](Action action) {
        for (Entity e : world.query<const Action>().entities()) {
            if (world.get<const Action>(e) != action) continue;
            const ComputedNode& c = world.get<const ComputedNode>(e);
            return panel.at(static_cast<uint32_t>(c.x + 10), static_cast<uint32_t>(c.y + c.height / 2));
        }
        return panel.at(0, 0);
    };
    EXPECT_TRUE(near(button_left(Action::Play), 115, 115, 128));
    EXPECT_TRUE(near(button_left(Action::Quit), 250, 204, 51));
    EXPECT_TRUE(near(button_left(Action::ChooseFolder), 250, 204, 51));
    // The panel: dark blue over the backdrop, its yellow border.
    const ComputedNode& root = world.get<const ComputedNode>(*world.query<const LauncherUi>().first());
    // The root node spans the whole window; the visible panel is a smaller area within it.
    EXPECT_EQ(root.width, 1280.0f);
    EXPECT_EQ(root.height, 960.0f);
    int bright_text = 0;
    // The title has the same colour as on the intro card. It is searched for across the middle of
    // the window, so small shifts in the layout do not matter.
    for (uint32_t y = 300; y < 660; ++y)
        for (uint32_t x = 200; x < 1080; ++x) bright_text += near(panel.at(x, y), 255, 235, 89);
    EXPECT_GT(bright_text, 1000);  // the panel's title
}

}  // namespace
}  // namespace vask
