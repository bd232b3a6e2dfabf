/*
 * Turns saved progress into what the hub shows: a blinking pointer to the next game, a one-time
 * area completion, and statistics per user slot. Scene activation calls reset_hub_state first and
 * on_area_complete after it, and their results stay in HubState. While Playing, hub_blink_system
 * toggles the chosen object, and hub_text_system compares the texts wanted with those last drawn
 * and respawns the sprites on a difference. The statistics change only when the refresh_hub hook
 * runs update_hub_stats, so the menu texts show the state of that last run.
 */
#include "engine/scene/hub.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "base/arith.hpp"
#include "base/text.hpp"
#include "engine/core/components.hpp"
#include "engine/core/flow_requests.hpp"
#include "engine/core/hooks.hpp"
#include "engine/files/font.hpp"
#include "engine/files/scene_texts.hpp"
#include "engine/files/vfs.hpp"
#include "engine/scene/sounds.hpp"
#include "engine/state/app_state.hpp"
#include "engine/state/condition.hpp"
#include "engine/state/game_state.hpp"
#include "engine/state/users.hpp"
#include "gamedata/users.hpp"
#include "platform/app.hpp"
#include "platform/log.hpp"
#include "platform/render.hpp"
#include "platform/time.hpp"
#include "platform/transform.hpp"

namespace vask {

namespace {

constexpr std::string_view kHubLog = "vask::hub";

// The first scene object with that name, ASCII case ignored, in spawn order.
std::optional<Entity> find_object_by_name(World& world, std::string_view name)
{
    // The callback runs for each object and cannot stop early, so the empty check is what keeps
    // the first match when names repeat.
    std::optional<Entity> found;
    world.query<const SceneObject>().each([&](Entity e, const SceneObject& object) {
        if (!found && iequals(object.name, name)) found = e;
    });
    return found;
}

void set_visibility_if_alive(World& world, Entity entity, Visibility visibility)
{
    // The blink target is stored across frames, so its entity may be gone by the time of a toggle;
    // the check makes that a no-op.
    if (world.is_alive(entity)) world.insert(entity, visibility);
}

// A game counts as done as the condition language decides it, without the scene logic.
bool game_done(const GameState& state, int16_t area, int game)
{
    const ConditionQuestion no_logic = [](int32_t, int32_t) -> uint8_t { return 2; };
    const LevelQuestion no_level = []() -> std::optional<int16_t> { return std::nullopt; };
    // Area 2 and game 4 give the condition text "completed 2 4".
    return eval_condition(state, no_logic, no_level, fmt::format("completed {} {}", area, game));
}

// n as f32 times k times 100 in f32, then widened and scaled in f64, as the
// statistics screen has always computed it (k is 1/3 or 1/6 in f32).
double percent_term(float k, int32_t n)
{
    // A full count is worth 20 points: n = 3 with k = 1/3 gives 100 in f32, then 100 * 0.01 * 20 =
    // 20. Doing the first product in f64 could change the last bits and so the integer made from
    // the sum.
    return static_cast<double>(static_cast<float>(n) * k * 100.0f) * 0.01 * 20.0;
}

const std::string& hub_line_or_empty(const std::vector<std::string>& lines, size_t index)
{
    // Static because the function returns a reference, which must outlive the call when the index
    // is past the end.
    static const std::string empty;
    return index < lines.size() ? lines[index] : empty;
}

}  // namespace

int16_t hub_area_index(std::string_view scene_name)
{
    // Area 0 is also the fallback, so progress for a scene with an unlisted prefix is read from
    // and written to area 0.
    if (scene_name.size() < 2) return 0;
    const std::string_view prefix = scene_name.substr(0, 2);
    if (iequals(prefix, "kf")) return 1;
    if (iequals(prefix, "bc")) return 2;
    if (iequals(prefix, "dg")) return 3;
    if (iequals(prefix, "cb")) return 4;
    return 0;
}

int16_t area_percent(const AreaProgress& area)
{
    const int32_t p0 = area.completed[0];
    const int32_t p3 = area.completed[3];
    const int32_t p4 = area.completed[4];
    const int32_t p5 = area.completed[5];
    const int32_t p14 = area.collected_count[0];
    const int32_t p15 = area.collected_count[1];
    const int32_t p17 = area.collected_count[3];
    const int32_t p18 = area.collected_count[4];
    const float third = 1.0f / 3.0f;
    const float sixth = 1.0f / 6.0f;
    const double t1 = percent_term(third, p15);
    const double t2 = percent_term(sixth, p0 + p14);
    const double t3 = percent_term(third, p3 + p17);
    const double t4 = percent_term(sixth, p4 + p18);
    const double f = p5 != 0 ? 20.0 : 0.0;
    // Five parts of up to 20 points each for full counts: p15 = 3, p0 + p14 = 6, p3 + p17 = 3, p4
    // + p18 = 6 and a nonzero p5 give 100. Counts are not capped here. Keep the order of the
    // additions, since floating-point sums depend on it.
    return saturating_cast<int16_t>(t4 + ((t1 + t2) + t3) + f);
}

UserStats compute_user_stats(const ProgressBlock& block)
{
    UserStats stats;
    int32_t total = 0;
    for (int a = 0; a < kAreaCount; ++a) {
        stats.area_percent[a] = area_percent(block.areas[a]);
        // Each area becomes an integer before it is added, so fractions are lost per area: five
        // areas at 52 percent add 10 each (from 10.4) and total 50, not 52.
        total += saturating_cast<int16_t>(static_cast<double>(stats.area_percent[a]) * 0.2);
    }
    // Five values of at most 6553 each: the sum always fits 16 bits.
    stats.total = static_cast<int16_t>(total);
    return stats;
}

void reset_hub_state(World& world, std::string_view scene_name)
{
    // user_stats is left alone here; it stays valid across scenes until update_hub_stats replaces
    // it.
    HubState& hub = world.resource<HubState>();
    hub.blink_target.reset();
    hub.blink_timer = 0.0f;
    hub.in_load_scene = false;
    hub.blink_visible = false;
    hub.area_completed = false;
    hub.in_stats_menu = iequals(scene_name, "menu03");
}

void on_area_complete(World& world)
{
    {
        HubState& hub = world.resource<HubState>();
        hub.blink_target.reset();
        hub.blink_timer = 0.0f;
        // Set before the Story check below, so a load scene is marked as such even when that
        // option is off and nothing blinks.
        hub.in_load_scene = true;
        hub.blink_visible = false;
    }
    // A snapshot for the condition checks; the live state is fetched again further down, where it
    // is modified.
    const GameState copy = world.resource<const GameState>();
    if (copy.option(GameOption::Story) == 0) return;
    const int16_t area = hub_area_index(world.resource<const CurrentScene>().name);
    auto done = [&](int game) { return game_done(copy, area, game); };

    int level = 1;
    bool finished = false;
    if (!done(5)) {
        // The highest finished game decides, whatever is missing below it. With games 0 and 1 done
        // but not 3, 4 or 5, level is 3 and "grey03" blinks; with none done it is "grey01".
        if (done(4))
            level = 5;
        else if (done(3))
            level = 4;
        else if (done(1))
            level = 3;
        else if (done(0))
            level = 2;
    } else {
        level = 6;
        // Game 5 alone is not enough: without a score above 0 in slot 6, or with game 0, 1, 3 or 4
        // open, "grey06" blinks instead.
        finished =
            area_progress(copy.progress_block, area).best_score[6] > 0 && done(4) && done(3) && done(1) && done(0);
    }
    if (!finished) {
        // If the scene has no such object the target stays empty and hub_blink_system does
        // nothing.
        world.resource<HubState>().blink_target = find_object_by_name(world, fmt::format("grey{:02}", level));
        return;
    }

    GameState& state = world.resource<GameState>();
    // Entered from the map, not back from a game: nothing was just completed.
    if (iequals(state.previous_scene, "world01")) return;
    int16_t& complete_flag = area_progress(state.progress_block, area).completed[6];
    // The flag makes completion happen once per area; later visits stop here, before the save,
    // sound and transition.
    if (complete_flag != 0) return;
    complete_flag = 1;
    save_user(world, state);
    bool all = true;
    // Runs after the flag above is set, so the area just completed counts towards all five.
    for (const AreaProgress& a : state.progress_block.areas) all = all && a.completed[6] != 0;
    log_info(kHubLog, "area {} complete (all areas: {})", area, all);
    if (all) world.resource<PendingScript>().text = "movie mEnd";
    if (world.has_resource<Vfs>()) (void)play_scene_sound(world, "complete", std::string_view("interface"));
    // From now on wanted_hub_texts asks for the two completion lines.
    world.resource<HubState>().area_completed = true;

    // An opening transition asked for meanwhile is spent on the way back to the map.
    world.write_message(FlowStep::script(take_opening_transition(world) != 0 ? "trans7" : "trans3", "world01"));
}

bool over_object_visible(World& world, int n)
{
    const auto entity = find_object_by_name(world, fmt::format("over{}", n));
    if (!entity || !world.is_alive(*entity)) return false;
    const Visibility* visibility = world.find<const Visibility>(*entity);
    // Inherited counts as visible even if a parent is hidden, and an object without a Visibility
    // component counts as not visible.
    return visibility && *visibility != Visibility::Hidden;
}

void hub_blink_system(World& world)
{
    const float dt = world.resource<const Time<Virtual>>().delta_secs();
    HubState& hub = world.resource<HubState>();
    if (!hub.blink_target) return;
    hub.blink_timer += dt;
    if (hub.blink_timer < kBlinkInterval) return;
    // One toggle per frame, however long the frame: the rest carries over.
    hub.blink_timer -= kBlinkInterval;
    // The phase flips even while an "over" picture blocks showing, so the rhythm continues.
    // reset_hub_state starts it at false, so the first toggle shows the target. After a 0.5 s
    // frame from zero, 0.3 s remains and the next frame toggles again.
    hub.blink_visible = !hub.blink_visible;
    const Entity target = *hub.blink_target;
    if (!hub.blink_visible) {
        set_visibility_if_alive(world, target, Visibility::Hidden);
        return;
    }
    // An open "over" picture covers the map; the target stays hidden meanwhile.
    for (int n = 1; n <= 6; ++n)
        if (over_object_visible(world, n)) return;
    set_visibility_if_alive(world, target, Visibility::Inherited);
}

void update_hub_stats(World& world)
{
    const GameState& state = world.resource<const GameState>();
    const int16_t user = state.user_slot;
    const auto users_path = state.users_path;
    const ProgressBlock live = state.progress_block;

    std::array<UserStats, 6> stats{};
    for (int16_t s = 0; s < 6; ++s) {
        ProgressBlock block;
        if (s == user) {
            // The current user's slot comes from memory, so progress not yet written to disk is
            // included.
            block = live;
        } else if (users_path) {
            // Unreadable or short slots count as no progress.
            if (auto bytes = read_user(*users_path, static_cast<uint16_t>(s)))
                block = progress_from_bytes(*bytes).value_or(ProgressBlock{});
        }
        stats[s] = compute_user_stats(block);
    }
    world.resource<HubState>().user_stats = stats;

    // The clamp keeps the array index valid for a slot number outside 0 to 5; -1 would use the
    // statistics of slot 0.
    const auto v = static_cast<size_t>(std::clamp<int16_t>(user, 0, 5));
    if (const auto movie = find_object_by_name(world, "movie"))
        set_visibility_if_alive(world, *movie, stats[v].total < 100 ? Visibility::Hidden : Visibility::Inherited);
}

std::vector<HubTextItem> wanted_hub_texts(World& world)
{
    const HubState& hub = world.resource<const HubState>();
    std::vector<HubTextItem> items;
    if (hub.in_load_scene && hub.area_completed) {
        const auto* texts = world.get_resource<const SceneTexts>();
        std::string generic = texts ? hub_line_or_empty(texts->generic, 28) : std::string();
        std::string own = texts ? hub_line_or_empty(texts->scene, 0) : std::string();
        // A missing line yields an empty text but the item is still listed; hub_text_system skips
        // it when drawing.
        items.push_back(HubTextItem{std::move(generic), 1, 0, 216, true});
        items.push_back(HubTextItem{std::move(own), 1, 0, 245, true});
    } else if (hub.in_stats_menu) {
        const int16_t user = world.resource<const GameState>().user_slot;
        items.reserve(36);
        for (int s = 0; s < 6; ++s) {
            const UserStats& stats = hub.user_stats[static_cast<size_t>(s)];
            for (int k = 0; k < 6; ++k) {
                const int16_t value = k < 5 ? stats.area_percent[static_cast<size_t>(k)] : stats.total;
                // One column per user, one row per area, with the total last: s = 2, k = 5 lands
                // at x 359, y 351. The current user's column uses glyph set 0, the others 2.
                items.push_back(
                    HubTextItem{fmt::format("{}=", value), s == user ? 0u : 2u, 209 + 75 * s, 171 + 36 * k, false});
            }
        }
    }
    return items;
}

void hub_text_system(World& world)
{
    std::vector<HubTextItem> wanted = wanted_hub_texts(world);
    HubTextsShown& shown = world.init_resource<HubTextsShown>();
    // Equal lists are not enough: the list outlives the scene but the sprites do not, so returning
    // to "menu03" with unchanged numbers must still draw them.
    if (wanted == shown.items && (wanted.empty() || world.query<const HubText>().count() > 0)) return;

    for (const Entity e : world.query<const HubText>().entities()) world.despawn_recursive(e);
    world.resource<HubTextsShown>().items = wanted;
    const CurrentScene& scene = world.resource<const CurrentScene>();
    const float vx = scene.view_x;
    const float vy = scene.view_y;
    for (const HubTextItem& item : wanted) {
        if (item.text.empty()) continue;
        const GameFont& font = world.resource<const GameFont>();
        auto rendered = render_text_image(font, item.text, static_cast<uint32_t>(item.glyph_set));
        if (!rendered) continue;
        const auto w = static_cast<float>(rendered->width);
        const auto h = static_cast<float>(rendered->height);
        // For uncentred items x is the middle of the text, not its left edge: x = 209 with width
        // 31 starts at 194.
        const float left = item.centered ? (640.0f - w) * 0.5f : static_cast<float>(item.x) - std::trunc(w * 0.5f);
        Handle<Image> image =
            world.resource<Assets<Image>>().add(Image::from_rgba(std::move(*rendered), ImageSampler::nearest()));
        // The SceneEntity tag lets the sprites be despawned with the scene. Adding the view offset
        // keeps them fixed on screen in a scrolled scene, the truncated left edge avoids a
        // fractional position from centring, and z 810.1 lies in front of the 800 that depth_z can
        // reach.
        world.spawn(SceneEntity{}, HubText{}, Sprite{.image = std::move(image)},
                    Transform::from_xyz(std::trunc(left) + vx + w * 0.5f, -(static_cast<float>(item.y) + vy + h * 0.5f),
                                        810.1f));
    }
}

void HubPlugin::build(App& app) const
{
    app.init_resource<HubState>();
    app.init_resource<HubTextsShown>();
    app.add_systems(Update, system("hub_blink_system", hub_blink_system).run_if(in_state(AppState::Playing)));
    app.add_systems(Update, system("hub_text_system", hub_text_system).run_if(in_state(AppState::Playing)));
    register_hook(app.world(), &GameHooks::refresh_hub, update_hub_stats, "HubPlugin");
}

}  // namespace vask
