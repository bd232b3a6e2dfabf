// UTF-8 <-> UTF-16 for the Win32 calls that take or give wide strings, through
// the program's one codec (base/utf8.hpp). Never through the ANSI code page:
// names outside it would be lost.
#pragma once

#ifdef _WIN32

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <string>
#include <string_view>

#include "base/utf8.hpp"

namespace vask::win {

// Unpaired surrogates become U+FFFD.
inline std::string utf8_from_wide(std::wstring_view w)
{
    static_assert(sizeof(wchar_t) == sizeof(char16_t));
    return utf8_from_utf16(std::u16string_view(reinterpret_cast<const char16_t*>(w.data()), w.size()));
}

// Each bad UTF-8 sequence becomes U+FFFD.
inline std::wstring wide_from_utf8(std::string_view s)
{
    const std::u16string u = utf16_from_utf8(s);
    return std::wstring(u.begin(), u.end());
}

}  // namespace vask::win

#endif  // _WIN32
