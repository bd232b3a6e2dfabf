// Paths from UTF-8 text: command-line arguments, environment values, lines of
// settings files. Windows names are UTF-16, and a std::string turned into a
// path there goes through the ANSI code page, which cannot hold every name, so
// the text is decoded as UTF-8 here. On POSIX the bytes are the name.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace vask {

// UTF-16 of UTF-8 text; each invalid or truncated sequence (overlong forms,
// surrogates, values above U+10FFFF) becomes U+FFFD.
inline std::u16string utf16_from_utf8(std::string_view s)
{
    std::u16string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        const size_t len = c < 0x80                   ? 1
                           : (c >= 0xC2 && c <= 0xDF) ? 2
                           : (c >= 0xE0 && c <= 0xEF) ? 3
                           : (c >= 0xF0 && c <= 0xF4) ? 4
                                                      : 0;
        uint32_t cp = len == 1 ? c : (c & (0x7Fu >> len));
        size_t k = 1;
        for (; len > 1 && k < len && i + k < s.size(); ++k) {
            const auto d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0) != 0x80) break;
            cp = (cp << 6) | (d & 0x3Fu);
        }
        static constexpr uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
        if (len == 0 || k < len || cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out.push_back(u'\xFFFD');
            i += k;  // resume at the byte that broke the sequence
            continue;
        }
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        i += len;
    }
    return out;
}

inline std::filesystem::path path_from_utf8(std::string_view text)
{
#ifdef _WIN32
    const std::u16string u16 = utf16_from_utf8(text);
    return std::filesystem::path(std::wstring(u16.begin(), u16.end()));
#else
    return std::filesystem::path(text);
#endif
}

}  // namespace vask
