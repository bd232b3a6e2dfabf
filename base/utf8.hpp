// UTF-8, the program's text form, and the two other forms its text meets:
// Latin-1 (the game's own bytes) and UTF-16 (Windows names).
//
// A sequence is well formed when it is the shortest encoding of a code point
// up to U+10FFFF that is not a surrogate (U+D800..U+DFFF). Anything else is one
// bad sequence: a byte that cannot lead (80..C1, F5..FF), a lead byte cut
// short (by a byte that does not continue it, or by the end of the text), an
// overlong form, an encoded surrogate, a value above U+10FFFF. A bad sequence
// spans its lead byte and the continuation bytes after it, at most as many as
// the lead byte announces; decoding goes on after it. What a bad sequence
// becomes is the caller's choice.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vask {

inline constexpr char32_t kReplacementChar = U'\uFFFD';

struct Utf8Char {
    char32_t code_point = kReplacementChar;  // U+FFFD for a bad sequence
    uint8_t size = 1;                        // bytes taken, 1..4
    bool valid = false;
};

// The sequence that starts at text[pos] (pos < text.size()).
constexpr Utf8Char decode_utf8_at(std::string_view text, size_t pos)
{
    const auto lead = static_cast<unsigned char>(text[pos]);
    if (lead < 0x80) return {lead, 1, true};
    const uint8_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                           : lead >= 0xE0 && lead <= 0xEF ? 3
                           : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                          : 0;
    if (length == 0) return {kReplacementChar, 1, false};
    char32_t cp = lead & (0x7Fu >> length);
    uint8_t taken = 1;
    while (taken < length && pos + taken < text.size()) {
        const auto next = static_cast<unsigned char>(text[pos + taken]);
        if ((next & 0xC0) != 0x80) break;
        cp = (cp << 6) | (next & 0x3Fu);
        ++taken;
    }
    if (taken < length) return {kReplacementChar, taken, false};
    constexpr char32_t kShortest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kShortest[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return {kReplacementChar, length, false};
    return {cp, length, true};
}

constexpr bool is_valid_utf8(std::string_view text)
{
    for (size_t i = 0; i < text.size();) {
        const Utf8Char c = decode_utf8_at(text, i);
        if (!c.valid) return false;
        i += c.size;
    }
    return true;
}

// Appends the UTF-8 form of a code point; surrogates and values above
// U+10FFFF append U+FFFD.
inline void append_utf8(std::string& out, char32_t cp)
{
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacementChar;
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Latin-1 bytes to UTF-8: every byte is the code point of the same value.
inline std::string latin1_to_utf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (char b : bytes) append_utf8(out, static_cast<unsigned char>(b));
    return out;
}

// UTF-8 back to Latin-1 bytes: code points above U+00FF and bad sequences
// become one `replacement` each.
inline std::string utf8_to_latin1(std::string_view utf8, char replacement = '?')
{
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        const Utf8Char c = decode_utf8_at(utf8, i);
        out.push_back(c.valid && c.code_point <= 0xFF ? static_cast<char>(c.code_point) : replacement);
        i += c.size;
    }
    return out;
}

// UTF-16 of UTF-8 text; each bad sequence becomes one U+FFFD.
inline std::u16string utf16_from_utf8(std::string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const Utf8Char c = decode_utf8_at(text, i);
        i += c.size;
        if (c.code_point >= 0x10000) {
            const char32_t v = c.code_point - 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c.code_point));
        }
    }
    return out;
}

// UTF-8 of UTF-16 text; an unpaired surrogate becomes U+FFFD.
inline std::string utf8_from_utf16(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char32_t unit = text[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            append_utf8(out, 0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
        } else {
            append_utf8(out, unit);  // a lone surrogate appends U+FFFD
        }
    }
    return out;
}

}  // namespace vask
