/*
 * Lays out a tree of UI nodes in a simplified flexbox manner, tracks which buttons are hovered or
 * pressed, and turns the result into quads for the renderer. Layout measures each root from its
 * contents upwards, then places boxes from the root down and stores them as ComputedNode in
 * unscaled window units. The interaction and drawing steps read those boxes, so layout_ui has to
 * run before them to have current positions. Drawing multiplies by the window's scale factor and
 * lays the text out again at that scale. Text passes share one scratch layout, which each call
 * overwrites.
 */
#include "platform/ui.hpp"

#include <algorithm>

#include "platform/ecs.hpp"
#include "platform/hierarchy.hpp"
#include "platform/input.hpp"
#include "platform/render.hpp"
#include "platform/window.hpp"

namespace vask {

namespace {

// Without a font resource this returns a shared empty collection, so text falls back to the
// built-in font.
const Assets<Font>& fonts_of(World& world)
{
    static const Assets<Font> none;
    const auto* f = world.get_resource<const Assets<Font>>();
    return f ? *f : none;
}

// Percent is taken of parent: 50 of 200 gives 100. Auto gives the fallback, and callers pass -1 to
// find out that no size was set.
float resolve(Val v, float parent, float fallback)
{
    switch (v.kind) {
        case Val::Kind::Px:
            return v.value;
        case Val::Kind::Percent:
            return parent * v.value / 100.0f;
        case Val::Kind::Auto:
            break;
    }
    return fallback;
}

// The two layout passes over one world. text and images may be null, in which case text takes no
// space.
struct Layout {
    World& world;
    TextSystem* text;
    Assets<Image>* images;

    // Children without a Node are left out and take no part in layout. The list is a copy, so it
    // stays valid while place inserts components.
    std::vector<Entity> node_children(Entity e)
    {
        std::vector<Entity> out;
        if (const Children* c = world.find<const Children>(e))
            for (Entity ch : c->entities)
                if (world.has<Node>(ch)) out.push_back(ch);
        return out;
    }

    // Only the size is kept; the glyphs left in scratch are replaced by the next text laid out.
    glm::vec2 text_size(const UiText& t, std::optional<float> wrap)
    {
        if (!text || !images) return {0, 0};
        TextStyle style{t.font_size, t.line_height, t.justify, wrap};
        text->cache.layout(*images, fonts_of(world), t.font, t.text, style, text->scratch);
        return text->scratch.size;
    }

    // Border-box size of `e` when it may use up to `avail_w` x `avail_h`.
    glm::vec2 measure(Entity e, float avail_w, float avail_h)
    {
        const Node& n = world.get<const Node>(e);
        const float pad_w = n.padding.left + n.padding.right + n.border.left + n.border.right;
        const float pad_h = n.padding.top + n.padding.bottom + n.border.top + n.border.bottom;
        // Without a max_width the available width is the limit, so even a width in pixels is cut
        // to the space offered.
        float max_w = resolve(n.max_width, avail_w, avail_w);
        // A negative value marks Auto; the size then comes from the content.
        float fixed_w = resolve(n.width, avail_w, -1.0f);
        float fixed_h = resolve(n.height, avail_h, -1.0f);
        // Width left for content. With 300 available, a width of 200, a max_width of 150 and 20 of
        // padding and border, the content gets 130.
        float inner_limit = std::max(0.0f, std::min(fixed_w >= 0 ? fixed_w : max_w, max_w) - pad_w);
        glm::vec2 content{0, 0};
        // Text wraps at the inner width, so a narrower box makes it taller.
        if (const UiText* t = world.find<const UiText>(e)) content = text_size(*t, inner_limit);
        const bool row = n.flex_direction == FlexDirection::Row;
        const float gap = row ? n.column_gap : n.row_gap;
        auto kids = node_children(e);
        for (size_t i = 0; i < kids.size(); ++i) {
            const Node& cn = world.get<const Node>(kids[i]);
            // Each child is offered the full inner width, even in a row; siblings do not reduce it
            // and nothing is shrunk to fit.
            glm::vec2 cs = measure(kids[i], inner_limit - cn.margin.left - cn.margin.right, avail_h);
            // A node's measured size excludes its own margins, so the parent adds them here.
            cs += glm::vec2(cn.margin.left + cn.margin.right, cn.margin.top + cn.margin.bottom);
            if (row) {
                // The gap comes before every child but the first: widths 40 and 60 with a gap of
                // 10 give 110.
                content.x += cs.x + (i ? gap : 0);
                content.y = std::max(content.y, cs.y);
            } else {
                content.y += cs.y + (i ? gap : 0);
                content.x = std::max(content.x, cs.x);
            }
        }
        float w = fixed_w >= 0 ? fixed_w : content.x + pad_w;
        float h = fixed_h >= 0 ? fixed_h : content.y + pad_h;
        // Only the width is capped; a tall node may exceed the available height.
        return {std::min(w, max_w), h};
    }

    // Stores the border box of e, then positions its children inside it. The caller has already
    // settled w and h; x and y are window positions, not offsets from the parent.
    void place(Entity e, float x, float y, float w, float h)
    {
        if (ComputedNode* c = world.find<ComputedNode>(e))
            *c = {x, y, w, h};
        else
            world.insert(e, ComputedNode{x, y, w, h});
        const Node& n = world.get<const Node>(e);
        const float ix = x + n.border.left + n.padding.left, iy = y + n.border.top + n.padding.top;
        const float iw = std::max(0.0f, w - n.border.left - n.border.right - n.padding.left - n.padding.right);
        const float ih = std::max(0.0f, h - n.border.top - n.border.bottom - n.padding.top - n.padding.bottom);
        const bool row = n.flex_direction == FlexDirection::Row;
        const float gap = row ? n.column_gap : n.row_gap;
        auto kids = node_children(e);
        std::vector<glm::vec2> sizes;
        float total = 0;
        for (size_t i = 0; i < kids.size(); ++i) {
            const Node& cn = world.get<const Node>(kids[i]);
            // Children are measured again because the box is now final: percentages resolve
            // against its real inner size, whereas measure passed down the height it was offered.
            glm::vec2 s = measure(kids[i], iw - cn.margin.left - cn.margin.right, ih);
            const float cross_avail =
                row ? ih - cn.margin.top - cn.margin.bottom : iw - cn.margin.left - cn.margin.right;
            // Stretch only enlarges, and only a child whose size across the main axis is Auto. In
            // a column 300 wide, a child with a max_width of 200 grows to 200, not 300.
            if (n.align_items == AlignItems::Stretch) {
                if (row && cn.height.kind == Val::Kind::Auto) s.y = std::max(s.y, cross_avail);
                if (!row && cn.width.kind == Val::Kind::Auto)
                    s.x = std::max(s.x, std::min(cross_avail, resolve(cn.max_width, iw, cross_avail)));
            }
            sizes.push_back(s);
            total += row ? s.x + cn.margin.left + cn.margin.right : s.y + cn.margin.top + cn.margin.bottom;
            if (i) total += gap;
        }
        // Negative when the children overflow. With 300 of room and a total of 340, Center starts
        // at -20 and End at -40, so the overflow shows before the start as well.
        const float free = (row ? iw : ih) - total;
        float pos = 0, between = gap;
        switch (n.justify_content) {
            case JustifyContent::Start:
                break;
            case JustifyContent::Center:
                pos = free * 0.5f;
                break;
            case JustifyContent::End:
                pos = free;
                break;
            case JustifyContent::SpaceBetween:
                // total already includes the gaps, so the free space is added on top of them. With
                // 90 free, a gap of 10 and 4 children, the distance is 10 + 90 / 3 = 40. Overflow
                // is clamped to zero, leaving the plain gap.
                if (kids.size() > 1) between = gap + std::max(0.0f, free) / static_cast<float>(kids.size() - 1);
                break;
        }
        for (size_t i = 0; i < kids.size(); ++i) {
            const Node& cn = world.get<const Node>(kids[i]);
            const glm::vec2 s = sizes[i];
            const float cross_size =
                row ? s.y + cn.margin.top + cn.margin.bottom : s.x + cn.margin.left + cn.margin.right;
            const float cross_space = (row ? ih : iw) - cross_size;
            // Start and Stretch keep 0, the near edge.
            float cross = 0;
            if (n.align_items == AlignItems::Center) cross = cross_space * 0.5f;
            if (n.align_items == AlignItems::End) cross = cross_space;
            if (row) {
                place(kids[i], ix + pos + cn.margin.left, iy + cross + cn.margin.top, s.x, s.y);
                pos += s.x + cn.margin.left + cn.margin.right + between;
            } else {
                place(kids[i], ix + cross + cn.margin.left, iy + pos + cn.margin.top, s.x, s.y);
                pos += s.y + cn.margin.top + cn.margin.bottom + between;
            }
        }
    }
};

// A node whose parent has no Node starts its own tree. Layout and drawing both pick roots with
// this test, so they walk the same trees.
bool is_root(World& world, Entity e)
{
    const Parent* p = world.find<const Parent>(e);
    return !p || !world.has<Node>(p->entity);
}

// Appends the quads of e and its descendants, parents before children and siblings in order. sf
// converts layout units to render pixels.
void draw_node(World& world, Entity e, RenderFrame& frame, float sf, bool parent_visible)
{
    bool visible = parent_visible;
    // Visible shows a node even under a hidden parent, which is why hidden nodes still pass
    // through to their children below. Without the component, or with another value, the parent's
    // state carries on.
    if (const Visibility* v = world.find<const Visibility>(e)) {
        if (*v == Visibility::Hidden) visible = false;
        if (*v == Visibility::Visible) visible = true;
    }
    const ComputedNode* c = world.find<const ComputedNode>(e);
    const Node* n = world.find<const Node>(e);
    // A node that has not been laid out is skipped together with everything below it.
    if (!c || !n) return;
    if (visible) {
        const BackgroundColor* bg = world.find<const BackgroundColor>(e);
        const BorderColor* bc = world.find<const BorderColor>(e);
        const BorderRadius* br = world.find<const BorderRadius>(e);
        // The quad has a single border width, so the widest side is used for all four.
        const float border = std::max({n->border.left, n->border.right, n->border.top, n->border.bottom});
        // Nothing is added when both the background and the border would be invisible.
        if ((bg && bg->color.a > 0) || (bc && bc->color.a > 0 && border > 0)) {
            UiQuad q;
            q.x = c->x * sf, q.y = c->y * sf, q.w = c->width * sf, q.h = c->height * sf;
            q.color = bg ? bg->color : Color::none();
            q.border = bc ? border * sf : 0;
            q.border_color = bc ? bc->color : Color::none();
            q.radius = br ? br->radius * sf : 0;
            q.entity = e.index;
            frame.ui.push_back(q);
        }
        auto* text = world.get_resource<TextSystem>();
        auto* images = world.get_resource<Assets<Image>>();
        const UiText* t = world.find<const UiText>(e);
        if (t && text && images && !t->text.empty()) {
            const float ix = c->x + n->border.left + n->padding.left;
            const float iy = c->y + n->border.top + n->padding.top;
            const float iw = c->width - n->border.left - n->border.right - n->padding.left - n->padding.right;
            // Laid out at the scaled font size, so glyphs are rasterised for the pixels they cover
            // instead of being stretched: size 16 at scale 1.5 becomes 24. The extra half pixel
            // absorbs small differences from the measuring pass, which could otherwise wrap a word
            // that fitted there.
            TextStyle style{t->font_size * sf, t->line_height, t->justify, std::max(0.0f, iw) * sf + 0.5f};
            text->cache.layout(*images, fonts_of(world), t->font, t->text, style, text->scratch);
            // Adds one quad per glyph from the scratch layout. Positions there start at the
            // block's left edge, so justify aligns lines with each other, not with the node's box.
            auto emit = [&](glm::vec2 offset, Color color) {
                for (const PlacedGlyph& g : text->scratch.glyphs) {
                    UiQuad q;
                    q.x = ix * sf + offset.x + g.pos.x, q.y = iy * sf + offset.y + g.pos.y;
                    q.w = g.size.x, q.h = g.size.y;
                    q.color = color;
                    q.texture = g.atlas;
                    q.uv_min = g.uv_min, q.uv_max = g.uv_max;
                    q.entity = e.index;
                    frame.ui.push_back(q);
                }
            };
            // The shadow goes in first, so the text follows it in the list; both use the same
            // glyphs.
            if (t->shadow) emit(t->shadow->offset * sf, t->shadow->color);
            emit({0, 0}, t->color);
        }
    }
    if (const Children* ch = world.find<const Children>(e))
        for (Entity k : ch->entities) draw_node(world, k, frame, sf, visible);
}

}  // namespace

// Recomputes every tree against the primary window's size. Without a window the boxes from the
// last run stay as they are.
void layout_ui(World& world)
{
    auto w = primary_window(world);
    if (!w) return;
    const Window& win = world.get<const Window>(*w);
    const float ww = win.resolution.width(), wh = win.resolution.height();
    Layout lay{world, world.get_resource<TextSystem>(), world.get_resource<Assets<Image>>()};
    for (Entity e : world.query<const Node>().entities()) {
        if (!is_root(world, e)) continue;
        const Node& n = world.get<const Node>(e);
        // Each root is offered the whole window and placed on its own, so several roots may
        // overlap. Its margins move it but do not reduce the space it is offered.
        glm::vec2 s = lay.measure(e, ww, wh);
        lay.place(e, n.margin.left, n.margin.top, s.x, s.y);
    }
}

// Works from the boxes of the last layout. A missing cursor, or one without a position, resets
// every button to None.
void update_interactions(World& world)
{
    const CursorPosition* cursor = world.get_resource<const CursorPosition>();
    const auto* mouse = world.get_resource<const ButtonInput<MouseButton>>();
    const bool held = mouse && mouse->pressed(MouseButton::Left);
    const bool just = mouse && mouse->just_pressed(MouseButton::Left);
    for (Entity e : world.query<const Button, const ComputedNode>().entities()) {
        const ComputedNode& c = world.get<const ComputedNode>(e);
        const bool over = cursor && cursor->position && c.contains(*cursor->position);
        const Interaction* now = world.find<const Interaction>(e);
        Interaction next = Interaction::None;
        if (over) {
            const bool was_pressed = now && *now == Interaction::Pressed;
            // A press has to begin on the button. It lasts while the mouse button is held and the
            // cursor stays over it; dragging in from elsewhere with the button held gives Hovered,
            // and so does leaving and coming back.
            next = (just || (was_pressed && held)) ? Interaction::Pressed : Interaction::Hovered;
        }
        // The component is added on first sight and afterwards written only when the state
        // changes.
        if (!now)
            world.insert(e, next);
        else if (*now != next)
            world.get<Interaction>(e) = next;
    }
}

// Adds to frame.ui without clearing it, and adds nothing when there is no primary window. Roots
// start out visible.
void extract_ui(World& world, RenderFrame& frame)
{
    auto w = primary_window(world);
    if (!w) return;
    const float sf = world.get<const Window>(*w).resolution.effective_scale_factor();
    for (Entity e : world.query<const Node>().entities())
        if (is_root(world, e)) draw_node(world, e, frame, sf, true);
}

}  // namespace vask
