// Text: TrueType fonts rasterised with stb_truetype into glyph atlas images,
// and line layout (explicit line breaks, optional wrapping, alignment).
#pragma once

#include <cstdint>
#include <glm/glm.hpp>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/assets.hpp"
#include "platform/image_asset.hpp"

namespace vask {

// A font asset: the bytes of a TrueType file.
struct Font {
    std::vector<uint8_t> ttf{};
};

enum class TextAlign : uint8_t { Left, Center, Right };

// One glyph placed by layout, in pixels at the rasterised size, y down, from
// the top-left of the text block.
struct PlacedGlyph {
    glm::vec2 pos{};  // top-left
    glm::vec2 size{};
    glm::vec2 uv_min{}, uv_max{};
    AssetId atlas = 0;
};

struct TextLayout {
    std::vector<PlacedGlyph> glyphs{};
    glm::vec2 size{0, 0};  // block size in pixels
    size_t lines = 0;
};

struct TextStyle {
    float size = 16.0f;        // font size in pixels (ascent to descent)
    float line_height = 1.2f;  // times the size
    TextAlign align = TextAlign::Left;
    std::optional<float> wrap{};  // break lines at spaces to stay within this width
};

// Rasterises glyphs on demand into 1024 x 1024 atlas pages that are image
// assets, so every renderer draws text as textured quads.
class FontCache {
public:
    FontCache();
    ~FontCache();
    FontCache(FontCache&&) noexcept;
    FontCache& operator=(FontCache&&) noexcept;

    // Lays `text` (UTF-8) out with `font` (the embedded DejaVu Sans when the
    // handle is empty or not a usable font). Reuses `out`'s storage.
    void layout(Assets<Image>& images, const Assets<Font>& fonts, const Handle<Font>& font, std::string_view text,
                const TextStyle& style, TextLayout& out);

    // Width in pixels of one line (no breaks honoured).
    float measure(const Assets<Font>& fonts, const Handle<Font>& font, std::string_view text, float size);

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// Decodes one UTF-8 code point at `i`, advancing it; malformed bytes give U+FFFD.
uint32_t next_code_point(std::string_view s, size_t& i);

}  // namespace vask
