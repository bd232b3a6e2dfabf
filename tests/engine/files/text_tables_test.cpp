/*
 * Covers reading scrambled line files: learning the key from the shared text table, looking up
 * tables by name, and parsing scripts kept in the same format. The key learned from
 * Text/generic.qj3 is passed on to each read, either directly or as a TextKey resource in the
 * World. Without a usable shared table the built-in key applies.
 */
#include "engine/files/text_tables.hpp"

#include <gtest/gtest.h>

#include "platform/app.hpp"
#include "tools/pack_fixture.hpp"
#include "tools/qj3_writer.hpp"

namespace vask {
namespace {

class TextTables : public ::testing::Test {
protected:
    ScratchDir dir{"text-tables"};
    // Opens the folder anew on each call. A Vfs lists its files when it is opened, so one kept
    // from before a write would not know the new file.
    Vfs open() const { return open_game_folder(dir.path()).value(); }
};

TEST_F(TextTables, learns_the_key_from_the_shared_text_table)
{
    // Two lines "A\n", "B" scrambled with 0x5A, by hand: the first record's
    // last byte 0x50 is '\n' ^ 0x5A.
    write_test_file(dir / "Text/Generic.QJ3", std::string("\x02\x00\x02\x00\x1b\x50\x01\x00\x18", 9));
    // The nine bytes are a 16-bit line count of 2, then a 16-bit length before each line: 1b 50
    // and 18. With 0x5A, 0x1b becomes 'A' and 0x18 becomes 'B'.
    const TextKey choice = learn_text_key_from(open());
    EXPECT_TRUE(choice.learned);
    EXPECT_EQ(choice.key, 0x5A);
    EXPECT_EQ(read_text_file_lines(open(), "text\\generic", choice.key), (LineFile{"A", "B"}));
}

TEST_F(TextTables, keeps_the_built_in_key_without_a_usable_shared_table)
{
    const TextKey missing = learn_text_key_from(open());
    EXPECT_FALSE(missing.learned);
    EXPECT_EQ(missing.key, kDefaultScrambleKey);

    // A table of one line gives no key, so the answer is the default and not the 0x33 it was
    // written with.
    write_test_file(dir / "Text/generic.qj3", write_line_file({"only one line"}, 0x33));
    const TextKey one_line = learn_text_key_from(open());
    EXPECT_FALSE(one_line.learned);
    EXPECT_EQ(one_line.key, kDefaultScrambleKey);
}

TEST_F(TextTables, every_failure_reads_as_an_empty_table)
{
    write_test_file(dir / "Text/menu1.qj3", write_line_file({"Play", "Quit"}, kDefaultScrambleKey));
    // Announces five lines and then ends.
    write_test_file(dir / "Text/broken.qj3", std::string("\x05\x00", 2));
    const uint8_t key = kDefaultScrambleKey;
    EXPECT_EQ(read_text_file_lines(open(), "Text\\menu1", key), (LineFile{"Play", "Quit"}));
    EXPECT_TRUE(read_text_file_lines(open(), "Text/broken", key).empty());
    EXPECT_TRUE(read_text_file_lines(open(), "Text/missing", key).empty());
    EXPECT_TRUE(read_text_file_lines(open(), "Text/menu1.qj3", key).empty());  // the extension is added
}

TEST_F(TextTables, a_missing_table_differs_from_one_that_is_no_line_file)
{
    write_test_file(dir / "Text/broken.qj3", std::string("\x05\x00", 2));
    // Tells the two failures apart, which read_text_file_lines does not: an empty table for a file
    // that cannot be parsed, nullopt for one that is not there.
    EXPECT_EQ(find_text_table(open(), "Text/broken", kDefaultScrambleKey), LineFile{});
    EXPECT_EQ(find_text_table(open(), "Text/missing", kDefaultScrambleKey), std::nullopt);
}

TEST_F(TextTables, the_world_reads_with_its_learned_key)
{
    write_test_file(dir / "Text/menu1.qj3", write_line_file({"Resume", "Help"}, 0x5A));
    World world;
    EXPECT_TRUE(read_text_table(world, "Text/menu1").empty());  // no game data
    // The World needs both resources: the Vfs to find the file and the TextKey to unscramble it.
    world.insert_resource(open());
    world.insert_resource(TextKey{0x5A, true});
    EXPECT_EQ(text_key(world), 0x5A);
    EXPECT_EQ(read_text_table(world, "Text/menu1"), (LineFile{"Resume", "Help"}));
}

TEST(ScriptFiles, a_script_reads_with_the_key_it_was_written_with)
{
    const std::vector<uint8_t> bytes = write_line_file({"idle\t1", "scene\tmenu01"}, 0x5A);
    const auto commands = read_script(bytes, 0x5A);
    ASSERT_TRUE(commands);
    EXPECT_EQ(*commands, (std::vector<ScriptCommand>{cmd::Idle{1.0f}, cmd::Scene{"menu01"}}));
    // The wrong key must fail instead of returning garbled commands.
    EXPECT_FALSE(read_script(bytes, 0x33));
    const auto bad = read_script(write_line_file({"idle\t1", "walk\t3"}, 0x5A), 0x5A);
    ASSERT_FALSE(bad);
    // The error counts lines from 1 and quotes the command it does not know.
    EXPECT_NE(bad.error().to_string().find("line 2: walk"), std::string::npos) << bad.error().to_string();
}

}  // namespace
}  // namespace vask
