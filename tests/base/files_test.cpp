// Saving a whole file: what a save interrupted at each step leaves behind, the
// in-place rewrite, links, and the leftovers of earlier crashes.
#include "base/files.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace vask {
namespace {

namespace fs = std::filesystem;

// Gives each test an empty folder of its own and helpers to write, read and save files in it. The
// fault hook is set through a free function rather than held here, so it stays in force until it
// is replaced or TearDown clears it.
class SaveFile : public ::testing::Test {
protected:
    fs::path dir;
    void SetUp() override
    {
        dir = fs::temp_directory_path() / fmt::format("vask-files-{}-{}",
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name(),
                                                      ::testing::UnitTest::GetInstance()->random_seed());
        // A run that was stopped before TearDown may have left a folder of the same name, whose
        // files would upset the directory listings.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override
    {
        // Without this, a fault set by one test would also strike the saves of the next one in the
        // same process.
        set_save_fault_hook({});
        std::error_code ec;
        // The error_code form does not throw on a filesystem error, so a failed cleanup does not
        // fail the test.
        fs::remove_all(dir, ec);
    }
    // The temporary stream is closed at the end of the statement, so the text is written out
    // before put returns. It bypasses the save code and its fault hook.
    static void put(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }
    static std::string get(const fs::path& p)
    {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static IoResult<Ok> save(const fs::path& p, const std::string& text)
    {
        return write_file_replacing(p, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    }
    // Names of the entries directly in the folder other than `keep`, which is how the tests spot
    // temporary files left behind.
    std::vector<std::string> others(const std::string& keep) const
    {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir))
            if (e.path().filename() != keep) names.push_back(e.path().filename().string());
        return names;
    }
    // Fails or stops every save at `at`.
    static void fault(SaveStep at, SaveFault f)
    {
        // Captures by value because the hook is called after this function has returned. A default
        // SaveFault lets a step go ahead.
        set_save_fault_hook([at, f](SaveStep step) { return step == at ? f : SaveFault{}; });
    }
};

// Stops a save as a crash would: unlike Kind::Fail at the replace step, a kill leaves the
// temporary file on disk.
constexpr SaveFault kKill{SaveFault::Kind::Kill, 0};

TEST_F(SaveFile, a_save_stopped_at_any_step_leaves_the_old_or_the_new_content)
{
    const fs::path p = dir / "users.qj3";
    const std::string old_text(2160, 'o');
    const std::string new_text = "new content";
    struct Case {
        SaveStep step;
        bool refuse_new_files;  // the folder lets the file be rewritten, not replaced
    } cases[] = {
        {SaveStep::OpenTemp, false},   {SaveStep::TempWritten, false},   {SaveStep::Replace, false},
        {SaveStep::OpenInPlace, true}, {SaveStep::InPlaceWritten, true},
    };
    for (const Case& c : cases) {
        // Puts the old content back for each case. The previous case's hook is still set here, but
        // put does not go through it.
        put(p, old_text);
        // Refusing the temporary file with EACCES sends the save down the in-place path, which is
        // the only way these cases reach its two steps. The kill is tested first, so it wins at
        // its own step.
        set_save_fault_hook([c](SaveStep step) {
            if (step == c.step) return kKill;
            if (c.refuse_new_files && step == SaveStep::OpenTemp) return SaveFault{SaveFault::Kind::Fail, EACCES};
            return SaveFault{};
        });
        EXPECT_FALSE(save(p, new_text)) << static_cast<int>(c.step);
        const std::string left = get(p);
        // The kill comes after the new bytes are written but before the file is cut to length: 11
        // new bytes are followed by the remaining 2149 old ones, 2160 in all.
        if (c.step == SaveStep::InPlaceWritten) {
            // Mixed, never empty: the new bytes over the start of the old ones.
            EXPECT_EQ(left, new_text + old_text.substr(new_text.size()));
        } else {
            EXPECT_EQ(left, old_text) << static_cast<int>(c.step);
        }
    }
}

TEST_F(SaveFile, the_in_place_rewrite_cuts_the_file_to_the_new_length)
{
    const fs::path p = dir / "users.qj3";
    fault(SaveStep::OpenTemp, SaveFault{SaveFault::Kind::Fail, EACCES});
    // The first save creates the file, the second shrinks it and the third grows it. Without the
    // cut, "short" would be followed by 95 leftover letters.
    for (const std::string& text : {std::string(100, 'a'), std::string("short"), std::string(300, 'b')}) {
        ASSERT_TRUE(save(p, text));
        EXPECT_EQ(get(p), text);
    }
    EXPECT_TRUE(others("users.qj3").empty());
    // Other failures to make the temporary file are reported, not worked around.
    fault(SaveStep::OpenTemp, SaveFault{SaveFault::Kind::Fail, ENOSPC});
    // A full disk must not lead to the in-place path, which would overwrite the only good copy;
    // the 300 bytes stay as they were.
    EXPECT_FALSE(save(p, "x"));
    EXPECT_EQ(get(p), std::string(300, 'b'));
}

TEST_F(SaveFile, leftovers_of_interrupted_saves_never_stop_saving_and_old_ones_are_removed)
{
    const fs::path p = dir / "settings.ini";
    fault(SaveStep::TempWritten, kKill);
    // Each killed save leaves one more temporary file, so every attempt has to find a name that is
    // not yet taken.
    for (int i = 0; i < 40; ++i) EXPECT_FALSE(save(p, "lost"));
    EXPECT_EQ(others("settings.ini").size(), 40u);
    set_save_fault_hook({});
    ASSERT_TRUE(save(p, "kept"));
    EXPECT_EQ(get(p), "kept");
    // Recent ones may be a save in progress elsewhere: they stay until stale.
    EXPECT_EQ(others("settings.ini").size(), 40u);
    // Looks like a temporary file but does not belong to settings.ini, so it must survive the
    // cleanup even when it is just as old.
    put(dir / "unrelated.tmp1", "x");
    // Moves every file five seconds past the stale age, so the next save may remove the leftovers
    // without the test having to wait.
    for (const auto& e : fs::directory_iterator(dir))
        fs::last_write_time(e.path(), fs::file_time_type::clock::now() - kStaleTempAge - std::chrono::seconds(5));
    ASSERT_TRUE(save(p, "again"));
    EXPECT_EQ(others("settings.ini"), std::vector<std::string>{"unrelated.tmp1"});
    // A failed replace removes its own temporary file.
    fault(SaveStep::Replace, SaveFault{SaveFault::Kind::Fail, EIO});
    EXPECT_FALSE(save(p, "no"));
    EXPECT_EQ(get(p), "again");
    EXPECT_EQ(others("settings.ini"), std::vector<std::string>{"unrelated.tmp1"});
}

TEST_F(SaveFile, a_link_is_followed_within_its_folder_and_refused_outside_it)
{
    fs::create_directories(dir / "game");
    fs::create_directories(dir / "elsewhere");
    const std::string precious(5000, 'p');
    put(dir / "elsewhere/precious", precious);
    // An absolute target in a sibling folder: following it would let a save in one folder
    // overwrite a file in another.
    fs::create_symlink(dir / "elsewhere/precious", dir / "game/users.qj3");
    auto r = save(dir / "game/users.qj3", "overwrite");
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().text().find("outside its folder"), std::string::npos) << r.error().text();
    EXPECT_EQ(get(dir / "elsewhere/precious"), precious);
    // The refusal must also leave the link itself in place, not swap it for a regular file.
    EXPECT_TRUE(fs::is_symlink(dir / "game/users.qj3"));
    // Relative links that climb out count as outside too.
    fs::create_symlink("../elsewhere/precious", dir / "game/settings.txt");
    EXPECT_FALSE(save(dir / "game/settings.txt", "x"));
    EXPECT_EQ(get(dir / "elsewhere/precious"), precious);

    // Within the folder: the file it names is replaced, the link stays.
    put(dir / "game/real.qj3", "old");
    fs::create_symlink("real.qj3", dir / "game/linked.qj3");
    // The link's target is relative and resolves against the link's own folder, so it stays
    // inside.
    ASSERT_TRUE(save(dir / "game/linked.qj3", "new"));
    EXPECT_TRUE(fs::is_symlink(dir / "game/linked.qj3"));
    EXPECT_EQ(get(dir / "game/real.qj3"), "new");
}

TEST_F(SaveFile, a_replaced_file_keeps_its_permissions)
{
    const fs::path p = dir / "users.qj3";
    put(p, "old");
    // Owner-only access differs from the usual default, so a replacement that took default
    // permissions would show up here.
    fs::permissions(p, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
    ASSERT_TRUE(save(p, "new"));
    EXPECT_EQ(fs::status(p).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(get(p), "new");
}

#ifndef _WIN32
// Whatever stands at a path, opening it as a file answers at once: a pipe
// without a writer must not hold the caller.
TEST_F(SaveFile, only_regular_files_open_and_anything_else_is_named)
{
    // Five bytes, the size expected when the file is read through its link further down.
    put(dir / "file", "bytes");
    fs::create_symlink(dir / "file", dir / "link");
    ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
    fs::create_symlink(dir / "pipe", dir / "link-to-pipe");
    fs::create_directory(dir / "folder");
    struct Case {
        fs::path path;
        Links links;
        const char* refusal;  // none: it opens
    } cases[] = {
        {dir / "file", Links::Refuse, nullptr},
        {dir / "link", Links::Follow, nullptr},
        {dir / "link", Links::Refuse, "it is a link, not a file"},
        {dir / "pipe", Links::Follow, "it is a pipe, not a file"},
        {dir / "link-to-pipe", Links::Follow, "it is a pipe, not a file"},
        {dir / "link-to-pipe", Links::Refuse, "it is a link, not a file"},
        {dir / "folder", Links::Follow, "it is a folder, not a file"},
        {"/dev/null", Links::Follow, "it is a device, not a file"},
    };
    for (const auto& c : cases) {
        // Both modes must give the same refusal, so the reason comes from the kind of entry and
        // not from how it is opened.
        for (const char* mode : {"rb", "r+b"}) {
            auto f = open_regular_file(c.path, mode, c.links);
            if (!c.refusal) {
                // The streamed message is evaluated only when the check fails, so error() is not
                // called on a successful result.
                EXPECT_TRUE(f) << c.path << " " << mode << ": " << f.error().text();
                continue;
            }
            ASSERT_FALSE(f) << c.path << " " << mode;
            EXPECT_EQ(f.error().text(), path_text(c.path) + ": " + c.refusal) << mode;
        }
    }
    auto missing = open_regular_file(dir / "none", "rb");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind, IoError::Kind::NotFound);
    // A failed open must not create the file.
    EXPECT_FALSE(fs::exists(dir / "none"));

    // An error falls back to an empty vector, so it shows up as size 0 instead of ending the test
    // run.
    EXPECT_EQ(read_file_bytes(dir / "link").value_or(std::vector<uint8_t>{}).size(), 5u);
    EXPECT_FALSE(read_file_bytes(dir / "pipe"));
    // A save over a pipe in a folder that takes no new file is refused too.
    EXPECT_FALSE(write_file_in_place(dir / "pipe", std::span<const uint8_t>()));
    // symlink_status looks at the entry itself: the pipe must still be there, not replaced by a
    // regular file.
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(dir / "pipe")));
}
#endif

TEST(IoErrorText, the_reason_drops_a_leading_name_already_said)
{
    const IoError e = IoError::from_code(std::make_error_code(std::errc::permission_denied), "/a/users.qj3");
    EXPECT_EQ(reason_after(e, "/a/users.qj3"), "Permission denied");
    // "/a/users" is a prefix of the path in the error but not the whole name, so nothing is
    // dropped.
    EXPECT_EQ(reason_after(e, "/a/users"), e.text());
    EXPECT_EQ(reason_after(e, "/b/users.qj3"), e.text());
    // This error does not start with the path, so its text comes back whole.
    EXPECT_EQ(reason_after(IoError::invalid_input("user 7 out of range"), "/a/users.qj3"), "user 7 out of range");
    // The temporary file of a save is another name and stays in the reason.
    const IoError tmp = IoError::from_code(std::make_error_code(std::errc::no_space_on_device), "/a/.users.qj3.tmp1");
    EXPECT_EQ(reason_after(tmp, "/a/users.qj3"), tmp.text());
}

}  // namespace
}  // namespace vask
