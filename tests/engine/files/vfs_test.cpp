/*
 * Covers the read-only view of the game's files, which come either from a folder or from a pack at
 * the end of an executable. Both kinds are reached through vfs_read, vfs_exists and vfs_list,
 * which look names up by a normalized key. Opening does the listing and checking: a folder is
 * walked once, and a pack's table is verified before any read. Pack tests assemble the bytes by
 * hand, so the reader is checked against the layout and not against the writer. open_embedded_data
 * wraps open_pack for the running program and turns errors into text.
 */
#include "engine/files/vfs.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>

#include "tools/pack_fixture.hpp"

namespace vask {
namespace {

namespace fs = std::filesystem;

std::string file_text(const std::vector<uint8_t>& b)
{
    return std::string(b.begin(), b.end());
}

TEST(GamePath, normalizes_separators_leading_slashes_and_ascii_case_only)
{
    // A trailing slash stays, as "text/x/" shows. The bytes and the B are separate literals
    // because B is a hex digit and would otherwise be read as part of \x84.
    struct Case {
        std::string_view in, key;
    } cases[] = {
        {"\\\\Scenes\\Foo.SCN3", "scenes/foo.scn3"},
        {"//scenes/foo.scn3", "scenes/foo.scn3"},
        {"scenes/foo.scn3", "scenes/foo.scn3"},
        {"Text\\X/", "text/x/"},
        {"\xC3\x84"
         "B",
         "\xC3\x84"
         "b"},  // a non-ASCII capital keeps its case
        {"", ""},
        {"/\\//", ""},
        {"a//B", "a//b"},  // only leading slashes go
    };
    for (auto c : cases) EXPECT_EQ(normalize_game_path(c.in), c.key) << c.in;
}

// Scenes2 is there because its name begins like Scenes, which matters when listing by prefix.
class FolderVfs : public ::testing::Test {
protected:
    ScratchDir dir{"vfs-folder"};
    void SetUp() override
    {
        write_test_file(dir / "Scenes/Foo.SCN3", "scene");
        write_test_file(dir / "Scenes/fx/A.omt", "fx");
        write_test_file(dir / "Scenes2/b", "b");
        write_test_file(dir / "qj3.omt", "q");
    }
};

TEST_F(FolderVfs, reads_files_by_any_spelling_of_their_key)
{
    auto vfs = open_game_folder(dir.path());
    ASSERT_TRUE(vfs) << vfs.error().text();
    EXPECT_EQ(vfs->kind(), Vfs::Kind::Folder);
    EXPECT_EQ(vfs->description(), "folder " + dir.path().string());
    for (std::string_view p : {"\\SCENES\\foo.scn3", "//Scenes/Foo.SCN3", "scenes/foo.scn3"}) {
        auto r = vfs_read(*vfs, p);
        ASSERT_TRUE(r) << p;
        EXPECT_EQ(file_text(*r), "scene");
        EXPECT_TRUE(vfs_exists(*vfs, p));
    }
    EXPECT_FALSE(vfs_exists(*vfs, ""));
    EXPECT_FALSE(vfs_exists(*vfs, "scenes"));  // folders are not entries
}

TEST_F(FolderVfs, a_missing_file_repeats_the_path_as_asked)
{
    auto vfs = open_game_folder(dir.path());
    ASSERT_TRUE(vfs);
    auto r = vfs_read(*vfs, "\\Scenes\\Nope.SCN3");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind, IoError::Kind::NotFound);
    // The message keeps the caller's own slashes and capitals, not the key used for the lookup.
    EXPECT_EQ(r.error().text(), "game file not found: \\Scenes\\Nope.SCN3");
}

TEST_F(FolderVfs, lists_keys_by_plain_text_prefix_in_key_order)
{
    auto vfs = open_game_folder(dir.path());
    ASSERT_TRUE(vfs);
    // The prefix is normalized but not tied to whole folder names, so scenes2/b matches too;
    // callers wanting one folder must end it with a slash. Keys sort by byte, and '/' comes before
    // '2'.
    EXPECT_EQ(vfs_list(*vfs, "\\SCENES"),
              (std::vector<std::string>{"scenes/foo.scn3", "scenes/fx/a.omt", "scenes2/b"}));
    EXPECT_EQ(vfs_list(*vfs, "scenes/f"), (std::vector<std::string>{"scenes/foo.scn3", "scenes/fx/a.omt"}));
    EXPECT_EQ(vfs_list(*vfs, "").size(), 4u);
    EXPECT_TRUE(vfs_list(*vfs, "sounds").empty());
}

TEST_F(FolderVfs, sees_the_folder_as_it_was_when_opened)
{
    auto vfs = open_game_folder(dir.path());
    ASSERT_TRUE(vfs);
    write_test_file(dir / "late.txt", "x");
    fs::remove(dir / "qj3.omt");
    EXPECT_FALSE(vfs_exists(*vfs, "late.txt"));
    EXPECT_TRUE(vfs_exists(*vfs, "qj3.omt"));  // no file is touched
    // The list still has the entry, but contents are fetched at the time of reading, so a file
    // removed since then is an error that callers must expect even after vfs_exists said true.
    EXPECT_FALSE(vfs_read(*vfs, "qj3.omt"));
}

TEST(FolderVfsWalk, names_differing_only_in_case_give_one_entry)
{
    ScratchDir dir("vfs-case");
    write_test_file(dir / "Data.TXT", "upper");
    write_test_file(dir / "data.txt", "lower");
    if (!fs::exists(dir / "Data.TXT") || fs::file_size(dir / "Data.TXT") != 5)
        GTEST_SKIP() << "case-insensitive file system";
    auto vfs = open_game_folder(dir.path());
    ASSERT_TRUE(vfs);
    ASSERT_EQ(vfs_list(*vfs, ""), std::vector<std::string>{"data.txt"});
    // Entries are taken in byte order, so the lower-case name comes last and wins.
    EXPECT_EQ(file_text(*vfs_read(*vfs, "DATA.txt")), "lower");
}

TEST(FolderVfsWalk, a_link_back_to_an_ancestor_ends_but_a_folder_linked_twice_is_walked_twice)
{
    ScratchDir dir("vfs-links");
    write_test_file(dir / "game/shared/x.txt", "x");
    write_test_file(dir / "game/sub/y.txt", "y");
    std::error_code ec;
    // Points from inside the folder back to its top; followed without a check, the walk would
    // never end.
    fs::create_directory_symlink(dir / "game", dir / "game/sub/loop", ec);
    if (ec) GTEST_SKIP() << "no symbolic links here: " << ec.message();
    // Links to the very folder that holds it, while "again" points to a sibling, which is not an
    // ancestor.
    fs::create_directory_symlink(dir / "game/sub", dir / "game/sub/self", ec);
    fs::create_directory_symlink(dir / "game/shared", dir / "game/again", ec);
    ASSERT_FALSE(ec);

    auto vfs = open_game_folder(dir / "game");
    ASSERT_TRUE(vfs) << vfs.error().text();
    // loop and self add nothing, but shared appears under both names. Skipping every folder seen
    // before, and not just ancestors, would lose one of them.
    EXPECT_EQ(vfs_list(*vfs, ""), (std::vector<std::string>{"again/x.txt", "shared/x.txt", "sub/y.txt"}));
}

TEST(FolderVfsWalk, a_folder_that_cannot_be_listed_fails_the_open)
{
    ScratchDir dir("vfs-missing");
    auto vfs = open_game_folder(dir / "nothing");
    ASSERT_FALSE(vfs);
    EXPECT_EQ(vfs.error().kind, IoError::Kind::NotFound);
    auto data = open_game_data(dir / "nothing");
    ASSERT_FALSE(data);
    // open_game_data reports the same failure as plain text.
    EXPECT_EQ(data.error(), vfs.error().text());
}

// An executable of 4 bytes carrying a pack of two entries, worked out by hand:
//   0  "MZ!!"
//   4  header   "VASKPACK" 01 00 00 00 | 02 00 00 00
//   20 entry    07 00 "a/b.txt" | offset 64 | size 3
//   45 entry    05 00 "empty"   | offset 67 | size 0
//   68 data     "abc"
//   71 trailer  04 00 .. 00 | "VASKPAK1"           (87 bytes in all)
std::vector<uint8_t> hand_packed()
{
    // The table takes (18 + 7) + (18 + 5) = 48 bytes, so data starts 16 + 48 = 64 after the
    // header: 0x40, and 0x43 behind the three bytes of "abc".
    std::string s = "MZ!!";
    s += std::string("VASKPACK") + std::string("\x01\x00\x00\x00\x02\x00\x00\x00", 8);
    s += std::string("\x07\x00", 2) + "a/b.txt" + std::string("\x40\0\0\0\0\0\0\0", 8) +
         std::string("\x03\0\0\0\0\0\0\0", 8);
    s += std::string("\x05\x00", 2) + "empty" + std::string("\x43\0\0\0\0\0\0\0", 8) + std::string(8, '\0');
    s += "abc";
    s += std::string("\x04\0\0\0\0\0\0\0", 8) + "VASKPAK1";
    return std::vector<uint8_t>(s.begin(), s.end());
}

TEST(PackVfs, reads_a_hand_built_pack)
{
    ScratchDir dir("vfs-pack");
    auto bytes = hand_packed();
    ASSERT_EQ(bytes.size(), 87u);
    write_test_file(dir / "game.exe", bytes);

    auto opened = open_pack(dir / "game.exe");
    ASSERT_TRUE(opened) << opened.error().text();
    ASSERT_TRUE(opened->has_value());
    const Vfs& vfs = **opened;
    EXPECT_EQ(vfs.kind(), Vfs::Kind::Pack);
    EXPECT_EQ(vfs.description(), "2 files packed into " + (dir / "game.exe").string());
    // Spans hold positions in the file: the stored offset 64 plus the header's position 4.
    EXPECT_EQ(vfs.pack_entries().at("a/b.txt"), (PackSpan{68, 3}));
    EXPECT_EQ(file_text(*vfs_read(vfs, "\\A\\B.TXT")), "abc");
    auto empty = vfs_read(vfs, "empty");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());
    EXPECT_EQ(vfs_read(vfs, "A/c.txt").error().text(), "game file not found: A/c.txt");
    EXPECT_EQ(vfs_list(vfs, "A"), std::vector<std::string>{"a/b.txt"});
}

TEST(PackVfs, a_later_entry_of_the_same_name_wins_and_bad_utf8_names_are_replaced)
{
    ScratchDir dir("vfs-pack-dup");
    std::string s = "VASKPACK" + std::string("\x01\0\0\0\x03\0\0\0", 8);
    // Table: 3 entries of 1-byte names = 3 x 19 = 57; data from 16 + 57 = 73.
    s += std::string("\x01\x00", 2) + "x" + std::string("\x49\0\0\0\0\0\0\0", 8) + std::string("\x01\0\0\0\0\0\0\0", 8);
    s += std::string("\x01\x00", 2) + "x" + std::string("\x4a\0\0\0\0\0\0\0", 8) + std::string("\x01\0\0\0\0\0\0\0", 8);
    s += std::string("\x01\x00", 2) + "\xff" + std::string("\x49\0\0\0\0\0\0\0", 8) +
         std::string("\x02\0\0\0\0\0\0\0", 8);
    s += "12";
    s += std::string(8, '\0') + "VASKPAK1";
    write_test_file(dir / "dup.exe", s);
    auto opened = open_pack(dir / "dup.exe");
    ASSERT_TRUE(opened && opened->has_value()) << (opened ? "" : opened.error().text());
    EXPECT_EQ(file_text(*vfs_read(**opened, "x")), "2");
    // The name byte 0xff is not valid UTF-8 and is stored as U+FFFD, written here in its three
    // bytes.
    EXPECT_EQ(file_text(*vfs_read(**opened, "\xEF\xBF\xBD")), "12");
    // The count comes from the table, so the repeated name is included although only two names can
    // be read.
    EXPECT_EQ((*opened)->description(), "3 files packed into " + (dir / "dup.exe").string());
}

TEST(PackVfs, files_without_a_trailer_carry_no_pack)
{
    ScratchDir dir("vfs-nopack");
    auto full = hand_packed();
    // Having no pack is a normal result and not an error: the call succeeds with an empty
    // optional. Fifteen bytes are one short of a trailer, and the magic must match byte for byte.
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"15 bytes", std::vector<uint8_t>(full.end() - 15, full.end())},
        {"other last bytes", std::vector<uint8_t>(full.begin(), full.end() - 1)},
        {"magic in lower case",
         [&] {
             auto b = full;
             b.back() = 'l';
             b[b.size() - 2] = 'k';
             return b;
         }()},
    };
    for (const auto& c : cases) {
        write_test_file(dir / "plain.exe", c.bytes);
        auto r = open_pack(dir / "plain.exe");
        ASSERT_TRUE(r) << c.what << ": " << r.error().text();
        EXPECT_FALSE(r->has_value()) << c.what;
        auto e = open_embedded_data(Expected<fs::path, std::string>(dir / "plain.exe"));
        ASSERT_TRUE(e) << c.what;
        EXPECT_FALSE(e->has_value()) << c.what;
    }
}

TEST(PackVfs, damaged_packs_are_refused_at_open)
{
    ScratchDir dir("vfs-damaged");
    // Overwrites one 8-byte little-endian field in place.
    auto set_u64 = [](std::vector<uint8_t>& b, size_t at, uint64_t v) {
        for (int i = 0; i < 8; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    // Each case damages one field of hand_packed: 71 is the trailer's offset, 16 the entry count,
    // 29 and 37 the offset and size of "a/b.txt", 52 the offset of "empty". Data must end by 71: a
    // size of 4 gives 68 + 4 = 72, one too many. The overflow case stores 2^64 - 2, which wraps to
    // a small number when the size 3 is added, so a plain sum would pass.
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
        IoError::Kind kind;
        std::string text;  // empty: any text
    } cases[] = {
        {"trailer offset past the end", [&](auto& b) { set_u64(b, 71, 1000); }, IoError::Kind::UnexpectedEof, ""},
        {"trailer offset inside the trailer", [&](auto& b) { set_u64(b, 71, 75); }, IoError::Kind::UnexpectedEof, ""},
        {"bad header magic", [](auto& b) { b[4] = 'X'; }, IoError::Kind::InvalidData,
         "pack trailer points at bad header"},
        {"more entries than the table holds", [](auto& b) { b[16] = 9; }, IoError::Kind::UnexpectedEof, ""},
        {"entry running past the trailer", [&](auto& b) { set_u64(b, 37, 4); }, IoError::Kind::InvalidData,
         "pack entry \"a/b.txt\" runs past the end of the pack"},
        {"entry offset that overflows", [&](auto& b) { set_u64(b, 29, ~uint64_t{0} - 1); }, IoError::Kind::InvalidData,
         "pack entry \"a/b.txt\" runs past the end of the pack"},
        {"empty entry past the trailer", [&](auto& b) { set_u64(b, 52, 68); }, IoError::Kind::InvalidData,
         "pack entry \"empty\" runs past the end of the pack"},
    };
    for (const auto& c : cases) {
        auto b = hand_packed();
        c.damage(b);
        write_test_file(dir / "bad.exe", b);
        auto r = open_pack(dir / "bad.exe");
        ASSERT_FALSE(r) << c.what;
        EXPECT_EQ(r.error().kind, c.kind) << c.what << ": " << r.error().text();
        if (!c.text.empty()) {
            EXPECT_EQ(r.error().text(), c.text) << c.what;
        }
        // The trailer is present in these files, so the damage has to be reported and not taken
        // for a program without a pack.
        auto e = open_embedded_data(Expected<fs::path, std::string>(dir / "bad.exe"));
        ASSERT_FALSE(e) << c.what;
        EXPECT_EQ(e.error(), "embedded data is damaged: " + r.error().text());
    }
}

TEST(PackVfs, a_damaged_name_is_escaped_and_cut_in_the_message)
{
    ScratchDir dir("vfs-garbage");
    // One entry whose 40,000-byte name is binary noise and whose span runs past the pack.
    std::string name(40000, '\0');
    // 131 is odd, so the sequence runs through all 256 byte values, control characters and broken
    // UTF-8 among them.
    for (size_t i = 0; i < name.size(); ++i) name[i] = static_cast<char>((i * 131 + 7) % 256);
    std::string s = "MZ" + std::string("VASKPACK") + std::string("\x01\0\0\0\x01\0\0\0", 8);
    // The length 0x9c40 is 40000. The offset has only its top byte set, 2^56, so the entry fails
    // even with size 0.
    s += std::string("\x40\x9c", 2) + name + std::string(7, '\0') + "\x01" + std::string(8, '\0');
    s += std::string("\x02\0\0\0\0\0\0\0", 8) + "VASKPAK1";
    write_test_file(dir / "bad.exe", std::vector<uint8_t>(s.begin(), s.end()));
    auto e = open_embedded_data(Expected<fs::path, std::string>(dir / "bad.exe"));
    ASSERT_FALSE(e);
    EXPECT_LT(e.error().size(), 500u) << e.error();
    // Tests c >= 0 because char may be signed, in which case bytes from 0x80 up are negative and
    // would count as control characters.
    EXPECT_TRUE(std::none_of(e.error().begin(), e.error().end(), [](char c) { return c >= 0 && c < 0x20; }))
        << e.error();
    EXPECT_NE(e.error().find(" bytes) runs past the end of the pack"), std::string::npos) << e.error();
}

TEST(PackVfs, an_empty_entry_right_at_the_trailer_is_fine)
{
    ScratchDir dir("vfs-edge");
    auto b = hand_packed();
    // "empty" already sits at offset 67 = where the trailer begins.
    write_test_file(dir / "ok.exe", b);
    auto r = open_pack(dir / "ok.exe");
    ASSERT_TRUE(r && r->has_value());
    // 67 + 4 = 71 is exactly where the trailer begins. The limit is inclusive, so an entry may end
    // there; one byte further is refused.
    EXPECT_EQ((*r)->pack_entries().at("empty"), (PackSpan{71, 0}));
}

TEST(PackVfs, embedded_data_reports_an_unknown_or_unopenable_executable)
{
    ScratchDir dir("vfs-embedded");
    // The argument is itself a result: when the program could not learn its own path, that error
    // is passed on unchanged, while a file that cannot be opened gets the "damaged" prefix.
    auto unknown = open_embedded_data(Expected<fs::path, std::string>(Unexpected{std::string("no /proc")}));
    ASSERT_FALSE(unknown);
    EXPECT_EQ(unknown.error(), "no /proc");
    auto missing = open_embedded_data(Expected<fs::path, std::string>(dir / "gone.exe"));
    ASSERT_FALSE(missing);
    EXPECT_TRUE(missing.error().starts_with("embedded data is damaged: ")) << missing.error();
}

TEST(PackVfs, concurrent_reads_each_get_their_own_bytes)
{
    ScratchDir dir("vfs-threads");
    write_test_file(dir / "game.exe", hand_packed());
    auto opened = open_pack(dir / "game.exe");
    ASSERT_TRUE(opened && opened->has_value());
    const Vfs vfs = **opened;  // a copy shares the open file
    // Threads only count failures, and the check waits until all have joined.
    std::atomic<int> bad{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            // 4 threads with 500 reads each go through the same open file. If a read moved a
            // shared file position without protection, one thread could receive bytes from the
            // wrong place.
            for (int i = 0; i < 500; ++i) {
                auto r = vfs_read(vfs, "a/b.txt");
                if (!r || file_text(*r) != "abc") ++bad;
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(bad.load(), 0);
}

}  // namespace
}  // namespace vask
