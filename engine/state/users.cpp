/*
 * Moves player progress between GameState and a numbered slot of the users file, and handles the
 * menu commands that switch users or ask questions. load_profiles_system settles the file's path
 * once; after that, loading and saving use the path and slot kept in GameState. Switching users
 * reads the new slot before changing anything, then refreshes the screen and saves the settings so
 * that the choice lasts. Quitting is a message written to the world, either by request_quit
 * directly or when no ask hook is there to take question 0.
 */
#include "engine/state/users.hpp"

#include <fmt/format.h>

#include "base/files.hpp"
#include "engine/core/hooks.hpp"
#include "engine/core/trace.hpp"
#include "engine/files/start_options.hpp"
#include "engine/files/vfs.hpp"
#include "engine/state/app_state.hpp"
#include "engine/state/game_state.hpp"
#include "engine/state/settings.hpp"
#include "gamedata/users.hpp"
#include "platform/app.hpp"
#include "platform/log.hpp"

namespace vask {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kUsersLog = "vask::game_state";

}  // namespace

void load_profiles_system(World& world)
{
    GameState& state = world.resource<GameState>();
    // The path doubles as the mark that this has run. Later entries to Loading return here, so
    // progress in memory is not overwritten from the file.
    if (state.users_path) return;
    const fs::path second = config_dir(world).value_or(fs::path("."));
    std::optional<fs::path> first;
    // Only a game that runs from a folder offers its own place for the users file; otherwise first
    // stays empty.
    if (const auto* vfs = world.get_resource<const Vfs>(); vfs && vfs->kind() == Vfs::Kind::Folder) first = vfs->root();
    fs::path path;
    // A debug folder wins outright, without a look at the game folder.
    if (const auto over = start_options(world).debug_config_dir) {
        std::error_code ec;
        fs::create_directories(*over, ec);
        path = *over / "users.qj3";
    } else {
        UsersFileChoice choice = users_file_path(first, second);
        // Said once here: progress goes to the configuration folder as for a
        // read-only game folder, and no save warns about it again.
        if (choice.passed_over) {
            const std::string there = path_text(*first / "users.qj3");
            log_warn(kUsersLog, "{}: not used ({}); progress is kept in {}", there,
                     reason_after(*choice.passed_over, there), path_text(choice.path));
        }
        path = std::move(choice.path);
    }
    log_info(kUsersLog, "profiles: {} (user {})", path_text(path), state.user_slot);
    // Set before load_user, which does nothing without a path.
    state.users_path = path;
    load_user(state);
}

namespace {

// The slot as the users file numbers it; negative slots cannot exist.
std::optional<uint16_t> file_slot(int16_t slot)
{
    // Checked before the cast, which would turn -1 into slot 65535.
    if (slot < 0) return std::nullopt;
    return static_cast<uint16_t>(slot);
}

}  // namespace

void load_user(GameState& state)
{
    if (!state.users_path) return;
    const auto slot = file_slot(state.user_slot);
    if (!slot) {
        log_warn(kUsersLog, "{}: user {}: user {} out of range", path_text(*state.users_path), state.user_slot,
                 state.user_slot);
        return;
    }
    auto bytes = read_user(*state.users_path, *slot);
    if (!bytes) {
        const std::string where = path_text(*state.users_path);
        log_warn(kUsersLog, "{}: user {}: {}", where, state.user_slot, reason_after(bytes.error(), where));
        return;
    }
    // A record that was read but cannot be decoded gives empty progress, unlike a failed read,
    // which keeps the current one.
    state.progress_block = progress_from_bytes(*bytes).value_or(ProgressBlock{});
}

namespace {

std::string progress_summary(const ProgressBlock& block)
{
    std::string out = "[";
    for (size_t a = 0; a < block.areas.size(); ++a) {
        if (a > 0) out += ", ";
        out += '[';
        for (size_t i = 0; i < 21; ++i) {
            if (i > 0) out += ", ";
            // Areas lie 36 values apart in the flat numbering and the first 21 of each are shown,
            // so area 1 covers 36 to 56. A value that is not there prints as 0.
            out += std::to_string(block.flat_value(a * 36 + i).value_or(0));
        }
        out += ']';
    }
    out += ']';
    return out;
}

}  // namespace

bool save_user(World& world, GameState& state)
{
    if (!state.users_path) return true;
    // Traced before the slot check and the write, so attempts that fail appear in the trace too.
    trace_event(world, fmt::format("save user {} {}", state.user_slot, progress_summary(state.progress_block)));
    const auto slot = file_slot(state.user_slot);
    if (!slot) {
        log_warn(kUsersLog, "{}: user {} out of range", path_text(*state.users_path), state.user_slot);
        return false;
    }
    const auto bytes = progress_to_bytes(state.progress_block);
    if (auto r = write_user(*state.users_path, *slot, bytes); !r) {
        const std::string where = path_text(*state.users_path);
        log_warn(kUsersLog, "{}: {}", where, reason_after(r.error(), where));
        return false;
    }
    return true;
}

void menu_command(World& world, int16_t n)
{
    const GameHooks hooks = game_hooks(world);
    // Takes in negative numbers as well, which are refused just below.
    if (n < 6) {
        GameState& state = world.resource<GameState>();
        // Only the six slots exist; a failed load keeps the current user, so
        // that user's progress is never saved under another slot.
        if (n < 0) {
            log_warn(kUsersLog, "user {} out of range", n);
            return;
        }
        // Without a users file only the slot number changes and the progress in memory stays.
        if (state.users_path) {
            auto bytes = read_user(*state.users_path, static_cast<uint16_t>(n));
            if (!bytes) {
                const std::string where = path_text(*state.users_path);
                log_warn(kUsersLog, "{}: user {}: {}", where, n, reason_after(bytes.error(), where));
                return;
            }
            state.progress_block = progress_from_bytes(*bytes).value_or(ProgressBlock{});
        }
        // Changed only after the read has succeeded, so slot and progress switch together.
        state.user_slot = n;
        if (is_playing(world)) {
            if (hooks.refresh_objects) hooks.refresh_objects(world);
            if (hooks.refresh_hub) hooks.refresh_hub(world);
        }
        save_settings(world);
        return;
    }
    // Other numbers from 6 up do nothing.
    if (n == 10)
        ask_question(world, 1);
    else if (n == 20)
        ask_question(world, 2);
}

void ask_question(World& world, uint8_t question)
{
    if (const auto* hooks = world.get_resource<const GameHooks>(); hooks && hooks->ask) {
        // Copied out of the table first, since the hook gets the whole world and may change the
        // table while it runs.
        const auto ask = hooks->ask;
        ask(world, question);
        return;
    }
    // Only question 0 goes on to quit; the others have no default answer.
    if (question != 0) {
        log_warn(kUsersLog, "no dialog to ask question {}: dropped", question);
        return;
    }
    log_warn(kUsersLog, "no dialog to ask: quitting without asking");
    request_quit(world);
}

void request_quit(World& world)
{
    world.resource<GameState>();
    world.write_message(AppExit{0});
}

}  // namespace vask
