/*
 * Puts a run into a chosen starting condition: an application state, option values, a user slot
 * and a progress block. The text parsers and block builders touch no world; the two apply
 * functions carry their results into it. apply_debug_state only requests the state change, while
 * apply_debug_start_options has to wait until GameState knows its users file. Unusable text gives
 * a default or leaves things as they were, and the run goes on.
 */
#include "engine/debug/presets.hpp"

#include <fmt/format.h>

#include "base/text.hpp"
#include "engine/core/trace.hpp"
#include "engine/debug/args.hpp"
#include "engine/files/game_dir.hpp"
#include "engine/files/start_options.hpp"
#include "engine/files/vfs.hpp"
#include "engine/state/app_state.hpp"
#include "engine/state/game_state.hpp"
#include "engine/state/users.hpp"
#include "platform/app.hpp"
#include "platform/log.hpp"

namespace vask {

namespace {

constexpr std::string_view kPresetsLog = "vask::debug";

}  // namespace

AppState debug_state_for(std::string_view text)
{
    // The match is exact, case included, so "Launcher" ends up as Intro.
    if (text == "launcher") return AppState::Launcher;
    if (text == "loading" || text == "playing") return AppState::Loading;
    return AppState::Intro;
}

void apply_debug_state(World& world, AppState state)
{
    if (state == AppState::Loading) {
        if (auto folder = find_game_dir(process_env())) {
            auto vfs = open_game_data(*folder);
            // A folder that passes the search and still cannot be read is worth
            // saying so: the run goes on without game data.
            if (vfs)
                world.insert_resource(std::move(*vfs));
            else
                log_error(kPresetsLog, "could not open game folder: {}", vfs.error());
        }
    }
    // Requested even when no game folder was found or opened. It comes after the insert, so that
    // any game data is in the world before the change is asked for.
    world.resource<NextState<AppState>>().set(state);
}

namespace {

AreaProgress area_record(std::array<int16_t, kGameCount> completed, std::array<int16_t, kGameCount> best)
{
    AreaProgress area;
    area.completed = completed;
    area.best_score = best;
    // Shared by every area built here; only the completed values and best scores differ between
    // presets.
    area.collected_count = {5, 3, 0, 2, 5, 0, 0};
    return area;
}

AreaProgress full_area()
{
    return area_record({1, 1, 1, 1, 1, 1, 1}, {100, 100, 100, 100, 100, 100, 100});
}
AreaProgress no_bg_area()
{
    return area_record({1, 1, 1, 1, 1, 1, 0}, {100, 100, 100, 100, 100, 100, 0});
}
// Differs from no_bg_area only in the last score, which is 100 although the last game's completed
// value is 0.
AreaProgress all_but_bg_area()
{
    return area_record({1, 1, 1, 1, 1, 1, 0}, {100, 100, 100, 100, 100, 100, 100});
}

}  // namespace

std::optional<ProgressBlock> progress_preset(std::string_view name)
{
    const std::string n = to_ascii_lower(name);
    ProgressBlock block;
    if (n == "fresh") return block;
    if (n == "complete" || n == "unlocked" || n == "ending") {
        // "complete" and "ending" both start from full areas; "ending" then replaces area 0 alone.
        const AreaProgress area = n == "unlocked" ? no_bg_area() : full_area();
        for (auto& a : block.areas) a = area;
        if (n == "ending") block.areas[0] = all_but_bg_area();
        return block;
    }
    constexpr std::string_view kAlmost = "almost:";
    if (n.starts_with(kAlmost)) {
        const std::string_view digits = std::string_view(n).substr(kAlmost.size());
        auto area = parse_decimal<int32_t>(digits, false);
        // The range is checked before the cast to size_t, which would turn a negative number into
        // a huge index. "almost:2" fills areas[2] and leaves the other areas at their defaults.
        if (!area || *area < 0 || *area >= kAreaCount) return std::nullopt;
        block.areas[static_cast<size_t>(*area)] = all_but_bg_area();
        return block;
    }
    return std::nullopt;
}

void apply_options_text(std::array<int16_t, 4>& options, std::string_view text)
{
    // "1x0" sets the first option to 1, keeps the second, sets the third to 0 and does not reach
    // the fourth.
    for (size_t i = 0; i < options.size() && i < text.size(); ++i)
        if (text[i] >= '0' && text[i] <= '9') options[i] = static_cast<int16_t>(text[i] - '0');
}

std::optional<int16_t> parse_debug_user(std::string_view text)
{
    auto n = parse_decimal<int16_t>(text, true);
    if (!n || *n < 0 || *n > 5) return std::nullopt;
    return n;
}

bool apply_debug_start_options(World& world, const CommandLine& line)
{
    GameState* state = world.get_resource<GameState>();
    // The caller takes false as "try again next frame", so nothing may be changed before this
    // point.
    if (!state || !state->users_path) return false;
    const auto& options = line.options;
    const auto& user = line.user;
    const auto& preset = line.progress;
    if (options) apply_options_text(state->option_values, *options);
    if (user) {
        if (auto slot = parse_debug_user(*user)) {
            // load_user is given only the state, so the slot has to be in it first. An unusable
            // --user keeps the current slot without a message.
            state->user_slot = *slot;
            load_user(*state);
        }
    }
    if (preset) {
        auto block = progress_preset(*preset);
        if (!block) {
            log_warn(kPresetsLog, "debug: unknown progress preset {}", *preset);
        } else if (!start_options(world).debug_config_dir) {
            // Without the private debug folder the users file is the real one;
            // a preset must never overwrite a player's progress.
            log_warn(kPresetsLog, "debug: progress preset {} not applied: no debug configuration folder", *preset);
        } else {
            // Replaced in memory before saving; if the save fails, nothing here puts the old block
            // back.
            state->progress_block = *block;
            if (save_user(world, *state))
                log_info(kPresetsLog, "debug: progress preset {}", *preset);
            else
                log_warn(kPresetsLog, "debug: progress preset {} not saved", *preset);
        }
    }
    const auto& o = state->option_values;
    // Traced even when none of the options was given, so the line shows the values the run starts
    // with.
    trace_event(world, fmt::format("start options [{}, {}, {}, {}] user {}", o[0], o[1], o[2], o[3], state->user_slot));
    return true;
}

}  // namespace vask
