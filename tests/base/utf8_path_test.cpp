#include "base/utf8_path.hpp"

#include <gtest/gtest.h>

#include "base/files.hpp"

namespace vask {
namespace {

TEST(Utf8Path, decodes_utf8_to_utf16_and_replaces_every_broken_sequence)
{
    struct Case {
        std::string_view in;
        std::u16string out;
    } cases[] = {
        {"", u""},
        {"game_files", u"game_files"},
        {"J\xC3\xBCrgen", u"J\u00FCrgen"},              // two bytes
        {"\xE6\xB8\xB8\xE6\x88\xB2", u"\u6E38\u6232"},  // three bytes
        {"\xF0\x9F\x90\xA0", u"\xD83D\xDC20"},          // four bytes: a surrogate pair
        {"a\377b", u"a\uFFFDb"},                        // a byte that never leads
        {"\xC0\xAF", u"\xFFFD\xFFFD"},                  // overlong lead bytes never lead
        {"\xE0\x80\xAF", u"\xFFFD"},                    // overlong three-byte form
        {"\xED\xA0\x80", u"\xFFFD"},                    // an encoded surrogate
        {"\xF4\x90\x80\x80", u"\xFFFD"},                // above U+10FFFF
        {"\346\270x", u"\uFFFDx"},                      // cut short by an ASCII byte
        {"x\xF0\x9F\x90", u"x\xFFFD"},                  // cut short by the end
        {"\x80\x80", u"\xFFFD\xFFFD"},                  // stray continuation bytes
    };
    for (const auto& c : cases) EXPECT_EQ(utf16_from_utf8(c.in), c.out) << testing::PrintToString(std::string(c.in));
}

TEST(Utf8Path, paths_from_utf8_text_round_trip_through_path_text)
{
    for (std::string_view text : {"plain/folder", "J\xC3\xBCrgen/\xE6\xB8\xB8\xE6\x88\xB2", "\xF0\x9F\x90\xA0 reef"})
        EXPECT_EQ(path_text(path_from_utf8(text)), text);
    EXPECT_EQ(path_from_utf8("a/b").filename(), std::filesystem::path("b"));
}

}  // namespace
}  // namespace vask
