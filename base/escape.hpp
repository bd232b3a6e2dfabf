// Text from the game's files made fit for messages: log lines, the event
// trace and error texts quote names and lines read from files that may be
// damaged, and one such name must not split a line in two or reach the
// terminal as a control code.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "base/utf8.hpp"

namespace vask {

// Whether a code point is a control character: C0 (below U+0020), DEL or C1
// (U+0080..U+009F, what the game's Latin-1 bytes 80..9F become).
constexpr bool is_control_char(char32_t cp)
{
    return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F);
}

// Text fit for one log line or message whatever file it came from: control
// characters become escapes ("\n", "\r", "\t", "\x1b", "\x00", "\u{85}") and
// each byte of a sequence that is not UTF-8 becomes "\xNN", so a damaged file
// can neither split a line nor reach the terminal as a control code. Other
// text, backslashes included (the game's paths use them), is kept.
inline std::string escape_controls(std::string_view text)
{
    constexpr char kHex[] = "0123456789abcdef";
    auto hex_byte = [&](std::string& out, unsigned byte) {
        out += "\\x";
        out += kHex[(byte >> 4) & 0xF];
        out += kHex[byte & 0xF];
    };
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const Utf8Char c = decode_utf8_at(text, i);
        if (!c.valid) {
            for (size_t k = 0; k < c.size; ++k) hex_byte(out, static_cast<unsigned char>(text[i + k]));
        } else if (!is_control_char(c.code_point)) {
            out.append(text.substr(i, c.size));
        } else if (c.code_point == '\n') {
            out += "\\n";
        } else if (c.code_point == '\r') {
            out += "\\r";
        } else if (c.code_point == '\t') {
            out += "\\t";
        } else if (c.code_point < 0x80) {
            hex_byte(out, c.code_point);
        } else {
            out += "\\u{";
            out += kHex[(c.code_point >> 4) & 0xF];
            out += kHex[c.code_point & 0xF];
            out += '}';
        }
        i += c.size;
    }
    return out;
}

// Whether escape_controls would change the text.
constexpr bool has_controls(std::string_view text)
{
    for (size_t i = 0; i < text.size();) {
        const Utf8Char c = decode_utf8_at(text, i);
        if (!c.valid || is_control_char(c.code_point)) return true;
        i += c.size;
    }
    return false;
}

}  // namespace vask
