// Paths from UTF-8 text: command-line arguments, environment values, lines of
// settings files. Windows names are UTF-16, and a std::string turned into a
// path there goes through the ANSI code page, which cannot hold every name, so
// the text is decoded as UTF-8 here (each bad sequence one U+FFFD). On POSIX the bytes are the name.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "base/utf8.hpp"

namespace vask {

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
