/*
 * Checks the scrambled text line format and the printing of record tags against bytes laid out by
 * hand. A line file is a 16-bit count followed by length-prefixed records whose text bytes are
 * XORed with a one-byte key, while counts and lengths stay plain. The read tests fix the layout
 * with literal bytes first, then use the writers to cover more texts and keys. Failure tests
 * compare the exact message and offset, so rewording an error breaks them.
 */
#include "gamedata/qj3.hpp"

#include <gtest/gtest.h>

#include "tools/qj3_writer.hpp"

namespace vask {
namespace {

using Bytes = std::vector<uint8_t>;

// Turns a result into text so that a failed assertion prints the reader's own message.
std::string error_text(const GamedataResult<LineFile>& r)
{
    return r ? std::string("<ok>") : r.error().to_string();
}

TEST(LineFile, reads_and_writes_a_layout_worked_by_hand)
{
    // Key 0x20: "Hi\n" -> 68 49 2A, "é" (0xE9) -> C9.
    const Bytes bytes{0x02, 0x00, 0x03, 0x00, 0x68, 0x49, 0x2A, 0x01, 0x00, 0xC9};
    auto lines = read_line_file(bytes, 0x20);
    ASSERT_TRUE(lines) << error_text(lines);
    EXPECT_EQ(*lines, (LineFile{"Hi", "\xC3\xA9"}));
    // The writer adds a newline to each line but the last, so "Hi" gets length 3. The last line
    // gets length 1, because lengths count stored Latin-1 bytes and not the two UTF-8 bytes of
    // "é".
    EXPECT_EQ(write_line_file({"Hi", "\xC3\xA9"}, 0x20), bytes);
}

TEST(LineFile, decodes_each_record_exactly)
{
    // Records are given raw, newline included, because write_line_file takes lines without their
    // newlines and could not express a last record that ends in one.
    struct Case {
        std::vector<std::string> records;  // as stored, before scrambling
        LineFile lines;
    };
    const Case cases[] = {
        {{}, {}},
        {{"last"}, {"last"}},
        {{"last\n"}, {"last"}},
        {{"a\n", ""}, {"a", ""}},  // an empty last record is an empty last line
        {{"a\n", "\n"}, {"a", ""}},
        {{"two\n\n"}, {"two\n"}},                              // only one newline is removed
        {{"crlf\r\n", "x"}, {"crlf\r", "x"}},                  // the carriage return stays
        {{" \tpadded \n", "y"}, {" \tpadded ", "y"}},          // spaces and tabs stay
        {{"\n", "\n", "z"}, {"", "", "z"}},                    // empty lines in the middle
        {{"\xC2\x92\xC3\xBF\x7F"}, {"\xC2\x92\xC3\xBF\x7F"}},  // 0x92 stays U+0092, not a Windows-1252 letter
    };
    // Key 0x00 leaves the bytes as they are and 0xFF flips every bit; the decoded lines must not
    // depend on the key.
    for (uint8_t key : {uint8_t{0x00}, uint8_t{0x5A}, uint8_t{0xFF}}) {
        for (const auto& c : cases) {
            auto lines = read_line_file(write_line_records(c.records, key), key);
            ASSERT_TRUE(lines) << error_text(lines);
            EXPECT_EQ(*lines, c.lines) << "key " << int(key) << ", first record of " << c.records.size();
        }
    }
}

TEST(LineFile, reports_truncation_and_inconsistency)
{
    // Truncated errors name the offset where the incomplete item starts, not where the bytes run
    // out: a count starts at 0, the first length at 2 and its text at 4. Format errors mean the
    // bytes suffice but contradict the count or the newline rule, with lines numbered from one.
    struct Case {
        Bytes bytes;
        GamedataError::Kind kind;
        std::string text;
    };
    using K = GamedataError::Kind;
    // Key 0: stored bytes are the text bytes.
    const Case cases[] = {
        {{}, K::Truncated, "truncated line count at offset 0x0"},
        {{0x01}, K::Truncated, "truncated line count at offset 0x0"},
        {{0x01, 0x00, 0x05}, K::Truncated, "truncated line length at offset 0x2"},
        {{0x01, 0x00, 0x05, 0x00, 'a', 'b'}, K::Truncated, "truncated line at offset 0x4"},
        {{0x02, 0x00, 0x02, 0x00, 'a', '\n'}, K::Truncated, "truncated line length at offset 0x6"},
        {{0x02, 0x00, 0x02, 0x00, 'a', '\n', 0x09, 0x00, 'x'}, K::Truncated, "truncated line at offset 0x8"},
        {{0x00, 0x00, 1, 2, 3}, K::Format, "3 trailing bytes after 0 lines"},
        {{0x01, 0x00, 0x01, 0x00, 'a', 0xEE}, K::Format, "1 trailing bytes after 1 lines"},
        {{0x02, 0x00, 0x01, 0x00, 'a', 0x01, 0x00, 'b'}, K::Format, "line 1 of 2 has no newline"},
        {{0x03, 0x00, 0x01, 0x00, '\n', 0x00, 0x00, 0x00, 0x00}, K::Format, "line 2 of 3 has no newline"},
    };
    for (const auto& c : cases) {
        auto lines = read_line_file(c.bytes, 0);
        ASSERT_FALSE(lines) << c.text;
        EXPECT_EQ(lines.error().kind, c.kind) << c.text;
        EXPECT_EQ(lines.error().to_string(), c.text);
    }
    // A count of zero with nothing after it is a valid empty file, unlike input with no bytes,
    // which lacks the count.
    EXPECT_TRUE(read_line_file(Bytes{0x00, 0x00}, 0));
    EXPECT_EQ(fmt::format("{}", GamedataError::truncated("line", 255)), "truncated line at offset 0xff");
    EXPECT_EQ(fmt::format("{}", GamedataError::io("no such file")), "I/O error: no such file");
}

TEST(LineFile, learns_the_key_a_file_was_written_with)
{
    // The first of two records ends in a newline, stored here as 0x0A ^ 0x5C = 0x56, which gives
    // the key away. A single line carries no newline, so nothing can be learned from it.
    const Bytes two = write_line_file({"first", "second"}, 0x5C);
    EXPECT_EQ(learn_scramble_key(two), uint8_t{0x5C});

    EXPECT_EQ(learn_scramble_key(write_line_file({"only"}, 0x5C)), std::nullopt);
    EXPECT_EQ(learn_scramble_key(Bytes{}), std::nullopt);
    // The guessed key must read the file: a broken first line gives nothing.
    Bytes damaged = two;
    // This cuts the last byte of "second" and leaves the first record whole, so an intact first
    // newline is not enough to accept a key.
    damaged.pop_back();
    EXPECT_EQ(learn_scramble_key(damaged), std::nullopt);

    auto lines = read_line_file(two, *learn_scramble_key(two));
    ASSERT_TRUE(lines);
    EXPECT_EQ(*lines, (LineFile{"first", "second"}));
}

TEST(LineFile, unscrambles_to_utf8_and_keeps_the_newline)
{
    // Works on the bytes of one record; unlike read_line_file it leaves the newline in place.
    EXPECT_EQ(unscramble_line(Bytes{0xE9 ^ 0x33, '\n' ^ 0x33}, 0x33), "\xC3\xA9\n");
}

TEST(LineFile, text_table_paths_use_forward_slashes_and_the_extension)
{
    // Backslashes become slashes and the extension is added, but letter case is kept.
    EXPECT_EQ(text_file_path("Text\\menu1"), "Text/menu1.qj3");
    EXPECT_EQ(text_file_path("Text/menu1"), "Text/menu1.qj3");
    EXPECT_EQ(text_file_path("text\\props"), "text/props.qj3");
}

TEST(TagText, gives_the_tag_only_when_it_is_valid_utf8)
{
    struct Case {
        Bytes tag;
        std::string text;
    };
    // One bad sequence replaces the whole tag with four question marks, even where the other bytes
    // are plain letters.
    const Case cases[] = {
        {{'C', 'H', 'A', 'R'}, "CHAR"},
        {{0xFF, 0xFF, 0xFF, 0xFF}, "????"},
        {{0xC3, 0xA9, 'a', 'b'}, "\xC3\xA9\x61\x62"},    // "éab"
        {{0xC0, 0x80, 'a', 'b'}, "????"},                // overlong
        {{'a', 'b', 'c', 0xC3}, "????"},                 // cut sequence
        {{0xED, 0xA0, 0x80, 'a'}, "????"},               // surrogate
        {{0xF0, 0x9F, 0x98, 0x80}, "\xF0\x9F\x98\x80"},  // one four-byte character
        {{0, 'A', '\n', 0x1B}, "\\x00A\\n\\x1b"},        // control bytes are shown, not passed on
        {{0xC2, 0x85, 'a', 0x7F}, "\\u{85}a\\x7f"},
    };
    for (const auto& c : cases) EXPECT_EQ(tag_text(c.tag), c.text);
}

}  // namespace
}  // namespace vask
