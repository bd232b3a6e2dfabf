// A small UI layer for the launcher: flexbox-like nodes laid out in logical
// window pixels, boxes with background, border and corner radius, buttons
// that report their Interaction, and text with colour, shadow and wrapping.
// Drawn over every camera.
#pragma once

#include <cstdint>
#include <glm/glm.hpp>
#include <optional>
#include <string>

#include "platform/assets.hpp"
#include "platform/color.hpp"
#include "platform/text.hpp"

namespace vask {

class World;
struct RenderFrame;

struct Val {
    enum class Kind : uint8_t { Auto, Px, Percent } kind = Kind::Auto;
    float value = 0;
    static Val px(float v) { return {Kind::Px, v}; }
    static Val percent(float v) { return {Kind::Percent, v}; }
    static Val auto_() { return {}; }
};

struct Edges {
    float left = 0, right = 0, top = 0, bottom = 0;
    static Edges all(float v) { return {v, v, v, v}; }
    static Edges axes(float horizontal, float vertical) { return {horizontal, horizontal, vertical, vertical}; }
    static Edges top_only(float v) { return {0, 0, v, 0}; }
};

enum class FlexDirection : uint8_t { Row, Column };
enum class JustifyContent : uint8_t { Start, Center, End, SpaceBetween };
enum class AlignItems : uint8_t { Stretch, Start, Center, End };

struct Node {
    Val width{}, height{}, max_width{};
    FlexDirection flex_direction = FlexDirection::Row;
    JustifyContent justify_content = JustifyContent::Start;
    AlignItems align_items = AlignItems::Stretch;
    Edges padding{}, margin{}, border{};
    float row_gap = 0;     // between children of a column
    float column_gap = 0;  // between children of a row
};

struct BackgroundColor {
    Color color = Color::none();
};
struct BorderColor {
    Color color = Color::none();
};
struct BorderRadius {
    float radius = 0;
};

struct Button {};
enum class Interaction : uint8_t { None, Hovered, Pressed };

struct TextShadow {
    glm::vec2 offset{4, 4};  // logical pixels, right and down
    Color color = Color::srgba(0, 0, 0, 0.75f);
};

// Text inside a node; the node takes the text's size and wraps it to the
// width it is given.
struct UiText {
    std::string text{};
    Handle<Font> font{};
    float font_size = 16.0f;
    Color color = Color::white();
    float line_height = 1.2f;
    TextAlign justify = TextAlign::Left;
    std::optional<TextShadow> shadow{};
};

// Result of layout: the border box in logical pixels from the window's top-left.
struct ComputedNode {
    float x = 0, y = 0, width = 0, height = 0;
    bool contains(glm::vec2 p) const { return p.x >= x && p.y >= y && p.x < x + width && p.y < y + height; }
};

// PostUpdate: computes ComputedNode for every node tree.
void layout_ui(World& world);
// PreUpdate, after input: Interaction of every Button from the cursor and
// the left mouse button; written only when it changes.
void update_interactions(World& world);
// Render: appends the UI quads (physical pixels) to the frame.
void extract_ui(World& world, RenderFrame& frame);

}  // namespace vask
