/*
 * Checks parse_omt, the lookup and data access that work on its result, and write_omt, which
 * builds archives for the tests. A hand-written byte array anchors the format: the parser must
 * read it and the writer must reproduce it. Other tests then build their input with the writer, or
 * by cutting or patching bytes. error_text turns a parse into one string, so success and failure
 * are compared in the same way. The tests share only constant data, so they can run in any order.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "omt/omt.hpp"
#include "tools/omt_writer.hpp"

namespace vask {
namespace {

// The left operand is taken by value and grown, so a chain of pieces leaves the named vectors
// unchanged.
std::vector<uint8_t> operator+(std::vector<uint8_t> a, const std::vector<uint8_t>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Copies the characters byte for byte and adds no terminator, so offsets can be counted straight
// from the literal.
std::vector<uint8_t> str(std::string_view s)
{
    return {s.begin(), s.end()};
}

// One "Wave" entry (id 7, "h\xE9", data "abc" at 8) and one free block (0x10, 0x20).
// Field starts: type count 11, type code 15, entry count 19, id 23, offset 27,
// size 31, name length 35, name 36, free-block count 38, its offset 42, its size 46.
// clang-format off
const std::vector<uint8_t> one_entry = str("0MF2") + std::vector<uint8_t>{0, 0, 0, 11} + str("abc") +
    std::vector<uint8_t>{0, 0, 0, 1} + str("Wave") + std::vector<uint8_t>{
        0, 0, 0, 1,        // entry count
        0, 0, 0, 7,        // id
        0, 0, 0, 8,        // offset
        0, 0, 0, 3,        // size
        2, 'h', 0xE9,      // name
        0, 0, 0, 1,        // free-block count
        0, 0, 0, 0x10,     // its offset
        0, 0, 0, 0x20};    // its size
// clang-format on

std::string error_text(std::vector<uint8_t> bytes)
{
    // A successful parse gives "parsed", which lets one EXPECT_EQ cover accepted and refused input
    // alike.
    auto r = parse_omt(std::move(bytes));
    return r ? std::string("parsed") : r.error().text();
}

TEST(OmtArchive, reads_a_hand_built_layout_and_the_writer_reproduces_it)
{
    // The last field starts at 46 and takes 4 bytes. A different total would mean the offsets
    // listed above no longer hold, and the truncation test relies on them.
    ASSERT_EQ(one_entry.size(), 50u);
    auto r = parse_omt(one_entry);
    ASSERT_TRUE(r) << r.error().text();
    const OmtArchive& a = r.value();
    ASSERT_EQ(a.entries.size(), 1u);
    const OmtEntry& e = a.entries[0];
    EXPECT_EQ(type_code_view(e.type_code), "Wave");
    EXPECT_EQ(e.id, 7u);
    EXPECT_EQ(e.offset, 8u);
    EXPECT_EQ(e.size, 3u);
    EXPECT_EQ(e.name, "h\xC3\xA9");  // Latin-1 0xE9 held as U+00E9
    auto data = resource_data(a, e);
    EXPECT_EQ(std::string(data.begin(), data.end()), "abc");
    ASSERT_EQ(a.free_blocks.size(), 1u);
    EXPECT_EQ(a.free_blocks[0].offset, 0x10u);
    EXPECT_EQ(a.free_blocks[0].size, 0x20u);
    EXPECT_EQ(a.bytes, one_entry);

    // The writer takes the name as raw Latin-1 bytes, while the parser returns UTF-8. It is given
    // no offsets for the entry, so equality also proves that it places the data at 8 and the
    // directory at 11.
    EXPECT_EQ(write_omt({{"Wave", 7, "h\xE9", str("abc")}}, {{0x10, 0x20}}), one_entry);
}

TEST(OmtArchive, an_archive_without_types_or_free_blocks_is_empty)
{
    // Directory offset 8 points right behind the header, where a type count of 0 is followed
    // directly by a free-block count of 0.
    auto r = parse_omt(str("0MF2") + std::vector<uint8_t>{0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0});
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->entries.empty());
    EXPECT_TRUE(r->free_blocks.empty());
}

TEST(OmtArchive, refuses_files_without_the_magic)
{
    // Covers no bytes at all, a magic one character short, a wrong last digit, and the letter O in
    // place of the leading digit 0.
    for (auto bytes : {std::vector<uint8_t>{}, str("0MF"), str("0MF1\0\0\0\x08"), str("OMF2\0\0\0\x08")})
        EXPECT_EQ(error_text(bytes), "not an OMT file (missing 0MF2 magic)");
}

TEST(OmtArchive, a_file_cut_anywhere_names_the_field_and_where_it_should_begin)
{
    struct Field {
        size_t start, size;
        const char* what;
    } fields[] = {{4, 4, "directory offset"},  {11, 4, "type count"},        {15, 4, "type code"},
                  {19, 4, "entry count"},      {23, 4, "entry id"},          {27, 4, "entry offset"},
                  {31, 4, "entry size"},       {35, 1, "name length"},       {36, 2, "entry name"},
                  {38, 4, "free-block count"}, {42, 4, "free-block offset"}, {46, 4, "free-block size"}};
    // Starts at 4 to leave the magic whole and stops at 49 because all 50 bytes parse.
    for (size_t cut = 4; cut < one_entry.size(); ++cut) {
        const Field* f = nullptr;
        // Picks the first field that ends beyond the cut. With cut 13 the directory offset ends at
        // 8 and fits, but the type count ends at 15, so the error names the type count at 0xb.
        // Cuts 8 to 10 fall in the entry data and give the same answer, because the directory is
        // read before any data is looked at.
        for (const auto& field : fields)
            if (!f && field.start + field.size > cut) f = &field;
        ASSERT_NE(f, nullptr);
        std::vector<uint8_t> bytes(one_entry.begin(), one_entry.begin() + static_cast<std::ptrdiff_t>(cut));
        EXPECT_EQ(error_text(bytes), fmt::format("truncated {} at offset {:#x}", f->what, f->start)) << cut;
    }
    EXPECT_EQ(error_text(str("0MF2\0\0\0")), "truncated directory offset at offset 0x4");
}

TEST(OmtArchive, a_directory_offset_past_the_end_is_a_truncated_type_count)
{
    // The file has only 8 bytes, and the error must repeat the stored offset in full rather than a
    // clamped one.
    EXPECT_EQ(error_text(str("0MF2") + std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xF0}),
              "truncated type count at offset 0xfffffff0");
}

TEST(OmtArchive, entry_data_must_end_inside_the_file)
{
    // Builds a valid archive, then overwrites where its entry claims to lie, so the bounds check
    // is the only thing that can fail. Header 8, data 4, type count, type code, entry count and id
    // put the offset field at byte 28 and the size at 32.
    auto with_entry = [](std::string type, uint32_t offset, uint32_t size) {
        auto bytes = write_omt({{type, 9, "x", str("abcd")}});
        // The only entry's offset and size sit right after its id.
        const size_t at = 8 + 4 + 4 + 4 + 4 + 4;
        // Numbers are big-endian, so i = 0 writes the top byte with a shift of 24.
        for (int i = 0; i < 4; ++i) {
            bytes[at + i] = static_cast<uint8_t>(offset >> (24 - 8 * i));
            bytes[at + 4 + i] = static_cast<uint8_t>(size >> (24 - 8 * i));
        }
        return bytes;
    };
    // Patching never changes the length, so a dummy call can measure it: 42 bytes here, as the
    // type code has 4 characters and the name has 1.
    const uint32_t len = static_cast<uint32_t>(with_entry("Canv", 0, 0).size());
    EXPECT_EQ(error_text(with_entry("Canv", len - 4, 4)), "parsed");
    // An empty entry may begin exactly at the end of the file.
    EXPECT_EQ(error_text(with_entry("Canv", len, 0)), "parsed");
    // 38 + 5 is 43, one byte past the end.
    EXPECT_EQ(error_text(with_entry("Canv", len - 4, 5)), "resource Canv #9 points outside the file");
    // In 32 bits this sum would wrap round to 1 and seem to fit, so the check must not overflow.
    EXPECT_EQ(error_text(with_entry("Canv", 0xFFFFFFFF, 2)), "resource Canv #9 points outside the file");
    // A space and a control character in the type code are both shown as question marks in the
    // message.
    EXPECT_EQ(error_text(with_entry(std::string("W v\x01", 4), len, 1)), "resource W?v? #9 points outside the file");
    // 0x7F and 0xFF are replaced, while ~ and ! mark the ends of the range that is shown as it is.
    EXPECT_EQ(error_text(with_entry("\x7F\xFF~!", len, 1)), "resource ?\?~! #9 points outside the file");
}

TEST(OmtArchive, finds_the_first_entry_with_the_type_and_the_exact_name)
{
    // Ids 1 and 4 share type and name, id 2 differs from them only in type, and id 3 only in the
    // case of one letter.
    auto r = parse_omt(write_omt({{"Canv", 1, "Background", str("1")},
                                  {"Wave", 2, "Background", str("2")},
                                  {"Canv", 3, "background", str("3")},
                                  {"Canv", 4, "Background", str("4")},
                                  {"Canv", 5, "caf\xE9", str("5")}}));
    ASSERT_TRUE(r);
    // Types are grouped in the order they first appear.
    ASSERT_EQ(r->entries.size(), 5u);
    // Directory order is 1, 3, 4, 5, 2: the Wave entry moves behind the last Canv entry.
    EXPECT_EQ(r->entries[3].id, 5u);
    EXPECT_EQ(r->entries[4].id, 2u);

    // Gives -1 when nothing matches, a value none of the ids used here can have.
    auto id_of = [&](std::string_view type, std::string_view name) {
        const OmtEntry* e = find_resource(r.value(), type, name);
        return e ? static_cast<int>(e->id) : -1;
    };
    EXPECT_EQ(id_of("Canv", "Background"), 1);
    EXPECT_EQ(id_of("Wave", "Background"), 2);
    EXPECT_EQ(id_of("Canv", "background"), 3);
    EXPECT_EQ(id_of("Canv", "BACKGROUND"), -1);
    EXPECT_EQ(id_of("Canv", "Backgroun"), -1);
    // The lookup takes the UTF-8 form that the parser stores, not the single byte given to the
    // writer.
    EXPECT_EQ(id_of("Canv", "caf\xC3\xA9"), 5);
    EXPECT_EQ(id_of("Text", "Background"), -1);
    const OmtEntry* e = find_resource(r.value(), "Wave", "Background");
    ASSERT_NE(e, nullptr);
    // The data must still be the Wave entry's own, although its place in the directory differs
    // from its place in the writer's input.
    auto d = resource_data(r.value(), *e);
    EXPECT_EQ(std::string(d.begin(), d.end()), "2");
}

}  // namespace
}  // namespace vask
