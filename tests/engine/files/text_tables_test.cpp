#include "engine/files/text_tables.hpp"

#include <gtest/gtest.h>

#include "tools/pack_fixture.hpp"
#include "tools/qj3_writer.hpp"

namespace vask {
namespace {

class TextTables : public ::testing::Test {
protected:
    ScratchDir dir{"text-tables"};
    void TearDown() override { set_scramble_key(kDefaultScrambleKey); }
    Vfs open() const { return open_game_folder(dir.path()).value(); }
};

TEST_F(TextTables, learns_the_key_from_the_shared_text_table)
{
    // Two lines "A\n", "B" scrambled with 0x5A, by hand: the first record's
    // last byte 0x50 is '\n' ^ 0x5A.
    write_test_file(dir / "Text/Generic.QJ3", std::string("\x02\x00\x02\x00\x1b\x50\x01\x00\x18", 9));
    auto choice = install_scramble_key(open());
    EXPECT_TRUE(choice.learned);
    EXPECT_EQ(choice.key, 0x5A);
    EXPECT_EQ(scramble_key(), 0x5A);
    EXPECT_EQ(read_text_file_lines(open(), "text\\generic"), (LineFile{"A", "B"}));
}

TEST_F(TextTables, keeps_the_built_in_key_without_a_usable_shared_table)
{
    set_scramble_key(0x11);
    auto missing = install_scramble_key(open());
    EXPECT_FALSE(missing.learned);
    EXPECT_EQ(scramble_key(), kDefaultScrambleKey);

    set_scramble_key(0x11);
    write_test_file(dir / "Text/generic.qj3", write_line_file({"only one line"}, 0x33));
    auto one_line = install_scramble_key(open());
    EXPECT_FALSE(one_line.learned);
    EXPECT_EQ(one_line.key, kDefaultScrambleKey);
    EXPECT_EQ(scramble_key(), kDefaultScrambleKey);
}

TEST_F(TextTables, every_failure_reads_as_an_empty_table)
{
    write_test_file(dir / "Text/menu1.qj3", write_line_file({"Play", "Quit"}, kDefaultScrambleKey));
    write_test_file(dir / "Text/broken.qj3", std::string("\x05\x00", 2));
    EXPECT_EQ(read_text_file_lines(open(), "Text\\menu1"), (LineFile{"Play", "Quit"}));
    EXPECT_TRUE(read_text_file_lines(open(), "Text/broken").empty());
    EXPECT_TRUE(read_text_file_lines(open(), "Text/missing").empty());
    EXPECT_TRUE(read_text_file_lines(open(), "Text/menu1.qj3").empty());  // the extension is added
}

}  // namespace
}  // namespace vask
