// What the game remembers from scene to scene: the application state, the game
// variables and options (with settings.ini), the current user and progress,
// pausing, questions and quitting, the condition language and the hook table
// through which later plugins are called.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "logic/progress.hpp"

namespace vask {

class App;
class World;

// The application's top-level state. The order matters: the launcher runs
// below Loading, the flow waits while below Loading.
enum class AppState : uint8_t { Intro, Launcher, Loading, Playing, Movie };

// "Intro", "Launcher", ...
std::string_view app_state_name(AppState state);

// True in Intro and Launcher.
bool launcher_active(World& world);

// The game folder found at start, or none; the launcher may replace it.
struct GameFolder {
    std::optional<std::filesystem::path> path;
};

// --- Game hooks ------------------------------------------------------------------------------

// Optional callbacks that later plugins fill at build time. Each takes the
// whole world; callers copy the slot out before calling, so a hook may change
// any resource. An empty slot has a fixed meaning for every caller.
struct GameHooks {
    using ConditionFn = uint8_t (*)(World&, int32_t a, int32_t b);  // 0 false, 1 true, 2 undecided
    using LevelFn = std::optional<int16_t> (*)(World&);
    using WorldFn = void (*)(World&);
    using AskFn = void (*)(World&, uint8_t question);
    using SoundFn = void (*)(World&, std::string_view name, std::string_view argument);
    using BusyFn = bool (*)(World&);
    using VisitedFn = bool (*)(World&, std::string_view name);
    using ChangeSceneFn = void (*)(World&, std::string_view name, int16_t start_point);

    ConditionFn logic_condition = nullptr;  // 0
    LevelFn logic_level = nullptr;          // 1
    WorldFn after_movie = nullptr;          // 2
    WorldFn refresh_objects = nullptr;      // 3
    WorldFn refresh_hub = nullptr;          // 4
    WorldFn music_on = nullptr;             // 5
    WorldFn music_off = nullptr;            // 6
    WorldFn focus_changed = nullptr;        // 7: filled only when empty
    AskFn ask = nullptr;                    // 8
    SoundFn play_sound = nullptr;           // 9: filled only when empty
    WorldFn sound_off = nullptr;            // 10
    WorldFn sound_on = nullptr;             // 11
    BusyFn change_blocked = nullptr;        // 12
    VisitedFn scene_visited = nullptr;      // 13
    ChangeSceneFn change_scene = nullptr;   // 14
};

// A copy of the table; every slot empty when the resource is missing.
GameHooks game_hooks(World& world);

// The table, created empty when missing (for plugins filling their slots).
GameHooks& game_hooks_mut(World& world);

// --- Game state ------------------------------------------------------------------------------

inline constexpr uint16_t kVarOpeningTransition = 480;
inline constexpr uint16_t kVarFirstOption = 482;  // option i is 482 + 2 i
inline constexpr uint16_t kVarUserSlot = 490;
inline constexpr uint16_t kVarLastResult = 492;

enum class GameOption : uint8_t { Story = 0, Music = 1, Captions = 2, Sound = 3 };

struct GameState {
    std::string previous_scene;
    std::optional<std::string> pending_scene;
    std::optional<std::filesystem::path> users_path;
    std::optional<std::filesystem::path> ini_path;
    std::unordered_map<uint16_t, uint16_t> vars;
    std::array<int16_t, 4> option_values{1, 1, 1, 1};  // Story, Music, Captions, Sound
    ProgressBlock progress_block;
    int16_t user_slot = 0;
    int16_t start_point = 0;
    uint16_t scene_wait = 0;
    uint16_t focus_pause = 0;  // 3 while paused for lost focus
    bool shadows = true;
    bool scene_changing = false;
    bool unload_requested = false;

    int16_t option(GameOption o) const { return option_values[static_cast<size_t>(o)]; }
};

GameState game_state_default();

// 482..488 are the options, 490 the user slot; any other id lives in `vars`
// and reads 0 when absent.
uint16_t lookup_game_var(const GameState& state, uint16_t id);
void write_game_var(GameState& state, uint16_t id, uint16_t value);

// Nothing without GameState.
void set_var(World& world, uint16_t id, int16_t value);
// The value, then 0 in its place; 0 and no change when absent or already 0.
uint16_t take_var(World& world, uint16_t id);

// Option i set to v with its side effects (music and sound hooks while
// Playing), then settings.ini saved. -1 for either does nothing.
void set_option(World& world, int32_t i, int32_t v);

// settings.ini: "[Settings]" then Story, Music, Captions, Sound and User.
std::string settings_text(const GameState& state);
// Applies the usable lines of settings.ini text to the options and user slot.
void apply_settings_text(GameState& state, std::string_view text);
// Reads the file at ini_path; a missing or unreadable file keeps the defaults.
void read_settings(GameState& state);
// Writes settings.ini (atomically where the folder allows); WARN on failure.
void save_settings(World& world);

// The debug override (--config-dir, --progress) unchanged, else the user's
// configuration folder + "vask-native"; none without either.
std::optional<std::filesystem::path> config_dir();

bool is_playing(World& world);

// --- Users, questions, quitting ---------------------------------------------------------------

// Chooses the users file on the first entry into Loading and loads the user.
void load_profiles_system(World& world);
// Loads slot `user_slot` into the progress; a failed read keeps the progress.
void load_user(GameState& state);
// Writes the progress into slot `user_slot`; WARN on failure.
void save_user(GameState& state);
// The flow step "user": 0..5 select a user, 10 and 20 ask questions.
void menu_command(World& world, int16_t n);
void ask_question(World& world, uint8_t question);
void answer_question(World& world, uint8_t question, bool yes);
// Ends the app after this frame with success.
void request_quit(World& world);

// --- Pausing ---------------------------------------------------------------------------------

inline constexpr uint8_t kPauseFocus = 1;
inline constexpr uint8_t kPauseMovie = 2;
inline constexpr uint8_t kPauseMenu = 4;

struct PauseReasons {
    uint8_t bits = 0;
};

// A sound that keeps playing while the world is paused.
struct KeepPlaying {};
// A sound the world pause paused; only these are resumed.
struct PausedByWorld {};

void pause_world(World& world, uint8_t bits);
void resume_world(World& world, uint8_t bits);

// Systems of GameStatePlugin (Update, every state).
void focus_pause_system(World& world);
void pause_audio_system(World& world);

// --- Condition language ----------------------------------------------------------------------

using ConditionQuestion = std::function<uint8_t(int32_t a, int32_t b)>;
using LevelQuestion = std::function<std::optional<int16_t>()>;

// Never fails: every text gives true or false.
bool eval_condition(const GameState& state, const ConditionQuestion& condition, const LevelQuestion& level,
                    std::string_view text);
// eval_condition on a copy of the world's GameState, the questions through the hooks.
bool check_condition(World& world, std::string_view text);

// --- Plugin ----------------------------------------------------------------------------------

struct GameStatePlugin {
    void build(App& app) const;
};

}  // namespace vask
