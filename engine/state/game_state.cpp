#include "engine/game_state.hpp"

#include <limits>
#include <type_traits>
#include <vector>

#include "engine/flow.hpp"
#include "engine/game_dir.hpp"
#include "engine/scene.hpp"
#include "engine/trace.hpp"
#include "engine/vfs.hpp"
#include "gamedata/qj3.hpp"
#include "gamedata/users.hpp"
#include "platform/app.hpp"
#include "platform/audio.hpp"
#include "platform/base/files.hpp"
#include "platform/base/text.hpp"
#include "platform/log.hpp"
#include "platform/time.hpp"
#include "platform/window.hpp"

namespace vask {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kLog = "vask::game_state";

// The focus messages' cursor of focus_pause_system.
struct FocusReader {
    MessageReader<WindowFocused> reader;
};

}  // namespace

std::string_view app_state_name(AppState state)
{
    switch (state) {
        case AppState::Intro:
            return "Intro";
        case AppState::Launcher:
            return "Launcher";
        case AppState::Loading:
            return "Loading";
        case AppState::Playing:
            return "Playing";
        case AppState::Movie:
            return "Movie";
    }
    return "?";
}

bool launcher_active(World& world)
{
    const auto* state = world.get_resource<const State<AppState>>();
    return state && static_cast<uint8_t>(state->get()) < static_cast<uint8_t>(AppState::Loading);
}

GameHooks game_hooks(World& world)
{
    const auto* hooks = world.get_resource<const GameHooks>();
    return hooks ? *hooks : GameHooks{};
}

GameHooks& game_hooks_mut(World& world)
{
    return world.init_resource<GameHooks>();
}

// --- Game variables and options ---------------------------------------------------------------

GameState game_state_default()
{
    return GameState{};
}

namespace {

// The fixed field behind an id, or null for an id of `vars`.
template <class S>
auto* fixed_var(S& state, uint16_t id)
{
    using Field = std::conditional_t<std::is_const_v<S>, const int16_t, int16_t>;
    switch (id) {
        case 482:
        case 484:
        case 486:
        case 488:
            return static_cast<Field*>(&state.option_values[(id - kVarFirstOption) / 2]);
        case kVarUserSlot:
            return static_cast<Field*>(&state.user_slot);
        default:
            return static_cast<Field*>(nullptr);
    }
}

}  // namespace

uint16_t lookup_game_var(const GameState& state, uint16_t id)
{
    if (const int16_t* f = fixed_var(state, id)) return static_cast<uint16_t>(*f);
    auto it = state.vars.find(id);
    return it == state.vars.end() ? 0 : it->second;
}

void write_game_var(GameState& state, uint16_t id, uint16_t value)
{
    if (int16_t* f = fixed_var(state, id)) {
        *f = static_cast<int16_t>(value);
        return;
    }
    state.vars[id] = value;
}

void set_var(World& world, uint16_t id, int16_t value)
{
    if (auto* state = world.get_resource<GameState>()) write_game_var(*state, id, static_cast<uint16_t>(value));
}

uint16_t take_var(World& world, uint16_t id)
{
    auto* state = world.get_resource<GameState>();
    if (!state) return 0;
    const uint16_t value = lookup_game_var(*state, id);
    if (value != 0) write_game_var(*state, id, 0);
    return value;
}

bool is_playing(World& world)
{
    const auto* state = world.get_resource<const State<AppState>>();
    return state && state->get() == AppState::Playing;
}

void set_option(World& world, int32_t i, int32_t v)
{
    if (i == -1 || v == -1) return;
    const GameHooks hooks = game_hooks(world);
    const bool playing = is_playing(world);
    world.resource<GameState>();
    const auto v16 = static_cast<int16_t>(static_cast<uint16_t>(v));
    if (playing && (i == 1 || i == 3)) {
        GameState& state = world.resource<GameState>();
        const auto index = static_cast<size_t>(i);
        if (state.option_values[index] != v16) {
            if (i == 3) {
                state.option_values[index] = v16;
                if (v16 != 0) {
                    if (hooks.sound_on) hooks.sound_on(world);
                } else if (hooks.sound_off) {
                    hooks.sound_off(world);
                }
            } else if (v16 == 0) {
                if (hooks.music_off) hooks.music_off(world);
            } else {
                state.option_values[index] = v16;
                if (hooks.music_on) hooks.music_on(world);
            }
        }
    }
    if (i >= 0 && int64_t{kVarFirstOption} + 2 * int64_t{i} <= 65535)
        write_game_var(world.resource<GameState>(), static_cast<uint16_t>(kVarFirstOption + 2 * i),
                       static_cast<uint16_t>(v));
    if (playing) {
        const auto* scene = world.get_resource<const CurrentScene>();
        if (scene && iequals(scene->name, "menu02") && hooks.refresh_objects) hooks.refresh_objects(world);
    }
    save_settings(world);
}

// --- settings.ini ----------------------------------------------------------------------------

std::string settings_text(const GameState& state)
{
    return fmt::format("[Settings]\nStory={}\nMusic={}\nCaptions={}\nSound={}\nUser={}\n", state.option_values[0],
                       state.option_values[1], state.option_values[2], state.option_values[3], state.user_slot);
}

namespace {

std::string_view trim_white(std::string_view s)
{
    // Leading: skip whole White_Space characters.
    size_t begin = 0;
    while (begin < s.size()) {
        const size_t n = white_space_at(s, begin);
        if (n == 0) break;
        begin += n;
    }
    // Trailing: find the end after the last character that is not white space.
    size_t end = begin;
    size_t pos = begin;
    while (pos < s.size()) {
        const size_t n = white_space_at(s, pos);
        if (n == 0) {
            // Step over one UTF-8 character.
            size_t step = 1;
            while (pos + step < s.size() && (static_cast<uint8_t>(s[pos + step]) & 0xC0) == 0x80) ++step;
            pos += step;
            end = pos;
        } else {
            pos += n;
        }
    }
    return s.substr(begin, end - begin);
}

// An optional sign, one or more decimal digits and nothing else, in the i64 range.
std::optional<int64_t> parse_strict_i64(std::string_view s)
{
    if (s.empty()) return std::nullopt;
    bool negative = false;
    if (s[0] == '+' || s[0] == '-') {
        negative = s[0] == '-';
        s.remove_prefix(1);
    }
    if (s.empty()) return std::nullopt;
    for (char c : s)
        if (c < '0' || c > '9') return std::nullopt;
    // Accumulate negatively so that the i64 minimum is reachable.
    int64_t value = 0;
    for (char c : s) {
        const int digit = c - '0';
        if (value < (std::numeric_limits<int64_t>::min() + digit) / 10) return std::nullopt;
        value = value * 10 - digit;
    }
    if (!negative) {
        if (value == std::numeric_limits<int64_t>::min()) return std::nullopt;
        value = -value;
    }
    return value;
}

bool valid_utf8(std::string_view s)
{
    size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<uint8_t>(s[i]);
        size_t len = 0;
        uint32_t cp = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            len = 2;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (i + len > s.size()) return false;
        for (size_t k = 1; k < len; ++k) {
            const auto cc = static_cast<uint8_t>(s[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        const uint32_t min = len == 2 ? 0x80 : len == 3 ? 0x800 : 0x10000;
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += len;
    }
    return true;
}

}  // namespace

void apply_settings_text(GameState& state, std::string_view text)
{
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        const std::string_view key = trim_white(line.substr(0, eq));
        const auto value = parse_strict_i64(trim_white(line.substr(eq + 1)));
        if (!value) continue;
        const auto v16 = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint64_t>(*value) & 0xFFFF));
        if (iequals(key, "story"))
            state.option_values[0] = v16;
        else if (iequals(key, "music"))
            state.option_values[1] = v16;
        else if (iequals(key, "captions"))
            state.option_values[2] = v16;
        else if (iequals(key, "sound"))
            state.option_values[3] = v16;
        else if (iequals(key, "user"))
            state.user_slot = v16;
        if (end == text.size()) break;
    }
}

void read_settings(GameState& state)
{
    if (!state.ini_path) return;
    auto bytes = read_file_bytes(*state.ini_path);
    if (!bytes) return;
    const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    if (!valid_utf8(text)) return;
    apply_settings_text(state, text);
}

void save_settings(World& world)
{
    const auto* state = world.get_resource<const GameState>();
    if (!state || !state->ini_path) return;
    const fs::path path = *state->ini_path;
    std::error_code ec;
    if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
    const std::string text = settings_text(*state);
    const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    // Replaced through a temporary file so that a crash mid-write keeps the old options.
    if (auto r = write_file_replacing(path, bytes); !r) log_warn(kLog, "{}: {}", path_text(path), r.error().text());
}

std::optional<fs::path> config_dir()
{
    if (auto over = debug_config_dir()) return over;
    return native_config_dir(process_env());
}

// --- Users, questions, quitting ---------------------------------------------------------------

void load_profiles_system(World& world)
{
    GameState& state = world.resource<GameState>();
    if (state.users_path) return;
    const fs::path second = config_dir().value_or(fs::path("."));
    std::optional<fs::path> first;
    if (const auto* vfs = world.get_resource<const Vfs>(); vfs && vfs->kind() == Vfs::Kind::Folder) first = vfs->root();
    fs::path path;
    if (auto over = debug_config_dir()) {
        std::error_code ec;
        fs::create_directories(*over, ec);
        path = *over / "users.qj3";
    } else {
        path = users_file_path(first, second);
    }
    log_info(kLog, "profiles: {} (user {})", path_text(path), state.user_slot);
    state.users_path = path;
    load_user(state);
}

namespace {

// The slot as the users file numbers it; negative slots cannot exist.
std::optional<uint16_t> file_slot(int16_t slot)
{
    if (slot < 0) return std::nullopt;
    return static_cast<uint16_t>(slot);
}

}  // namespace

void load_user(GameState& state)
{
    if (!state.users_path) return;
    const auto slot = file_slot(state.user_slot);
    if (!slot) {
        log_warn(kLog, "{}: user {}: user {} out of range", path_text(*state.users_path), state.user_slot,
                 state.user_slot);
        return;
    }
    auto bytes = read_user(*state.users_path, *slot);
    if (!bytes) {
        log_warn(kLog, "{}: user {}: {}", path_text(*state.users_path), state.user_slot, bytes.error().text());
        return;
    }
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
            out += std::to_string(block.flat_value(a * 36 + i).value_or(0));
        }
        out += ']';
    }
    out += ']';
    return out;
}

}  // namespace

void save_user(GameState& state)
{
    if (!state.users_path) return;
    trace_event(fmt::format("save user {} {}", state.user_slot, progress_summary(state.progress_block)));
    const auto slot = file_slot(state.user_slot);
    if (!slot) {
        log_warn(kLog, "{}: user {} out of range", path_text(*state.users_path), state.user_slot);
        return;
    }
    const auto bytes = progress_to_bytes(state.progress_block);
    if (auto r = write_user(*state.users_path, *slot, bytes); !r)
        log_warn(kLog, "{}: {}", path_text(*state.users_path), r.error().text());
}

void menu_command(World& world, int16_t n)
{
    const GameHooks hooks = game_hooks(world);
    if (n < 6) {
        GameState& state = world.resource<GameState>();
        // Only the six slots exist; a failed load keeps the current user, so
        // that user's progress is never saved under another slot.
        if (n < 0) {
            log_warn(kLog, "user {} out of range", n);
            return;
        }
        if (state.users_path) {
            auto bytes = read_user(*state.users_path, static_cast<uint16_t>(n));
            if (!bytes) {
                log_warn(kLog, "{}: user {}: {}", path_text(*state.users_path), n, bytes.error().text());
                return;
            }
            state.progress_block = progress_from_bytes(*bytes).value_or(ProgressBlock{});
        }
        state.user_slot = n;
        if (is_playing(world)) {
            if (hooks.refresh_objects) hooks.refresh_objects(world);
            if (hooks.refresh_hub) hooks.refresh_hub(world);
        }
        save_settings(world);
        return;
    }
    if (n == 10)
        ask_question(world, 1);
    else if (n == 20)
        ask_question(world, 2);
}

void ask_question(World& world, uint8_t question)
{
    if (const auto* hooks = world.get_resource<const GameHooks>(); hooks && hooks->ask) {
        const auto ask = hooks->ask;
        ask(world, question);
        return;
    }
    if (question != 0) {
        log_warn(kLog, "no dialog UI yet: question {} dropped", question);
        return;
    }
    log_warn(kLog, "no dialog UI yet: quitting without asking");
    request_quit(world);
}

void answer_question(World& world, uint8_t question, bool yes)
{
    if (!yes) return;
    if (question == 0) {
        request_quit(world);
    } else if (question == 1) {
        GameState& state = world.resource<GameState>();
        state.progress_block = ProgressBlock{};
        save_user(state);
        if (const auto refresh = game_hooks(world).refresh_hub) refresh(world);
    } else {
        run_flow_step(world, "script movie");
    }
}

void request_quit(World& world)
{
    world.resource<GameState>();
    world.write_message(AppExit{0});
}

// --- Pausing ---------------------------------------------------------------------------------

void pause_world(World& world, uint8_t bits)
{
    auto& reasons = world.resource<PauseReasons>();
    auto& time = world.resource<Time<Virtual>>();
    reasons.bits |= bits;
    time.pause();
}

void resume_world(World& world, uint8_t bits)
{
    auto& reasons = world.resource<PauseReasons>();
    auto& time = world.resource<Time<Virtual>>();
    reasons.bits = static_cast<uint8_t>(reasons.bits & ~bits);
    if (reasons.bits != 0) return;
    time.unpause();
}

void focus_pause_system(World& world)
{
    if (!world.is_message_registered<WindowFocused>()) return;
    std::vector<bool> flags;
    auto& reader = world.init_resource<FocusReader>().reader;
    reader.for_each(world, [&](const WindowFocused& m) { flags.push_back(m.focused); });
    if (flags.empty() || no_focus_pause_flag()) return;
    for (bool focused : flags) {
        if (!is_playing(world)) {
            // Regaining the focus ends a focus pause in any state: a pause that
            // began while playing must not outlive the focus loss because a
            // movie or a scene change left Playing meanwhile.
            auto* state = world.get_resource<GameState>();
            if (focused && state && state->focus_pause != 0) {
                state->focus_pause = 0;
                resume_world(world, kPauseFocus);
            }
            continue;
        }
        if (focused == (world.resource<GameState>().focus_pause == 0)) continue;
        if (const auto hook = game_hooks(world).focus_changed) hook(world);
        GameState& state = world.resource<GameState>();
        if (state.focus_pause != 0) {
            state.focus_pause = 0;
            resume_world(world, kPauseFocus);
        } else {
            state.focus_pause = 3;
            pause_world(world, kPauseFocus);
        }
    }
}

void pause_audio_system(World& world)
{
    const auto* reasons = world.get_resource<const PauseReasons>();
    if (!reasons) return;
    Commands commands = world.commands();
    if (reasons->bits != 0) {
        world.query<AudioSink>().without<KeepPlaying, PausedByWorld>().each([&](Entity e, AudioSink& sink) {
            if (sink.is_paused()) return;
            sink.pause();
            commands.insert(e, PausedByWorld{});
        });
    } else {
        world.query<AudioSink>().with<PausedByWorld>().each([&](Entity e, AudioSink& sink) {
            sink.play();
            commands.remove<PausedByWorld>(e);
        });
    }
}

// --- Condition language ----------------------------------------------------------------------

namespace {

bool is_condition_separator(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Entry 14 + g of area a for the first five games must reach these.
constexpr int16_t kCompletionThreshold[5] = {5, 3, 0, 2, 5};

bool completed(const GameState& state, int32_t a32, int32_t g32)
{
    const auto a = static_cast<int16_t>(static_cast<uint32_t>(a32));
    const auto g = static_cast<int16_t>(static_cast<uint32_t>(g32));
    const int32_t index = int32_t{a} * 36 + int32_t{g};
    const bool story_off = state.option(GameOption::Story) == 0;
    const auto flag =
        index >= 0 && index < 180 ? state.progress_block.flat_value(static_cast<size_t>(index)) : std::nullopt;
    if (!flag || *flag == 0) return story_off;
    if (story_off) return true;
    const int16_t threshold = g >= 0 && g <= 4 ? kCompletionThreshold[g] : 0;
    const int16_t value =
        index <= 165 ? state.progress_block.flat_value(static_cast<size_t>(index + 14)).value_or(0) : 0;
    return value >= threshold;
}

}  // namespace

bool eval_condition(const GameState& state, const ConditionQuestion& condition, const LevelQuestion& level,
                    std::string_view text)
{
    std::string_view words[3];
    size_t count = 0;
    size_t pos = 0;
    while (pos < text.size() && count < 3) {
        while (pos < text.size() && is_condition_separator(text[pos])) ++pos;
        const size_t start = pos;
        while (pos < text.size() && !is_condition_separator(text[pos])) ++pos;
        if (pos > start) words[count++] = text.substr(start, pos - start);
    }
    if (count == 0 || words[0] == "0") return true;
    std::string_view keyword = words[0];
    const bool negate = keyword.front() == '!';
    if (negate) keyword.remove_prefix(1);
    auto number = [&](size_t i, int32_t missing) { return i < count ? parse_int_lenient(words[i]) : missing; };
    const auto as_i16 = [](uint16_t v) { return int32_t{static_cast<int16_t>(v)}; };

    bool result = false;
    if (iequals(keyword, "from")) {
        result = iequals(state.previous_scene, count > 1 ? words[1] : std::string_view{});
    } else if (iequals(keyword, "user")) {
        result = int32_t{state.user_slot} == number(1, 0);
    } else if (iequals(keyword, "level")) {
        const auto value = level ? level() : std::nullopt;
        result = value && int32_t{*value} == number(1, 0);
    } else if (iequals(keyword, "result")) {
        result = as_i16(lookup_game_var(state, kVarLastResult)) == number(1, 0);
    } else if (iequals(keyword, "options")) {
        const int64_t id = int64_t{kVarFirstOption} + 2 * int64_t{number(1, 0)};
        // The id is computed in 32 bits; ids outside the 16-bit range read 0.
        const int32_t id32 = static_cast<int32_t>(static_cast<uint32_t>(id));
        const int32_t value =
            id32 >= 0 && id32 <= 65535 ? as_i16(lookup_game_var(state, static_cast<uint16_t>(id32))) : 0;
        result = value == number(2, 0);
    } else if (iequals(keyword, "completed")) {
        result = completed(state, number(1, 0), number(2, 0));
    } else if (iequals(keyword, "condition")) {
        result = condition && condition(number(1, -1), number(2, -1)) == 1;
    }
    return negate ? !result : result;
}

bool check_condition(World& world, std::string_view text)
{
    const auto* found = world.get_resource<const GameState>();
    const GameState state = found ? *found : game_state_default();
    const GameHooks hooks = game_hooks(world);
    ConditionQuestion condition = [&](int32_t a, int32_t b) -> uint8_t {
        return hooks.logic_condition ? hooks.logic_condition(world, a, b) : 2;
    };
    LevelQuestion level = [&]() -> std::optional<int16_t> {
        return hooks.logic_level ? hooks.logic_level(world) : std::nullopt;
    };
    return eval_condition(state, condition, level, text);
}

// --- Plugin ----------------------------------------------------------------------------------

void GameStatePlugin::build(App& app) const
{
    World& world = app.world();
    const auto dir = config_dir();
    GameState state = game_state_default();
    if (dir) state.ini_path = *dir / "settings.ini";
    read_settings(state);
    world.insert_resource(std::move(state));
    world.init_resource<GameHooks>();
    world.init_resource<PauseReasons>();
    world.init_resource<FocusReader>();
    app.add_systems(OnEnter(AppState::Loading), system("load_profiles_system", load_profiles_system));
    app.add_systems(OnEnter(AppState::Playing), system("clear_scene_changing_system", [](World& w) {
                        w.resource<GameState>().scene_changing = false;
                    }));
    app.add_systems(Update, system("focus_pause_system", focus_pause_system));
    app.add_systems(Update, system("pause_audio_system", pause_audio_system));
}

}  // namespace vask
