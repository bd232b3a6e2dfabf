/*
 * Pins the on-disk container layout and the error text that parse_granny_file gives for damaged
 * input. hand_file spells out one valid 136-byte file with literal offsets; most damage cases
 * start from a fresh copy of it, change a field or cut the length, and compare the message through
 * error_of. GrannyBuilder supplies files that are awkward by hand, such as compressed or
 * multi-section ones. Its output is first held byte for byte against hand_file, so the two
 * descriptions of the format check each other. The last test reads words and strings out of parsed
 * sections and checks their bounds.
 */
#include "granny/container.hpp"

#include <gtest/gtest.h>

#include <cstring>

#include "tools/granny_builder.hpp"
#include "tools/oodle0_encoder.hpp"

namespace vask {
namespace {

// Writes v little-endian at an absolute offset, growing the vector when needed. Bytes skipped by
// the growth become zero, which is how hand_file gets the header words it does not set (24 to 31
// and 36 to 39).
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    if (b.size() < at + 4) b.resize(at + 4);
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// A file laid out by hand: 72-byte header, table at 72 (offset 40 from byte 32), one section of
// 8 plain bytes at 116, one relocation at 124 pointing from offset 4 to (0, 0).
std::vector<uint8_t> hand_file()
{
    std::vector<uint8_t> b(kGrannyMagic.begin(), kGrannyMagic.end());
    put32(b, 16, 116);  // header size: 72 + 44
    put32(b, 20, 0);
    put32(b, 32, 6);
    put32(b, 40, 0xDEADBEEF);
    put32(b, 44, 40);
    put32(b, 48, 1);
    put32(b, 52, 0);  // root type (0, 0)
    put32(b, 56, 0);
    put32(b, 60, 0);  // root object (0, 4)
    put32(b, 64, 4);
    put32(b, 68, 0x80000037);
    // In order: compression, data offset, stored size, expanded size, alignment, the two Oodle0
    // stops, relocation offset and relocation count. The tests below patch these at 72 + 4 *
    // index, so 84 is the expanded size.
    const uint32_t entry[11] = {0, 116, 8, 8, 4, 0, 0, 124, 1, 0, 0};
    for (int k = 0; k < 11; ++k) put32(b, 72 + 4 * k, entry[k]);
    const uint8_t data[8] = {'h', 'i', 0, 0, 0xEE, 0xEE, 0xEE, 0xEE};
    // Appending works only because the table ends at 72 + 44 = 116, the data offset that the entry
    // names.
    b.insert(b.end(), data, data + 8);
    put32(b, 124, 4);
    put32(b, 128, 0);
    put32(b, 132, 0);
    return b;
}

std::string error_of(std::span<const uint8_t> bytes)
{
    auto r = parse_granny_file(bytes);
    return r.has_value() ? "ok" : r.error().message();
}

TEST(GrannyContainer, reads_a_file_laid_out_by_hand_and_the_builder_writes_the_same_bytes)
{
    const auto bytes = hand_file();
    auto f = parse_granny_file(bytes);
    // The streamed message is evaluated only when the assertion fails, so error() is not called on
    // a good result.
    ASSERT_TRUE(f.has_value()) << f.error().message();
    ASSERT_EQ(f->sections.size(), 1u);
    EXPECT_EQ(f->sections[0].data, std::vector<uint8_t>({'h', 'i', 0, 0, 0xEE, 0xEE, 0xEE, 0xEE}));
    EXPECT_EQ(f->sections[0].relocation_offset, 124u);
    EXPECT_EQ(f->sections[0].alignment, 4u);
    EXPECT_EQ(f->crc, 0xDEADBEEFu);
    EXPECT_EQ(f->type_tag, 0x80000037u);
    EXPECT_EQ(f->root_object, (Reference{0, 4}));
    EXPECT_EQ(relocation_at(*f, 0, 4), (Reference{0, 0}));
    // Lookup goes by the exact offset of a pointer; none is stored at 0, so the result is empty.
    EXPECT_EQ(relocation_at(*f, 0, 0), std::nullopt);
    auto s = read_section_string(*f, 0, 0);
    ASSERT_TRUE(s.has_value());
    EXPECT_EQ(*s, "hi");
    EXPECT_EQ(*read_section_u32(*f, 0, 4), 0xEEEEEEEEu);

    GrannyBuilder b(1);
    const Reference block = b.alloc(0, 8);
    b.put_bytes(block, std::vector<uint8_t>{'h', 'i', 0, 0, 0xEE, 0xEE, 0xEE, 0xEE});
    // This must leave the 0xEE bytes at offset 4 alone and only record a relocation, or the final
    // comparison fails.
    b.pointer(block + 4, block);
    b.set_root({0, 0}, {0, 4});
    auto built = b.build();
    put32(built, 40, 0xDEADBEEF);  // the builder writes no CRC
    EXPECT_EQ(built, bytes);
}

TEST(GrannyContainer, damaged_headers_and_tables_give_their_errors)
{
    auto with = [](auto edit) {
        auto b = hand_file();
        edit(b);
        return b;
    };
    auto cut = [](size_t n) {
        auto b = hand_file();
        b.resize(n);
        return b;
    };
    // Truncation messages give the start of the item that did not fit: cut at 70, the type tag at
    // 68 (0x44) has two of its four bytes. The relocation cases need a check that counts the
    // pointer's four bytes without wrapping: 5 + 4 = 9 exceeds 8, while 0xFFFFFFFE + 4 would come
    // out as 2 in 32 bits.
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        std::string message;
    } cases[] = {
        {"15 bytes", cut(15), "not a Granny 2 file (bad magic)"},
        {"first byte", with([](auto& b) { b[0] ^= 1; }), "not a Granny 2 file (bad magic)"},
        {"magic only", cut(16), "truncated header size at offset 0x10"},
        {"cut at 40", cut(40), "truncated CRC at offset 0x28"},
        {"cut at 60", cut(60), "truncated reference at offset 0x3c"},
        {"cut at 70", cut(70), "truncated type tag at offset 0x44"},
        {"header format 1", with([](auto& b) { put32(b, 20, 1); }), "unsupported: header format 1"},
        {"revision 7", with([](auto& b) { put32(b, 32, 7); }), "unsupported: file format revision 7"},
        {"table past the header", with([](auto& b) {
             put32(b, 16, 100);
             // Moves the table to 32 + 72 = 104, beyond the 100-byte header. The entry would also
             // run past the 136-byte file, so the message shows that the header limit is checked
             // first.
             put32(b, 44, 72);
         }),
         "corrupt: 1 sections overrun the 100-byte header"},
        {"data past the end", with([](auto& b) { put32(b, 72 + 8, 21); }), "truncated section data at offset 0x74"},
        {"empty data past the end", with([](auto& b) {
             // Offset 500 is 0x1f4. With both sizes zero there is nothing to read, yet the start
             // must still lie within the file.
             put32(b, 76, 500);
             put32(b, 80, 0);
             put32(b, 84, 0);
         }),
         "truncated section data at offset 0x1f4"},
        {"plain size changes", with([](auto& b) { put32(b, 84, 10); }), "corrupt: uncompressed section 0 changes size"},
        {"relocations past the end", with([](auto& b) { put32(b, 72 + 32, 2); }),
         "truncated relocations at offset 0x7c"},
        {"relocation to a missing section", with([](auto& b) { put32(b, 128, 5); }),
         "corrupt: section 0 relocation Relocation { offset: 4, target: Reference { section: 5, offset: 0 } } out "
         "of range"},
        {"relocation in the last 3 bytes", with([](auto& b) { put32(b, 124, 5); }),
         "corrupt: section 0 relocation Relocation { offset: 5, target: Reference { section: 0, offset: 0 } } out "
         "of range"},
        {"relocation offset past 4 GiB", with([](auto& b) { put32(b, 124, 0xFFFFFFFE); }),
         "corrupt: section 0 relocation Relocation { offset: 4294967294, target: Reference { section: 0, offset: 0 "
         "} } out of range"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(error_of(c.bytes), c.message) << c.name;
    }

    // A section entry cut after its first two fields: reported at its third.
    auto two = hand_file();
    put32(two, 48, 2);
    put32(two, 16, 72 + 88);
    // Drops the first entry's relocation, whose 12 bytes at 124 would lie past the shortened file;
    // its 8 data bytes at 116 still fit.
    put32(two, 72 + 32, 0);
    two.resize(72 + 44);
    two.insert(two.end(), 8, 0);
    EXPECT_EQ(error_of(two), "truncated section header at offset 0x7c");

    // Compression 2 in section 3 of four empty sections.
    std::vector<uint8_t> four(kGrannyMagic.begin(), kGrannyMagic.end());
    put32(four, 16, 72 + 4 * 44);
    put32(four, 32, 6);
    put32(four, 44, 40);
    put32(four, 48, 4);
    // Sets the first field of entry 3. The zero-filled entries before it are plain and empty, so
    // they pass.
    put32(four, 72 + 3 * 44, 2);
    four.resize(72 + 4 * 44);
    EXPECT_EQ(error_of(four), "unsupported: section 3 compression 2");
}

TEST(GrannyContainer, relocation_edges)
{
    auto b = hand_file();
    put32(b, 124, 4);  // expanded size 8 minus 4: accepted
    EXPECT_EQ(error_of(b), "ok");

    // Two relocations from one place: the later target wins.
    GrannyBuilder g(2);
    g.alloc(0, 8);
    g.alloc(1, 8);
    g.pointer({0, 0}, {1, 0});
    g.pointer({0, 0}, {1, 4});
    auto f = parse_granny_file(g.build());
    ASSERT_TRUE(f.has_value());
    EXPECT_EQ(relocation_at(*f, 0, 0), (Reference{1, 4}));
    EXPECT_EQ(f->sections[0].relocations.size(), 2u);

    // No sections at all: an empty file with its roots as stored.
    GrannyBuilder none(0);
    // Neither section exists, so a successful parse shows that root references are not
    // range-checked at this stage.
    none.set_root({3, 4}, {5, 6});
    auto e = parse_granny_file(none.build());
    ASSERT_TRUE(e.has_value());
    EXPECT_TRUE(e->sections.empty());
    EXPECT_TRUE(e->relocations.empty());
    EXPECT_EQ(e->root_type, (Reference{3, 4}));
    EXPECT_EQ(e->root_object, (Reference{5, 6}));
}

TEST(GrannyContainer, compressed_sections_expand_and_their_failures_pass_through)
{
    GrannyBuilder g(2);
    const Reference a = g.alloc(0, 3000);
    for (uint32_t i = 0; i < 3000; ++i) g.put_u8(a + i, static_cast<uint8_t>(i * i % 7));
    g.alloc(1, 16);
    g.pointer(a + 100, {1, 8});
    g.compress(0);
    const auto bytes = g.build();
    auto f = parse_granny_file(bytes);
    ASSERT_TRUE(f.has_value()) << f.error().message();
    EXPECT_EQ(f->sections[0].compression, 1u);
    // The builder's own bytes are the reference, so encoder and decoder are checked as a pair.
    EXPECT_EQ(f->sections[0].data, g.data(0));
    EXPECT_EQ(relocation_at(*f, 0, 100), (Reference{1, 8}));

    auto damaged = bytes;
    put32(damaged, 72 + 20, 4000);  // stop0 beyond the expanded size
    EXPECT_EQ(error_of(damaged), "corrupt: Oodle0 sub-stream bounds 0xfa0/0x7d0 exceed size 0xbb8");

    // Small stored sections that claim huge expansions are refused before anything is allocated.
    GrannyBuilder many(3);
    for (uint32_t i = 0; i < 3; ++i) {
        many.alloc(i, 4);
        many.compress(i);
    }
    auto big = many.build();
    for (uint32_t i = 0; i < 3; ++i) {
        // Each section claims 100 MiB. Two make 200 MiB and fit under the 256 MiB limit
        // (0x10000000); the third brings the total to 300 MiB.
        put32(big, 72 + 44 * i + 12, 100u << 20);
        // Zero stops keep the sub-stream bounds valid, so only the total can cause the error.
        put32(big, 72 + 44 * i + 20, 0);
        put32(big, 72 + 44 * i + 24, 0);
    }
    EXPECT_EQ(error_of(big), "corrupt: sections expand to more than 0x10000000 bytes");
}

TEST(GrannyContainer, section_reads_are_bounded)
{
    // The byte vector is a temporary that is gone after this line, so the parsed sections must own
    // their data.
    auto f = parse_granny_file(hand_file());
    ASSERT_TRUE(f.has_value());
    EXPECT_EQ(read_section_u32(*f, 1, 0).error().message(), "corrupt: no section 1");
    EXPECT_EQ(read_section_u32(*f, 0, 5).error().message(), "truncated section word at offset 0x5");
    EXPECT_EQ(read_section_u32(*f, 0, 0xFFFFFFFE).error().message(), "truncated section word at offset 0xfffffffe");
    // Four 0xEE bytes run to the section's end without a terminating zero, which is an error
    // rather than a shorter string.
    EXPECT_EQ(read_section_string(*f, 0, 4).error().message(), "truncated string at offset 0x4");
    EXPECT_EQ(read_section_string(*f, 0, 8).error().message(), "truncated string at offset 0x8");
    EXPECT_EQ(read_section_string(*f, 2, 0).error().message(), "corrupt: no section 2");

    GrannyBuilder g(1);
    g.add_string(0, "Caf\xE9");
    auto h = parse_granny_file(g.build());
    // The single byte 0xE9 comes back as the two-byte UTF-8 form, so a string can be longer than
    // its stored bytes.
    EXPECT_EQ(*read_section_string(*h, 0, 0), "Caf\xC3\xA9");
    EXPECT_EQ(debug_string(Reference{2, 64}), "Reference { section: 2, offset: 64 }");
}

}  // namespace
}  // namespace vask
