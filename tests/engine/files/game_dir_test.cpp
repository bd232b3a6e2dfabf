/*
 * Exercises how the installed game folder is found, checked and remembered, and where a debug run
 * keeps its own settings. Each test builds real folders in a ScratchDir and describes the process
 * through a ProcessEnv, whose arguments, variables, paths and user id are set by hand. The
 * functions that take that env work from what the test put in it. The FindGameDir tests share a
 * config folder inside the scratch folder, so settings written through one call are read back by a
 * later one. Within a test the steps often build on each other: folders and variables from earlier
 * lines stay in place while a new candidate is added.
 */
#include "engine/files/game_dir.hpp"

#include <gtest/gtest.h>

#include "engine/files/start_options.hpp"
#include "tools/pack_fixture.hpp"

namespace vask {
namespace {

namespace fs = std::filesystem;

std::string text_of(const std::vector<uint8_t>& b)
{
    return std::string(b.begin(), b.end());
}

TEST(IsGameDir, needs_the_archive_file_and_both_scene_folders)
{
    ScratchDir dir("gamedir-is");
    make_test_game_folder(dir / "ok");
    make_test_game_folder(dir / "no_omt");
    // Each bad folder starts as a complete one and loses a single thing, so a failure names the
    // one condition that was not checked.
    fs::remove(dir / "no_omt/qj3.omt");
    make_test_game_folder(dir / "omt_is_folder");
    // A folder of the right name takes the place of the archive, so testing only that the path
    // exists would wrongly accept it.
    fs::remove(dir / "omt_is_folder/qj3.omt");
    fs::create_directory(dir / "omt_is_folder/qj3.omt");
    make_test_game_folder(dir / "scenes_is_file");
    // fs::remove deletes a directory only when it is empty, so this relies on
    // make_test_game_folder leaving Scenes without files; otherwise it would throw.
    fs::remove(dir / "scenes_is_file/Scenes");
    write_test_file(dir / "scenes_is_file/Scenes", "");
    make_test_game_folder(dir / "no_sceneart");
    fs::remove(dir / "no_sceneart/Sceneart");

    EXPECT_TRUE(is_game_dir(dir / "ok"));
    // "missing" is never created: a path that does not exist must give false rather than an
    // exception.
    for (auto bad : {"no_omt", "omt_is_folder", "scenes_is_file", "no_sceneart", "missing"})
        EXPECT_FALSE(is_game_dir(dir / bad)) << bad;

    // The error_code form keeps a system that cannot create links from throwing here; the link
    // check is then left out and the rest of the test still counts.
    std::error_code ec;
    fs::create_directory_symlink(dir / "ok", dir / "link", ec);
    if (!ec) {
        EXPECT_TRUE(is_game_dir(dir / "link"));
    }
}

TEST(ConfigFolder, takes_the_first_variable_that_is_set_even_when_empty)
{
    using Vars = std::map<std::string, std::string, std::less<>>;
    // The order is APPDATA, XDG_CONFIG_HOME, HOME, and only HOME gets an extra .config level. A
    // variable that is set but empty still ends the search: APPDATA="" with HOME=/h gives the
    // relative path vask-native, not /h/.config/vask-native.
    struct Case {
        Vars vars;
        std::optional<fs::path> dir;
    } cases[] = {
        {{{"APPDATA", "/a"}, {"XDG_CONFIG_HOME", "/x"}, {"HOME", "/h"}}, fs::path("/a/vask-native")},
        {{{"XDG_CONFIG_HOME", "/x"}, {"HOME", "/h"}}, fs::path("/x/vask-native")},
        {{{"HOME", "/h"}}, fs::path("/h/.config/vask-native")},
        {{{"APPDATA", ""}, {"HOME", "/h"}}, fs::path("vask-native")},
        {{}, std::nullopt},
    };
    for (const auto& c : cases) {
        // A new env for each case keeps variables of the case before from leaking in.
        ProcessEnv env;
        env.vars = c.vars;
        EXPECT_EQ(native_config_dir(env), c.dir);
        // The settings file has no location of its own: it is settings.txt in the config folder,
        // and without a config folder there is no path at all.
        EXPECT_EQ(settings_path(env), c.dir ? std::optional<fs::path>(*c.dir / "settings.txt") : std::nullopt);
    }
}

TEST(SettingsText, the_first_game_dir_line_gives_the_folder)
{
    // The key must match exactly, in lower case and with '=' right behind it, and the value is
    // kept as written, spaces included; only the line end, "\n" or "\r\n", is cut. "game_dir="
    // gives an empty string, which is a different answer from nullopt, the result when no line
    // matches.
    struct Case {
        std::string_view text;
        std::optional<std::string> dir;
    } cases[] = {
        {"game_dir=/games/zrr\n", "/games/zrr"},
        {"game_dir=C:\\Games\\ZRR\r\nother=1\r\n", "C:\\Games\\ZRR"},
        {"x=1\ngame_dir=/a\ngame_dir=/b\n", "/a"},
        {"game_dir=\n", ""},
        {"game_dir=  /spaced  ", "  /spaced  "},
        {"game_dir = /a\n", std::nullopt},
        {"GAME_DIR=/a\n", std::nullopt},
        {"game_dir", std::nullopt},
        {"", std::nullopt},
    };
    for (auto c : cases) EXPECT_EQ(parse_settings_game_dir(c.text), c.dir) << c.text;
}

// Gives each test an env with one variable and a program name as its sole argument. Tests add the
// sources they need; until then find_game_dir has nothing to find.
class FindGameDir : public ::testing::Test {
protected:
    ScratchDir dir{"gamedir-find"};
    ProcessEnv env;
    void SetUp() override
    {
        env.args = {"vask"};
        // Makes the settings path <scratch>/config/vask-native/settings.txt. Nothing is created
        // here, so a test starts without a settings file, and the saving tests can see whether one
        // appears.
        env.vars = {{"XDG_CONFIG_HOME", (dir / "config").string()}};
    }
};

TEST_F(FindGameDir, command_line_then_environment_then_settings)
{
    // All three folders are valid games, so the result depends on which source names them and not
    // on their contents.
    make_test_game_folder(dir / "a");
    make_test_game_folder(dir / "b");
    make_test_game_folder(dir / "c");
    EXPECT_EQ(find_game_dir(env), std::nullopt);

    // Sources are added from the weakest to the strongest and earlier ones stay, so each check
    // shows the new one overriding the rest. The "\r\n" also has to be stripped, or the path would
    // not match.
    write_test_file(dir / "config/vask-native/settings.txt", "game_dir=" + (dir / "c").string() + "\r\n");
    EXPECT_EQ(find_game_dir(env), dir / "c");
    env.vars["VASK_DATA"] = (dir / "b").string();
    EXPECT_EQ(find_game_dir(env), dir / "b");
    env.args = {"vask", "--data", (dir / "a").string()};
    EXPECT_EQ(find_game_dir(env), dir / "a");

    // A --data folder that is not a game folder does not stop the search, and
    // only the first --data counts.
    env.args = {"vask", "--data", (dir / "nothing").string(), "--data", (dir / "a").string()};
    // Folder a is a valid game, yet the answer is b: the second --data is ignored, and the search
    // moves on to VASK_DATA.
    EXPECT_EQ(find_game_dir(env), dir / "b");
    env.vars["VASK_DATA"] = "\xff\xfe";  // not valid Unicode: skipped
    // An unusable variable counts as no answer, so the settings file, still naming c, is reached.
    EXPECT_EQ(find_game_dir(env), dir / "c");
}

TEST_F(FindGameDir, a_data_folder_that_is_not_the_game_is_named_with_the_reason)
{
    make_test_game_folder(dir / "game");
    fs::create_directories(dir / "empty");
    const std::string expected = ": does not look like the installed game (expected qj3.omt, Scenes/, Sceneart/)";
    // Grows by names of 200 characters, each short enough on its own, so it is the total length
    // that breaks the limit. The last case does the reverse, with one 300-character name in a
    // short path, and must get a different message.
    fs::path long_path = dir.path();
    while (long_path.string().size() < 4540) long_path /= std::string(200, 'd');
    // A path and a problem can both be set. With nothing better found, the folder asked for is
    // returned along with the reason it cannot be used.
    struct Case {
        std::vector<std::string> args;
        std::optional<fs::path> path;
        std::optional<std::string> problem;
    } cases[] = {
        {{"vask"}, std::nullopt, std::nullopt},
        {{"vask", "--data", (dir / "game").string()}, dir / "game", std::nullopt},
        // Nothing else found: the folder stays, so the launcher names it.
        {{"vask", "--data", (dir / "empty").string()}, dir / "empty", "--data " + (dir / "empty").string() + expected},
        {{"vask", "--data", (dir / "gone").string()},
         dir / "gone",
         "--data " + (dir / "gone").string() + ": no such folder"},
        // Past the system's limits: said so, not "no such folder".
        {{"vask", "--data", long_path.string()},
         long_path,
         "--data " + long_path.string() + ": the path is too long for this system (" +
             std::to_string(long_path.string().size()) + " characters)"},
        {{"vask", "--data", (dir / std::string(300, 'n')).string()},
         dir / std::string(300, 'n'),
         "--data " + (dir / std::string(300, 'n')).string() + ": a name in the path is too long for this system"},
    };
    for (const auto& c : cases) {
        env.args = c.args;
        const StartFolder start = start_game_folder(env);
        EXPECT_EQ(start.path, c.path) << c.args.back();
        EXPECT_EQ(start.problem, c.problem) << c.args.back();
    }
    // The search goes on past it; the warning says which folder plays instead.
    env.vars["VASK_DATA"] = (dir / "game").string();
    env.args = {"vask", "--data", (dir / "empty").string()};
    const StartFolder start = start_game_folder(env);
    EXPECT_EQ(start.path, dir / "game");
    // The folder played is the one from VASK_DATA, but the problem still speaks of the --data
    // folder and only gains "; using ..." at its end.
    EXPECT_EQ(start.problem, "--data " + (dir / "empty").string() + expected + "; using " + (dir / "game").string());
}

TEST_F(FindGameDir, a_start_that_would_show_nothing_is_refused_with_the_reason)
{
    const fs::path game = dir / "game";
    make_test_game_folder(game);
    // One byte per file is enough, as the check looks for the presence of files and not at their
    // contents. menu01 and map have both parts; half has its scene but no art.
    for (const char* file :
         {"Scenes/menu01.scn3", "Sceneart/menu01.omt", "Scenes/map.scn3", "Sceneart/map.omt", "Scenes/half.scn3"})
        write_test_file(game / file, "x");
    // Has the menu scene without its art, so it passes as a game folder by its layout but cannot
    // show the first screen.
    const fs::path no_menu = dir / "no_menu";
    make_test_game_folder(no_menu);
    write_test_file(no_menu / "Scenes/menu01.scn3", "x");
    fs::create_directories(dir / "empty");
    const std::string g = game.string();
    // A refusal of nullopt means the start may go on. A scene needs both Scenes/<name>.scn3 and
    // Sceneart/<name>.omt, and the first one missing is named: nosuchscene lacks both and reports
    // the .scn3, half reports the .omt. MAP passes because game paths ignore ASCII case. Without
    // --scene it is menu01 that must be complete.
    struct Case {
        std::vector<std::string> args;
        std::optional<std::string> refusal;
    } cases[] = {
        {{"vask"}, std::nullopt},
        {{"vask", "--state", "launcher"}, std::nullopt},
        {{"vask", "--data", g}, std::nullopt},
        {{"vask", "--data", g, "--scene", "map", "--state", "loading"}, std::nullopt},
        {{"vask", "--data", g, "--scene", "MAP"}, std::nullopt},
        {{"vask", "--data", g, "--scene", "nosuchscene"},
         "--scene nosuchscene: no such scene in " + g + " (Scenes/nosuchscene.scn3 is missing)"},
        {{"vask", "--data", g, "--scene", "half"},
         "--scene half: no such scene in " + g + " (Sceneart/half.omt is missing)"},
        {{"vask", "--data", (dir / "empty").string()},
         "--data " + (dir / "empty").string() +
             ": does not look like the installed game (expected qj3.omt, Scenes/, Sceneart/)"},
        {{"vask", "--data", (dir / "gone").string(), "--state", "loading"},
         "--data " + (dir / "gone").string() + ": no such folder"},
        {{"vask", "--data", no_menu.string()},
         no_menu.string() + ": not the whole game: Sceneart/menu01.omt is missing"},
        // Nothing found: the launcher asks for the folder, unless the run skips it.
        {{"vask", "--scene", "map"}, std::nullopt},
        {{"vask", "--state", "loading"}, "--state loading: no game folder found (give --data <installed game folder>)"},
    };
    for (const auto& c : cases) {
        env.args = c.args;
        EXPECT_EQ(start_refusal(env, nullptr), c.refusal) << testing::PrintToString(c.args);
    }
    // The folder the search finds, and data built into the program, are checked the same way.
    env.vars["VASK_DATA"] = no_menu.string();
    env.args = {"vask", "--state", "playing"};
    EXPECT_EQ(start_refusal(env, nullptr), no_menu.string() + ": not the whole game: Sceneart/menu01.omt is missing");
    // start_refusal takes a pointer to opened game data, so a folder opened here can play the part
    // of the built-in data.
    auto packed = open_game_data(game);
    // Has to be an ASSERT, since packed is dereferenced below.
    ASSERT_TRUE(packed);
    env.args = {"vask", "--scene", "nosuchscene"};
    EXPECT_EQ(start_refusal(env, &*packed),
              "--scene nosuchscene: no such scene in the game data built into this program (Scenes/nosuchscene.scn3 is "
              "missing)");
    env.args = {"vask"};
    // VASK_DATA still names no_menu, which was refused a few lines up. That this start is accepted
    // shows the built-in data is checked in place of the folder the search would find.
    EXPECT_EQ(start_refusal(env, &*packed), std::nullopt);
}

TEST_F(FindGameDir, settings_that_are_not_utf8_are_skipped)
{
    make_test_game_folder(dir / "c");
    // The game_dir line is valid and comes first; a single bad byte on a later line is enough to
    // drop the whole file.
    write_test_file(dir / "config/vask-native/settings.txt", "game_dir=" + (dir / "c").string() + "\n\xff\n");
    EXPECT_EQ(find_game_dir(env), std::nullopt);
}

TEST_F(FindGameDir, looks_beside_and_above_the_executable_then_the_working_folder)
{
    // exe in root/1/2/3/4/5/bin: game_files is tried in bin and four ancestors (5, 4, 3, 2).
    const fs::path bin = dir / "1/2/3/4/5/bin";
    fs::create_directories(bin);
    // No such file is created: only the path is used to derive the folders to try.
    env.exe = bin / "vask";
    make_test_game_folder(dir / "1/game_files");
    EXPECT_EQ(find_game_dir(env), std::nullopt);  // five levels up is too far
    make_test_game_folder(dir / "1/2/game_files");
    // Level 1 still has its game_files, but it lies out of reach, so level 2 is the first hit.
    EXPECT_EQ(find_game_dir(env), dir / "1/2/game_files");
    make_test_game_folder(bin / "game_files");
    // The farther candidate is still there; the nearest folder wins.
    EXPECT_EQ(find_game_dir(env), bin / "game_files");
    make_test_game_folder(bin);
    // Each level is tried itself before its game_files subfolder, so bin now beats bin/game_files.
    EXPECT_EQ(find_game_dir(env), bin);

    // A new env without executable, arguments or variables leaves the working folder as the only
    // source. From 1/2/3 the walk upward finds 1/2/game_files before 1/game_files.
    ProcessEnv cwd_only;
    cwd_only.cwd = dir / "1/2/3";
    EXPECT_EQ(find_game_dir(cwd_only), dir / "1/2/game_files");
    cwd_only.exe = fs::path("vask");  // no parent: no candidates from the executable
    EXPECT_EQ(find_game_dir(cwd_only), dir / "1/2/game_files");
}

TEST_F(FindGameDir, a_saved_folder_is_found_at_the_next_start)
{
    make_test_game_folder(dir / "picked");
    auto saved = save_game_dir(env, dir / "picked");
    EXPECT_FALSE(saved.error);
    EXPECT_FALSE(saved.warning);
    // The file holds exactly one line in the form parse_settings_game_dir reads, which is what
    // closes the loop with find_game_dir below.
    EXPECT_EQ(text_of(read_test_file(dir / "config/vask-native/settings.txt")),
              "game_dir=" + (dir / "picked").string() + "\n");
    EXPECT_EQ(find_game_dir(env), dir / "picked");
    // Saving again replaces the file and leaves no temporary file beside it.
    ASSERT_FALSE(save_game_dir(env, dir / "other").warning);
    // Counts the directory entries: 1 means settings.txt alone. The folder "other" was never
    // created, so saving does not require the picked folder to exist.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "config/vask-native"), fs::directory_iterator()), 1);
}

// Separates the two outcomes: a warning alone means there was nowhere to save or the path cannot
// be stored, while an error comes on top when writing was tried and failed.
TEST_F(FindGameDir, saving_nothing_is_reported_as_a_warning)
{
    // Has no variables, hence no config folder to save into.
    ProcessEnv no_config;
    auto none = save_game_dir(no_config, dir / "picked");
    EXPECT_FALSE(none.error);
    ASSERT_TRUE(none.warning);

    // The settings file is read line by line, so a path with a line break would come back cut
    // short. It is turned down before a file is created.
    for (std::string bad : {"line\nbreak", "carriage\rreturn"}) {
        auto r = save_game_dir(env, dir / bad);
        EXPECT_FALSE(r.error);
        EXPECT_TRUE(r.warning) << bad;
        EXPECT_FALSE(fs::exists(dir / "config/vask-native/settings.txt"));
    }

    // A plain file now occupies the name of the config folder, so the folder cannot be made. This
    // must follow the loop above, whose saves would otherwise fail for this reason instead of the
    // bad path.
    write_test_file(dir / "config/vask-native", "a file where the folder should be");
    auto failed = save_game_dir(env, dir / "picked");
    EXPECT_TRUE(failed.error);
    EXPECT_TRUE(failed.warning);
}

TEST(NormalizeGameDir, maps_a_folder_one_level_off_to_the_game_folder)
{
    ScratchDir dir("gamedir-normalize");
    make_test_game_folder(dir / "outer/game_files");
    const fs::path game = dir / "outer/game_files";
    // Handles a pick one level too high (outer, which holds game_files) or one too low (Scenes).
    // "Scenes/" is listed apart because its parent_path is Scenes itself, so the trailing slash
    // needs its own care. Two levels above the game, or a missing folder, comes back unchanged.
    struct Case {
        fs::path in, out;
    } cases[] = {
        {game, game},
        {dir / "outer", game},
        {game / "Scenes", game},
        {game / "Scenes/", game},
        {dir / "elsewhere", dir / "elsewhere"},
        {dir.path(), dir.path()},
    };
    for (const auto& c : cases) EXPECT_EQ(normalize_game_dir(c.in), c.out) << c.in;
}

TEST(DebugSwitches, config_dir_and_progress_and_focus_pause)
{
    ScratchDir dir("gamedir-debug");
    ProcessEnv env;
    env.temp_dir = dir.path();
    env.uid = 4242;
    // The debug folder is named after the user id, so users sharing one temp folder do not share
    // debug settings.
    const fs::path progress = dir / "vask-debug-4242";

    env.args = {"vask", "--progress"};
    // As the last argument --progress has no value and does not count.
    EXPECT_EQ(debug_config_dir(env), std::nullopt);
    EXPECT_FALSE(read_command_line(env.args).no_focus_pause);

    env.args = {"vask", "--progress", "preset1", "--no-focus-pause"};
    EXPECT_EQ(debug_config_dir(env), progress);
    // Asking for the path also creates the folder; debug_config_dir is not a plain lookup.
    EXPECT_TRUE(fs::is_directory(progress));
    // The mask keeps the nine read, write and execute bits, so a set-group-id or sticky bit taken
    // over from the parent folder does not fail the check. Only the owner may have access.
    EXPECT_EQ(fs::status(progress).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_TRUE(read_command_line(env.args).no_focus_pause);

    env.args = {"vask", "--progress", "p", "--config-dir", "/cfg"};
    // An explicit --config-dir wins over the folder --progress implies.
    EXPECT_EQ(debug_config_dir(env), fs::path("/cfg"));
    env.args = {"vask", "--config-dir"};
    EXPECT_EQ(debug_config_dir(env), std::nullopt);

    // A --progress that is not the last argument keeps the real users file and
    // settings out of the run, whatever follows it: the user asked for a debug run.
    struct Case {
        std::vector<std::string> args;
        bool debug;
    } cases[] = {
        {{"vask", "--progress", "--user", "3"}, true},
        {{"vask", "--progress", "--no-focus-pause"}, true},
        {{"vask", "--user", "3", "--progress", "--data", "/g"}, true},
        {{"vask", "--progress", "--progress"}, true},
        {{"vask", "--progress", "everything"}, true},
        {{"vask", "--user", "3", "--progress"}, false},
        {{"vask", "--event", "--progress@1"}, false},
        {{"--progress", "vask"}, false},  // the program's own name
        {{}, false},
    };
    // The folder exists since the earlier call, so these cases also show that an existing folder
    // with owner-only access is accepted again.
    for (const auto& c : cases) {
        env.args = c.args;
        EXPECT_EQ(debug_config_dir(env), c.debug ? std::optional(progress) : std::nullopt)
            << ::testing::PrintToString(c.args);
    }
    // The game's settings and users file follow it.
    env.args = {"vask", "--progress", "--user", "3"};
    EXPECT_EQ(read_start_options(env).debug_config_dir, progress);

    // Without a user id the name simply loses its suffix.
    env.uid.reset();
    env.args = {"vask", "--progress", "p"};
    EXPECT_EQ(debug_config_dir(env), dir / "vask-debug");
}

TEST(DebugSwitches, a_planted_progress_folder_is_refused)
{
    ScratchDir dir("gamedir-planted");
    ProcessEnv env;
    env.temp_dir = dir.path();
    env.uid = 7;
    env.args = {"vask", "--progress", "p"};
    // The link target is a real folder, so code that follows the link would see nothing odd. The
    // link itself has to be noticed, or settings would be written wherever it points.
    fs::create_directory(dir / "elsewhere");
    std::error_code ec;
    fs::create_directory_symlink(dir / "elsewhere", dir / "vask-debug-7", ec);
    if (ec) GTEST_SKIP() << "no symbolic links here";
    std::string why;
    EXPECT_EQ(debug_config_dir(env, &why), std::nullopt);
    // Only the word "link" is required, which leaves the rest of the message free to change.
    EXPECT_NE(why.find("link"), std::string::npos) << why;

    // Removes the link and not the folder behind it, freeing the name for a plain file, which must
    // be refused as well.
    fs::remove(dir / "vask-debug-7");
    write_test_file(dir / "vask-debug-7", "");
    EXPECT_EQ(debug_config_dir(env, &why), std::nullopt);
}

}  // namespace
}  // namespace vask
