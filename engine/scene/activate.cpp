// Scene activation, object conditions and the scene-change guard.
#include <algorithm>
#include <utility>

#include "engine/assets.hpp"
#include "engine/flow.hpp"
#include "engine/game_state.hpp"
#include "engine/music.hpp"
#include "engine/scene.hpp"
#include "engine/script.hpp"
#include "engine/trace.hpp"
#include "engine/transition.hpp"
#include "engine/vfs.hpp"
#include "platform/app.hpp"
#include "platform/base/text.hpp"
#include "platform/log.hpp"
#include "platform/render.hpp"

namespace vask {

namespace {

constexpr std::string_view kLog = "vask::scene";

std::string debug_quoted(std::string_view text)
{
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out.push_back('\\');
        out.push_back(c);
    }
    out.push_back('"');
    return out;
}

bool is_hidden(World& world, Entity e)
{
    const auto* vis = world.find<const Visibility>(e);
    return !vis || *vis == Visibility::Hidden;
}

// Shows or hides one entity as its condition asks; an entity without Visibility is touched only to show it.
void apply_condition(World& world, Entity e, bool holds)
{
    if (is_hidden(world, e) == holds) world.insert(e, holds ? Visibility::Inherited : Visibility::Hidden);
}

// The activation post: a queued script, a held movie, or the scene's start step.
std::optional<std::string> choose_post(World& world, std::string_view start_step, std::string_view start_condition)
{
    auto& held = world.resource<HeldPost>();
    std::string pending = std::exchange(world.resource<PendingScript>().text, std::string());
    std::string post;
    if (pending.empty()) {
        post = std::exchange(held.text, std::string());
    } else {
        // A movie held back by a load scene waits for a later activation instead of being lost.
        post = std::move(pending);
    }
    if (!post.empty()) {
        if (post.size() >= 5 && istarts_with(post, "movie")) {
            if (scene_links::hub_in_load_scene(world)) {
                // When an older held movie still waits, this one queues behind it as the pending post.
                if (held.text.empty())
                    held.text = std::move(post);
                else
                    world.resource<PendingScript>().text = std::move(post);
                return std::nullopt;
            }
            return post;
        }
        return fmt::format("script {}", post);
    }
    if (!trim_ascii_space(start_step).empty() && check_condition(world, start_condition))
        return std::string(start_step);
    return std::nullopt;
}

void trace_objects(World& world)
{
    struct Line {
        size_t index;
        std::string text;
    };
    std::vector<Line> lines;
    world.query<const RecordIndex, const Hotspot>().each([&](Entity e, const RecordIndex& index, const Hotspot& spot) {
        const Rect4& r = spot.raw_rect;
        if (r[0] == 0.0f && r[1] == 0.0f && r[2] == 0.0f && r[3] == 0.0f) return;
        const char* kind = spot.is_spot ? "spot" : is_hidden(world, e) ? "obj(hidden)" : "obj";
        const auto* object = world.find<const SceneObject>(e);
        lines.push_back(
            {index.index,
             fmt::format("  {} {} centre {:.0f},{:.0f} rect [{}, {}, {}, {}] action {} arg {} alt {} lock {}", kind,
                         object ? object->name : std::string(), (r[0] + r[2]) * 0.5f, (r[1] + r[3]) * 0.5f, r[0], r[1],
                         r[2], r[3], debug_quoted(spot.action), debug_quoted(spot.arg), debug_quoted(spot.alt),
                         debug_quoted(spot.lock))});
    });
    std::stable_sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) { return a.index < b.index; });
    for (Line& line : lines) trace_event(std::move(line.text));
}

}  // namespace

void activate_scene(World& world)
{
    const std::string name = world.resource<const CurrentScene>().name;
    record_activation(name);
    if (auto* state = world.get_resource<GameState>()) state->scene_changing = false;
    scene_links::hub_reset(world, name);
    if (!name.empty()) {
        if (to_ascii_lower(name).find("load") != std::string::npos) scene_links::hub_area_complete(world);
        if (iequals(name, "world01")) {
            if (const auto* vfs = world.get_resource<const Vfs>())
                (void)load_omt_cached(world.resource<OmtCache>(), *vfs, "Sounds/world.omt");
        }
    }
    apply_object_conditions(world);
    if (scene_links::hub_in_stats_menu(world)) scene_links::hub_update_stats(world);

    std::string bank, track, start_step, start_condition;
    if (const auto& file = world.resource<const CurrentScene>().scene_file) {
        bank = file->music_bank;
        track = file->music_track;
        start_step = file->start_step;
        if (!file->records.empty()) start_condition = read_fixed_name(file->records.front().bytes, 240);
    }
    auto& music = world.resource<MusicRequest>();
    music.ambience_name = bank;
    music.music_name = track;
    scene_links::scene_apply_music_request(world);
    scene_links::scene_clear_hover_info(world);

    if (auto post = choose_post(world, start_step, start_condition)) {
        log_info(kLog, "activation posts: {}", *post);
        world.write_message(FlowStep{std::move(*post)});
    }
    world.resource<ClickDelay>().ms = 500.0f;

    const uint16_t v = take_var(world, kVarOpeningTransition);
    if (v >= 1 && v <= 4) scene_links::scene_start_transition(world, static_cast<uint8_t>(v + 1));

    trace_objects(world);
    remember_scene(world.resource<RecentScenes>(), name);
}

void apply_object_conditions(World& world)
{
    std::vector<std::pair<Entity, std::string>> conditioned;
    world.query<const ObjCondition>().each([&](Entity e, const ObjCondition& c) {
        if (!c.text.empty()) conditioned.emplace_back(e, c.text);
    });
    for (const auto& [e, text] : conditioned) {
        const bool holds = check_condition(world, text);
        if (world.is_alive(e)) apply_condition(world, e, holds);
    }

    const auto& file = world.resource<const CurrentScene>().scene_file;
    if (!file) return;
    std::vector<std::pair<Entity, std::string>> characters;
    world.query<const RecordIndex>().each([&](Entity e, const RecordIndex& index) {
        if (index.index >= file->records.size() || !file->records[index.index].has_tag("CHAR")) return;
        std::string condition = parse_char_record(file->records[index.index]).condition;
        if (!condition.empty()) characters.emplace_back(e, std::move(condition));
    });
    for (const auto& [e, text] : characters) {
        const bool holds = check_condition(world, text);
        if (!world.is_alive(e)) continue;
        if (!scene_links::scene_set_character_shown(world, e, holds)) apply_condition(world, e, holds);
    }
}

bool scene_change_busy(World& world)
{
    if (const auto* bars = world.get_resource<const TransitionBars>(); bars && bars->bar_state != 0) return true;
    return scene_links::scene_player_walks_to_door(world);
}

}  // namespace vask
