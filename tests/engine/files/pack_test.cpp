/*
 * Covers appending the game's files to a copy of the executable, from choosing the files to the
 * command line that starts it. A pack is a header, a table of names with offsets and sizes, the
 * file data, and a trailer that leads back to the header. The tests write one with write_pack or
 * write_pack_files, then compare its bytes with a layout computed by hand or reopen it with
 * open_pack. The command tests run run_pack_command on string streams and check exit code and
 * messages. The PackWriter fixture supplies a four-byte executable and a small game folder.
 */
#include "engine/files/pack.hpp"

#include <gtest/gtest.h>

#include <sstream>

#include "engine/app/pack_command.hpp"
#include "tools/pack_fixture.hpp"

namespace vask {
namespace {

namespace fs = std::filesystem;

std::string pack_text(const std::vector<uint8_t>& b)
{
    return std::string(b.begin(), b.end());
}
// Builds the eight little-endian bytes of a number with shifts, so the expected data does not
// depend on the byte order of the machine: 72 becomes 0x48 and seven zero bytes.
std::string u64(uint64_t v)
{
    std::string s(8, '\0');
    for (int i = 0; i < 8; ++i) s[i] = static_cast<char>(v >> (8 * i));
    return s;
}

TEST(KeepInPack, drops_installer_and_runtime_files)
{
    // Keys are already normalized, in lower case with '/'. Names starting with "setup" are dropped
    // at the top level only, as are listed names such as readme.txt, while the endings .dll, .scc
    // and .ips are dropped in any folder. "setu" and "x.dlls" guard against matching too loosely.
    struct Case {
        std::string_view key;
        bool kept;
    } cases[] = {
        {"setup.exe", false},       {"setupdata/x.omt", false},
        {"sounds/setup.omt", true}, {"readme.txt", false},
        {"docs/readme.txt", true},  {"music.wav", false},
        {"music/music.wav", true},  {"sub/dir/x.dll", false},
        {"a.scc", false},           {"b/c.ips", false},
        {"zrrd01.bmp", false},      {"zrrd01.omt", true},
        {"art/zrrd01.bmp", true},   {"qj3.exe", false},
        {"qj3.omt", true},          {"license.txt", false},
        {"corecomp.ini", false},    {"data1.hdr", false},
        {"data1.cab", false},       {"default.pal", false},
        {"layout.bin", false},      {"setu", true},
        {"scenes/a.scn3", true},    {"x.dlls", true},
    };
    for (auto c : cases) EXPECT_EQ(keep_in_pack(c.key), c.kept) << c.key;
}

// Sets up two files that belong in the pack, an installer file that does not, and an empty folder,
// which adds no entry. The mixed case in B.scn3 and Setup.exe shows that keys are lowered before
// they are stored and filtered.
class PackWriter : public ::testing::Test {
protected:
    ScratchDir dir{"pack"};
    fs::path exe() const { return dir / "vask.exe"; }
    fs::path game() const { return dir / "game"; }
    void SetUp() override
    {
        // Any bytes do as the executable, because the writer copies them without reading them as a
        // program.
        write_test_file(exe(), "EXE!");
        write_test_file(game() / "qj3.omt", "Q");
        write_test_file(game() / "Scenes/B.scn3", "xy");
        fs::create_directories(game() / "Sceneart");
        write_test_file(game() / "Setup.exe", "installer");
    }
};

// Worked out by hand: two entries in key order after "EXE!" (H = 4); the table
// takes (18 + 7) + (18 + 13) = 56 bytes, so data starts at 16 + 56 = 72.
std::string expected_two_file_pack()
{
    // Entry offsets count from the header, not from the start of the file; only the trailer holds
    // a file position, here 4. An entry costs 18 bytes plus its name: 2 for the name length and 8
    // each for offset and size. The explicit lengths keep the zero bytes, at which a plain literal
    // would end.
    return "EXE!" + std::string("VASKPACK") + std::string("\x01\0\0\0\x02\0\0\0", 8) + std::string("\x07\x00", 2) +
           "qj3.omt" + u64(72) + u64(1) + std::string("\x0d\x00", 2) + "scenes/b.scn3" + u64(73) + u64(2) + "Q" + "xy" +
           u64(4) + "VASKPAK1";
}

TEST_F(PackWriter, writes_the_layout_worked_out_by_hand_and_reads_it_back)
{
    auto r = write_pack(exe(), game(), dir / "out.exe");
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ(r->files, 2u);
    // 16 of header, 56 of table and 3 of data; the executable and the 16-byte trailer are not
    // counted.
    EXPECT_EQ(r->bytes, 75u);
    EXPECT_EQ(pack_text(read_test_file(dir / "out.exe")), expected_two_file_pack());

    auto vfs = open_pack(dir / "out.exe");
    // Two layers: the outer one says whether the file could be read, the inner one whether it
    // carries a pack. Both must hold before the double dereference.
    ASSERT_TRUE(vfs && vfs->has_value());
    EXPECT_EQ(pack_text(*vfs_read(**vfs, "Scenes\\B.SCN3")), "xy");
    EXPECT_EQ(pack_text(*vfs_read(**vfs, "qj3.omt")), "Q");
    EXPECT_FALSE(vfs_exists(**vfs, "setup.exe"));
}

TEST_F(PackWriter, repacking_replaces_the_old_pack_instead_of_nesting)
{
    ASSERT_TRUE(write_pack(exe(), game(), dir / "once.exe"));
    // The input already ends in a pack. Only its first 4 bytes may be copied; keeping the old pack
    // would lengthen the file and move the new header away from offset 4.
    ASSERT_TRUE(write_pack(dir / "once.exe", game(), dir / "twice.exe"));
    EXPECT_EQ(pack_text(read_test_file(dir / "twice.exe")), expected_two_file_pack());
}

TEST_F(PackWriter, an_executable_that_only_looks_packed_is_kept_whole)
{
    // Ends in the trailer magic, but its stored offset lies beyond its length.
    const std::string odd = "abcd" + u64(1000) + "VASKPAK1";
    write_test_file(exe(), odd);
    ASSERT_TRUE(write_pack(exe(), game(), dir / "out.exe"));
    auto out = pack_text(read_test_file(dir / "out.exe"));
    EXPECT_EQ(out.substr(0, odd.size()), odd);
    // The new trailer holds 20, the full length of the odd file (4 + 8 + 8), so nothing was cut
    // off as an old pack.
    EXPECT_EQ(out.substr(out.size() - 16), u64(odd.size()) + "VASKPAK1");
}

TEST_F(PackWriter, an_empty_game_folder_gives_a_header_and_trailer_that_read_back)
{
    ScratchDir empty("pack-empty");
    // The only file is one the filter drops. The folder also lacks the game's layout, which
    // write_pack accepts; the command is what turns such folders down.
    write_test_file(empty / "setup.exe", "x");
    auto r = write_pack(exe(), empty.path(), dir / "out.exe");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->files, 0u);
    // The header alone, as there is neither table nor data.
    EXPECT_EQ(r->bytes, 16u);
    EXPECT_EQ(pack_text(read_test_file(dir / "out.exe")),
              "EXE!VASKPACK" + std::string("\x01\0\0\0\0\0\0\0", 8) + u64(4) + "VASKPAK1");
    auto vfs = open_pack(dir / "out.exe");
    ASSERT_TRUE(vfs && vfs->has_value());
    EXPECT_TRUE(vfs_list(**vfs, "").empty());
}

TEST_F(PackWriter, an_empty_file_shares_its_offset_with_the_next_entry)
{
    // Sorts just before b.scn3 and adds no data, so the position does not advance between the two.
    write_test_file(game() / "Scenes/A.scn3", "");
    ASSERT_TRUE(write_pack(exe(), game(), dir / "out.exe"));
    auto vfs = open_pack(dir / "out.exe");
    ASSERT_TRUE(vfs && vfs->has_value());
    const auto& e = (*vfs)->pack_entries();
    EXPECT_EQ(e.at("scenes/a.scn3").size, 0u);
    EXPECT_EQ(e.at("scenes/a.scn3").offset, e.at("scenes/b.scn3").offset);
    EXPECT_TRUE(vfs_read(**vfs, "scenes/a.scn3")->empty());
}

TEST_F(PackWriter, refuses_an_output_inside_the_packed_folder)
{
    // Both parent folders exist, so the location is the only reason to fail, and the refusal has
    // to come before the output is created.
    for (fs::path out : {game() / "out.exe", game() / "Scenes/../Sceneart/out.exe"}) {
        auto r = write_pack(exe(), game(), out);
        ASSERT_FALSE(r) << out;
        EXPECT_EQ(r.error().kind, IoError::Kind::InvalidInput);
        EXPECT_FALSE(fs::exists(out));
    }
}

TEST_F(PackWriter, refuses_a_name_too_long_for_its_length_field)
{
    // The name length is stored in 16 bits, so 65535 is the largest that fits and one more would
    // wrap to 0. write_pack_files takes keys and paths separately, which allows a key longer than
    // a file system would accept.
    std::vector<std::pair<std::string, fs::path>> entries{{std::string(65535, 'a'), game() / "qj3.omt"}};
    ASSERT_TRUE(write_pack_files(exe(), entries, dir / "ok.exe"));
    auto vfs = open_pack(dir / "ok.exe");
    ASSERT_TRUE(vfs && vfs->has_value());
    // Asks in capitals, so the long name goes through the same normalizing as a short one.
    EXPECT_EQ(pack_text(*vfs_read(**vfs, std::string(65535, 'A'))), "Q");

    entries[0].first.push_back('a');
    auto r = write_pack_files(exe(), entries, dir / "long.exe");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind, IoError::Kind::InvalidInput);
}

TEST_F(PackWriter, fails_when_a_file_holds_other_than_its_recorded_size)
{
    // Kernel files report sizes that differ from what reading them yields.
    struct Case {
        // The table with its sizes stands before the data, so a file must yield exactly the size
        // recorded for it or later offsets would be wrong. Files under /proc commonly report size
        // 0 and then give text; those under /sys report a whole page and give a few bytes.
        fs::path path;
        const char* why;
    } cases[] = {
        {"/proc/self/status", "longer than recorded"},
        {"/sys/kernel/mm/transparent_hugepage/enabled", "shorter than recorded"},
    };
    int ran = 0;
    for (const auto& c : cases) {
        std::error_code ec;
        if (!fs::exists(c.path, ec)) continue;
        std::vector<std::pair<std::string, fs::path>> entries{{"changing.txt", c.path}};
        auto r = write_pack_files(exe(), entries, dir / "out.exe");
        if (r) continue;  // the kernel reported the true size after all
        ++ran;
        EXPECT_EQ(r.error().text(), std::string("changing.txt changed while packing (") + c.why + ")");
    }
    // Reports a skip when no case could run, so that a system without such files does not look
    // like a pass.
    if (ran == 0) GTEST_SKIP() << "no file here whose size changes between metadata and read";
}

TEST_F(PackWriter, a_missing_executable_or_unwritable_output_is_an_error)
{
    // One input is bad in each call: the executable, the folder of the output, then the game
    // folder.
    EXPECT_FALSE(write_pack(dir / "none.exe", game(), dir / "out.exe"));
    EXPECT_FALSE(write_pack(exe(), game(), dir / "no/such/dir/out.exe"));
    EXPECT_FALSE(write_pack(exe(), dir / "nogame", dir / "out.exe"));
}

TEST_F(PackWriter, the_copy_takes_the_executables_permissions)
{
    using P = fs::perms;
    // Modes 0755 and 0700. The second round writes over the output of the first, so the
    // permissions must be set even when the file already exists with others.
    for (const P mode : {P::owner_all | P::group_read | P::group_exec | P::others_read | P::others_exec,
                         P::owner_read | P::owner_write | P::owner_exec}) {
        fs::permissions(exe(), mode, fs::perm_options::replace);
        ASSERT_TRUE(write_pack(exe(), game(), dir / "out.exe"));
        EXPECT_EQ(fs::status(dir / "out.exe").permissions(), mode);
    }
}

struct CommandRun {
    int code;
    std::string out, err;
};

// Takes the arguments that follow --pack and collects both streams apart, so a test can tell that
// a message went to the right one.
CommandRun run(std::vector<std::string> args, std::optional<fs::path> exe)
{
    std::ostringstream out, err;
    int code = run_pack_command(args, exe, out, err);
    return {code, out.str(), err.str()};
}

TEST_F(PackWriter, command_checks_its_arguments_and_the_folder)
{
    const std::string usage = "usage: vask --pack <installed game folder> <output.exe>\n";
    // None, one and three arguments: exactly two are accepted. Wrong usage exits with 2, a failure
    // of the work with 1.
    for (auto args : {std::vector<std::string>{}, std::vector<std::string>{game().string()},
                      std::vector<std::string>{game().string(), "a", "b"}}) {
        auto r = run(args, exe());
        EXPECT_EQ(r.code, 2);
        EXPECT_EQ(r.err, usage);
        EXPECT_EQ(r.out, "");
    }
    auto missing = run({(dir / "elsewhere").string(), (dir / "o.exe").string()}, exe());
    EXPECT_EQ(missing.code, 1);
    EXPECT_EQ(missing.err, (dir / "elsewhere").string() + ": no such folder\n");
    // The same path is tried again once it exists, which changes the complaint from a missing
    // folder to one that is not the game.
    fs::create_directory(dir / "elsewhere");
    auto bad = run({(dir / "elsewhere").string(), (dir / "o.exe").string()}, exe());
    EXPECT_EQ(bad.code, 1);
    EXPECT_EQ(bad.err, (dir / "elsewhere").string() +
                           " does not look like the installed game (expected qj3.omt, Scenes/, Sceneart/)\n");
    // nullopt means the program does not know its own path, so there is nothing to copy.
    auto no_exe = run({game().string(), (dir / "o.exe").string()}, std::nullopt);
    EXPECT_EQ(no_exe.code, 1);
    EXPECT_TRUE(no_exe.err.starts_with("packing failed: ")) << no_exe.err;
    auto inside = run({game().string(), (game() / "o.exe").string()}, exe());
    EXPECT_EQ(inside.code, 1);
    EXPECT_TRUE(inside.err.starts_with("packing failed: output ")) << inside.err;
}

TEST_F(PackWriter, command_packs_the_game_folder_found_near_the_one_given)
{
    // A separate scratch folder, because the output goes into dir and must not lie inside the
    // folder being packed.
    ScratchDir outer("pack-outer");
    make_test_game_folder(outer / "game_files");
    write_test_file(outer / "game_files/Scenes/x.scn3", "x");
    for (fs::path given : {outer.path(), outer / "game_files/Scenes", outer / "game_files"}) {
        auto r = run({given.string(), (dir / "out.exe").string()}, exe());
        EXPECT_EQ(r.code, 0) << given << r.err;
        // Header 16 and table (18 + 7) + (18 + 13) = 56 make 72; the other 5 bytes are the one in
        // x.scn3 and the four make_test_game_folder puts in qj3.omt. The same total for all three
        // starting points shows that they lead to the same folder.
        EXPECT_EQ(r.out, "wrote " + (dir / "out.exe").string() + ": 2 game files, 77 bytes of data\n");
        EXPECT_EQ(r.err, "");
    }
}

TEST_F(PackWriter, command_reports_the_pack_body_in_whole_units_that_show_it)
{
    // The body is the header (16), one entry (18 + 7) and qj3.omt's bytes.
    struct Case {
        uint64_t body;
        const char* size;
    } cases[] = {{12'345'678, "12 MB"}, {999'999, "999 kB"}, {1'000'000, "1 MB"},
                 {1'000, "1 kB"},       {999, "999 bytes"},  {41, "41 bytes"}};
    for (auto c : cases) {
        ScratchDir g("pack-mb");
        make_test_game_folder(g.path());
        // Sizes qj3.omt so that the whole body hits the wanted number; for 41 the file becomes
        // empty. Units are decimal and rounded down: 999,999 shows as 999 kB and 1,000,000 as 1
        // MB.
        fs::resize_file(g / "qj3.omt", c.body - 16 - 25);
        auto r = run({g.path().string(), (dir / "big.exe").string()}, exe());
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.out, "wrote " + (dir / "big.exe").string() + ": 1 game files, " + c.size + " of data\n");
    }
}

}  // namespace
}  // namespace vask
