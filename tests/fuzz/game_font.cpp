// The game font: glyph sets built from an arbitrary archive, then text measured,
// laid out and drawn with them. Input: one byte of set number, one byte of text
// length n, n bytes of text, then the font archive.
//
// The engine's font module is compiled in here; it needs only the format libraries.
#include <cstdint>
#include <string_view>

#include "engine/files/font.cpp"
#include "tests/fuzz/fuzz_support.hpp"
#include "tools/font_writer.hpp"

namespace {

vask::fuzz::Bytes with_text(uint8_t set, std::string_view text, vask::fuzz::Bytes archive)
{
    vask::fuzz::Bytes out = {set, static_cast<uint8_t>(text.size())};
    out.insert(out.end(), text.begin(), text.end());
    out.insert(out.end(), archive.begin(), archive.end());
    return out;
}

vask::fuzz::Bytes two_sets()
{
    std::vector<vask::FontGlyphEntry> glyphs;
    for (char ch : std::string_view("HeloWrd!,1")) {
        glyphs.push_back({0, ch, vask::solid_canvas(static_cast<uint16_t>(3 + ch % 5), 9, 0x7FFF)});
        glyphs.push_back({2, ch, vask::solid_canvas(6, 14, 0x001F)});
    }
    return vask::write_font_archive(glyphs);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    vask::fuzz::init_fuzz_target(
        argc, argv, 1 << 18, {"Font.omt"},
        {{"two-sets", with_text(2, "Hello, World! 1 Hello World Hello World Hello", two_sets())},
         {"set-past-last", with_text(9, "ole", two_sets())}},
        [](vask::fuzz::Bytes archive) { return with_text(0, "Zandor Reef, 1!", std::move(archive)); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size - 2 < data[1]) return 0;
    const uint32_t set = data[0];
    const std::string_view text(reinterpret_cast<const char*>(data + 2), data[1]);
    const size_t skip = 2 + size_t{data[1]};
    auto archive = vask::parse_omt(std::vector<uint8_t>(data + skip, data + size));
    if (!archive) return 0;
    vask::GameFont font;
    font.sets = vask::build_glyph_sets(*archive);
    const uint32_t width = vask::font_text_width(font, text, set);
    const auto lines = vask::layout_text(font, text, set);
    if (lines.size() > 5 && !font.sets.empty()) __builtin_trap();
    if (auto image = vask::render_text_image(font, text, set)) {
        if (image->width < 1 || image->height < 1) __builtin_trap();
        if (image->width != std::max<uint32_t>(width, 1)) __builtin_trap();
    }
    return 0;
}
