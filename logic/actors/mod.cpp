/*
 * Builds the actors of a scene from its records and runs what they share: lookups, field writes,
 * controller calls, events and animation. load_actors_from_scene fills the world, and push_actor
 * gives an actor its row, which the other calls use as its key. Each frame update_actors lends a
 * row's controller, or the shared default one, to the update, which moves on to walker or
 * character code. Animation goes through play_actor_anim into set_anim, while tick_actor_idle
 * advances it and reports its end through the controller's anim_ended. That posts to w.output and
 * may resume the actor's script.
 */
#include "logic/actors/mod.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "logic/actors/char.hpp"
#include "logic/actors/grid.hpp"
#include "logic/actors/script.hpp"
#include "logic/actors/walker.hpp"
#include "platform/base/arith.hpp"
#include "platform/base/text.hpp"

namespace vask {

namespace {

constexpr std::string_view kPlayerTags[] = {"PLAY", "KELP", "ZRPL", "DGPL", "LABP"};
constexpr std::string_view kRobotTags[] = {"GBOT", "LBOT", "CBOT", "BBOT", "KBOT"};

bool is_player_tag(std::string_view tag)
{
    return std::find(std::begin(kPlayerTags), std::end(kPlayerTags), tag) != std::end(kPlayerTags);
}

// Record readers that leave the default when the record stops short.
bool holds(std::span<const uint8_t> r, size_t pos, size_t width)
{
    return r.size() >= pos + width;
}

template <class T>
void read_at(std::span<const uint8_t> r, size_t pos, T& out)
{
    if (!holds(r, pos, sizeof(T))) return;
    std::memcpy(&out, r.data() + pos, sizeof(T));  // little-endian host
}

// A 32-byte text cut at its first zero or at the record's end.
void text_at(std::span<const uint8_t> r, size_t pos, std::string& out)
{
    // A start past the end leaves the text as it was; a start inside it takes what is left, up to
    // 32 bytes.
    if (r.size() <= pos) return;
    out = latin1_to_string(r.subspan(pos, std::min<size_t>(32, r.size() - pos)));
}

void heading_at(std::span<const uint8_t> r, size_t pos, uint16_t& out)
{
    // Seeded with the old value, so a short record keeps the heading, though still masked.
    uint16_t v = out;
    read_at(r, pos, v);
    out = v & kHeadingMask;
}

// Both parts are lowered, which makes lookups ignore case: "Glimp" and "Idle1" give "glimp_idle1".
std::string anim_key(std::string_view character, std::string_view anim)
{
    std::string key = to_ascii_lower(character);
    key += '_';
    key += to_ascii_lower(anim);
    return key;
}

// Footstep class of an animation: 1 for walking, 2 for running, 0 for one that makes no steps.
uint8_t gait_of(std::string_view name)
{
    for (std::string_view g : {"walk", "rotate", "carrywalk"})
        if (iequals(name, g)) return 1;
    for (std::string_view g : {"run", "run2", "flagwalk"})
        if (iequals(name, g)) return 2;
    return 0;
}

// Stops both sounds before starting one, so walk and run never overlap; gait 0 only silences. The
// sounds belong to the world, not to one actor.
void footstep_switch(ActorWorld& w, EngineHost& host, uint8_t gait)
{
    if (!w.walk_sound.empty()) host.stop_sound(w.walk_sound);
    if (!w.run_sound.empty()) host.stop_sound(w.run_sound);
    if (gait == 1 && !w.walk_sound.empty()) host.play_sound(w.walk_sound, w.sound_bank, true);
    if (gait == 2 && !w.run_sound.empty()) host.play_sound(w.run_sound, w.sound_bank, true);
}

uint16_t add_heading(uint16_t h, float delta)
{
    // The fraction of delta is dropped. The sum is signed, so a negative result wraps to the top
    // of the range when masked.
    return static_cast<uint16_t>((int64_t{h} + saturating_cast<int32_t>(delta)) & kHeadingMask);
}

}  // namespace

// The number follows the order of the variant's alternatives: a Command reports the index of its
// inner command, the rest have fixed codes that skip 45. Reordering either variant changes the
// numbers.
uint8_t ActorOutput::kind() const
{
    switch (value.index()) {
        case 0:
            return static_cast<uint8_t>(std::get<Command>(value).command.index());
        case 1:
            return 41;
        case 2:
            return 42;
        case 3:
            return 43;
        case 4:
            return 44;
        case 5:
            return 46;
        default:
            return 47;
    }
}

// One instance serves all actors without a controller of their own, so state kept in it would be
// shared between them.
CharController& default_controller()
{
    static CharController c;
    return c;
}

// ---- building ------------------------------------------------------------------

Actor new_actor(bool walker, std::string_view tag, std::string_view name)
{
    Actor a;
    a.tag = std::string(tag);
    a.name = std::string(name);
    a.walker = walker;
    // Walkers live in screen coordinates, so they start at a point on the screen until a record
    // places them.
    if (walker) a.position = {320.0f, 240.0f, 0.0f};
    if (iequals(name, "tamsel")) a.moveto_speed = 0.125f;
    return a;
}

std::optional<std::string> people_model_path(std::string_view name, std::string_view outfit)
{
    // A blank outfit means no model. Name "glimp" with outfit " red " gives
    // models\people\glimp\red_model; the name itself is not trimmed.
    const std::string_view o = trim_ascii_space(outfit);
    if (o.empty()) return std::nullopt;
    return "models\\people\\" + std::string(name) + "\\" + std::string(o) + "_model";
}

// Reads fields at fixed offsets. A record that ends early leaves the later fields at the defaults
// from new_actor, so the reads must come after that call.
Actor read_char_record(std::span<const uint8_t> r)
{
    std::string name;
    text_at(r, 6, name);
    Actor a = new_actor(false, "CHAR", name);
    read_at(r, 38, a.position.x);
    read_at(r, 42, a.position.y);
    read_at(r, 46, a.position.z);
    heading_at(r, 50, a.heading);
    read_at(r, 52, a.scale);
    read_at(r, 56, a.tracks_contacts);
    read_at(r, 58, a.uses_grid);
    read_at(r, 60, a.radius);
    text_at(r, 64, a.click_line);
    text_at(r, 96, a.line_condition);
    text_at(r, 128, a.alt_line);
    text_at(r, 160, a.second_name);
    for (size_t i = 0; i < 4; ++i) read_at(r, 224 + 2 * i, a.char_values[i]);
    read_at(r, 232, a.faces_player);
    text_at(r, 362, a.presence_condition);
    read_at(r, 394, a.blocks_grid);
    text_at(r, 396, a.outfit);
    read_at(r, 428, a.approach_cell[0]);
    read_at(r, 430, a.approach_cell[1]);
    text_at(r, 432, a.script_name);
    if (iequals(a.name, "glimp")) a.walk_speed = 0.075f;
    // Needs the name and outfit read above, since the path is built from both.
    a.outfit_model = people_model_path(a.name, a.outfit);
    a.visible = !iequals(a.presence_condition, "zero");
    // The raw bytes are kept so that later code can read the record again.
    a.record.assign(r.begin(), r.end());
    return a;
}

// The layout differs from a CHAR record: scale comes before the position, and the heading sits at
// byte 54. Bytes 114 and 122 are read only for robot tags, and the script name at 124 only for
// GBOT and LBOT.
Actor read_tagged_actor_record(std::string_view tag, std::span<const uint8_t> r)
{
    std::string name;
    text_at(r, 6, name);
    Actor a = new_actor(true, tag, name);
    read_at(r, 38, a.scale);
    read_at(r, 42, a.position.x);
    read_at(r, 46, a.position.y);
    read_at(r, 50, a.position.z);
    heading_at(r, 54, a.heading);
    read_at(r, 56, a.extra_u16[0]);
    read_at(r, 58, a.extra_u16[1]);
    read_at(r, 60, a.sprite_size[0]);
    read_at(r, 62, a.sprite_size[1]);
    read_at(r, 64, a.extra_f32[0]);
    read_at(r, 68, a.extra_f32[1]);
    text_at(r, 72, a.outfit);
    read_at(r, 112, a.mode);
    if (is_robot_tag(tag)) {
        read_at(r, 114, a.move_speed);
        read_at(r, 122, a.robot_value);
    }
    if (tag == "GBOT" || tag == "LBOT") text_at(r, 124, a.script_name);
    a.outfit_model = people_model_path(a.name, a.outfit);
    a.record.assign(r.begin(), r.end());
    return a;
}

// Sets up the fields of a robot from its tag and mode, so the actor must already hold the mode and
// raw record that read_tagged_actor_record stores.
std::unique_ptr<Controller> make_robot_controller(Actor& a)
{
    if (!is_robot_tag(a.tag)) return nullptr;
    float speed = a.tag == "GBOT" ? 0.03f : a.tag == "LBOT" ? 0.05f : 0.5f;
    // The speed chosen by tag survives only when the record ends before byte 118; otherwise the
    // stored number replaces it.
    read_at(a.record, 114, speed);
    a.move_speed = speed;
    // Set before the tag cases, because some modes switch the actor off again and hide it.
    a.active = true;
    if (a.tag == "GBOT") {
        if (a.mode == 3) a.active = a.visible = false;
        if (a.mode == 2) a.radius = 50.0f;
    } else if (a.tag == "LBOT") {
        a.feet_scrolled = true;
        if (a.mode == 2) a.active = a.visible = false;
    } else if (a.tag == "CBOT" || a.tag == "KBOT") {
        a.shadow = false;
    } else if (a.tag == "BBOT") {
        if (a.mode == 0 || a.mode == 2) a.active = a.visible = false;
    }
    return nullptr;
}

// Sets shadow, radius and feet handling by player tag; an actor with another tag is left
// unchanged.
std::unique_ptr<Controller> make_player_controller(Actor& a)
{
    if (a.tag == "PLAY") {
        a.shadow = false;
    } else if (a.tag == "KELP") {
        a.shadow = a.mode == 1 || a.mode == 3;
    } else if (a.tag == "ZRPL") {
        a.shadow = true;
    } else if (a.tag == "DGPL") {
        a.radius = 25.0f;
        a.shadow = true;
    } else if (a.tag == "LABP") {
        a.radius = 25.0f;
        a.shadow = true;
        a.feet_scrolled = true;
    }
    return nullptr;
}

bool is_robot_tag(std::string_view tag)
{
    return std::find(std::begin(kRobotTags), std::end(kRobotTags), tag) != std::end(kRobotTags);
}

// Scenes whose names differ only in digits share a bank: "Lab12b" becomes "labb".
std::string scene_sound_bank(std::string_view scene_name)
{
    std::string out;
    for (char c : scene_name)
        if (c < '0' || c > '9') out += c;
    return to_ascii_lower(out);
}

size_t push_actor(ActorWorld& w, Actor actor)
{
    // The index equals the actor's place in the vector. choose_player and the lookups return it as
    // a row, so removing or reordering actors would break them.
    actor.index = w.actors.size();
    actor.blinks = anim_name_marked(w.anims, actor.name);
    int16_t count = 0;
    // Counting stops at the first gap: idle1, idle2 and idle4 give 2. When the table says that all
    // animations exist, the count is 5.
    for (int n = 1; n <= 5; ++n) {
        if (!anim_length(w.anims, actor.name, "idle" + std::to_string(n)).first) break;
        count = static_cast<int16_t>(n);
    }
    actor.idle_count = count;
    if (const auto [found, length] = anim_length(w.anims, actor.name, "idle1"); found) {
        // Loops 0 repeats without end. With no previous animation there is nothing to blend from,
        // and the actor enters the scene a quarter second into its idle.
        set_anim(actor.anim, "idle1", 0, length);
        actor.anim.previous.reset();
        advance_anim_state(actor.anim, 0.25f);
    }
    w.actors.push_back(std::move(actor));
    return w.actors.size() - 1;
}

namespace {
std::optional<size_t> choose_player(const ActorWorld& w, const std::function<bool(const Actor&)>& present)
{
    // A present character that tracks contacts wins over any player tag, wherever it stands in the
    // list. The second pass does not ask for presence.
    for (const Actor& a : w.actors)
        if (!a.walker && a.tracks_contacts != 0 && present(a)) return a.index;
    for (const Actor& a : w.actors)
        if (is_player_tag(a.tag)) return a.index;
    return std::nullopt;
}
}  // namespace

// Chooses the player again with real conditions; a blank one counts as met. The old choice is
// overwritten even when nobody qualifies.
void find_player_actor(ActorWorld& w, const std::function<bool(std::string_view)>& condition_holds)
{
    w.player = choose_player(w, [&](const Actor& a) {
        return trim_ascii_space(a.presence_condition).empty() || condition_holds(a.presence_condition);
    });
}

ActorWorld load_actors_from_scene(const SceneFile& scene, std::string_view scene_name, AnimTable anims)
{
    ActorWorld w;
    // The table must be in place before push_actor, which looks up idle lengths and blink marks in
    // it.
    w.anims = std::move(anims);
    size_t grids = 0;
    for (const SceneRecord& rec : scene.records) {
        // The first two GRID records fill the two slots in order; later ones are ignored.
        if (grids < 2 && tag_text(rec) == "GRID") w.walk_maps[grids++] = grid_walk_map_wide(rec.bytes);
    }
    w.walk_sound = scene.name_66;
    w.run_sound = scene.name_98;
    w.sound_bank = scene_sound_bank(scene_name);
    w.walk_mask = scene.mask;
    w.mask_width = scene.mask_width;
    w.mask_height = scene.mask_height;
    for (const SceneRecord& rec : scene.records) {
        const std::string tag = tag_text(rec);
        if (tag == "CHAR") {
            push_actor(w, read_char_record(rec.bytes));
        } else if (is_player_tag(tag) || is_robot_tag(tag)) {
            Actor a = read_tagged_actor_record(tag, rec.bytes);
            if (auto c = make_robot_controller(a)) a.controller = std::move(c);
            if (auto c = make_player_controller(a)) a.controller = std::move(c);
            push_actor(w, std::move(a));
        }
    }
    // No condition can be evaluated here, so each one but "zero" is taken as met.
    // find_player_actor can settle the choice later.
    w.player = choose_player(w, [](const Actor& a) {
        const std::string_view c = trim_ascii_space(a.presence_condition);
        return c.empty() || !iequals(c, "zero");
    });
    return w;
}

// ---- lookups and fields ------------------------------------------------------------

std::pair<bool, size_t> find_actor_by_name(const ActorWorld& w, std::string_view name)
{
    for (size_t i = 0; i < w.actors.size(); ++i)
        if (iequals(w.actors[i].name, name)) return {true, i};
    // On failure the second value is the actor count, which is not a valid row, so check the flag
    // first.
    return {false, w.actors.size()};
}

// Names may repeat and n counts from zero: n 1 gives the second actor with that name.
std::optional<size_t> find_nth_actor_by_name(const ActorWorld& w, std::string_view name, size_t n)
{
    for (const Actor& a : w.actors) {
        if (!iequals(a.name, name)) continue;
        if (n == 0) return a.index;
        --n;
    }
    return std::nullopt;
}

// Tags are compared exactly, whereas names ignore case.
std::vector<size_t> actor_indices_with_tag(const ActorWorld& w, std::string_view tag)
{
    std::vector<size_t> out;
    for (const Actor& a : w.actors)
        if (a.tag == tag) out.push_back(a.index);
    return out;
}

bool set_actor_field(ActorWorld& w, size_t row, uint16_t key, float value)
{
    Actor& a = w.actors[row];
    // The controller gets the first say and can take over any key, including those below.
    if (a.controller && a.controller->set_field(key, value)) return true;
    const bool b = value != 0.0f;  // NaN counts as true
    const int16_t i = saturating_cast<int16_t>(value);
    // Some fields exist only for characters or only for walkers. A key for the other kind writes
    // nothing and returns false, as an unknown key does.
    const bool ch = !a.walker, wk = a.walker;
    switch (key) {
        case 572:
            a.active = b;
            return true;
        case 590:
            a.suspended = b;
            return true;
        case 888:
            a.scale = value;
            return true;
        case 912:
            a.radius = value;
            return true;
        case 916:
            // Masking makes out-of-range headings wrap: -1 becomes the highest heading.
            a.heading = static_cast<uint16_t>(saturating_cast<int32_t>(value) & kHeadingMask);
            return true;
        case 922:
            if (ch) a.blocks_grid = i;
            return ch;
        case 925:
            if (ch) a.turn_settled = b;
            return ch;
        case 928:
            a.anim.blend_setting = value;
            return true;
        case 932:
            a.idle_timer = value;
            return true;
        case 936:
            a.next_idle = value;
            return true;
        case 940:
            a.idle_base = value;
            return true;
        case 948:
            a.anim_locked = b;
            return true;
        case 949:
            a.idle_voice = b;
            return true;
        case 1016:
            if (ch) a.running = b;
            return ch;
        case 1017:
            if (ch) a.fast_turn = b;
            return ch;
        case 1020:
            if (wk) a.mode = i;
            return wk;
        case 1022:
            if (ch) a.tracks_contacts = i;
            return ch;
        case 1024:
            if (ch) a.uses_grid = i;
            return ch;
        case 1040:
            if (ch) a.char_turn = i;
            return ch;
        case 1042:
            if (ch) a.char_turn_target = static_cast<uint16_t>(i);
            return ch;
        case 1044:
            if (ch) a.faces_player = i;
            return ch;
        case 1056:
            if (wk) a.frozen = b;
            return wk;
        case 1060:
            if (wk) a.walker_walking = b;
            return wk;
        case 1061:
            if (wk) a.walker_fast = b;
            return wk;
        case 1108:
            if (ch) a.walking = b;
            return ch;
        case 1616:
            if (wk) a.walker_turn = i;
            return wk;
        case 1618:
            if (wk) a.walker_turn_speed = i;
            return wk;
        case 1635:
            if (wk) a.feet_centred = b;
            return wk;
        case 1636:
            if (wk) a.quiet_walk = b;
            return wk;
        case 1688: {
            const bool ok = wk && (a.tag == "GBOT" || a.tag == "LBOT");
            if (ok) a.move_speed = value;
            return ok;
        }
        case 1857:
            if (ch) a.instant_heading = b;
            return ch;
        case 1860:
            if (ch) a.walk_speed = value;
            return ch;
        default:
            return false;
    }
}

void set_actor_spin(ActorWorld& w, size_t row, float rate_x, float rate_y, float rate_z)
{
    // Rates come in heading units per second and are stored per millisecond: 4096 is kept as
    // 4.096, and a 20 ms frame then adds 81.92, cut to 81.
    w.actors[row].spin_rates = {rate_x * 0.001f, rate_y * 0.001f, rate_z * 0.001f};
}

void apply_actor_spin(ActorWorld& w, size_t row, float dt_ms)
{
    Actor& a = w.actors[row];
    const auto& r = a.spin_rates;
    if (r[0] == 0.0f && r[1] == 0.0f && r[2] == 0.0f) return;
    // The y rate turns the heading itself; x and z go to the two spin angles.
    a.heading = add_heading(a.heading, r[1] * dt_ms);
    a.spin_angles[0] = add_heading(a.spin_angles[0], r[0] * dt_ms);
    a.spin_angles[1] = add_heading(a.spin_angles[1], r[2] * dt_ms);
}

void tick_actor_blink(ActorWorld& w, EngineHost& host, size_t row, float dt_ms)
{
    Actor& a = w.actors[row];
    if (!a.blinks || w.paused) return;
    // In this state the eyes are held open and the cycle starts afresh, with the next blink 3
    // seconds after it ends.
    if (w.scene_state.powerup_time != 0.0f && w.scene_state.powerup_kind == 5) {
        a.eyes_closed = false;
        a.blink_timer = 0;
        a.blink_interval = 3.0f;
        return;
    }
    const float t = a.blink_timer + dt_ms * 0.001f;
    a.blink_timer = t;
    const float i = a.blink_interval;
    auto next_interval = [&] { return static_cast<float>(host.host_random() % 4 + 3); };
    // With interval 3 the eyes close after 3.0 s and open after 3.15 s. The branches also test
    // eyes_closed, so a long frame that jumps over a window still ends with the eyes open a few
    // calls later.
    if (i < t && t < i + 0.15f && !a.eyes_closed) {
        a.eyes_closed = true;
    } else if (i + 0.15f < t && t < i + 0.3f && a.eyes_closed) {
        a.eyes_closed = false;
        // Two times in three the blink ends here. Otherwise the timer runs on and the branches
        // below add a second one, closing after i + 0.3 and opening after i + 0.45.
        if (host.host_random() % 3 != 0) {
            a.blink_timer = 0;
            a.blink_interval = next_interval();
        }
    } else if (t > i + 0.3f && !a.eyes_closed) {
        a.eyes_closed = true;
    } else if (t > i + 0.45f && a.eyes_closed) {
        a.eyes_closed = false;
        a.blink_timer = 0;
        a.blink_interval = next_interval();
    }
}

// Returns the heading in whole-degree steps and the raw angle, which may be negative. For a 1, b 0
// the angle is -90 degrees: raw is -4096, h 12288, deg 270, d 180, and the heading 8192.
std::pair<uint32_t, float> heading_of_screen_vector(float a, float b)
{
    const float angle = std::atan2(-a, b);
    const float raw = angle / 6.2831855f * 16384.0f;
    const float h = raw < 0 ? raw + 16384.0f : raw;
    // Adding 16384 to a tiny negative raw can round to 16384 itself; the clamp keeps k below a
    // full turn.
    const int32_t k = std::clamp(saturating_cast<int32_t>(h), 0, 16383);
    const int32_t deg = (k * 360) >> 14;
    const int32_t d = ((90 - deg) % 360 + 360) % 360;
    return {static_cast<uint32_t>(d * 16384 / 360), raw};
}

// ---- controller calls ----------------------------------------------------------------

void set_actor_controller(Actor& actor, std::unique_ptr<Controller> controller)
{
    actor.controller = std::move(controller);
}

// Moves the controller out of its slot for the call, so replacing it meanwhile cannot destroy the
// one that is running. Until fn returns the slot is empty: nested calls for this row get null, and
// player_field sees no controller.
void with_controller(ActorWorld& w, size_t row, const std::function<void(Controller*)>& fn)
{
    std::unique_ptr<Controller> taken = std::move(w.actors[row].controller);
    fn(taken.get());
    // A controller the call installed for this row wins; the taken one is dropped.
    if (taken && !w.actors[row].controller) w.actors[row].controller = std::move(taken);
}

void update_actors(ActorWorld& w, EngineHost& host, float dt_ms)
{
    // The count is fixed first, so actors added during the loop wait for the next call. The loop
    // relies on none being removed.
    const size_t n = w.actors.size();
    for (size_t row = 0; row < n; ++row) {
        with_controller(w, row, [&](Controller* c) {
            (c ? *c : static_cast<Controller&>(default_controller())).update(w, host, row, dt_ms);
        });
    }
}

// Goes through the controller so that it can override the start. Called from inside that
// controller's own update, it finds the slot empty and plays the animation directly.
void start_actor_anim(ActorWorld& w, EngineHost& host, size_t row, std::string_view anim, int32_t loops)
{
    with_controller(w, row, [&](Controller* c) {
        if (c)
            c->start_anim(w, host, row, anim, loops);
        else
            play_actor_anim(w, host, row, anim, loops);
    });
}

void actor_go_idle(ActorWorld& w, EngineHost& host, size_t row)
{
    with_controller(w, row, [&](Controller* c) {
        if (c)
            c->go_idle(w, host, row);
        else
            play_actor_anim(w, host, row, "idle1", 0);
    });
}

// Only a CHAR or an actor whose controller says it is the player may change the footsteps, and
// only while active and not hidden.
void switch_footsteps(ActorWorld& w, EngineHost& host, size_t row, uint8_t gait)
{
    const Actor& a = w.actors[row];
    const bool player = a.controller && a.controller->is_player();
    if (!a.active || a.hidden || !(a.tag == "CHAR" || player)) return;
    footstep_switch(w, host, gait);
}

// Gives 0 when there is no player, the row is out of range, or the player has no controller in its
// slot, as during its own update.
float player_field(const ActorWorld& w, uint16_t key)
{
    if (!w.player || *w.player >= w.actors.size()) return 0.0f;
    const Actor& a = w.actors[*w.player];
    return a.controller ? a.controller->get_field(key) : 0.0f;
}

void post_anim_ended(ActorWorld& w, size_t row, std::string_view anim)
{
    w.output.push_back({ActorOutput::AnimEnded{w.actors[row].name, std::string(anim), row}});
}

void post_actor_event(ActorWorld& w, EngineHost& host, size_t row, std::string_view event)
{
    w.output.push_back({ActorOutput::ActorEvent{std::string(event), row}});
    // When the world itself awaits this event on this row, the actor's script is not resumed here.
    // The wait stays set until clear_awaited_event or a new await.
    if (w.awaited_event && w.awaited_row == row && iequals(*w.awaited_event, event)) return;
    const Actor& a = w.actors[row];
    if (a.script && a.script->awaited && iequals(*a.script->awaited, event)) run_actor_script(w, host, row);
}

void post_robot_call(ActorWorld& w, size_t row, RobotCall call)
{
    w.output.push_back({ActorOutput::Robot{row, std::move(call)}});
}

void post_player_call(ActorWorld& w, size_t row, PlayerCall call)
{
    w.output.push_back({ActorOutput::Player{row, std::move(call)}});
}

void set_actor_pending_name(ActorWorld& w, size_t row, std::optional<std::string_view> model)
{
    Actor& a = w.actors[row];
    a.outfit_model = model ? std::optional<std::string>(std::string(*model)) : std::nullopt;
    // Set even if the model is the same as before or none.
    a.outfit_changed = true;
}

// There is a single slot: a second wait replaces the first.
void await_actor_event(ActorWorld& w, size_t row, std::string_view event)
{
    w.awaited_row = row;
    w.awaited_event = std::string(event);
}

void clear_awaited_event(ActorWorld& w)
{
    w.awaited_event.reset();
    // Row 0 is a valid row, so the empty event is what marks that nothing is awaited.
    w.awaited_row = 0;
}

// ---- CharController --------------------------------------------------------------------

void CharController::update(ActorWorld& w, EngineHost& host, size_t row, float dt_ms)
{
    if (w.actors[row].walker)
        walker_frame_step(w, host, row, dt_ms, *this);
    else
        char_frame_update(w, host, row, dt_ms, *this);
}

void CharController::start_anim(ActorWorld& w, EngineHost& host, size_t row, std::string_view anim, int32_t loops)
{
    play_actor_anim(w, host, row, anim, loops);
}

void CharController::anim_ended(ActorWorld& w, EngineHost& host, size_t row, std::string_view anim)
{
    const std::string name(anim);  // the caller's text may live in the state we replace
    // Idle starts before the event is posted, because the event may resume a script that starts
    // its own animation. The other way round, idle would replace it at once.
    play_actor_anim(w, host, row, "idle1", 0);
    post_actor_event(w, host, row, "anim");
    post_anim_ended(w, row, name);
}

void CharController::turn_step(ActorWorld& w, EngineHost& host, size_t row, float dt)
{
    walker_turn_step(w, host, row, dt, *this);
}

void CharController::walk_step(ActorWorld& w, EngineHost& host, size_t row, float dt)
{
    walker_walk_step(w, host, row, dt, 0.05f, *this);
}

void CharController::walk_finished(ActorWorld& w, EngineHost& host, size_t row)
{
    walker_walk_finished(w, host, row, *this);
}

void CharController::go_idle(ActorWorld& w, EngineHost& host, size_t row)
{
    play_actor_anim(w, host, row, "idle1", 0);
}

// ---- animation ------------------------------------------------------------------------------

std::optional<float> add_anim_length(AnimTable& t, std::string_view character, std::string_view anim, float length)
{
    auto [it, inserted] = t.lengths.try_emplace(anim_key(character, anim), length);
    if (inserted) return std::nullopt;
    const float old = it->second;
    it->second = length;
    return old;
}

std::pair<bool, float> anim_length(const AnimTable& t, std::string_view character, std::string_view anim)
{
    if (auto it = t.lengths.find(anim_key(character, anim)); it != t.lengths.end()) return {true, it->second};
    // For an unlisted animation the table's all_exist flag decides whether it counts as found.
    return {t.all_exist, t.default_length};
}

// push_actor copies the mark into the actor, so mark names before their actors are added.
void mark_anim_name(AnimTable& t, std::string_view name, bool on)
{
    if (on)
        t.blinkers.insert(to_ascii_lower(name));
    else
        t.blinkers.erase(to_ascii_lower(name));
}

bool anim_name_marked(const AnimTable& t, std::string_view name)
{
    return t.blinkers.count(to_ascii_lower(name)) != 0;
}

void set_anim(AnimState& s, std::string_view name, int32_t loops, float length)
{
    if (s.current) {
        // With loops 1 and length 2, an animation at 1.5 s still has 0.5 s left and becomes the
        // one to blend from; at 2.0 s it is played out and simply replaced. Loops 0 never plays
        // out.
        const bool played_out = s.loops != 0 && static_cast<float>(s.loops) * s.length - s.elapsed <= 0;
        if (!played_out) {
            s.previous = std::move(s.current);
            s.previous_loops = s.loops;
            s.previous_elapsed = s.elapsed;
            s.previous_length = s.length;
            s.previous_ended = s.ended;
            s.blend_elapsed = 0;
            s.blend_time = std::max(s.blend_setting, 0.0001f);
        }
    }
    // The name must not point into the old current string, which has been moved from by now;
    // callers pass a copy.
    s.current = std::string(name);
    s.loops = loops;
    s.elapsed = 0;
    s.length = length;
    s.ended = false;
}

void advance_anim_state(AnimState& s, float dt)
{
    if (s.current) s.elapsed += dt;
    // The outgoing animation keeps running during the blend and is dropped once blend_time has
    // passed.
    if (s.previous) {
        s.previous_elapsed += dt;
        s.blend_elapsed += dt;
        if (s.blend_elapsed >= s.blend_time) s.previous.reset();
    }
    if (s.talk_state != 2) s.talk_elapsed += dt;
    for (TalkFade& f : s.talk_fades) {
        f.elapsed += dt;
        if (f.kind == 1) f.fade_elapsed += dt;
    }
    // Fades of kind 1 last 0.1 s; entries of another kind go at the first call.
    std::erase_if(s.talk_fades, [](const TalkFade& f) { return !(f.kind == 1 && f.fade_elapsed < 0.1f); });
}

float anim_blend_factor(const AnimState& s)
{
    if (!s.current) return 0.0f;
    if (!s.previous) return 1.0f;
    // The weight rises over a fixed 0.1 s, so 0.05 s gives 0.5. blend_time matters only through
    // the removal of the previous animation, after which the weight is 1.
    return std::min(s.elapsed / 0.1f, 1.0f);
}

bool anim_is(const AnimState& s, std::string_view name)
{
    return s.current && iequals(*s.current, name);
}

float talk_weight(const TalkFade& f)
{
    // A fade-out starts from the weight it was given: 0.8 after 0.05 s is 0.4. Other kinds rise
    // from 0 to 1 in 0.1 s.
    const float v = f.kind == 1 ? (1.0f - f.fade_elapsed / 0.1f) * f.weight : f.elapsed / 0.1f;
    return std::clamp(v, 0.0f, 1.0f);
}

void play_actor_anim(ActorWorld& w, EngineHost& host, size_t row, std::string_view requested, int32_t loops,
                     bool footsteps_char_only)
{
    Actor& a = w.actors[row];
    // Copied because the request may point into the animation state that set_anim replaces.
    std::string name(requested);
    if (iequals(name, "run") && iequals(a.outfit, "outfitpi")) {
        // Another request for the run while run2 plays must not restart it from the beginning.
        if (anim_is(a.anim, "run2")) return;
        name = "run2";
    }
    if (a.anim_locked) return;
    const auto [found, length] = anim_length(w.anims, a.name, name);
    // An unknown animation changes nothing: the current one goes on and so do the footsteps.
    if (!found) return;
    set_anim(a.anim, name, loops, length);
    if (a.active && !a.hidden && (!footsteps_char_only || a.tag == "CHAR")) footstep_switch(w, host, gait_of(name));
}

// Takes the controller as a parameter because its slot in the actor is empty during update_actors.
// Variety comes before the advance, so a variant started here already moves on in the same frame.
void tick_actor_idle(ActorWorld& w, EngineHost& host, size_t row, float dt_ms, Controller& kind)
{
    if (w.actors[row].suspended || !w.actors[row].active) return;
    const float s = dt_ms * 0.001f;
    apply_actor_spin(w, row, dt_ms);
    tick_actor_blink(w, host, row, dt_ms);
    {
        Actor& a = w.actors[row];
        // Variants appear only over a running idle1, with no script on the actor or in the host,
        // and with at least two idles to choose from.
        if (!a.script && !w.idle_variety_off && !host.script_running() && a.idle_count >= 2 &&
            anim_is(a.anim, "idle1")) {
            a.idle_timer += s;
            if (a.idle_timer > a.next_idle) {
                a.idle_timer = 0;
                // The next wait is 0 to 7 seconds plus idle_base.
                a.next_idle = static_cast<float>(host.host_random() % 8) + a.idle_base;
                std::string variant = "idle2";
                // With three idles, idle2 and idle3 are equally likely; with four or more, idle2
                // comes half the time and idle3 and idle4 a quarter each.
                if (a.idle_count >= 3 && host.host_random() % 2 == 1)
                    variant = a.idle_count == 3 ? "idle3" : (host.host_random() % 2 == 1 ? "idle4" : "idle3");
                kind.start_anim(w, host, row, variant, 1);
                // Looked up again because start_anim gets the whole world and may move the actor
                // vector.
                const Actor& b = w.actors[row];
                if (b.idle_voice)
                    host.say_line(variant, b.name, b.name);
                else
                    host.play_sound(variant, b.name, false);
            }
        }
    }
    Actor& a = w.actors[row];
    advance_anim_state(a.anim, s);
    const AnimState& st = a.anim;
    // The end is reported blend_setting seconds early, while there is still motion to blend from:
    // length 2, one loop and setting 0.2 report at 1.8 s.
    if (st.current && st.loops != 0 && !st.ended &&
        st.blend_setting >= static_cast<float>(st.loops) * st.length - st.elapsed) {
        // Set before the call, since anim_ended usually starts a new animation; set afterwards, it
        // would mark that one as ended.
        a.anim.ended = true;
        const std::string name = *st.current;
        kind.anim_ended(w, host, row, name);
    }
}

// Switching on returns whether the character has a talk animation, and does not restart one that
// is running. Switching off returns whether it was talking. State 2 means silent.
bool set_actor_talking(ActorWorld& w, size_t row, bool on)
{
    Actor& a = w.actors[row];
    AnimState& s = a.anim;
    if (on) {
        const auto [found, length] = anim_length(w.anims, a.name, "talk");
        if (found && s.talk_state == 2) {
            s.talk_state = 0;
            s.talk_elapsed = 0;
            s.talk_length = length;
        }
        return found;
    }
    if (s.talk_state == 2) return false;
    s.talk_state = 2;
    // The fade starts from the weight reached so far: talk stopped after 0.04 s fades out from
    // 0.4, not from full.
    s.talk_fades.push_back({1, std::clamp(s.talk_elapsed / 0.1f, 0.0f, 1.0f), 0.0f, s.talk_elapsed, s.talk_length});
    return true;
}

void object_anim(ActorWorld& w, EngineHost& host, size_t row, std::string_view name)
{
    if (auto& sc = w.actors[row].script) {
        // Steps the script back one place, but only if it is not waiting for "anim" yet, so
        // repeated calls do not move it further back.
        if (!(sc->awaited && iequals(*sc->awaited, "anim")) && sc->pc > 0) --sc->pc;
        // The "anim" event that CharController::anim_ended posts is what resumes the script.
        sc->awaited = "anim";
    }
    start_actor_anim(w, host, row, name, 1);
    Actor& a = w.actors[row];
    // Ends any turn or walk in progress, so that the movement does not go on under the animation.
    a.char_turn = 0;
    a.char_turn_target = 0;
    a.walking = false;
}

}  // namespace vask
