/*
 * Turns flow steps into scene, movie and script changes. Written text is split by run_flow_step,
 * while flow_scene and its siblings take the name directly; both routes announce the step and then
 * share the same request functions or hooks. A scene change has two stages: request_scene records
 * the target in GameState, and apply_pending_scene later moves it to CurrentScene and requests
 * Loading. A movie goes into MovieRequest at once.
 */
#include "engine/flow/steps.hpp"

#include <fmt/format.h>

#include <vector>

#include "base/arith.hpp"
#include "base/text.hpp"
#include "engine/core/components.hpp"
#include "engine/core/frame_order.hpp"
#include "engine/core/hooks.hpp"
#include "engine/core/trace.hpp"
#include "engine/files/vfs.hpp"
#include "engine/state/app_state.hpp"
#include "engine/state/game_state.hpp"
#include "engine/state/plugin.hpp"
#include "engine/state/settings.hpp"
#include "engine/state/users.hpp"
#include "gamedata/qj3.hpp"
#include "platform/app.hpp"
#include "platform/log.hpp"

namespace vask {

namespace {

constexpr std::string_view kFlowLog = "vask::flow";

// The verb and the first two arguments; separators are space, tab and line feed.
struct SplitStep {
    std::string verb;
    // Views into the step text, valid only while that text lives; a missing argument stays empty.
    std::string_view args[2];
    size_t arg_count = 0;
};

// Stops after three words and drops the rest: "Script trans3 world01 x" gives the verb "script",
// the arguments "trans3" and "world01", and arg_count 2. Only the verb is lower-cased.
SplitStep split_step(std::string_view step)
{
    auto separator = [](char c) { return c == ' ' || c == '\t' || c == '\n'; };
    SplitStep out;
    size_t pieces = 0;
    size_t pos = 0;
    while (pos < step.size() && pieces < 3) {
        while (pos < step.size() && separator(step[pos])) ++pos;
        const size_t start = pos;
        while (pos < step.size() && !separator(step[pos])) ++pos;
        // Only trailing separators were left, so no empty word is counted.
        if (pos == start) break;
        const std::string_view piece = step.substr(start, pos - start);
        if (pieces == 0)
            out.verb = to_ascii_lower(piece);
        else
            out.args[out.arg_count++] = piece;
        ++pieces;
    }
    return out;
}

// The first word of a name; a step's words end at a space, tab or line feed.
std::string_view first_word(std::string_view text)
{
    auto separator = [](char c) { return c == ' ' || c == '\t' || c == '\n'; };
    size_t start = 0;
    while (start < text.size() && separator(text[start])) ++start;
    size_t end = start;
    while (end < text.size() && !separator(text[end])) ++end;
    return text.substr(start, end - start);
}

void announce_step(World& world, std::string_view step)
{
    log_info(kFlowLog, "event: {}", step);
    trace_event(world, fmt::format("event {}", step));
}

AppState current_state(World& world)
{
    return world.resource<const State<AppState>>().get();
}

void request_state(World& world, AppState next)
{
    world.resource<NextState<AppState>>().set(next);
}

bool ends_in_00(std::string_view name)
{
    return name.size() >= 2 && name.substr(name.size() - 2) == "00";
}

// Records the target scene without changing to it. A 'p' before the last character marks a start
// point counted from one: "world01p3" gives the name "world01" and start_point 2, and "p0" also
// gives 0.
void request_scene(World& world, std::string_view arg)
{
    GameState& state = world.resource<GameState>();
    // The first request wins: until it is applied, later ones are dropped, start point included.
    if (state.pending_scene) return;
    // Stays empty outside play, which turns off the missing-file check below, as there is no scene
    // to stay in.
    const std::string current = is_playing(world) ? world.resource<const CurrentScene>().name : std::string();
    std::string_view name = arg;
    int16_t start_point = 0;
    if (name.size() >= 2 && (name[name.size() - 2] == 'p' || name[name.size() - 2] == 'P')) {
        const int32_t n = parse_int_lenient(name.substr(name.size() - 1));
        name.remove_suffix(2);
        start_point = static_cast<int16_t>(n > 0 ? n - 1 : 0);
    }
    // A scene the game data lacks would load nothing and leave a black screen
    // that no key leaves: the player stays in the scene they are in.
    if (const auto* data = world.get_resource<const Vfs>(); data && !current.empty()) {
        for (const std::string& path : {fmt::format("Scenes/{}.scn3", name), fmt::format("Sceneart/{}.omt", name)}) {
            if (vfs_exists(*data, path)) continue;
            log_error(kFlowLog, "scene {}: {} is missing from the game data; staying in {}", name, path, current);
            return;
        }
    }
    const auto visited_hook = game_hooks(world).scene_visited;
    const bool visited = visited_hook && visited_hook(world, name);
    // The hook was given the whole world, so the state is looked up again after it.
    GameState& after = world.resource<GameState>();
    // The wait is skipped only for a visited scene, with the current one not ending in 00 and no
    // unload requested. Without a hook no scene counts as visited. Otherwise scene_wait is 1: one
    // run of apply_pending_scene counts it down to 0, and a later run makes the change.
    const bool immediate = visited && !ends_in_00(current) && !after.unload_requested;
    if (!immediate) {
        after.scene_changing = true;
        after.scene_wait = 1;
    }
    after.start_point = start_point;
    // An owned copy, since `name` views the caller's text, which need not last until the scene is
    // applied.
    after.pending_scene = std::string(name);
}

void request_movie(World& world, std::string_view name)
{
    MovieRequest& request = world.resource<MovieRequest>();
    // Over a running scene the state stays Playing, so the scene is not left; during the boot
    // chain or in any other state the app moves to Movie.
    const bool over = current_state(world) == AppState::Playing && !request.boot_chain;
    request.requested = std::string(name);
    if (over)
        request.over_scene = true;
    else
        request_state(world, AppState::Movie);
}

}  // namespace

void run_flow_step(World& world, std::string_view step)
{
    const SplitStep s = split_step(step);
    // Announced before the verb is looked at, so unknown verbs and muted sounds show up in the
    // trace too.
    announce_step(world, step);
    const std::string_view a1 = s.args[0];
    const std::string_view a2 = s.args[1];
    // Lets a handler tell an absent number from a written 0: "options 3" calls set_option with 3
    // and -1.
    auto number_or = [&](size_t i, int32_t missing) {
        return i < s.arg_count ? parse_int_lenient(s.args[i]) : missing;
    };

    if (s.verb == "user") {
        // Numbers beyond 16 bits saturate, so they cannot wrap onto a user slot.
        menu_command(world, saturate_int<int16_t>(number_or(0, 0)));
    } else if (s.verb == "exit" || s.verb == "exit2") {
        ask_question(world, 0);
    } else if (s.verb == "scene") {
        request_scene(world, a1);
    } else if (s.verb == "sound") {
        if (world.resource<const GameState>().option(GameOption::Sound) == 0) return;
        if (const auto hook = game_hooks(world).play_sound)
            hook(world, a1, a2);
        else
            log_debug(kFlowLog, "sound {} {}: no sound hook yet", a1, a2);
    } else if (s.verb == "movie") {
        request_movie(world, a1);
    } else if (s.verb == "script") {
        if (const auto start = game_hooks(world).start_script) start(world, a1, a2);
    } else if (s.verb == "options") {
        set_option(world, number_or(0, -1), number_or(1, -1));
    } else if (s.verb == "function") {
        if (const auto function = game_hooks(world).scene_function) function(world, number_or(0, -1), number_or(1, -1));
    } else {
        log_debug(kFlowLog, "event not handled: {}", step);
    }
}

void flow_scene(World& world, std::string_view name)
{
    const std::string_view word = first_word(name);
    announce_step(world, fmt::format("scene {}", word));
    request_scene(world, word);
}

void flow_movie(World& world, std::string_view name)
{
    const std::string_view word = first_word(name);
    announce_step(world, fmt::format("movie {}", word));
    request_movie(world, word);
}

void flow_script(World& world, std::string_view name, std::string_view second)
{
    const std::string_view word = first_word(name);
    // An empty second name is left out, so the traced text carries no trailing space.
    announce_step(world, second.empty() ? fmt::format("script {}", word) : fmt::format("script {} {}", word, second));
    if (const auto start = game_hooks(world).start_script) start(world, word, first_word(second));
}

void flow_exit(World& world)
{
    announce_step(world, "exit");
    ask_question(world, 0);
}

void run_flow(World& world, const FlowStep& step)
{
    switch (step.kind) {
        case FlowStep::Kind::Written:
            run_flow_step(world, step.text);
            return;
        case FlowStep::Kind::Scene:
            flow_scene(world, step.name);
            return;
        case FlowStep::Kind::Movie:
            flow_movie(world, step.name);
            return;
        case FlowStep::Kind::Script:
            flow_script(world, step.name, step.second);
            return;
        case FlowStep::Kind::Exit:
            flow_exit(world);
            return;
    }
}

void drain_flow_steps(World& world)
{
    struct Reader {
        MessageReader<FlowStep> reader;
    };
    auto& reader = world.init_resource<Reader>().reader;
    world.resource<const Messages<FlowStep>>();
    // Steps are copied out before any of them runs, because carrying one out can change the world
    // that the reader is walking.
    std::vector<FlowStep> steps;
    reader.for_each(world, [&](const FlowStep& m) { steps.push_back(m); });
    for (const FlowStep& step : steps) run_flow(world, step);
}

// Each early return leaves pending_scene set, so the change is tried again on the next run. The
// countdown does not move while the state is below Loading.
void apply_pending_scene(World& world)
{
    GameState& state = world.resource<GameState>();
    if (!state.pending_scene) return;
    if (static_cast<uint8_t>(current_state(world)) < static_cast<uint8_t>(AppState::Loading)) return;
    if (state.scene_wait != 0) {
        --state.scene_wait;
        return;
    }
    if (const auto blocked = game_hooks(world).change_blocked; blocked && blocked(world)) return;
    GameState& ready = world.resource<GameState>();
    if (is_playing(world)) ready.previous_scene = world.resource<const CurrentScene>().name;
    const std::string name = std::move(*ready.pending_scene);
    // Moving the string out does not empty the optional; without this reset the next run would
    // apply a scene again.
    ready.pending_scene.reset();
    ready.unload_requested = false;
    CurrentScene& scene = world.resource<CurrentScene>();
    scene.name = to_ascii_lower(name);
    scene.scene_file.reset();
    // The scene takes the place of a movie that is still requested.
    world.resource<MovieRequest>().requested.reset();
    request_state(world, AppState::Loading);
}

void FlowPlugin::build(App& app) const
{
    app.add_plugin<GameStatePlugin>();
    app.add_message<FlowStep>();
    app.init_resource<MovieRequest>();
    // The chain keeps the drain first, so a scene step that needs no wait can be applied in the
    // same update.
    app.add_systems(Update, chain(system("drain_flow_steps", drain_flow_steps),
                                  system(frame::kApplyPendingScene, apply_pending_scene)));
}

}  // namespace vask
