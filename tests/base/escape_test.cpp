/*
 * Checks how control characters and malformed UTF-8 are made visible in text, and that
 * has_controls agrees with escape_controls about which strings need it.
 */
#include "base/escape.hpp"

#include <gtest/gtest.h>

#include <string>

namespace vask {
namespace {

TEST(EscapeControls, control_characters_and_bad_bytes_become_escapes_and_the_rest_stays)
{
    using namespace std::string_literals;
    struct Case {
        std::string in;
        std::string out;
    } cases[] = {
        {"scene menu01", "scene menu01"},
        {"Text\\menu1 caf\xC3\xA9 \xE2\x82\xAC", "Text\\menu1 caf\xC3\xA9 \xE2\x82\xAC"},  // backslash, é, euro
        {"a\nb\r\tc", "a\\nb\\r\\tc"},
        {"CH\0R"s, "CH\\x00R"},
        {"\x1B[31mred", "\\x1b[31mred"},
        {"del\x7F", "del\\x7f"},
        {"\xC2\x85next line \xC2\x9F", "\\u{85}next line \\u{9f}"},  // C1 controls
        {"\xFF\xC3", "\\xff\\xc3"},                                  // not UTF-8: every byte shown
        {"\xC0\x80", "\\xc0\\x80"},                                  // an overlong NUL
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(escape_controls(c.in), c.out) << c.out;
        // The predicate must be true exactly when escaping changes the string.
        EXPECT_EQ(has_controls(c.in), c.in != c.out) << c.out;
        // Escaping once is enough. Backslashes pass through undoubled, so the output cannot be
        // turned back into the input unambiguously.
        EXPECT_FALSE(has_controls(escape_controls(c.in))) << c.out;
    }
}

}  // namespace
}  // namespace vask
