/*
 * Changes options while the game runs and carries them between GameState and settings.ini.
 * set_option updates the variable, calls the hooks that make the change take effect and then
 * saves. Reading and saving both go through ini_path in GameState and do nothing without it, while
 * the text format itself is left to settings_text and apply_settings_text.
 */
#include "engine/state/settings.hpp"

#include <fmt/format.h>

#include <limits>

#include "base/files.hpp"
#include "base/text.hpp"
#include "base/utf8.hpp"
#include "engine/core/components.hpp"
#include "engine/core/hooks.hpp"
#include "engine/files/start_options.hpp"
#include "engine/state/app_state.hpp"
#include "engine/state/game_state.hpp"
#include "gamedata/qj3.hpp"
#include "platform/app.hpp"
#include "platform/log.hpp"

namespace vask {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kSettingsLog = "vask::game_state";

}  // namespace

void set_option(World& world, int32_t i, int32_t v)
{
    if (i == -1 || v == -1) return;
    const GameHooks hooks = game_hooks(world);
    const bool playing = is_playing(world);
    world.resource<GameState>();
    // Keeps the low 16 bits, as the variable does, so the comparison below sees the value that
    // will be stored: 65537 counts as 1.
    const auto v16 = static_cast<int16_t>(static_cast<uint16_t>(v));
    if (playing && (i == 1 || i == 3)) {
        GameState& state = world.resource<GameState>();
        const auto index = static_cast<size_t>(i);
        if (state.option_values[index] != v16) {
            if (i == 3) {
                // Stored before the hook runs, so a hook that reads the option finds the new
                // value.
                state.option_values[index] = v16;
                if (v16 != 0) {
                    if (hooks.sound_on) hooks.sound_on(world);
                } else if (hooks.sound_off) {
                    hooks.sound_off(world);
                }
            } else if (v16 == 0) {
                // Unlike the other cases, this hook runs while the option still holds its old
                // value; the general write below stores the 0.
                if (hooks.music_off) hooks.music_off(world);
            } else {
                state.option_values[index] = v16;
                if (hooks.music_on) hooks.music_on(world);
            }
        }
    }
    // Runs in every state. The 64-bit sum cannot overflow and keeps the id within 16 bits: the
    // largest i is 32526, giving 482 + 65052 = 65534.
    if (i >= 0 && int64_t{kVarFirstOption} + 2 * int64_t{i} <= 65535)
        write_game_var(world.resource<GameState>(), static_cast<uint16_t>(kVarFirstOption + 2 * i),
                       static_cast<uint16_t>(v));
    if (playing) {
        const auto* scene = world.get_resource<const CurrentScene>();
        if (scene && iequals(scene->name, "menu02") && hooks.refresh_objects) hooks.refresh_objects(world);
    }
    save_settings(world);
}

void read_settings(GameState& state)
{
    if (!state.ini_path) return;
    auto bytes = read_file_bytes(*state.ini_path);
    if (!bytes) return;
    const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    // Text that is not valid UTF-8 is dropped whole, leaving the options as they were.
    if (!is_valid_utf8(text)) return;
    apply_settings_text(state, text);
}

void save_settings(World& world)
{
    const auto* state = world.get_resource<const GameState>();
    if (!state || !state->ini_path) return;
    const fs::path path = *state->ini_path;
    std::error_code ec;
    // The error code is not looked at here, because a folder that could not be made shows up as a
    // failed write below.
    if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
    const std::string text = settings_text(*state);
    const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    // Replaced through a temporary file so that a crash mid-write keeps the old options.
    if (auto r = write_file_replacing(path, bytes); !r)
        log_warn(kSettingsLog, "{}: {}", path_text(path), reason_after(r.error(), path_text(path)));
}

std::optional<fs::path> config_dir(World& world)
{
    const StartOptions& start = start_options(world);
    return start.debug_config_dir ? start.debug_config_dir : start.native_config_dir;
}

}  // namespace vask
