/*
 * Exercises the code that meets the operating system: starting child processes, finding the
 * executable and the configuration folder, asking for a folder and saving images. Some tests
 * change environment variables, which belong to the whole process, so what they leave behind
 * reaches tests that run later in it. Several parts rest on POSIX programs or device files and are
 * left out on Windows.
 */
#include "platform/sys.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/log.hpp"
#include "platform/picker.hpp"
#include "platform/screenshot.hpp"

namespace vask {
namespace {

TEST(Sys, runs_a_child_without_a_shell_and_reports_its_output_and_exit)
{
#ifdef _WIN32
    GTEST_SKIP();
#else
    // Each list element arrives as one argument. The program echo joins them with a space, while a
    // shell would have replaced $HOME.
    auto echo = run_child({"echo", "a b", "$HOME"});
    ASSERT_TRUE(echo);
    EXPECT_EQ(echo->exit_code, 0);
    EXPECT_EQ(echo->stdout_text, "a b $HOME\n");  // arguments reach it unexpanded
    // A non-zero exit code is still a result. The return value is empty only when nothing could be
    // started, as with the unknown program and the empty list below.
    auto failing = run_child({"false"});
    ASSERT_TRUE(failing);
    EXPECT_EQ(failing->exit_code, 1);
    EXPECT_FALSE(run_child({"vask-no-such-program-here"}));
    EXPECT_FALSE(run_child({}));
#endif
}

TEST(Sys, executable_path_and_configuration_folder)
{
    auto exe = executable_path();
    ASSERT_TRUE(exe);
    // This is the name of the test binary itself, so renaming the build target means changing it
    // here.
    EXPECT_EQ(exe->filename(), "vask_platform_tests");

    // A null pointer stands for an unset variable, which is not the same as one set to an empty
    // string.
    struct Env {
        const char* appdata;
        const char* xdg;
        const char* home;
        std::optional<std::filesystem::path> want;
    };
    // The rows walk down the precedence: APPDATA first, then XDG_CONFIG_HOME, then HOME with
    // .config appended, and no folder when none is set.
    const Env table[] = {
        {"/a", "/x", "/h", "/a"},
        {nullptr, "/x", "/h", "/x"},
        {nullptr, "", "/h", ""},  // set but empty still counts
        {nullptr, nullptr, "/h", "/h/.config"},
        {nullptr, nullptr, nullptr, std::nullopt},
    };
    auto set = [](const char* name, const char* v) { v ? setenv(name, v, 1) : unsetenv(name); };
    const char* old_home = std::getenv("HOME");
    // Copied into a string because the pointer from getenv may no longer be valid once the
    // variable is changed.
    std::string saved_home = old_home ? old_home : "";
    for (const Env& e : table) {
        set("APPDATA", e.appdata);
        set("XDG_CONFIG_HOME", e.xdg);
        set("HOME", e.home);
        EXPECT_EQ(user_config_home(), e.want);
    }
    unsetenv("APPDATA");
    unsetenv("XDG_CONFIG_HOME");
    if (old_home) setenv("HOME", saved_home.c_str(), 1);
}

TEST(Picker, zenity_gets_an_argument_list_and_the_scripted_picker_answers_in_order)
{
    EXPECT_EQ(zenity_folder_args("Pick it", std::nullopt),
              (std::vector<std::string>{"zenity", "--file-selection", "--directory", "--title=Pick it"}));
    // The start folder gets a trailing slash. Its space needs no quoting, since the arguments are
    // passed as a list.
    auto with_start = zenity_folder_args("T", std::filesystem::path("/games/zr rescue"));
    EXPECT_EQ(with_start.back(), "--filename=/games/zr rescue/");

    ScriptedFolderPicker p;
    p.answers = {std::filesystem::path("/one"), std::nullopt};
    EXPECT_EQ(p.pick_folder("t", std::nullopt), std::filesystem::path("/one"));
    EXPECT_EQ(p.pick_folder("t", std::filesystem::path("/one")), std::nullopt);
    // Only two answers were scripted, so the third call gets none, but it is still recorded in
    // calls.
    EXPECT_EQ(p.pick_folder("t", std::nullopt), std::nullopt);
    ASSERT_EQ(p.calls.size(), 3u);
    EXPECT_EQ(p.calls[1].start, std::filesystem::path("/one"));
}

// Without a display zenity ends as if cancelled: the picker says why instead.
TEST(Picker, without_a_display_the_system_picker_says_why_and_answers_nothing)
{
#ifdef _WIN32
    GTEST_SKIP();
#else
    // The optional keeps a variable that was unset apart from one that was empty, so the loop at
    // the end restores only what existed.
    std::optional<std::string> saved[2];
    const char* names[2] = {"DISPLAY", "WAYLAND_DISPLAY"};
    for (int i = 0; i < 2; ++i) {
        if (const char* v = std::getenv(names[i])) saved[i] = v;
        unsetenv(names[i]);
    }
    // The capture has to exist before the picker is called, or the warnings would be missed.
    LogCapture log(LogLevel::warn);
    EXPECT_EQ(make_system_folder_picker()->pick_folder("t", std::nullopt), std::nullopt);
    EXPECT_TRUE(log.contains(LogLevel::warn, "vask::picker", "no display for the folder dialog"));
    EXPECT_TRUE(log.contains(LogLevel::warn, "vask::picker", "--data <folder>"));
    for (int i = 0; i < 2; ++i)
        if (saved[i]) setenv(names[i], saved[i]->c_str(), 1);
#endif
}

TEST(Screenshot, the_extension_picks_the_format)
{
    const char* t = std::getenv("VASK_TEST_TMP");
    std::filesystem::path dir = t ? t : std::filesystem::temp_directory_path();
    std::filesystem::create_directories(dir);
    RgbaImage img(3, 2);
    // The upper-case entry shows that the extension is matched without regard to case.
    for (auto ext : {".png", ".PNG", ".bmp", ".tga", ".jpg"}) {
        auto path = dir / (std::string("shot") + ext);
        // The function returns nothing on success and the reason as text on failure, so
        // EXPECT_TRUE on its result further down means that saving failed.
        EXPECT_EQ(save_image(img, path), std::nullopt) << ext;
        EXPECT_TRUE(std::filesystem::exists(path)) << ext;
    }
    auto gif = save_image(img, dir / "shot.gif");
    ASSERT_TRUE(gif);
    EXPECT_NE(gif->find("unsupported image format"), std::string::npos);
    EXPECT_TRUE(save_image(img, dir / "no-such-folder" / "x.png"));
    EXPECT_TRUE(save_image(RgbaImage(), dir / "empty.png"));
}

// The caller names the file; the reason does not repeat it. A full disk is a
// failure, not a saved shot.
TEST(Screenshot, a_shot_that_cannot_be_written_says_why)
{
    RgbaImage img(3, 2);
    const char* t = std::getenv("VASK_TEST_TMP");
    std::filesystem::path dir = t ? t : std::filesystem::temp_directory_path();
    // The part after the colon is the system's own error text.
    EXPECT_EQ(save_image(img, dir / "no-such-folder" / "x.png"), "cannot write: No such file or directory");
#ifndef _WIN32
    const auto full = dir / "full.png";
    // A link left by an earlier run would make create_symlink throw. The device /dev/full can be
    // opened, but every write to it fails for lack of space, and the link lends it a .png
    // extension.
    std::filesystem::remove(full);
    std::filesystem::create_symlink("/dev/full", full);
    EXPECT_EQ(save_image(img, full), "cannot write: No space left on device");
    // Removes the link, not the device it points to.
    std::filesystem::remove(full);
#endif
}

}  // namespace
}  // namespace vask
