/*
 * Checks how typed objects in a file image become a tree of values, and which message comes back
 * when the image is damaged or exceeds a limit. Most tests lay out type records and raw bytes with
 * GrannyBuilder, name the root, and pass the builder to read(), which builds, parses and walks it
 * in one go. They then either look up members from the root or compare error_of() with an exact
 * text. Offsets are counted by hand, so a change to a member list must be matched in the writes
 * that follow it.
 */
#include "granny/value.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

#include "tests/granny/tree_util.hpp"
#include "tools/granny_builder.hpp"

namespace vask {
namespace {

using M = GrannyBuilder::Member;

// The tree outlives both the reader and the file.
struct Tree {
    // Starts as an error so that a Tree nobody filled in reports a failure through error_of()
    // instead of passing for a result.
    GrannyResult<GrannyTree> read = Unexpected{GrannyError::corrupt("unread")};
    // Dereferences the result without a check, so tests assert has_value() before they call it.
    const GrannyValue& root() const { return read->root; }
};

// A file that does not parse fails the test here, while an error from walking the values is kept
// in the Tree for the test to compare. The builder is taken by const reference, so a test can
// patch it after one read and read it again. The limits are, in order, nesting depth, value budget
// and longest array.
Tree read(const GrannyBuilder& b, ReadLimits limits = {})
{
    auto f = parse_granny_file(b.build());
    EXPECT_TRUE(f.has_value()) << f.error().message();
    ValueReader reader(*f, limits);
    return Tree{reader.read_root()};
}

// Success becomes "ok", so one string comparison covers both outcomes and a failing test prints
// the real message.
std::string error_of(const Tree& t)
{
    return t.read.has_value() ? "ok" : t.read.error().message();
}

TEST(GrannyValue, objects_are_shared_per_place_and_type_and_cycles_become_references)
{
    GrannyBuilder b;
    // Kinds 19 and 20 read the same four bytes as signed and unsigned. The stored 0xFFFFFFFF
    // therefore gives -1 through "n" and 4294967295 through "m", which shows which type was
    // applied.
    const Reference leaf_type = b.add_type(0, {{19, "n", std::nullopt, 0}});
    const Reference other_type = b.add_type(0, {{20, "m", std::nullopt, 0}});
    const Reference root_type = b.add_type(0, {{2, "a", leaf_type, 0},
                                               {2, "b", leaf_type, 0},
                                               {2, "c", other_type, 0},
                                               {2, "self", std::nullopt, 0},
                                               {2, "missing", leaf_type, 0}});
    const Reference leaf = b.alloc(0, 4);
    b.put_u32(leaf, 0xFFFFFFFF);
    const Reference root = b.alloc(0, 20);
    // Three pointers lead to the same place. "a" and "b" also agree on the type and must share one
    // object, while "c" uses another type and must get its own.
    b.pointer(root, leaf);
    b.pointer(root + 4, leaf);
    b.pointer(root + 8, leaf);
    b.pointer(root + 12, root);
    b.set_root(root_type, root);
    // The root's "self" member needs its own type to recurse: patch the record's type pointer.
    b.pointer(root_type + 3 * 32 + 8, root_type);

    auto t = read(b);
    ASSERT_TRUE(t.read.has_value()) << error_of(t);
    const GrannyValue& r = t.root();
    EXPECT_EQ(member(r, "a").as_object(), member(r, "b").as_object());
    EXPECT_NE(member(r, "a").as_object(), member(r, "c").as_object());
    EXPECT_EQ(*member(member(r, "a"), "n").as_int(), -1);
    EXPECT_EQ(*member(member(r, "c"), "m").as_int(), 0xFFFFFFFF);
    // The root is still being read when "self" leads back to it, so the reader records its
    // location instead of descending again without end.
    ASSERT_NE(member(r, "self").as_reference(), nullptr);
    EXPECT_EQ(*member(r, "self").as_reference(), root);
    // "missing" is a declared member whose pointer at root + 16 was never written, while "nothing"
    // is not in the type at all. Both lookups give a null value.
    EXPECT_TRUE(member(r, "missing").is_null());
    EXPECT_TRUE(member(r, "nothing").is_null());
    EXPECT_EQ(r.as_object()->location, root);
}

// A chain root -> n1 -> ... -> n_len through "next" pointers.
GrannyBuilder chain(int len)
{
    // The innermost node comes first and each pass wraps it in a new one, so chain(len) holds len
    // + 1 objects: chain(64) is the root plus 64 below it.
    GrannyNodePtr head = make_node();
    head->set("next", gi::null());
    for (int i = 0; i < len; ++i) {
        auto n = make_node();
        n->set("next", gi::ref(head));
        head = n;
    }
    GrannyBuilder b;
    b.write_root(head);
    return b;
}

TEST(GrannyValue, nesting_depth_limit)
{
    // The root does not count towards the depth: 64 levels below it are accepted with the default
    // limit and the 65th is refused. With a limit of 4, the five levels of chain(5) are one too
    // many.
    EXPECT_EQ(error_of(read(chain(64))), "ok");
    EXPECT_EQ(error_of(read(chain(65))), "corrupt: object nesting deeper than 64");
    EXPECT_EQ(error_of(read(chain(5), {4, 1000, 1000})), "corrupt: object nesting deeper than 4");
}

TEST(GrannyValue, array_forms_and_their_limits)
{
    GrannyBuilder b;
    const Reference int_type = b.add_type(0, {{20, "v", std::nullopt, 0}});
    const Reference pair_type = b.add_type(0, {{20, "v", std::nullopt, 2}});
    // The last field of a member is its array size. Only 3 makes an array here; 1, 0 and -5 each
    // give a single value that still takes up one element of storage.
    const Reference root_type = b.add_type(0, {{10, "three", std::nullopt, 3},
                                               {10, "one", std::nullopt, 1},
                                               {10, "zero", std::nullopt, 0},
                                               {10, "negative", std::nullopt, -5},
                                               {3, "ints", int_type, 0},
                                               {3, "pairs", pair_type, 0},
                                               {3, "longest", int_type, 0},
                                               {7, "variant", std::nullopt, 0},
                                               {5, "variant_ref", std::nullopt, 0},
                                               {4, "refs", int_type, 0}});
    // Sizes follow the member order: 12 bytes for "three", 4 for each single real, 8 for a count
    // and pointer, 12 for a variant array's type, count and pointer, and 8 for a variant
    // reference's type and pointer. The offsets below, such as 24 for "ints" and 68 for "refs",
    // are running sums of these.
    const Reference root = b.alloc(0, 12 + 4 + 4 + 4 + 8 + 8 + 8 + 12 + 8 + 8);
    for (uint32_t i = 0; i < 6; ++i) b.put_f32(root + 4 * i, 0.5f * static_cast<float>(i + 1));
    // The words 10, 11, 12, 13 are shared by several members. "ints" reads all four, "pairs" reads
    // (10, 11) and (12, 13), the variant array starts at 12, and the variant reference points at
    // 13.
    const Reference data = b.alloc(0, 16);
    for (uint32_t i = 0; i < 4; ++i) b.put_u32(data + 4 * i, 10 + i);
    b.put_u32(root + 24, 4);  // ints: 4 x u32
    b.pointer(root + 28, data);
    b.put_u32(root + 32, 2);  // pairs: 2 x (u32, u32)
    b.pointer(root + 36, data);
    b.put_u32(root + 40, 4'000'000);  // no pointer: empty, but counted against the limit first
    b.pointer(root + 48, int_type);   // variant array of 2 ints
    b.put_u32(root + 52, 2);
    b.pointer(root + 56, data + 8);
    b.pointer(root + 60, int_type);  // variant reference
    b.pointer(root + 64, data + 12);
    b.put_u32(root + 68, 2);  // two references, the second absent
    const Reference ptrs = b.alloc(0, 8);
    b.pointer(ptrs, data + 4);
    b.pointer(root + 72, ptrs);
    b.set_root(root_type, root);

    auto t = read(b);
    ASSERT_TRUE(t.read.has_value()) << error_of(t);
    const GrannyValue& r = t.root();
    ASSERT_NE(member(r, "three").as_array(), nullptr);
    EXPECT_EQ(numbers(member(r, "three")), (std::vector<float>{0.5f, 1.0f, 1.5f}));
    for (const char* single : {"one", "zero", "negative"}) EXPECT_NE(member(r, single).as_real(), nullptr) << single;
    // The sixth float written is 0.5 * 6 = 3, at offset 20. Reading it here proves that the sizes
    // 1, 0 and -5 each advanced the offset by exactly one real.
    EXPECT_EQ(*member(r, "negative").as_real(), 3.0f);
    const auto* ints = member(r, "ints").as_array();
    ASSERT_NE(ints, nullptr);
    ASSERT_EQ(ints->size(), 4u);
    EXPECT_EQ(*(*ints)[3].as_int(), 13);
    const auto* pairs = member(r, "pairs").as_array();
    ASSERT_EQ(pairs->size(), 2u);
    EXPECT_EQ(numbers(member((*pairs)[1], "v")), (std::vector<float>{12, 13}));
    EXPECT_TRUE(member(r, "longest").as_array()->empty());
    EXPECT_EQ(numbers(member(r, "variant")), (std::vector<float>{12, 13}));
    EXPECT_EQ(*member(member(r, "variant_ref"), "v").as_int(), 13);
    const auto* refs = member(r, "refs").as_array();
    ASSERT_EQ(refs->size(), 2u);
    EXPECT_EQ(*member((*refs)[0], "v").as_int(), 11);
    EXPECT_TRUE((*refs)[1].is_null());

    // One element more than the count accepted above, still without a pointer, so the error can
    // only come from the count. The location in the message is that of the count word, root + 40.
    b.put_u32(root + 40, 4'000'001);
    EXPECT_EQ(
        error_of(read(b)),
        fmt::format("corrupt: array of 4000001 elements at Reference {{ section: 0, offset: {} }}", root.offset + 40));
}

TEST(GrannyValue, primitive_kinds_convert_exactly)
{
    GrannyBuilder b;
    const Reference root_type = b.add_type(0, {{13, "s8", std::nullopt, 0},
                                               {14, "u8", std::nullopt, 0},
                                               {17, "s16", std::nullopt, 0},
                                               {18, "u16", std::nullopt, 0},
                                               {21, "one", std::nullopt, 0},
                                               {21, "inf", std::nullopt, 0},
                                               {21, "tiny", std::nullopt, 0},
                                               {21, "nan", std::nullopt, 0},
                                               {22, "empty", std::nullopt, 0},
                                               {9, "xf", std::nullopt, 0}});
    // Members are packed without padding: the four half floats start at offset 6, "empty" takes
    // four bytes at 14, and the transform starts at 18 although it begins with a 32-bit word.
    const Reference root = b.alloc(0, 1 + 1 + 2 + 2 + 8 + 4 + 68);
    b.put_u8(root, 0xFF);
    b.put_u8(root + 1, 0xFF);
    b.put_u16(root + 2, 0x8000);
    b.put_u16(root + 4, 0x8000);
    // Half-precision bit patterns: 0x3C00 is 1, 0x7C00 is infinity, 0x0001 is the smallest
    // subnormal, 2 to the power -24, and 0xFE01 is a negative NaN with a payload.
    b.put_u16(root + 6, 0x3C00);
    b.put_u16(root + 8, 0x7C00);
    b.put_u16(root + 10, 0x0001);
    b.put_u16(root + 12, 0xFE01);
    b.put_u32(root + 18, 7);
    for (uint32_t i = 0; i < 16; ++i) b.put_f32(root + 22 + 4 * i, static_cast<float>(i + 1));
    b.set_root(root_type, root);
    auto t = read(b);
    ASSERT_TRUE(t.read.has_value()) << error_of(t);
    const GrannyValue& r = t.root();
    EXPECT_EQ(*member(r, "s8").as_int(), -1);
    EXPECT_EQ(*member(r, "u8").as_int(), 255);
    EXPECT_EQ(*member(r, "s16").as_int(), -32768);
    EXPECT_EQ(*member(r, "u16").as_int(), 32768);
    EXPECT_EQ(*member(r, "one").as_real(), 1.0f);
    EXPECT_EQ(*member(r, "inf").as_real(), std::numeric_limits<float>::infinity());
    EXPECT_EQ(*member(r, "tiny").as_real(), std::ldexp(1.0f, -24));
    // A NaN never compares equal to itself, so the bits are compared. The 10-bit mantissa 0x201
    // shifted left by 13 is 0x402000, which together with the sign and a full exponent makes
    // 0xFFC02000.
    EXPECT_EQ(std::bit_cast<uint32_t>(*member(r, "nan").as_real()), 0xFFC02000u);
    EXPECT_TRUE(member(r, "empty").is_null());
    const GrannyTransform* xf = member(r, "xf").as_transform();
    ASSERT_NE(xf, nullptr);
    EXPECT_EQ(xf->flags, 7u);
    EXPECT_EQ(xf->position, (std::array<float, 3>{1, 2, 3}));
    EXPECT_EQ(xf->orientation, (std::array<float, 4>{4, 5, 6, 7}));
    // The 68 bytes are the flags, then 3 position, 4 orientation and 9 scale-shear floats. The
    // floats were numbered from 1, so the last one must be 16.
    EXPECT_EQ(xf->scale_shear[8], 16.0f);
}

// A root whose first member is a string table (kind 2), then three string members by index.
GrannyBuilder string_table_file(uint32_t first_kind)
{
    GrannyBuilder b;
    const Reference table_type = b.add_type(0, {{20, "count", std::nullopt, 0}});
    const Reference root_type = b.add_type(0, {{first_kind, "_GrannyFileStringTable", table_type, 0},
                                               {8, "zero", std::nullopt, 0},
                                               {8, "second", std::nullopt, 0},
                                               {8, "past_count", std::nullopt, 0},
                                               {8, "past_size", std::nullopt, 0}});
    // The first word is the table pointer and the next four are indices. "zero" at offset 4 is
    // never written and stays 0.
    const Reference root = b.alloc(0, 20);
    b.put_u32(root + 8, 1);
    b.put_u32(root + 12, 3);
    b.put_u32(root + 16, 2);
    const Reference table = b.alloc(0, 16);
    const Reference offsets = b.alloc(0, 12);
    // The two strings must lie back to back: "ab" and its terminator fill bytes 0 to 2, so "cd"
    // begins at 3 and the table's size is 6.
    const Reference bytes = b.add_string(0, "ab");
    b.add_string(0, "cd");
    b.put_u32(offsets, 0);
    b.put_u32(offsets + 4, 3);  // "cd"
    b.put_u32(offsets + 8, 6);  // the table's size: nothing there
    b.put_u32(table, 3);        // count
    b.pointer(table + 4, offsets);
    b.put_u32(table + 8, 6);  // size
    b.pointer(table + 12, bytes);
    b.pointer(root, table);
    b.set_root(root_type, root);
    return b;
}

TEST(GrannyValue, string_table_indices)
{
    auto t = read(string_table_file(2));
    ASSERT_TRUE(t.read.has_value()) << error_of(t);
    // Index 0 means no string, even though entry 0 of the offsets leads to "ab".
    EXPECT_TRUE(member(t.root(), "zero").is_null());
    EXPECT_EQ(*member(t.root(), "second").as_string(), "cd");
    // Index 3 equals the count, so it is one past the last entry. Index 2 is a real entry, but its
    // offset 6 equals the size and leaves no byte to read.
    EXPECT_TRUE(member(t.root(), "past_count").is_null());
    EXPECT_TRUE(member(t.root(), "past_size").is_null());

    auto plain = read(string_table_file(8));  // same name, another kind: no table
    ASSERT_TRUE(plain.read.has_value()) << error_of(plain);
    // The word 1 was stored as a plain number, not through pointer(), so without a table it leads
    // to no string.
    EXPECT_TRUE(member(plain.root(), "second").is_null());
}

TEST(GrannyValue, damaged_trees_give_their_errors)
{
    // Each call builds a fresh file whose root has the given members in an object of the given
    // size, so a too small size shows where reading runs off the section.
    auto one = [](std::vector<M> members, uint32_t size, ReadLimits limits = {}) {
        GrannyBuilder b(2);  // the object alone in section 1, so its offsets start at 0
        const Reference type = b.add_type(0, members);
        b.set_root(type, b.alloc(1, size));
        return error_of(read(b, limits));
    };
    EXPECT_EQ(one({{6, "bad", std::nullopt, 0}}, 8), "unsupported: member kind 6 (bad)");
    EXPECT_EQ(one({{23, "odd", std::nullopt, 0}}, 8), "unsupported: member kind 23 (odd)");
    EXPECT_EQ(one({{1, "in", std::nullopt, 0}}, 8), "corrupt: inline member in has no type");
    // A transform takes 68 bytes, and 68 times 0x7FFFFFFF does not fit in 32 bits.
    EXPECT_EQ(one({{9, "t", std::nullopt, 0x7FFFFFFF}}, 8), "corrupt: type size overflow");
    // The first one-byte member uses up the only byte, so the second fails at offset 1.
    EXPECT_EQ(one({{12, "a", std::nullopt, 0}, {12, "b", std::nullopt, 0}}, 1), "truncated member at offset 0x1");
    EXPECT_EQ(one({{10, "x", std::nullopt, 0}}, 3), "truncated section word at offset 0x0");
    EXPECT_EQ(one({{10, "x", std::nullopt, 0}, {10, "y", std::nullopt, 0}}, 8, {64, 1, 100}),
              "corrupt: value budget exhausted");
    // A fixed member array is held to the array limit before anything is built.
    EXPECT_EQ(one({{22, "nulls", std::nullopt, 1000}}, 4000, {64, 1'000'000, 999}),
              "corrupt: array of 1000 elements at Reference { section: 1, offset: 0 }");

    // A type that holds itself inline.
    GrannyBuilder rec;
    // Room for two 32-byte member records. The first is inline and its type pointer, at byte 8,
    // leads back to itself; the second stays zero and ends the type.
    const Reference t = rec.alloc(0, 64);
    rec.put_u32(t, 1);
    rec.pointer(t + 8, t);
    rec.set_root(t, rec.alloc(0, 4));
    EXPECT_EQ(error_of(read(rec)), "corrupt: recursive inline type");

    // Pointers into a section that does not exist.
    GrannyBuilder two(2);
    const Reference tt = two.add_type(0, {{8, "s", std::nullopt, 0}});
    const Reference obj = two.alloc(0, 4);
    two.put_bytes(two.alloc(1, 4), std::vector<uint8_t>{'a', 'b', 'c', 'd'});
    // Reading starts at "c" and reaches the end of the section before any zero byte. The error
    // names the start of the string, 2.
    two.pointer(obj, {1, 2});  // a string without terminator in section 1
    two.set_root(tt, obj);
    EXPECT_EQ(error_of(read(two)), "truncated string at offset 0x2");
    GrannyBuilder gone;
    // The type is valid and only the root object lies in section 7, so the failure comes from
    // locating the object.
    gone.set_root(gone.add_type(0, {{10, "x", std::nullopt, 0}}), {7, 0});
    EXPECT_EQ(error_of(read(gone)), "corrupt: no section 7");
}

TEST(GrannyValue, type_records_count_against_the_value_budget)
{
    // N records form N overlapping types (type j starts at record j), so a root of N empty arrays,
    // one per type, would make the reader parse N * N / 2 records while charging only N values.
    constexpr uint32_t n = 600;
    GrannyBuilder b;
    const Reference leaf = b.add_type(0, {{10, "x", std::nullopt, 0}});
    // The extra record stays zero and ends the run, so the type starting at record j has n - j
    // members.
    const Reference run = b.alloc(0, 32 * (n + 1));
    for (uint32_t j = 0; j < n; ++j) {
        b.put_u32(run + 32 * j, 1);
        b.pointer(run + 32 * j + 8, leaf);
    }
    std::vector<M> members;
    for (uint32_t j = 0; j < n; ++j) members.push_back({3, "a", run + 32 * j, 0});
    const Reference root_type = b.add_type(0, members);
    const Reference root = b.alloc(0, 8 * n);
    // Only the pointer half of each array is written. The count before it stays 0, so no element
    // is ever read and the cost lies in the types alone.
    for (uint32_t j = 0; j < n; ++j) b.pointer(root + 8 * j + 4, root);
    b.set_root(root_type, root);
    // The overlapping types add up to 600 + 599 + ... + 1 = 180,300 records. That is beyond a
    // budget of 100,000 but fits in 200,000, so the same file fails first and then reads.
    EXPECT_EQ(error_of(read(b, {64, 100'000, 1000})), "corrupt: value budget exhausted");
    EXPECT_EQ(error_of(read(b, {64, 200'000, 1000})), "ok");
}

TEST(GrannyValue, numbers_flattens_ints_and_reals)
{
    // The integer is converted to a float, the string adds nothing, and the inner array's number
    // follows in place, so nesting leaves no trace in the result.
    const GrannyValue v = test::arr({test::integer(2), test::str("x"), test::arr({test::real(0.5f)})});
    EXPECT_EQ(numbers(v), (std::vector<float>{2.0f, 0.5f}));
    EXPECT_TRUE(numbers(test::str("x")).empty());
}

}  // namespace
}  // namespace vask
