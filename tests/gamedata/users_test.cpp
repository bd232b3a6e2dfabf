/*
 * Checks a save file of six 360-byte slots, 2160 bytes in all, and the choice of the folder it
 * lives in. Each test lays out its own scratch folder, calls read_user or write_user, and often
 * compares the raw bytes on disk as well as the returned slot. Later tests cover probe_rewritable,
 * which asks whether an existing file can be rewritten, and users_file_path, which uses such a
 * check to pick the game folder's file or fall back to the configuration folder. The cases with
 * links and pipes need POSIX calls and are left out on Windows.
 */
#include "gamedata/users.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "tools/pack_fixture.hpp"

namespace vask {
namespace {

namespace fs = std::filesystem;

// A slot of one repeated byte makes it plain in a raw dump where the slot begins and ends.
UserSlot filled(uint8_t v)
{
    UserSlot s;
    s.fill(v);
    return s;
}

TEST(UsersFile, reading_a_missing_file_creates_it_with_zeros)
{
    ScratchDir dir("users-missing");
    // Slots 6 and 65535 do not exist, yet they read as zeros here: with no file, creating it comes
    // before any refusal of the slot number. A folder per slot keeps the file missing each time,
    // and its parent folders have to be created too.
    for (uint16_t slot : {3, 6, 65535}) {
        const fs::path p = dir / fmt::format("cfg{}/vask-native/users.qj3", slot);
        auto r = read_user(p, slot);
        ASSERT_TRUE(r) << r.error().text();
        EXPECT_EQ(*r, UserSlot{});
        EXPECT_EQ(read_test_file(p), std::vector<uint8_t>(2160, 0)) << slot;
    }
}

TEST(UsersFile, slots_outside_0_to_5_are_refused_and_never_written)
{
    ScratchDir dir("users-range");
    std::vector<uint8_t> content(2160);
    // The bytes count up and wrap at 256, so a stray write of 0xAB or of zeros anywhere would show
    // in the comparison below.
    for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<uint8_t>(i);
    write_test_file(dir / "users.qj3", content);
    // The message prints the slot as a signed 16-bit number, which turns 65535 into -1.
    struct Case {
        uint16_t slot;
        std::string text;
    } cases[] = {{6, "user 6 out of range"}, {9, "user 9 out of range"}, {65535, "user -1 out of range"}};
    for (const auto& c : cases) {
        auto r = read_user(dir / "users.qj3", c.slot);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().kind, IoError::Kind::InvalidInput);
        EXPECT_EQ(r.error().text(), c.text);
        auto w = write_user(dir / "users.qj3", c.slot, filled(0xAB));
        ASSERT_FALSE(w);
        EXPECT_EQ(w.error().text(), c.text);
    }
    EXPECT_EQ(read_test_file(dir / "users.qj3"), content);
    EXPECT_FALSE(fs::exists(dir / "missing.qj3"));
    // Unlike a read, a write with a bad slot number must not create the missing file.
    EXPECT_FALSE(write_user(dir / "missing.qj3", 6, filled(1)));
    EXPECT_FALSE(fs::exists(dir / "missing.qj3"));
}

TEST(UsersFile, writing_a_slot_pads_a_short_file_and_cuts_a_long_one)
{
    ScratchDir dir("users-write");
    std::vector<uint8_t> short_file(500, 0x11);
    write_test_file(dir / "users.qj3", short_file);
    ASSERT_TRUE(write_user(dir / "users.qj3", 2, filled(0x22)));
    auto got = read_test_file(dir / "users.qj3");
    ASSERT_EQ(got.size(), 2160u);
    // Slot 2 covers bytes 720 to 1079, as 2 * 360 = 720. The 500 old bytes stay, the gap from 500
    // to 719 is filled with zeros, and so is everything from 1080 to the end.
    for (size_t i = 0; i < got.size(); ++i) {
        uint8_t want = i < 500 ? 0x11 : (i >= 720 && i < 1080) ? 0x22 : 0;
        ASSERT_EQ(got[i], want) << "byte " << i;
    }
    EXPECT_EQ(*read_user(dir / "users.qj3", 2), filled(0x22));
    EXPECT_EQ(*read_user(dir / "users.qj3", 5), UserSlot{});

    write_test_file(dir / "long.qj3", std::vector<uint8_t>(3000, 0x33));
    ASSERT_TRUE(write_user(dir / "long.qj3", 5, filled(0x44)));
    got = read_test_file(dir / "long.qj3");
    ASSERT_EQ(got.size(), 2160u);
    // Slot 5 starts at 5 * 360 = 1800, so byte 1799 is the last of slot 4 and must keep its old
    // value.
    EXPECT_EQ(got[1799], 0x33);
    EXPECT_EQ(got[1800], 0x44);
    EXPECT_EQ(got[2159], 0x44);

    // Here neither the file nor its folder exists, and the write has to make both.
    ASSERT_TRUE(write_user(dir / "new/users.qj3", 0, filled(0x55)));
    EXPECT_EQ(*read_user(dir / "new/users.qj3", 0), filled(0x55));
}

TEST(UsersFile, a_slot_past_the_end_of_a_short_file_is_new_and_one_cut_short_fails)
{
    ScratchDir dir("users-short");
    write_test_file(dir / "users.qj3", std::vector<uint8_t>(500, 0x11));
    // 500 bytes hold slot 0 whole and 140 bytes of slot 1. Slot 4 would start at 1440, past the
    // end, so it reads as zeros; only a slot that is partly there is an error.
    EXPECT_EQ(*read_user(dir / "users.qj3", 0), filled(0x11));
    auto partial = read_user(dir / "users.qj3", 1);  // bytes 360..719: 140 present
    ASSERT_FALSE(partial);
    EXPECT_EQ(partial.error().kind, IoError::Kind::UnexpectedEof);
    EXPECT_EQ(partial.error().text(), "the file ends 140 bytes into the slot");
    EXPECT_EQ(*read_user(dir / "users.qj3", 4), UserSlot{});
    EXPECT_EQ(read_test_file(dir / "users.qj3").size(), 500u);  // reading writes nothing

    // A file that ends exactly where a slot begins: that slot is new.
    write_test_file(dir / "users.qj3", std::vector<uint8_t>(720, 0x22));
    // 720 bytes are exactly two slots. Slot 2 starts at the very end with 0 bytes present, which
    // must count as new and not as cut short.
    EXPECT_EQ(*read_user(dir / "users.qj3", 1), filled(0x22));
    EXPECT_EQ(*read_user(dir / "users.qj3", 2), UserSlot{});
}

TEST(UsersFile, an_unreadable_file_is_an_error_and_is_never_replaced_by_zeros)
{
    ScratchDir dir("users-unreadable");
    // A folder under the file's name makes reading fail for a reason other than absence. Only a
    // missing file may be answered with zeros; doing so here would hide the failure and could cost
    // saved progress.
    fs::create_directories(dir / "users.qj3");  // there, but not a file that reads
    EXPECT_FALSE(read_user(dir / "users.qj3", 0));
    EXPECT_FALSE(write_user(dir / "users.qj3", 0, filled(1)));
    EXPECT_TRUE(fs::is_directory(dir / "users.qj3"));
}

TEST(UsersFile, the_rewrite_keeps_permissions_and_leaves_no_temporary_file)
{
    ScratchDir dir("users-atomic");
    write_test_file(dir / "users.qj3", std::vector<uint8_t>(2160, 0));
    // Owner read and write plus group read is 0640, which differs from the usual defaults of 0600
    // and 0644, so a replacement file that did not copy the mode would normally be noticed.
    fs::permissions(dir / "users.qj3", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read,
                    fs::perm_options::replace);
    ASSERT_TRUE(write_user(dir / "users.qj3", 1, filled(9)));
    EXPECT_EQ(fs::status(dir / "users.qj3").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // Counts the folder's entries: a temporary file left beside users.qj3 would make it 2.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
    EXPECT_EQ(*read_user(dir / "users.qj3", 1), filled(9));
}

TEST(UsersFile, a_writable_file_in_a_read_only_folder_is_rewritten_in_place)
{
    ScratchDir dir("users-inplace");
    write_test_file(dir / "game/users.qj3", std::vector<uint8_t>(2160, 0));
    // Without write permission on the folder no new file can be created in it, so writing beside
    // the target and renaming is ruled out. The file itself stays writable.
    fs::permissions(dir / "game", fs::perms::owner_read | fs::perms::owner_exec, fs::perm_options::replace);
    // Tries to create a file instead of trusting the mode bits, since root ignores them. If that
    // works, the in-place path would not be exercised, and the test is skipped.
    bool folder_takes_files = true;
    try {
        write_test_file(dir / "game/probe", "");
    } catch (const std::exception&) {
        folder_takes_files = false;
    }
    if (folder_takes_files) GTEST_SKIP() << "the folder accepts new files anyway (running as root)";
    ASSERT_TRUE(write_user(dir / "game/users.qj3", 3, filled(7)));
    EXPECT_EQ(*read_user(dir / "game/users.qj3", 3), filled(7));
}

TEST(UsersFile, probe_needs_an_existing_writable_file_of_two_bytes)
{
    ScratchDir dir("users-probe");
    write_test_file(dir / "one/users.qj3", "x");
    write_test_file(dir / "two/users.qj3", "ab");
    auto one = probe_rewritable(dir / "one/users.qj3");
    ASSERT_FALSE(one);
    // The length is part of the check: one byte is refused with the path and the size, while two
    // bytes pass further down.
    EXPECT_EQ(one.error().text(), path_text(dir / "one/users.qj3") + ": it holds 1 byte");
    auto none = probe_rewritable(dir / "none/users.qj3");
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error().kind, IoError::Kind::NotFound);
    // Probing must not create the file it asks about, or the next look at the game folder would
    // find one.
    EXPECT_FALSE(fs::exists(dir / "none/users.qj3"));
    EXPECT_TRUE(probe_rewritable(dir / "two/users.qj3"));
    EXPECT_EQ(read_test_file(dir / "two/users.qj3"), (std::vector<uint8_t>{'a', 'b'}));

    // The game folder's file wins only if it passes the probe. "one" fails on its single byte and
    // gives way to cfg, "two" passes, and with no game folder at all cfg is used.
    EXPECT_EQ(users_file_path(dir / "one", dir / "cfg").path, dir / "cfg/users.qj3");
    EXPECT_EQ(users_file_path(dir / "two", dir / "cfg").path, dir / "two/users.qj3");
    EXPECT_FALSE(users_file_path(dir / "two", dir / "cfg").passed_over);
    EXPECT_EQ(users_file_path(std::nullopt, dir / "cfg").path, dir / "cfg/users.qj3");
    // A missing file is no news; one that is there but unusable is.
    EXPECT_FALSE(users_file_path(dir / "none", dir / "cfg").passed_over);
    EXPECT_TRUE(users_file_path(dir / "one", dir / "cfg").passed_over);
    // A read-only installation (which root cannot reproduce) goes through the check.
    std::vector<fs::path> asked;
    // Stands in for the real probe through the third parameter, so a permission error can be had
    // under any account. It also records which paths it was asked about.
    auto read_only = [&](const fs::path& p) -> IoResult<Ok> {
        asked.push_back(p);
        return io_error(IoError::from_code(std::make_error_code(std::errc::permission_denied), path_text(p)));
    };
    const UsersFileChoice choice = users_file_path(dir / "two", dir / "cfg", read_only);
    EXPECT_EQ(choice.path, dir / "cfg/users.qj3");
    ASSERT_TRUE(choice.passed_over);
    // reason_after takes the leading path off the message, leaving only the system's reason to
    // compare.
    EXPECT_EQ(reason_after(*choice.passed_over, path_text(dir / "two/users.qj3")), "Permission denied");
    // Exactly one question, about the game folder's file; the configuration folder is taken
    // without being checked.
    EXPECT_EQ(asked, std::vector<fs::path>{dir / "two/users.qj3"});
}

#ifndef _WIN32
// Links and pipes in the game folder: the probe neither writes through a link
// (the file it names keeps its time) nor waits on a pipe, and the progress
// goes to the configuration folder with the reason.
TEST(UsersFile, a_link_or_a_pipe_as_the_game_folders_users_file_is_passed_over_untouched)
{
    ScratchDir dir("users-odd");
    const fs::path outside = dir / "elsewhere/users.qj3";
    write_test_file(outside, std::vector<uint8_t>(2160, 3));
    // A year-old time makes a write through the link visible even if the bytes came out the same.
    const auto long_ago = fs::file_time_type::clock::now() - std::chrono::hours(24 * 365);
    fs::last_write_time(outside, long_ago);
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);

    // The reason names what sits at the path itself, so a link is called a link whether it leads
    // to a file, a pipe or nothing. "real.qj3" is a relative target and resolves inside each
    // case's own folder. The ASSERT_EQ in the pipe case leaves only its lambda; the loop carries
    // on.
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        std::string reason;
    } cases[] = {
        {"link to a file", [&](const fs::path& p) { fs::create_symlink(outside, p); }, "it is a link, not a file"},
        {"link in its own folder", [&](const fs::path& p) { fs::create_symlink("real.qj3", p); },
         "it is a link, not a file"},
        {"dangling link", [&](const fs::path& p) { fs::create_symlink(dir / "nothing", p); },
         "it is a link, not a file"},
        {"pipe", [&](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }, "it is a pipe, not a file"},
        {"link to a pipe", [&](const fs::path& p) { fs::create_symlink(dir / "fifo", p); }, "it is a link, not a file"},
        {"folder", [&](const fs::path& p) { fs::create_directory(p); }, "it is a folder, not a file"},
    };
    for (const auto& c : cases) {
        const fs::path game = dir / c.name;
        fs::create_directories(game);
        write_test_file(game / "real.qj3", std::vector<uint8_t>(2160, 4));
        c.make(game / "users.qj3");
        const auto started = std::chrono::steady_clock::now();
        const UsersFileChoice choice = users_file_path(game, dir / "cfg");
        // Opening a pipe normally waits until someone opens the other end, and nobody does here.
        // The probe has to recognise it before such an open.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5)) << c.name;
        EXPECT_EQ(choice.path, dir / "cfg/users.qj3") << c.name;
        ASSERT_TRUE(choice.passed_over) << c.name;
        EXPECT_EQ(choice.passed_over->text(), path_text(game / "users.qj3") + ": " + c.reason) << c.name;
    }
    EXPECT_EQ(fs::last_write_time(outside), long_ago);
    EXPECT_EQ(read_test_file(outside), std::vector<uint8_t>(2160, 3));
}

// Reading and saving a pipe, or a link to one, fail at once and leave it there.
TEST(UsersFile, a_pipe_as_the_users_file_is_refused_without_waiting)
{
    ScratchDir dir("users-pipe");
    ASSERT_EQ(mkfifo((dir / "users.qj3").c_str(), 0600), 0);
    fs::create_symlink(dir / "users.qj3", dir / "link.qj3");
    // read_user and write_user look through a link, so link.qj3 is reported as a pipe, where the
    // probe above would call it a link.
    for (const char* name : {"users.qj3", "link.qj3"}) {
        auto r = read_user(dir / name, 0);
        ASSERT_FALSE(r) << name;
        EXPECT_EQ(r.error().text(), path_text(dir / name) + ": it is a pipe, not a file");
        auto w = write_user(dir / name, 0, filled(1));
        ASSERT_FALSE(w) << name;
        EXPECT_EQ(w.error().text(), path_text(dir / name) + ": it is a pipe, not a file");
    }
    // symlink_status does not follow links, so this sees the entries themselves: a save that
    // renamed a new file over either one would be caught.
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(dir / "users.qj3")));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir / "link.qj3")));
}
#endif

}  // namespace
}  // namespace vask
