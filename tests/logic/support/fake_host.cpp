/*
 * Answers the scene logic's engine calls from plain fields and keeps a log of them. A call enters
 * through a wrapper generated from the slot list, which logs its name and arguments and then
 * passes them to the do_ method of the same name. Those methods read or change objects, variables
 * and flags that a test can prepare beforehand and inspect afterwards. They call one another
 * directly, not through the wrappers, so reuse adds no log entries. No time passes here: requests,
 * animations and sounds stay as they are until a call or the test changes them.
 */
#include "tests/logic/support/fake_host.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <type_traits>

#include "base/arith.hpp"
#include "base/text.hpp"

namespace vask {

namespace {

template <class T>
std::string arg_text(const T& v)
{
    using D = std::decay_t<T>;
    // This test must come before the integral one, because bool is an integral type too and would
    // be logged as 1 or 0.
    if constexpr (std::is_same_v<D, bool>) {
        return v ? "true" : "false";
    } else if constexpr (std::is_same_v<D, std::string_view> || std::is_same_v<D, std::string>) {
        return std::string(v);
    } else if constexpr (std::is_integral_v<D>) {
        // Widening makes the small integer types print as numbers, not as characters. An unsigned
        // 64-bit value above the int64_t maximum would appear negative in the log.
        return fmt::format("{}", static_cast<int64_t>(v));
    } else if constexpr (std::is_floating_point_v<D>) {
        return fmt::format("{}", v);
    } else if constexpr (std::is_same_v<D, CanvasRect>) {
        return fmt::format("({}, {}, {}, {})", v.x0, v.y0, v.x1, v.y1);
    } else if constexpr (std::is_same_v<D, std::span<const float>>) {
        return fmt::format("[{}]", fmt::join(v, ", "));
    } else if constexpr (std::is_same_v<D, std::span<const CanvasRect>>) {
        std::vector<std::string> parts;
        for (const CanvasRect& r : v) parts.push_back(arg_text(r));
        return fmt::format("[{}]", fmt::join(parts, ", "));
    } else if constexpr (std::is_same_v<D, ActorWorld>) {
        return "world";
    } else if constexpr (std::is_same_v<D, BoxedLogicObject>) {
        return v ? "object" : "none";
    } else {
        // The condition depends on T, so it fails only when this branch is instantiated. A new
        // argument type in the slot list thus stops the build until it gets a branch here.
        static_assert(sizeof(T) == 0, "no text form for this argument type");
    }
}

}  // namespace

std::string HostCall::text() const
{
    return fmt::format("{}({})", name, args);
}

ObjectInfo FakeObject::info() const
{
    // The values are given by position, so they must follow the order ObjectInfo expects; swapping
    // two of the same type would still compile.
    return ObjectInfo{name, tag, number, id, state_two, collectible, state_one, hidden};
}

FakeHost::FakeHost() = default;
FakeHost::~FakeHost() = default;

template <class... A>
void FakeHost::record(uint32_t slot, const std::tuple<A...>& args)
{
    std::string text;
    bool first = true;
    // The fold runs from left to right and puts a comma before each argument but the first, so (7,
    // true) becomes "7, true". The text is built at once, because the tuple holds mere references
    // to the wrapper's parameters.
    std::apply([&](const auto&... a) { ((text += (first ? "" : ", ") + arg_text(a), first = false), ...); }, args);
    calls.push_back(HostCall{slot, kEngineHostSlotNames[slot], std::move(text)});
}

// Defines one wrapper per slot. Params and args arrive with their own parentheses, which is why
// they can stand directly after a name. Logging comes before the do_ call, so the log shows the
// arguments as they were passed, even when the do_ method then moves from them or changes the
// object they name.
#define VASK_HOST_SLOT(slot, result, name, params, args) \
    result FakeHost::name params                         \
    {                                                    \
        record(slot, std::forward_as_tuple args);        \
        return do_##name args;                           \
    }
// Hooks and ordinary slots get the same wrapper, so both kinds are logged.
#define VASK_HOST_HOOK VASK_HOST_SLOT
#include "logic/engine_host_slots.def"
#undef VASK_HOST_SLOT
#undef VASK_HOST_HOOK

// ---- recording helpers ----

std::vector<std::string> FakeHost::trace() const
{
    std::vector<std::string> out;
    for (const HostCall& c : calls) out.push_back(c.text());
    return out;
}

std::vector<std::string> FakeHost::trace_of(std::initializer_list<std::string_view> names) const
{
    std::vector<std::string> out;
    for (const HostCall& c : calls)
        if (std::find(names.begin(), names.end(), c.name) != names.end()) out.push_back(c.text());
    return out;
}

std::vector<std::string> FakeHost::trace_without(std::initializer_list<std::string_view> names) const
{
    std::vector<std::string> out;
    for (const HostCall& c : calls)
        if (std::find(names.begin(), names.end(), c.name) == names.end()) out.push_back(c.text());
    return out;
}

size_t FakeHost::count(std::string_view name) const
{
    return static_cast<size_t>(
        std::count_if(calls.begin(), calls.end(), [&](const HostCall& c) { return c.name == name; }));
}

// ---- objects ----

ObjectId FakeHost::add_object(FakeObject obj)
{
    // An id of 0 asks for the next free number. An explicit id also pushes the counter on: with
    // next_id at 5, adding id 9 makes it 10, while adding id 3 leaves it at 5, so automatic ids do
    // not meet earlier ones.
    if (obj.id == 0) obj.id = next_id;
    next_id = std::max(next_id, obj.id + 1);
    const ObjectId id = obj.id;
    objects.push_back(std::move(obj));
    return id;
}

FakeObject* FakeHost::object(ObjectId id)
{
    for (FakeObject& o : objects)
        if (o.id == id) return &o;
    return nullptr;
}

FakeObject* FakeHost::object_named(std::string_view name)
{
    // Unlisted objects, such as sprites spawned by the scene, are passed over. Of several objects
    // with the same name, ignoring case, the first added is returned.
    for (FakeObject& o : objects)
        if (o.listed && iequals(o.name, name)) return &o;
    return nullptr;
}

void FakeHost::number_generic_lines(size_t n)
{
    // Each line names its own index, so a test can tell from "g21" which generic line the scene
    // asked for. Earlier lines are dropped.
    generic_lines.clear();
    for (size_t i = 0; i < n; ++i) generic_lines.push_back(fmt::format("g{}", i));
}

// ---- answers ----

void FakeHost::do_queue_flow_step(std::string_view line)
{
    flow_steps.emplace_back(line);
}

void FakeHost::do_play_sound(std::string_view name, std::string_view, bool)
{
    sounds.emplace_back(name);
}

void FakeHost::do_play_voice(std::string_view name, std::string_view)
{
    // A new voice replaces the one before it, while plain sounds stay in the list. The "voice:"
    // prefix keeps both kinds apart in one list.
    std::erase_if(sounds, [](const std::string& s) { return s.starts_with("voice:"); });
    sounds.push_back(fmt::format("voice:{}", name));
}

void FakeHost::do_stop_sound(std::string_view name)
{
    // The match is exact and removes each copy of the name. A voice is stored with its prefix, so
    // its bare name does not stop it.
    std::erase_if(sounds, [&](const std::string& s) { return s == name; });
}

bool FakeHost::do_sound_playing(std::string_view name)
{
    return std::find(sounds.begin(), sounds.end(), name) != sounds.end();
}

uint16_t FakeHost::do_game_var(uint32_t index)
{
    // 32526 is the last index whose id fits in 16 bits: 482 + 2 * 32526 = 65534. The next one
    // would wrap round to a low id.
    if (index > 32526) return 0;
    return do_read_var(static_cast<uint16_t>(482 + 2 * index));
}

uint32_t FakeHost::do_host_random()
{
    ++random_draws;
    // Queued values come first, are returned unmasked and leave the seed alone, so a test can
    // force single choices without shifting the later sequence. Otherwise a linear congruential
    // step gives bits 16 to 30, a number from 0 to 32767: seed 1 becomes 2745024 and yields 41.
    if (!random_queue.empty()) {
        const uint32_t v = random_queue.front();
        random_queue.pop_front();
        return v;
    }
    random_seed = random_seed * 214013u + 2531011u;
    return (random_seed >> 16) & 0x7fffu;
}

ProgressBlock& FakeHost::do_progress_mut()
{
    return progress_block;
}
const ProgressBlock& FakeHost::do_progress()
{
    return progress_block;
}
void FakeHost::do_save_progress()
{
    ++progress_saves;
}
std::string FakeHost::do_scene_name()
{
    return scene;
}

std::string FakeHost::do_scene_text(uint32_t line)
{
    return line < scene_lines.size() ? scene_lines[line] : std::string();
}

std::string FakeHost::do_generic_text(uint32_t line)
{
    return line < generic_lines.size() ? generic_lines[line] : std::string();
}

std::vector<ObjectInfo> FakeHost::do_scene_objects()
{
    std::vector<ObjectInfo> out;
    for (const FakeObject& o : objects)
        if (o.listed) out.push_back(o.info());
    return out;
}

std::optional<ObjectId> FakeHost::do_find_object(std::string_view name)
{
    return do_find_object_nth(name, 0);
}

void FakeHost::do_set_object_hidden(ObjectId id, bool hidden)
{
    if (FakeObject* o = object(id)) o->hidden = hidden;
}

void FakeHost::do_set_frozen(ObjectId id, bool frozen)
{
    if (FakeObject* o = object(id)) o->frozen = frozen;
}

void FakeHost::do_reveal_object(ObjectId id)
{
    if (FakeObject* o = object(id)) {
        o->hidden = false;
        o->revealed = true;
    }
}

void FakeHost::do_request_bars_close_half()
{
    // A half close is noted in its own flag and leaves bars_value alone, so do_bars_request()
    // still gives the earlier value.
    bars_half_requested = true;
    bars_pending = true;
}

bool FakeHost::do_script_running()
{
    return script_is_running;
}
bool FakeHost::do_bars_request_pending()
{
    return bars_pending;
}

void FakeHost::do_show_dialog(std::string_view text)
{
    dialogs.emplace_back(text);
}

bool FakeHost::do_dialog_open()
{
    return dialog_is_open;
}
uint8_t FakeHost::do_dialog_answer()
{
    return dialog_answer_value;
}
bool FakeHost::do_item_popup_open()
{
    return item_popup_is_open;
}

void FakeHost::do_show_item_popup(int16_t area, int16_t item, bool owned)
{
    // Showing a popup just records it. Whether one counts as open is a separate field that the
    // test sets, and dialogs work the same way.
    popups.push_back(Popup{area, item, owned});
}

std::optional<ObjectId> FakeHost::do_spawn_sprite(std::string_view art, float x, float y, float depth)
{
    if (refuse_spawns || std::find(missing_art.begin(), missing_art.end(), art) != missing_art.end())
        return std::nullopt;
    FakeObject o;
    o.name = std::string(art);
    o.art = std::string(art);
    // Spawned sprites stay out of the scene's own object list: name searches, do_scene_objects()
    // and do_object_at() skip them, and the logic must keep the returned id.
    o.listed = false;
    o.sprite = true;
    o.depth = depth;
    // Art without a registered canvas still spawns, but with a size of 0 by 0. To make a spawn
    // fail, a test lists the art as missing.
    const auto size = canvases.find(art);
    const float w = size != canvases.end() ? static_cast<float>(size->second.width) : 0.0f;
    const float h = size != canvases.end() ? static_cast<float>(size->second.height) : 0.0f;
    o.bounds = ObjectRect{x, y, w, h};
    return add_object(std::move(o));
}

void FakeHost::do_move_object_by(ObjectId id, float dx, float dy)
{
    FakeObject* o = object(id);
    // Only sprites with bounds move. The separate position is not touched, unlike in
    // do_set_object_pos().
    if (o && o->sprite && o->bounds) {
        o->bounds->x += dx;
        o->bounds->y += dy;
    }
}

void FakeHost::do_remove_object(ObjectId id)
{
    const auto it = std::find_if(objects.begin(), objects.end(), [&](const FakeObject& o) { return o.id == id; });
    if (it == objects.end()) return;
    objects.erase(it);
    removed.push_back(id);
}

std::optional<CanvasSize> FakeHost::do_canvas_size(std::string_view art)
{
    const auto it = canvases.find(art);
    if (it == canvases.end()) return std::nullopt;
    return it->second;
}

std::optional<LogicPoint> FakeHost::do_player_screen_pos()
{
    return player_position;
}
void FakeHost::do_point_hook(float, float) {}
void FakeHost::do_player_action_key()
{
    // Strafing and the end of climbing raise the same counter, so the log is needed to tell which
    // operation was asked for.
    ++player_operations;
}
void FakeHost::do_toggle_player_flag()
{
    player_flag = !player_flag;
}
void FakeHost::do_set_footsteps(uint8_t mode)
{
    footsteps = mode;
}

std::vector<std::string> FakeHost::do_read_text_lines(std::string_view path)
{
    const auto it = text_files.find(path);
    return it != text_files.end() ? it->second : std::vector<std::string>{};
}

std::optional<ObjectRect> FakeHost::do_object_bounds(ObjectId id)
{
    FakeObject* o = object(id);
    return o ? o->bounds : std::nullopt;
}

void FakeHost::do_set_object_pos(ObjectId id, float x, float y)
{
    FakeObject* o = object(id);
    if (!o) return;
    // Bounds and position are updated where they exist, and neither is created. The z of the
    // position is kept, whereas do_set_actor_pos() replaces all three coordinates and leaves the
    // bounds as they were.
    if (o->bounds) {
        o->bounds->x = x;
        o->bounds->y = y;
    }
    if (o->position) {
        o->position->x = x;
        o->position->y = y;
    }
}

void FakeHost::do_set_object_art(ObjectId id, std::string_view art)
{
    if (FakeObject* o = object(id)) o->art = std::string(art);
}

void FakeHost::do_restart_anim(ObjectId id)
{
    if (FakeObject* o = object(id)) {
        // A reversed animation restarts on its last frame, a forward one on frame 0 whatever
        // anim_first says. The direction is read here, so do_set_anim_mode() has to come before
        // the restart to affect it.
        o->anim_frame = o->anim_reversed ? static_cast<uint32_t>(std::max(o->anim_last, 0)) : 0;
        o->anim_playing = true;
    }
}

bool FakeHost::do_anim_playing(ObjectId id)
{
    FakeObject* o = object(id);
    return o && o->anim_playing;
}

void FakeHost::do_move_object_to(ObjectId id, float x, float y)
{
    do_set_object_pos(id, x, y);
}
void FakeHost::do_swap_object_art(ObjectId id, std::string_view art)
{
    do_set_object_art(id, art);
}
PointerPos FakeHost::do_cursor_pos()
{
    return cursor;
}

std::optional<ObjectId> FakeHost::do_find_object_nth(std::string_view name, uint32_t n)
{
    for (const FakeObject& o : objects) {
        if (!o.listed || !iequals(o.name, name)) continue;
        if (n == 0) return o.id;
        --n;
    }
    return std::nullopt;
}

bool FakeHost::do_object_hidden(ObjectId id)
{
    FakeObject* o = object(id);
    return o && o->hidden;
}

void FakeHost::do_load_sound_bank(std::string_view bank)
{
    for (const std::string& b : sound_banks)
        if (iequals(b, bank)) return;
    sound_banks.emplace_back(bank);
}

void FakeHost::do_load_char_anim(ObjectId, std::string_view) {}

void FakeHost::do_play_char_anim(ObjectId id, std::string_view anim, float)
{
    if (FakeObject* o = object(id)) o->char_anim = std::string(anim);
}

std::optional<std::string> FakeHost::do_char_anim_name(ObjectId id)
{
    FakeObject* o = object(id);
    return o ? o->char_anim : std::nullopt;
}

bool FakeHost::do_is_talking(ObjectId id)
{
    FakeObject* o = object(id);
    return o && o->talking;
}

void FakeHost::do_char_move_to(ObjectId, float, float) {}
void FakeHost::do_char_turn_to(ObjectId, uint32_t, float) {}

std::optional<LogicPos3> FakeHost::do_object_position(ObjectId id)
{
    FakeObject* o = object(id);
    return o ? o->position : std::nullopt;
}

void FakeHost::do_set_actor_pos(ObjectId id, float x, float y, float z)
{
    if (FakeObject* o = object(id)) o->position = LogicPos3{x, y, z};
}

std::optional<LogicPoint> FakeHost::do_char_screen_pos(ObjectId id)
{
    FakeObject* o = object(id);
    return o ? o->screen_pos : std::nullopt;
}

float FakeHost::do_object_z(ObjectId id)
{
    // An object has three unrelated depth values: z here, depth, which decides what do_object_at()
    // picks, and the z of its position. Setting one does not change the others.
    FakeObject* o = object(id);
    return o ? o->z : 0.0f;
}

void FakeHost::do_set_object_z(ObjectId id, float z)
{
    if (FakeObject* o = object(id)) o->z = z;
}

void FakeHost::do_object_command(ObjectId, std::string_view, std::span<const float>) {}

void FakeHost::do_set_anim_rate(ObjectId id, float fps)
{
    if (FakeObject* o = object(id)) o->anim_rate = fps;
}

uint32_t FakeHost::do_anim_frame(ObjectId id)
{
    FakeObject* o = object(id);
    return o ? o->anim_frame : 0;
}

void FakeHost::do_set_anim_range(ObjectId id, int32_t first, int32_t last)
{
    if (FakeObject* o = object(id)) {
        // The range is kept in order and at or above zero: (-1, 5) becomes 0 to 5, and (4, 2)
        // becomes 4 to 4.
        o->anim_first = std::max(first, 0);
        o->anim_last = std::max(last, o->anim_first);
    }
}

void FakeHost::do_step_anim_back(ObjectId id, int32_t n)
{
    if (FakeObject* o = object(id)) {
        // The subtraction is done in 64 bits because the frame is unsigned and would wrap: 3
        // stepped back by 5 gives -2, which is then raised to 0. A count of zero or less keeps the
        // frame but stops the animation.
        const int64_t frame = int64_t{o->anim_frame} - std::max(n, 0);
        o->anim_frame = static_cast<uint32_t>(std::max<int64_t>(frame, 0));
        o->anim_playing = n > 0;
    }
}

void FakeHost::do_stop_anim(ObjectId id)
{
    if (FakeObject* o = object(id)) {
        o->anim_frame = 0;
        o->anim_playing = false;
    }
}

std::optional<ObjectId> FakeHost::do_spawn_sceneart_anim(std::string_view art, int32_t, float fps, float x, float y,
                                                         float depth)
{
    const std::optional<ObjectId> id = do_spawn_sprite(art, x, y, depth);
    if (id) {
        FakeObject* o = object(*id);
        o->anim_rate = fps <= 0 ? 15.0f : fps;
        o->anim_playing = true;
    }
    return id;
}

void FakeHost::do_hide_object(ObjectId id, bool hidden)
{
    do_set_object_hidden(id, hidden);
}

void FakeHost::do_show_and_restart_anim(ObjectId id)
{
    do_set_object_hidden(id, false);
    do_restart_anim(id);
}

void FakeHost::do_set_anim_speed(ObjectId id, float fps)
{
    do_set_anim_rate(id, fps);
}
void FakeHost::do_reset_anim(ObjectId id)
{
    do_stop_anim(id);
}
void FakeHost::do_move_pointer(int32_t x, int32_t y)
{
    cursor = PointerPos{x, y};
}

void FakeHost::do_request_music_track(std::string_view name)
{
    music_track = std::string(name);
    music_stopped = false;
}

void FakeHost::do_stop_music_track()
{
    music_stopped = true;
}
uint16_t FakeHost::do_last_two_keys()
{
    return typed_keys;
}

uint32_t FakeHost::do_measure_text(std::string_view text)
{
    return static_cast<uint32_t>(text.size()) * glyph_width;
}

void FakeHost::do_set_anim_mode(ObjectId id, bool backwards, bool hold)
{
    if (FakeObject* o = object(id)) {
        o->anim_reversed = backwards;
        o->anim_hold = hold;
    }
}

void FakeHost::do_set_object_fade(ObjectId id, bool on, uint32_t level)
{
    if (FakeObject* o = object(id)) {
        o->faded = on;
        o->fade_level = level;
    }
}

void FakeHost::do_request_bars_close()
{
    // 1 stands for closing and 3 for opening. The pending flag stays set until the test clears it,
    // so the test has to play the engine's part and report the transition.
    bars_value = 1;
    bars_pending = true;
}

void FakeHost::do_request_bars_open()
{
    bars_value = 3;
    bars_pending = true;
}

int32_t FakeHost::do_bars_request()
{
    return bars_value;
}

void FakeHost::do_grab_object(ObjectId id, int32_t x, int32_t y)
{
    FakeObject* o = object(id);
    // The offset from the top left corner is stored so that dragging does not make the object
    // jump: grabbed at x 230 with its edge at 215, it keeps 15 and follows a pointer at 300 to
    // 285.
    if (o && o->bounds)
        o->grab = LogicPoint{static_cast<float>(x) - o->bounds->x, static_cast<float>(y) - o->bounds->y};
}

void FakeHost::do_drag_object(ObjectId id, int32_t x, int32_t y)
{
    FakeObject* o = object(id);
    if (o && o->bounds && o->grab) {
        o->bounds->x = static_cast<float>(x) - o->grab->x;
        o->bounds->y = static_cast<float>(y) - o->grab->y;
    }
}

std::optional<LogicPoint> FakeHost::do_grab_offset(ObjectId id)
{
    FakeObject* o = object(id);
    if (!o) return std::nullopt;
    // Reading the offset also ends the grab: a second call returns nothing, and do_drag_object()
    // no longer moves the object.
    return std::exchange(o->grab, std::nullopt);
}

void FakeHost::do_set_char_model(ObjectId id, std::string_view model)
{
    if (FakeObject* o = object(id)) o->char_model = std::string(model);
}

std::optional<ObjectId> FakeHost::do_object_at(int32_t x, int32_t y)
{
    const FakeObject* best = nullptr;
    for (const FakeObject& o : objects) {
        if (!o.listed || !o.bounds) continue;
        const ObjectRect& r = *o.bounds;
        const float px = static_cast<float>(x), py = static_cast<float>(y);
        // All four edges count as inside, so at a shared edge both neighbours qualify. The
        // smallest depth then wins, and on a tie the object added first. The hidden flag plays no
        // part in the choice.
        if (px < r.x || py < r.y || px > r.x + r.width || py > r.y + r.height) continue;
        if (!best || o.depth < best->depth) best = &o;
    }
    return best ? std::optional<ObjectId>(best->id) : std::nullopt;
}

std::string FakeHost::do_object_name(ObjectId id)
{
    FakeObject* o = object(id);
    // The text comes from the action field, not from the name that searches compare.
    return o ? o->action : std::string();
}

ViewOffset FakeHost::do_get_view_offset()
{
    return view;
}
void FakeHost::do_queue_scroll(int32_t pixels)
{
    scroll_queued += pixels;
}
void FakeHost::do_value_hook(int32_t) {}

bool FakeHost::do_actor_walking(ObjectId id)
{
    FakeObject* o = object(id);
    return o && o->walking;
}

bool FakeHost::do_actor_turning(ObjectId id)
{
    FakeObject* o = object(id);
    return o && o->turning;
}

void FakeHost::do_char_walk_grid(ObjectId, int32_t, int32_t) {}

void FakeHost::do_set_shadow_shown(ObjectId id, bool shown)
{
    if (FakeObject* o = object(id)) o->shadow_shown = shown;
}

bool FakeHost::do_say_line(std::string_view name, std::string_view, std::string_view)
{
    // A refused line leaves the sounds as they were. A started one is added beside earlier voices,
    // which do_play_voice() would have removed.
    if (!say_line_starts) return false;
    sounds.push_back(fmt::format("voice:{}", name));
    return true;
}

void FakeHost::do_set_last_result(int32_t value)
{
    // Variable 492 is also what do_game_var(5) reads, as 482 + 2 * 5 = 492.
    do_write_var(492, value);
}

void FakeHost::do_set_sound_volume(std::string_view name, int32_t level)
{
    sound_volumes[std::string(name)] = level;
}

int32_t FakeHost::do_get_object_field(ObjectId id, uint16_t key)
{
    FakeObject* o = object(id);
    if (!o) return 0;
    const auto it = o->fields.find(key);
    return it != o->fields.end() ? it->second : 0;
}

void FakeHost::do_set_object_field(ObjectId id, uint16_t key, int32_t value)
{
    if (FakeObject* o = object(id)) o->fields[key] = value;
}

float FakeHost::do_anim_rate(ObjectId id)
{
    FakeObject* o = object(id);
    return o ? o->anim_rate : 0.0f;
}

bool FakeHost::do_anim_reversed(ObjectId id)
{
    FakeObject* o = object(id);
    return o && o->anim_reversed;
}

void FakeHost::do_scroll_view_by(int32_t dx, int32_t dy)
{
    // Scrolling is subtracted, so with x at 100 a dx of 30 gives 70. The 64-bit subtraction cannot
    // overflow for any dx, and the narrowing to 16 bits comes after it.
    view.x = saturate_int<int16_t>(int64_t{view.x} - dx);
    view.y = saturate_int<int16_t>(int64_t{view.y} - dy);
}

void FakeHost::do_set_view_offset(int32_t x, int32_t y)
{
    view.x = saturate_int<int16_t>(x);
    view.y = saturate_int<int16_t>(y);
}

bool FakeHost::do_scroll_pending()
{
    return scroll_is_pending;
}
float FakeHost::do_scroll_speed()
{
    return scroll_speed_value;
}
void FakeHost::do_float_hook(float) {}
void FakeHost::do_strafe_player(int32_t)
{
    ++player_operations;
}
void FakeHost::do_stop_climbing()
{
    ++player_operations;
}

std::optional<SpriteSize> FakeHost::do_sprite_size(ObjectId id)
{
    FakeObject* o = object(id);
    return o ? o->sprite_size : std::nullopt;
}

void FakeHost::do_set_object_depth(ObjectId id, float depth)
{
    if (FakeObject* o = object(id)) o->depth = depth;
}

std::optional<ActorWorld> FakeHost::do_take_actor_world()
{
    ++world_takes;
    std::optional<ActorWorld> out = std::move(world);
    // A moved-from optional still counts as holding a value, so it is reset; otherwise a second
    // take would return an emptied world instead of nothing.
    world.reset();
    return out;
}

void FakeHost::do_put_actor_world(ActorWorld w)
{
    world = std::move(w);
}

uint16_t FakeHost::do_read_var(uint16_t id)
{
    const auto it = vars.find(id);
    return it != vars.end() ? it->second : 0;
}

void FakeHost::do_write_var(uint16_t id, int32_t value)
{
    // Variables keep the low 16 bits: -1 is read back as 65535 and 65536 as 0.
    vars[id] = static_cast<uint16_t>(static_cast<uint32_t>(value));
}

void FakeHost::do_store_named(std::string_view name, BoxedLogicObject value)
{
    named[std::string(name)] = std::move(value);
}

BoxedLogicObject FakeHost::do_lookup_named(std::string_view name)
{
    const auto it = named.find(name);
    if (it == named.end()) return nullptr;
    // A lookup hands over ownership and drops the entry, so a second lookup of the same name
    // returns null until something is stored again.
    BoxedLogicObject out = std::move(it->second);
    named.erase(it);
    return out;
}

void FakeHost::do_redraw_canvas_rects(uint64_t, std::span<const CanvasRect>, bool shown)
{
    canvas_shown = shown;
}
void FakeHost::do_clear_canvas() {}
void FakeHost::do_fill_canvas_rect(uint64_t, CanvasRect) {}
void FakeHost::do_draw_canvas_line(uint64_t, int32_t, int32_t, int32_t, int32_t) {}
void FakeHost::do_set_scroll_direction(int32_t code)
{
    // The code is cut to 16 bits and read as signed, so 65535 becomes -1.
    scroll_direction = static_cast<int16_t>(static_cast<uint16_t>(code));
}
bool FakeHost::do_anim_playing_again(ObjectId id)
{
    return do_anim_playing(id);
}

void FakeHost::do_set_object_talking(ObjectId id, bool talking)
{
    if (FakeObject* o = object(id)) o->talking = talking;
}

int32_t FakeHost::do_question_hook(int32_t, int32_t)
{
    return question_answer;
}

}  // namespace vask
