// Hover and clicks on a scene's hotspots and clickable objects.
#include "engine/scene/click.hpp"

#include <algorithm>

#include "base/text.hpp"
#include "engine/core/components.hpp"
#include "engine/core/logic_components.hpp"
#include "engine/core/script_status.hpp"
#include "engine/core/trace.hpp"
#include "engine/files/scene_texts.hpp"
#include "engine/files/vfs.hpp"
#include "engine/flow/steps.hpp"
#include "engine/scene/anim.hpp"
#include "engine/scene/load.hpp"
#include "engine/scene/sounds.hpp"
#include "engine/state/condition.hpp"
#include "engine/state/game_state.hpp"
#include "platform/app.hpp"
#include "platform/input.hpp"
#include "platform/render.hpp"
#include "platform/time.hpp"
#include "platform/window.hpp"

namespace vask {

namespace {

using Point = std::pair<float, float>;

// The left and top edges belong to the rectangle and the right and bottom ones do not, so two that
// share an edge never both contain a point.
bool inside(const Rect4& r, Point p)
{
    return r[0] <= p.first && p.first < r[2] && r[1] <= p.second && p.second < r[3];
}

bool all_zero(const Rect4& r)
{
    return r[0] == 0.0f && r[1] == 0.0f && r[2] == 0.0f && r[3] == 0.0f;
}

// The lock text is a condition that locks while it holds. Only spots can be locked, and an empty
// text never locks.
bool locked(World& world, const Hotspot& spot)
{
    return spot.is_spot && !spot.lock.empty() && check_condition(world, spot.lock);
}

// A step of nothing, one space or the single digit 0 runs nothing.
bool empty_step(std::string_view step)
{
    return step.empty() || step == " " || step == "0";
}

void enter_hotspot(World& world, const Hotspot& spot)
{
    if (!spot.hover_object.empty()) {
        if (auto object = find_object_entity(world, spot.hover_object)) {
            const auto* vis = world.find<const Visibility>(*object);
            // Visibility is written only when the object is hidden or has none, but its animation
            // restarts either way.
            if (!vis || *vis == Visibility::Hidden) world.insert(*object, Visibility::Inherited);
            if (auto* anim = world.find<FrameAnim>(*object)) restart_frame_anim(*anim);
        }
    }
    // The same voice is not started again while its sound entity exists, so moving out and back in
    // does not cut it off.
    if (!spot.hover_voice.empty() && !find_voice_object(world, spot.hover_voice) && world.has_resource<Vfs>()) {
        // Collected first and despawned afterwards, so the query does not run over entities that
        // are being removed.
        std::vector<Entity> voices;
        world.query<const SoundName>().each([&](Entity e, const SoundName& n) {
            if (n.name.starts_with("voice:")) voices.push_back(e);
        });
        for (Entity e : voices) world.despawn_recursive(e);
        // The "voice:" prefix is how the next hover finds this sound in order to replace it.
        if (auto sound = play_scene_sound(world, spot.hover_voice, std::nullopt))
            world.insert(*sound, SoundName{"voice:" + spot.hover_voice});
    }
}

// Undoes only the hover object; the voice is left to play on. An object that is already hidden is
// not touched.
void leave_hotspot(World& world, const Hotspot& spot)
{
    if (spot.hover_object.empty()) return;
    auto object = find_object_entity(world, spot.hover_object);
    if (!object) return;
    const auto* vis = world.find<const Visibility>(*object);
    if (!vis || *vis == Visibility::Hidden) return;
    if (auto* anim = world.find<FrameAnim>(*object)) stop_frame_anim(*anim);
    world.insert(*object, Visibility::Hidden);
}

// Compares each hotspot's stored hovered flag with the pointer and acts only on a change.
// Overlapping hotspots can all be hovered, whereas find_hit_object picks just one.
void hover_pass(World& world, const std::vector<Entity>& list, std::optional<Point> pointer)
{
    for (Entity e : list) {
        const auto* found = world.find<const Hotspot>(e);
        if (!found) continue;
        const Hotspot spot = *found;  // conditions and sounds may change the world
        if (locked(world, spot)) continue;
        if (spot.hover_mode == 0 && spot.hover_object.empty() && spot.hover_voice.empty()) continue;
        // No pointer counts as outside, so hovered spots are left when the pointer goes away.
        const bool in = pointer && inside(spot.raw_rect, *pointer);
        if (in && !spot.hovered) {
            // Without a condition that holds or an alternative step, a click would do nothing, so
            // there is no hover either. The flag stays false and the test is made again on the
            // next pass.
            if (!check_condition(world, spot.arg) && spot.alt.empty()) continue;
            enter_hotspot(world, spot);
            // Looked up again because entering may have changed the world and made the earlier
            // pointer stale.
            if (auto* h = world.find<Hotspot>(e)) h->hovered = true;
        } else if (!in && spot.hovered) {
            leave_hotspot(world, spot);
            if (auto* h = world.find<Hotspot>(e)) h->hovered = false;
        }
    }
}

// Builds the info from the first hit alone: its text, then for spots either the lock line or the
// score figures. It changes no hover flags.
HoverInfo hover_result(World& world, const std::vector<Entity>& list, std::optional<Point> pointer)
{
    HoverInfo out;
    if (!pointer) return out;
    const auto target = find_hit_object(list, world, *pointer);
    if (!target) return out;
    const Hotspot spot = world.get<const Hotspot>(*target);
    if (!spot.hover_text.empty()) out.text = spot.hover_text;
    if (!spot.is_spot) return out;
    // The lock line replaces the spot's own hover text, and no figures are given.
    if (locked(world, spot)) {
        out.text = generic_text_line(world, 3);
        out.anchor = std::pair<int16_t, int16_t>(-1, -1);
        return out;
    }
    const int16_t a = spot.score_area, g = spot.score_game;
    // With either score number missing (-1), or with game 5, the text is all there is to show.
    if (a == -1 || g == -1 || g == 5) return out;
    const ProgressBlock& progress = world.resource<const GameState>().progress_block;
    auto entry = [&](int64_t i) -> int16_t {
        // Tested before the cast, since a negative index would turn into a huge one. An index that
        // finds no value also reads as 0.
        if (i < 0) return 0;
        return progress.flat_value(static_cast<size_t>(i)).value_or(0);
    };
    // Each area takes 36 entries. Area 2 starts at 72, so game 1 reads entries 80 and 87, while
    // game 6 reads the single entry 85.
    const int64_t base = int64_t{a} * 36;
    if (g == 6)
        out.figures = std::array<int16_t, 4>{entry(base + 13), -1, -1, -1};
    else
        out.figures = std::array<int16_t, 4>{entry(base + 7 + g), entry(base + 14 + g), g, a};
    return out;
}

}  // namespace

// The order decides which of two overlapping hotspots wins, since find_hit_object takes the first.
// Ties on the record index fall back to the entity index, which keeps the order the same from
// frame to frame.
std::vector<Entity> hotspots_in_record_order(World& world)
{
    std::vector<std::pair<size_t, Entity>> found;
    world.query<const RecordIndex, const Hotspot>().each(
        [&](Entity e, const RecordIndex& index, const Hotspot&) { found.emplace_back(index.index, e); });
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first < b.first : a.second.index < b.second.index;
    });
    std::vector<Entity> out;
    out.reserve(found.size());
    for (const auto& [index, e] : found) out.push_back(e);
    return out;
}

// A spot needs only its rectangle; an object must also be shown, and one without Visibility is
// passed over. Locks are not looked at, so a locked spot is still returned and the caller must
// handle it.
std::optional<Entity> find_hit_object(const std::vector<Entity>& list, World& world, Point point)
{
    for (Entity e : list) {
        const auto* spot = world.find<const Hotspot>(e);
        if (!spot) continue;
        if (spot->is_spot) {
            if (inside(spot->raw_rect, point)) return e;
            continue;
        }
        if (all_zero(spot->raw_rect) || !inside(spot->raw_rect, point)) continue;
        const auto* vis = world.find<const Visibility>(e);
        if (vis && *vis != Visibility::Hidden) return e;
    }
    return std::nullopt;
}

// Gives the pointer in picture pixels with y downwards, the same space as raw_rect. The result is
// empty when the pointer is outside the window or no suitable camera exists.
std::optional<Point> scene_pointer(World& world)
{
    const CurrentScene& scene = world.resource<const CurrentScene>();
    // The debug cursor wins over the real one and is relative to the view: 20, 30 with the view at
    // 100, 0 gives 120, 30. It needs neither window nor camera.
    if (const auto* cursor = world.get_resource<const DebugCursor>(); cursor && cursor->point)
        return Point{scene.view_x + cursor->point->first, scene.view_y + cursor->point->second};
    const auto window = primary_window(world);
    if (!window) return std::nullopt;
    const WindowResolution& res = world.get<const Window>(*window).resolution;
    const auto* position = world.get_resource<const CursorPosition>();
    if (!position || !position->position) return std::nullopt;
    const glm::vec2 p = *position->position;
    const float w = res.width(), h = res.height();
    // Written as a negated test so that a NaN position also counts as outside.
    if (!(p.x >= 0.0f && p.x < w && p.y >= 0.0f && p.y < h)) return std::nullopt;
    const float sf = res.effective_scale_factor();
    std::optional<Point> out;
    world.query<const Camera, const Camera2d, const Projection, const Transform>().without<RenderLayers>().each(
        [&](const Camera& camera, const Camera2d&, const Projection& projection, const Transform& transform) {
            // The first camera that gives a point decides; later ones are ignored.
            if (out) return;
            const auto* ortho = std::get_if<OrthographicProjection>(&projection.value);
            if (!ortho) return;
            // Through the camera's viewport (physical pixels), the whole window without one.
            const Viewport vp = camera.viewport.value_or(Viewport{0, 0, res.physical_width, res.physical_height});
            // The viewport is in physical pixels, so the cursor is scaled up, measured from the
            // viewport's centre and scaled back down.
            const float lx = (p.x * sf - static_cast<float>(vp.x) - static_cast<float>(vp.width) * 0.5f) / sf;
            const float ly = (p.y * sf - static_cast<float>(vp.y) - static_cast<float>(vp.height) * 0.5f) / sf;
            // Reverses fit_scene_camera. In a 1280 x 960 window at scale 0.5 with the camera at
            // 320, -240, the cursor at 960, 240 lies 320 right of and 240 above the centre, which
            // gives the picture point 480, 120.
            const float x = transform.translation.x + lx * ortho->scale;
            const float y = transform.translation.y - ly * ortho->scale;
            out = Point{x, -y};
        });
    return out;
}

HoverInfo scene_hover_info(World& world, std::optional<Point> pointer)
{
    return hover_result(world, hotspots_in_record_order(world), pointer);
}

// One pass per call: count down the click delay, update hover, then handle a click. A click runs
// at most one step.
void scene_interaction(World& world)
{
    const float dt = world.resource<const Time<Virtual>>().delta_secs();
    auto& delay = world.resource<ClickDelay>();
    // Comes before the script check, so the delay also runs down while a script is running.
    delay.ms = std::max(delay.ms - dt * 1000.0f, 0.0f);

    const std::optional<Point> pointer = scene_pointer(world);
    // While a script runs, neither hover flags nor the hover info change, and clicks are ignored.
    if (script_is_running(world)) return;
    const auto* taken = world.get_resource<const ClickTaken>();
    const bool input_blocked = taken && taken->taken;

    const std::vector<Entity> list = hotspots_in_record_order(world);
    // Blocked input freezes entering and leaving, yet the hover info below still follows the
    // pointer.
    if (!input_blocked) hover_pass(world, list, pointer);
    write_hover_info(world, hover_result(world, list, pointer));

    const bool pressed = world.resource<const ButtonInput<MouseButton>>().just_pressed(MouseButton::Left);
    if (!pressed || input_blocked || !ui_passes_scene_click(world)) return;
    // A press during the delay is lost, not kept for later, because just_pressed reports it only
    // once.
    if (world.resource<const ClickDelay>().ms > 0.0f || !pointer) return;
    const auto target = find_hit_object(list, world, *pointer);
    if (!target) return;
    // A copy, because the conditions, sounds and the step below may change the world.
    const Hotspot spot = world.get<const Hotspot>(*target);
    world.resource<const GameState>();
    // A locked spot only answers with the sound; neither its action nor its alternative runs.
    if (locked(world, spot)) {
        play_reply_sound(world, "locked", std::nullopt);
        return;
    }
    std::string step;
    // Here arg is the condition: when it holds the action is chosen, otherwise alt. The click
    // sound belongs to the action alone, and plays even if that step turns out to be empty.
    if (check_condition(world, spot.arg)) {
        step = spot.action;
        if (!spot.click_sound.empty()) play_reply_sound(world, spot.click_sound, std::string_view("interface"));
    } else {
        step = spot.alt;
    }
    if (empty_step(step)) return;
    run_flow_step(world, step);
    // Removes the info written earlier in this call, so the text does not stay up after the step
    // has run.
    clear_hover_info(world);
}

}  // namespace vask
