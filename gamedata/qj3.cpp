#include "gamedata/qj3.hpp"

#include <algorithm>

#include "base/bytes.hpp"
#include "base/escape.hpp"
#include "base/utf8.hpp"

namespace vask {

std::optional<uint8_t> learn_scramble_key(std::span<const uint8_t> bytes)
{
    ByteReader r(bytes);
    auto count = r.read<uint16_t>();
    auto len = r.read<uint16_t>();
    if (!count || *count < 2 || !len || *len == 0 || !r.need(*len)) return std::nullopt;
    const uint8_t key = static_cast<uint8_t>(bytes[r.pos() + *len - 1] ^ 0x0A);
    // A damaged file could give any byte; only a key that reads the whole file counts.
    if (!read_line_file(bytes, key)) return std::nullopt;
    return key;
}

std::string unscramble_line(std::span<const uint8_t> bytes, uint8_t key)
{
    std::string out;
    out.reserve(bytes.size());
    for (uint8_t b : bytes) {
        append_utf8(out, static_cast<uint8_t>(b ^ key));
    }
    return out;
}

GamedataResult<LineFile> read_line_file(std::span<const uint8_t> bytes, uint8_t key)
{
    ByteReader r(bytes);
    auto count = r.read<uint16_t>();
    if (!count) return gamedata_error(GamedataError::truncated("line count", 0));
    const unsigned n = *count;

    LineFile lines;
    // Every record takes at least two bytes, so a short file cannot make us
    // reserve for lines it does not have.
    lines.reserve(std::min<size_t>(n, r.remaining() / 2));
    for (unsigned i = 1; i <= n; ++i) {
        const size_t at = r.pos();
        auto len = r.read<uint16_t>();
        if (!len) return gamedata_error(GamedataError::truncated("line length", at));
        auto text = r.bytes(*len);
        if (!text) return gamedata_error(GamedataError::truncated("line", at + 2));
        std::string line = unscramble_line(*text, key);
        if (!line.empty() && line.back() == '\n') {
            line.pop_back();
        } else if (i < n) {
            return gamedata_error(GamedataError::format(fmt::format("line {} of {} has no newline", i, n)));
        }
        lines.push_back(std::move(line));
    }
    if (r.remaining() != 0)
        return gamedata_error(GamedataError::format(fmt::format("{} trailing bytes after {} lines", r.remaining(), n)));
    return lines;
}

std::string text_file_path(std::string_view name)
{
    std::string path(name);
    for (char& c : path)
        if (c == '\\') c = '/';
    path += ".qj3";
    return path;
}

bool is_valid_utf8(std::span<const uint8_t> s)
{
    return is_valid_utf8(std::string_view(reinterpret_cast<const char*>(s.data()), s.size()));
}

std::string tag_text(std::span<const uint8_t> tag)
{
    if (tag.size() != 4 || !is_valid_utf8(tag)) return "????";
    // Tags reach messages: a damaged one must not put raw control bytes there.
    return escape_controls(std::string_view(reinterpret_cast<const char*>(tag.data()), tag.size()));
}

}  // namespace vask
