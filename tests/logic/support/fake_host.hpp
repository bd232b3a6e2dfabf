// A recording EngineHost for logic tests. Every operation is recorded with its
// arguments in call order; the answers come from plain public fields that a
// test sets up (objects, sounds, variables, texts, progress, dialog and bars
// state, the view, random numbers). Generated from the same slot table as the
// interface, so a new operation cannot be forgotten here.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "logic/engine_host.hpp"

#if __has_include("logic/actors/world.hpp")
#include "logic/actors/world.hpp"
#elif __has_include("logic/actors/world.hpp")
#include "logic/actors/world.hpp"
#else
namespace vask {
// Stands in for the actor world until the actor logic defines it.
struct ActorWorld {
    int tag = 0;
};
}  // namespace vask
#endif

namespace vask {

// One recorded operation.
struct HostCall {
    uint32_t slot = 0;
    std::string_view name;  // the slot's name
    std::string args;       // arguments formatted and joined by ", "

    // "name(arg, arg)": texts unquoted, bools true/false, floats shortest form.
    std::string text() const;
};

// A scene object, sprite or character the fake host knows.
struct FakeObject {
    ObjectId id = 0;       // 0: add_object picks the next free id
    std::string name{};    // matched by find_object (ASCII case-insensitive)
    std::string action{};  // object_name's answer (the record's second name)
    std::string tag{};
    std::optional<uint16_t> number{};
    bool state_one = false;
    bool state_two = false;
    bool collectible = false;
    bool listed = true;   // reported by scene_objects and searched by find_object; spawned sprites are not
    bool sprite = false;  // a logic sprite: move_object_by moves only these
    bool hidden = false;
    bool frozen = false;
    bool revealed = false;
    std::optional<ObjectRect> bounds{};
    std::optional<LogicPos3> position{};
    float z = 0;      // object_z / set_object_z
    float depth = 0;  // spawn depth / set_object_depth
    std::string art{};
    std::map<uint16_t, int32_t> fields{};
    // Frame animation.
    bool anim_playing = false;
    uint32_t anim_frame = 0;
    float anim_rate = 0;
    bool anim_reversed = false;
    bool anim_hold = false;
    int32_t anim_first = 0, anim_last = 0;
    // Character and actor.
    std::optional<std::string> char_anim{};
    std::string char_model{};
    bool talking = false;
    bool walking = false;
    bool turning = false;
    bool shadow_shown = true;
    std::optional<LogicPoint> screen_pos{};
    std::optional<SpriteSize> sprite_size{};
    std::optional<LogicPoint> grab{};
    bool faded = false;
    uint32_t fade_level = 0;

    ObjectInfo info() const;
};

class FakeHost : public EngineHost {
public:
    FakeHost();
    ~FakeHost() override;

#define VASK_HOST_SLOT(slot, result, name, params, args) result name params override;
#define VASK_HOST_HOOK VASK_HOST_SLOT
#include "logic/engine_host_slots.def"
#undef VASK_HOST_SLOT
#undef VASK_HOST_HOOK

    // ---- recording ----
    std::vector<HostCall> calls;
    void clear_calls()
    {
        calls.clear();
    }
    // Every call as text, in order.
    std::vector<std::string> trace() const;
    // Only the calls of the named slots, in order.
    std::vector<std::string> trace_of(std::initializer_list<std::string_view> names) const;
    // Every call except those of the named slots (to drop queries from a trace).
    std::vector<std::string> trace_without(std::initializer_list<std::string_view> names) const;
    size_t count(std::string_view name) const;

    // ---- objects ----
    std::vector<FakeObject> objects;
    ObjectId next_id = 1;
    ObjectId add_object(FakeObject object);
    FakeObject* object(ObjectId id);
    FakeObject* object_named(std::string_view name);
    std::vector<ObjectId> removed;                            // remove_object, in order
    std::map<std::string, CanvasSize, std::less<>> canvases;  // canvas_size answers; spawned sprites take this size
    std::vector<std::string> missing_art;                     // spawn_sprite and spawn_sceneart_anim refuse these
    bool refuse_spawns = false;                               // every spawn fails

    // ---- sounds, music ----
    std::vector<std::string> sounds;  // names of sound entities still playing
    std::vector<std::string> sound_banks;
    std::map<std::string, int32_t, std::less<>> sound_volumes;
    std::string music_track;
    bool music_stopped = false;
    bool say_line_starts = true;

    // ---- variables, random ----
    std::map<uint16_t, uint16_t> vars;  // by id; game_var(i) reads id 482 + 2 i
    uint32_t random_seed = 1;
    std::deque<uint32_t> random_queue;  // when not empty, host_random answers from here first
    uint32_t random_draws = 0;
    void set_story(bool on)
    {
        vars[482] = on ? 1 : 0;
    }

    // ---- texts ----
    std::string scene = "testscene";
    std::vector<std::string> scene_lines;
    std::vector<std::string> generic_lines;
    std::map<std::string, std::vector<std::string>, std::less<>> text_files;
    uint32_t glyph_width = 8;  // measure_text: this many pixels per byte
    // Fills generic_lines with "g0".."g{n-1}" so traces name the line used.
    void number_generic_lines(size_t n = 64);

    // ---- progress ----
    ProgressBlock progress_block;
    int progress_saves = 0;

    // ---- flow, dialog, popup, bars ----
    std::vector<std::string> flow_steps;
    bool script_is_running = false;
    bool dialog_is_open = false;
    std::vector<std::string> dialogs;  // show_dialog texts
    uint8_t dialog_answer_value = 0;
    bool item_popup_is_open = false;
    struct Popup {
        int16_t area = 0, item = 0;
        bool owned = false;
        bool operator==(const Popup&) const = default;
    };
    std::vector<Popup> popups;
    bool bars_pending = false;
    bool bars_half_requested = false;
    int32_t bars_value = 0;

    // ---- player, pointer, keys ----
    std::optional<LogicPoint> player_position;
    bool player_flag = false;
    uint32_t player_operations = 0;  // action key, strafe, stop climbing
    uint8_t footsteps = 0;
    PointerPos cursor;
    uint16_t typed_keys = 0;

    // ---- view and scrolling ----
    ViewOffset view;
    bool scroll_is_pending = false;
    float scroll_speed_value = 0;
    int32_t scroll_queued = 0;
    int32_t scroll_direction = 0;

    // ---- named values, actor world, canvas ----
    std::map<std::string, BoxedLogicObject, std::less<>> named;
    std::optional<ActorWorld> world;
    uint32_t world_takes = 0;
    bool canvas_shown = false;

    int32_t question_answer = 0;

private:
    template <class... A>
    void record(uint32_t slot, const std::tuple<A...>& args);

    // The answers, one per operation; the public operations record, then ask these.
#define VASK_HOST_SLOT(slot, result, name, params, args) result do_##name params;
#define VASK_HOST_HOOK VASK_HOST_SLOT
#include "logic/engine_host_slots.def"
#undef VASK_HOST_SLOT
#undef VASK_HOST_HOOK
};

}  // namespace vask
