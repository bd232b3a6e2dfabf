// Scene activation, object conditions and the scene-change guard.
#include "engine/scene/activate.hpp"

#include <algorithm>
#include <utility>

#include "base/text.hpp"
#include "engine/av/music.hpp"
#include "engine/av/transition.hpp"
#include "engine/core/components.hpp"
#include "engine/core/flow_requests.hpp"
#include "engine/core/hooks.hpp"
#include "engine/core/trace.hpp"
#include "engine/core/ui_requests.hpp"
#include "engine/files/assets.hpp"
#include "engine/files/vfs.hpp"
#include "engine/scene/hub.hpp"
#include "engine/state/condition.hpp"
#include "engine/state/game_state.hpp"
#include "platform/app.hpp"
#include "platform/log.hpp"
#include "platform/render.hpp"

namespace vask {

namespace {

constexpr std::string_view kActivateLog = "vask::scene";

// Puts a backslash before each double quote and backslash, so a"b becomes "a\"b" and the end of a
// field in a trace line stays clear. Other characters, line breaks included, pass through
// unchanged.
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

// An entity without Visibility counts as hidden; every value other than Hidden counts as shown.
bool is_hidden(World& world, Entity e)
{
    const auto* vis = world.find<const Visibility>(e);
    return !vis || *vis == Visibility::Hidden;
}

// Shows or hides one entity as its condition asks; an entity without Visibility is touched only to show it.
void apply_condition(World& world, Entity e, bool holds)
{
    // Hidden and wanted are opposites, so equal values mean the entity is in the wrong state:
    // hidden with a condition that holds, or shown with one that fails. Otherwise nothing is
    // written.
    if (is_hidden(world, e) == holds) world.insert(e, holds ? Visibility::Inherited : Visibility::Hidden);
}

// The activation post: a queued script, a held movie, or the scene's start step.
std::optional<std::string> choose_post(World& world, std::string_view start_step, std::string_view start_condition)
{
    auto& held = world.resource<HeldPost>();
    // Taking the text out leaves the pending slot empty, so one request is posted once. A pending
    // script goes before a held movie; the held one is taken only when nothing is pending.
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
            // A post taken from the held slot left that slot empty, so it simply goes back there
            // and waits for the next activation.
            if (world.resource<const HubState>().in_load_scene) {
                // When an older held movie still waits, this one queues behind it as the pending post.
                if (held.text.empty())
                    held.text = std::move(post);
                else
                    world.resource<PendingScript>().text = std::move(post);
                // Returning here also skips the scene's start step, although the movie itself was
                // not posted.
                return std::nullopt;
            }
            return post;
        }
        // A movie step is posted as it stands, while other text gets the script prefix: "intro"
        // becomes "script intro".
        return fmt::format("script {}", post);
    }
    // The start step counts only when no script or movie was waiting. Trimming serves the blank
    // test alone; the step is returned with its spaces.
    if (!trim_ascii_space(start_step).empty() && check_condition(world, start_condition))
        return std::string(start_step);
    return std::nullopt;
}

// Collects the lines first and sorts them, because the query need not visit entities in record
// order.
void trace_objects(World& world)
{
    struct Line {
        size_t index;
        std::string text;
    };
    std::vector<Line> lines;
    world.query<const RecordIndex, const Hotspot>().each([&](Entity e, const RecordIndex& index, const Hotspot& spot) {
        const Rect4& r = spot.raw_rect;
        // A rectangle of four zeros has no area on the picture, so its entity is left out of the
        // trace.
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
    for (Line& line : lines) trace_event(world, std::move(line.text));
}

}  // namespace

// Needs CurrentScene to hold the new scene already. The order matters: the hub state is reset
// before its flags are read, object conditions are applied before the trace reports what is
// hidden, and the name joins the recent scenes last.
void activate_scene(World& world)
{
    // A copy, because the calls below may change the world while the name is needed until the last
    // line.
    const std::string name = world.resource<const CurrentScene>().name;
    record_activation(world, name);
    if (auto* state = world.get_resource<GameState>()) state->scene_changing = false;
    reset_hub_state(world, name);
    if (!name.empty()) {
        // Matches "load" anywhere in the name in either case, so "PreLoad2" counts too.
        if (to_ascii_lower(name).find("load") != std::string::npos) on_area_complete(world);
        if (iequals(name, "world01")) {
            if (const auto* vfs = world.get_resource<const Vfs>())
                (void)load_omt_cached(world.resource<OmtCache>(), *vfs, "Sounds/world.omt");
        }
    }
    apply_object_conditions(world);
    if (world.resource<const HubState>().in_stats_menu) update_hub_stats(world);

    // Without a scene file all four stay empty: the music request then gets empty names and there
    // is no start step. Copying also frees the code below from the scene file's lifetime.
    std::string bank, track, start_step, start_condition;
    if (const auto& file = world.resource<const CurrentScene>().scene_file) {
        bank = file->music_bank;
        track = file->music_track;
        start_step = file->start_step;
        start_condition = file->start_condition;
    }
    auto& music = world.resource<MusicRequest>();
    // Both names must be stored before apply_music_request, which is handed nothing but the world.
    music.ambience_name = bank;
    music.music_name = track;
    apply_music_request(world);
    clear_hover_info(world);

    if (auto post = choose_post(world, start_step, start_condition)) {
        log_info(kActivateLog, "activation posts: {}", *post);
        // The step is only queued as a message here; the rest of the activation goes on before
        // this function returns.
        world.write_message(FlowStep{std::move(*post)});
    }
    // scene_interaction counts this down by the frame time; at 16 ms a frame, clicks are ignored
    // for about 32 frames.
    world.resource<ClickDelay>().ms = 500.0f;

    next_scene_transition(world);

    trace_objects(world);
    // Being last, this lets is_recent_scene answer for earlier visits while the activation runs.
    remember_scene(world.resource<RecentScenes>(), name);
}

// Works in two passes, first over ObjCondition and then over the CHAR records of the scene file.
// Both collect entities and texts before acting, since checking a condition or inserting
// Visibility may change the world under a running query.
void apply_object_conditions(World& world)
{
    std::vector<std::pair<Entity, std::string>> conditioned;
    world.query<const ObjCondition>().each([&](Entity e, const ObjCondition& c) {
        if (!c.text.empty()) conditioned.emplace_back(e, c.text);
    });
    for (const auto& [e, text] : conditioned) {
        const bool holds = check_condition(world, text);
        // Checking a condition gets the whole world, so the entity may be gone by the time the
        // answer is known.
        if (world.is_alive(e)) apply_condition(world, e, holds);
    }

    const auto& file = world.resource<const CurrentScene>().scene_file;
    if (!file) return;
    std::vector<std::pair<Entity, std::string>> characters;
    world.query<const RecordIndex>().each([&](Entity e, const RecordIndex& index) {
        // The index is checked against the record count before it is used; entities beyond it or
        // with another tag are skipped.
        if (index.index >= file->records.size() || !file->records[index.index].has_tag("CHAR")) return;
        // The condition is read from the record on each call. An empty one leaves the character's
        // visibility alone.
        std::string condition = parse_char_record(file->records[index.index]).condition;
        if (!condition.empty()) characters.emplace_back(e, std::move(condition));
    });
    for (const auto& [e, text] : characters) {
        const bool holds = check_condition(world, text);
        if (!world.is_alive(e)) continue;
        const auto listed = game_hooks(world).show_listed_object;
        // The hook gets the first chance; when it is not set or returns false, the entity's own
        // Visibility is changed instead.
        if (!listed || !listed(world, e, holds)) apply_condition(world, e, holds);
    }
}

void remember_scene(RecentScenes& recent, std::string_view name)
{
    // Removing an equal name first moves a revisited scene to the newest place, with its latest
    // spelling.
    std::erase_if(recent.names, [&](const std::string& n) { return iequals(n, name); });
    // Measured after the removal: ten names with one equal leave nine, so nothing is dropped,
    // while ten different names grow to eleven and the oldest goes.
    const bool full = recent.names.size() >= 10;
    recent.names.emplace_back(name);
    if (full) recent.names.erase(recent.names.begin());
}

bool is_recent_scene(World& world, std::string_view name)
{
    const auto* recent = world.get_resource<const RecentScenes>();
    if (!recent) return false;
    return std::any_of(recent->names.begin(), recent->names.end(),
                       [&](const std::string& n) { return iequals(n, name); });
}

void restore_held_post(World& world)
{
    auto& held = world.resource<HeldPost>();
    auto& pending = world.resource<PendingScript>();
    // When a script is already pending, the held post stays where it is, so neither text
    // overwrites the other.
    if (pending.text.empty() && !held.text.empty()) pending.text = std::exchange(held.text, std::string());
}

}  // namespace vask
