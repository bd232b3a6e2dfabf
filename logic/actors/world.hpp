// The actor world: every character, player and robot of the current scene,
// their controllers, animation state and the queue through which they report.
// The engine owns the world between calls and lends it to logic by value.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <variant>
#include <vector>

#include "gamedata/qj3.hpp"
#include "gamedata/scn3.hpp"
#include "logic/engine_host.hpp"
#include "logic/player_calls.hpp"

namespace vask {

// Headings are 1/16384 of a full turn, kept in 0..16383.
inline constexpr uint16_t kHeadingMask = 0x3fff;

struct Vec3 {
    float x = 0, y = 0, z = 0;
    bool operator==(const Vec3&) const = default;
};

// ---- reports ---------------------------------------------------------------

struct RobotCall {
    struct FishCaught {
        int32_t x = 0, y = 0;
        bool operator==(const FishCaught&) const = default;
    };
    struct FishMissed {
        bool operator==(const FishMissed&) const = default;
    };
    struct VrillsHit {
        bool operator==(const VrillsHit&) const = default;
    };
    struct Removed {
        bool operator==(const Removed&) const = default;
    };
    struct ProjectileTest {
        float x = 0, y = 0;
        bool operator==(const ProjectileTest&) const = default;
    };
    using Value = std::variant<FishCaught, FishMissed, VrillsHit, Removed, ProjectileTest>;
    Value value;
    bool operator==(const RobotCall&) const = default;
};

// What a walk reached or touched.
struct WalkTarget {
    enum class Kind : uint32_t { Actor = 0, Object = 1, None = 2 };
    Kind kind = Kind::None;
    ObjectId object = 0;  // kind Object
    uint64_t row = 0;     // kind Actor

    static WalkTarget actor(uint64_t r) { return {Kind::Actor, 0, r}; }
    static WalkTarget of_object(ObjectId id) { return {Kind::Object, id, 0}; }
    // Actors match by row, objects by id.
    bool same(const WalkTarget& o) const
    {
        if (kind != o.kind) return false;
        if (kind == Kind::Actor) return row == o.row;
        if (kind == Kind::Object) return object == o.object;
        return true;
    }
    bool operator==(const WalkTarget&) const = default;
};

struct ApproachTarget {
    WalkTarget target;
    float x = 0, y = 0, z = 0;
    float radius = 0;
    int16_t cell_col = 0, cell_row = 0;  // 1-based; below 1 = none
    uint8_t use_cell = 0;
    uint8_t radius_mode = 0;  // 0/1 own + target radius, 2 target radius, 3 half the own radius
};

// One entry of the world's output queue; kind() numbers it 0..47.
struct ActorOutput {
    struct Command {
        ScriptCommand command;
        size_t row = 0;
    };
    struct AnimEnded {
        std::string actor, anim;
        size_t row = 0;
    };
    struct ActorEvent {
        std::string event;
        size_t row = 0;
    };
    struct Arrived {
        size_t row = 0;
        WalkTarget target;
    };
    struct ApproachStarted {
        size_t row = 0;
    };
    struct Robot {
        size_t row = 0;
        RobotCall call;
    };
    struct Player {
        size_t row = 0;
        PlayerCall call;
    };
    std::variant<Command, AnimEnded, ActorEvent, Arrived, ApproachStarted, Robot, Player> value;

    // 0..40 the command's own kind, 41 AnimEnded, 42 ActorEvent, 43 Arrived,
    // 44 ApproachStarted, 46 RobotCall, 47 PlayerCall.
    uint8_t kind() const;
};

// ---- animation data --------------------------------------------------------

struct AnimTable {
    bool all_exist = false;
    float default_length = 0;
    std::unordered_map<std::string, float> lengths;  // "{character}_{anim}", lower case
    std::set<std::string> blinkers;                  // lower case
};

struct TalkFade {
    uint32_t kind = 1;  // 1 = fading out
    float weight = 0;
    float fade_elapsed = 0;
    float elapsed = 0;
    float length = 0;
};

struct AnimState {
    std::vector<TalkFade> talk_fades;
    std::optional<std::string> current;
    int32_t loops = 0;  // 0 plays endlessly
    float elapsed = 0, length = 0;
    bool ended = false;
    std::optional<std::string> previous;
    int32_t previous_loops = 0;
    float previous_elapsed = 0, previous_length = 0;
    bool previous_ended = false;
    float blend_elapsed = 0;
    uint32_t talk_state = 2;  // 0 talking, 2 silent
    float talk_elapsed = 0, talk_length = 0;
    float blend_time = 0;
    float blend_setting = 0.1f;  // seconds; also the early-end margin
};

// ---- walk grids --------------------------------------------------------------

struct WalkMap {
    std::vector<uint8_t> cells = std::vector<uint8_t>(8192, 0);  // static layer 0..4095, dynamic 4096..8191
    float half = 2;
    float cell_size = 40;
    float origin_x = 0, origin_z = 0, origin_y = 0;
    uint8_t flag = 0;

    bool is_placeholder() const
    {
        return half == 2 && cell_size == 40 && origin_x == 0 && origin_z == 0 && origin_y == 0;
    }
};

// A scene object that char movers can touch.
struct Touchable {
    ObjectId object = 0;
    float x = 0, y = 0, z = 0, radius = 0;
    uint8_t kind = 0;  // 2 = blocking
    uint8_t gone = 0;
    uint8_t flags = 0;  // bit 0: does not stop a walking character
};

// ---- actor scripts -------------------------------------------------------------

struct ActorScript {
    std::string name;  // lower case
    std::vector<ScriptCommand> commands;
    std::optional<std::string> awaited;
    uint64_t pc = 0;
    float idle_time = 0;  // milliseconds
};

// ---- controllers ---------------------------------------------------------------

struct ActorWorld;

// The behaviour of one actor kind. A controller lives inside its actor and is
// taken out for every call, so it receives the whole world and its own row.
class Controller {
public:
    virtual ~Controller() = default;
    virtual std::type_index type_id() const = 0;
    virtual void update(ActorWorld& w, EngineHost& host, size_t row, float dt_ms) = 0;
    virtual void start_anim(ActorWorld& w, EngineHost& host, size_t row, std::string_view anim, int32_t loops) = 0;
    virtual void anim_ended(ActorWorld& w, EngineHost& host, size_t row, std::string_view anim) = 0;
    virtual bool is_player() const = 0;
    virtual void turn_step(ActorWorld& w, EngineHost& host, size_t row, float dt) = 0;
    virtual void walk_step(ActorWorld& w, EngineHost& host, size_t row, float dt) = 0;
    virtual void walk_finished(ActorWorld& w, EngineHost& host, size_t row) = 0;
    virtual std::string walk_anim_name(bool running) const = 0;
    virtual void go_idle(ActorWorld& w, EngineHost& host, size_t row) = 0;
    virtual float get_field(uint16_t key) const = 0;  // 0.0 for keys the kind does not know
    virtual bool set_field(uint16_t key, float value) = 0;
    virtual const Controller& as_any() const { return *this; }
    virtual Controller& as_any_mut() { return *this; }
};

// The default behaviour: plain 3D characters, and every actor until its
// kind's controller is installed. Kinds may derive from it to keep defaults.
class CharController : public Controller {
public:
    std::type_index type_id() const override { return typeid(CharController); }
    void update(ActorWorld& w, EngineHost& host, size_t row, float dt_ms) override;
    void start_anim(ActorWorld& w, EngineHost& host, size_t row, std::string_view anim, int32_t loops) override;
    void anim_ended(ActorWorld& w, EngineHost& host, size_t row, std::string_view anim) override;
    bool is_player() const override { return false; }
    void turn_step(ActorWorld& w, EngineHost& host, size_t row, float dt) override;
    void walk_step(ActorWorld& w, EngineHost& host, size_t row, float dt) override;
    void walk_finished(ActorWorld& w, EngineHost& host, size_t row) override;
    std::string walk_anim_name(bool) const override { return "walk"; }
    void go_idle(ActorWorld& w, EngineHost& host, size_t row) override;
    float get_field(uint16_t) const override { return 0.0f; }
    bool set_field(uint16_t, float) override { return false; }
};

// The controller downcast to kind T, or null.
template <class T>
T* controller_as(Controller* c)
{
    if (c == nullptr || c->as_any_mut().type_id() != std::type_index(typeid(T))) return nullptr;
    return static_cast<T*>(&c->as_any_mut());
}

// ---- actors ----------------------------------------------------------------------

struct Actor {
    // Identity and record.
    std::string tag, name, outfit, second_name, script_name;
    std::vector<uint8_t> record;
    std::optional<std::string> outfit_model;
    bool outfit_changed = true;
    std::optional<std::string> held_item;
    size_t index = 0;
    std::unique_ptr<Controller> controller = std::make_unique<CharController>();

    // Animation.
    AnimState anim;
    float idle_timer = 0, next_idle = 0, idle_base = 7.0f;
    float blink_timer = 0, blink_interval = 3.0f;
    int16_t idle_count = 0;
    bool anim_locked = false;
    bool idle_voice = true;
    bool blinks = false;
    bool eyes_closed = false;

    // Click lines and conditions.
    std::string click_line, line_condition, alt_line, presence_condition;

    // Char mover.
    std::vector<Vec3> char_path;
    std::vector<WalkTarget> contacts;
    ApproachTarget approach;
    std::array<int16_t, 4> char_values{};
    std::array<int16_t, 2> approach_cell{};
    Vec3 goal, final_target;
    float arrive_distance = 25.0f;
    float climb_height = 0, climb_distance = 0;
    Vec3 last_step;
    float walk_speed = 0.15f;
    int16_t tracks_contacts = 0, uses_grid = 1, blocks_grid = 1, faces_player = 1;
    uint16_t approach_heading = 0;
    int16_t char_turn = 0;
    uint16_t char_turn_target = 0;
    int16_t char_turn_speed = 500;
    int16_t char_path_index = 0;
    bool turn_settled = true, running = false, fast_turn = false, walking = false, climbing = false,
         instant_heading = false;

    // Walker.
    std::vector<Vec3> walker_path;
    int16_t walker_path_index = 0;
    Vec3 waypoint;
    std::array<float, 2> step_carry{};
    std::array<int16_t, 2> walk_cell{-1, -1};
    std::array<int16_t, 2> moveto_target{};
    float moveto_speed = 0.09f;
    std::array<int16_t, 2> sprite_size{150, 150};
    int16_t walker_turn = 0, walker_turn_speed = 100, final_facing = 0;
    int16_t near_sound = -1, near_sound_step = 6, moveto_scrolls = 0;
    bool walker_walking = false, walker_fast = false, feet_centred = false, quiet_walk = false, moving_straight = false,
         feet_scrolled = false;

    // Minigame record values.
    int16_t mode = 0;
    float move_speed = 0;
    std::array<float, 2> extra_f32{500.0f, 0.0f};
    std::array<uint16_t, 2> extra_u16{};
    uint16_t robot_value = 0;

    // Script.
    std::optional<ActorScript> script;
    bool script_pending = true;

    // Placement.
    Vec3 position;
    float scale = 1.0f, radius = 50.0f;
    std::array<float, 3> spin_rates{};      // per millisecond
    std::array<uint16_t, 2> spin_angles{};  // x and z axes
    uint16_t heading = 0;

    // Flags.
    bool walker = false, active = true, visible = true, hidden = false, suspended = false, frozen = false,
         shadow = true, host_flag_1 = false, host_flag_2 = false;
};

// Values the engine copies from the scene logic every frame.
struct SceneState {
    float intro_time = 0;
    float powerup_time = 0;
    uint16_t powerup_kind = 0;
    int16_t lives = 0;
    int16_t crossings = 0;
    bool scripts_enabled = true;
    bool hold = false;
    bool start_pending = false;
};

struct ActorWorld {
    std::optional<size_t> player;
    std::vector<Actor> actors;
    std::array<WalkMap, 2> walk_maps;
    std::string walk_sound, run_sound, sound_bank;
    // The character a "setchar" script command named last: the bank of actor
    // script sounds that name none. Empty until then.
    std::string character;
    std::vector<Touchable> touchables;
    std::vector<ActorOutput> output;
    std::optional<std::vector<uint8_t>> walk_mask;
    uint16_t mask_width = 0, mask_height = 0;
    size_t awaited_row = 0;
    std::optional<std::string> awaited_event;
    AnimTable anims;
    std::map<std::string, std::vector<ScriptCommand>> scripts;
    size_t walk_map_index = 0;
    std::array<float, 2> scroll{};
    std::array<float, 2> background_size{640.0f, 480.0f};
    SceneState scene_state;
    bool grid_during_scripts = true, report_during_scripts = true, mute_arrivals = false;
    bool idle_variety_off = false;
    bool paused = false;
};

// ---- building the world ----------------------------------------------------------

ActorWorld load_actors_from_scene(const SceneFile& scene, std::string_view scene_name, AnimTable anims);
Actor new_actor(bool walker, std::string_view tag, std::string_view name);
Actor read_char_record(std::span<const uint8_t> record);
Actor read_tagged_actor_record(std::string_view tag, std::span<const uint8_t> record);
// The robot kinds' controllers (logic/actors/robots); none for other tags.
std::unique_ptr<Controller> make_robot_controller(Actor& actor);
// The player kinds' controllers (logic/actors/players); none for other tags.
std::unique_ptr<Controller> make_player_controller(Actor& actor);
size_t push_actor(ActorWorld& w, Actor actor);
void find_player_actor(ActorWorld& w, const std::function<bool(std::string_view)>& condition_holds);
std::optional<std::string> people_model_path(std::string_view name, std::string_view outfit);
std::string scene_sound_bank(std::string_view scene_name);
bool is_robot_tag(std::string_view tag);

// ---- lookups and fields ----------------------------------------------------------

// (found, index); not found gives the number of actors.
std::pair<bool, size_t> find_actor_by_name(const ActorWorld& w, std::string_view name);
std::optional<size_t> find_nth_actor_by_name(const ActorWorld& w, std::string_view name, size_t n);
std::vector<size_t> actor_indices_with_tag(const ActorWorld& w, std::string_view tag);
bool set_actor_field(ActorWorld& w, size_t row, uint16_t key, float value);

void set_actor_spin(ActorWorld& w, size_t row, float rate_x, float rate_y, float rate_z);
void apply_actor_spin(ActorWorld& w, size_t row, float dt_ms);
void tick_actor_blink(ActorWorld& w, EngineHost& host, size_t row, float dt_ms);

// Heading of a screen vector (a, b): (heading, raw fraction of a turn x 16384).
std::pair<uint32_t, float> heading_of_screen_vector(float a, float b);

// ---- controller calls ------------------------------------------------------------

void set_actor_controller(Actor& actor, std::unique_ptr<Controller> controller);
void update_actors(ActorWorld& w, EngineHost& host, float dt_ms);
void start_actor_anim(ActorWorld& w, EngineHost& host, size_t row, std::string_view anim, int32_t loops);
void actor_go_idle(ActorWorld& w, EngineHost& host, size_t row);
void switch_footsteps(ActorWorld& w, EngineHost& host, size_t row, uint8_t gait);
float player_field(const ActorWorld& w, uint16_t key);

void post_anim_ended(ActorWorld& w, size_t row, std::string_view anim);
void post_actor_event(ActorWorld& w, EngineHost& host, size_t row, std::string_view event);
void post_robot_call(ActorWorld& w, size_t row, RobotCall call);
void post_player_call(ActorWorld& w, size_t row, PlayerCall call);
void set_actor_pending_name(ActorWorld& w, size_t row, std::optional<std::string_view> model);

// The engine's script runner waits for (row, event); the actor's own script
// does not resume on it meanwhile.
void await_actor_event(ActorWorld& w, size_t row, std::string_view event);
// The runner calls this when its wait ends (event seen, timed out or dropped),
// so the actor's own script resumes on that event name again.
void clear_awaited_event(ActorWorld& w);

// Runs fn with the row's controller taken out; a controller that fn installs
// for the row stays, otherwise the taken one goes back. fn gets null when the
// row had none (a nested call on the same actor).
void with_controller(ActorWorld& w, size_t row, const std::function<void(Controller*)>& fn);

// ---- animation ---------------------------------------------------------------------

std::optional<float> add_anim_length(AnimTable& t, std::string_view character, std::string_view anim, float length);
std::pair<bool, float> anim_length(const AnimTable& t, std::string_view character, std::string_view anim);
void mark_anim_name(AnimTable& t, std::string_view name, bool on);
bool anim_name_marked(const AnimTable& t, std::string_view name);
void set_anim(AnimState& s, std::string_view name, int32_t loops, float length);
void advance_anim_state(AnimState& s, float dt_s);
float anim_blend_factor(const AnimState& s);
bool anim_is(const AnimState& s, std::string_view name);
float talk_weight(const TalkFade& fade);

// The default animation start. footsteps_char_only: footsteps only for "CHAR"
// actors (the default and robot kinds); the player kinds pass false.
void play_actor_anim(ActorWorld& w, EngineHost& host, size_t row, std::string_view name, int32_t loops,
                     bool footsteps_char_only = true);
// The per-frame animation step, calling `kind` for variant starts and ends.
void tick_actor_idle(ActorWorld& w, EngineHost& host, size_t row, float dt_ms, Controller& kind);
bool set_actor_talking(ActorWorld& w, size_t row, bool on);
void object_anim(ActorWorld& w, EngineHost& host, size_t row, std::string_view name);

// The shared default controller, for fallbacks without a controller.
CharController& default_controller();

}  // namespace vask
