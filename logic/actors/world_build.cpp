/*
 * Turns scene records into an ActorWorld. load_actors_from_scene takes the walk maps and
 * scene-wide settings first, then decodes CHAR, player and robot records in file order, gives
 * robots and players their controllers, and passes each actor to push_actor, which sets up its
 * idle animation. The player is chosen last, from the finished list. Records may be short: a field
 * they do not reach keeps the value the actor already had.
 */
#include "logic/actors/world.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/arith.hpp"
#include "base/text.hpp"
#include "logic/actors/char.hpp"
#include "logic/actors/grid.hpp"
#include "logic/actors/robots/robots.hpp"
#include "logic/actors/script.hpp"
#include "logic/actors/walker.hpp"
#include "logic/actors/world_internal.hpp"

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
    // A field is read only if all its bytes are present: in a 44-byte record, a float at 42 would
    // need 46 bytes and keeps its default.
    if (!holds(r, pos, sizeof(T))) return;
    std::memcpy(&out, r.data() + pos, sizeof(T));  // little-endian host
}

// A 32-byte text cut at its first zero or at the record's end.
void text_at(std::span<const uint8_t> r, size_t pos, std::string& out)
{
    if (r.size() <= pos) return;
    out = latin1_to_string(r.subspan(pos, std::min<size_t>(32, r.size() - pos)));
}

// The mask is applied even when the record is too short, so the heading is within the mask either
// way.
void heading_at(std::span<const uint8_t> r, size_t pos, uint16_t& out)
{
    uint16_t v = out;
    read_at(r, pos, v);
    out = v & kHeadingMask;
}

}  // namespace

uint8_t ActorOutput::kind() const
{
    // The first alternative passes on its command's own index; the others map to fixed numbers
    // that skip 45. Reordering either variant therefore changes the numbers returned.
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


Actor new_actor(bool walker, std::string_view tag, std::string_view name)
{
    Actor a;
    a.tag = std::string(tag);
    a.name = std::string(name);
    a.walker = walker;
    // This start point survives only where the record is too short to supply a position.
    if (walker) a.position = {320.0f, 240.0f, 0.0f};
    if (iequals(name, "tamsel")) a.moveto_speed = 0.125f;
    return a;
}

// A blank outfit gives no path. Otherwise the outfit is trimmed but the name is used as it stands:
// "tamsel" with " red " gives "models\people\tamsel\red_model".
std::optional<std::string> people_model_path(std::string_view name, std::string_view outfit)
{
    const std::string_view o = trim_ascii_space(outfit);
    if (o.empty()) return std::nullopt;
    return "models\\people\\" + std::string(name) + "\\" + std::string(o) + "_model";
}

Actor read_char_record(std::span<const uint8_t> r)
{
    std::string name;
    text_at(r, 6, name);
    // The name has to be read before this call, since new_actor picks moveto_speed from it.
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
    a.outfit_model = people_model_path(a.name, a.outfit);
    // Conditions other than "zero" are not evaluated here; such an actor starts out visible.
    a.visible = !iequals(a.presence_condition, "zero");
    a.record.assign(r.begin(), r.end());
    return a;
}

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
    // Bytes 114 and 122 are taken as speed and value for robots only; player records leave both
    // fields alone.
    if (is_robot_tag(tag)) {
        read_at(r, 114, a.move_speed);
        read_at(r, 122, a.robot_value);
    }
    if (tag == "GBOT" || tag == "LBOT") text_at(r, 124, a.script_name);
    a.outfit_model = people_model_path(a.name, a.outfit);
    // make_robot_controller reads its values from this copy, so it must be filled before that
    // call.
    a.record.assign(r.begin(), r.end());
    return a;
}

// Returns null for tags that are not robots, leaving the actor untouched. For robots it also
// settles speed, visibility and other start flags on the actor itself.
std::unique_ptr<Controller> make_robot_controller(Actor& a)
{
    if (!is_robot_tag(a.tag)) return nullptr;
    RobotRecordValues values;
    // A default for each tag, replaced by the record's speed if the record reaches that far. The
    // result then overwrites the move_speed set while decoding.
    values.speed = a.tag == "GBOT" ? 0.03f : a.tag == "LBOT" ? 0.05f : 0.5f;
    read_at(a.record, 114, values.speed);
    read_at(a.record, 118, values.param1);
    read_at(a.record, 120, values.param2);
    a.move_speed = values.speed;
    // Switched on first so that the modes below can switch it off again; a GBOT in mode 3, for
    // example, starts inactive and invisible.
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
    return new_robot_controller(a, values);
}

bool is_robot_tag(std::string_view tag)
{
    return std::find(std::begin(kRobotTags), std::end(kRobotTags), tag) != std::end(kRobotTags);
}

// Dropping the digits lets numbered scenes share one bank: "Harbor1" and "Harbor2" both give
// "harbor".
std::string scene_sound_bank(std::string_view scene_name)
{
    std::string out;
    for (char c : scene_name)
        if (c < '0' || c > '9') out += c;
    return to_ascii_lower(out);
}

size_t push_actor(ActorWorld& w, Actor actor)
{
    actor.index = w.actors.size();
    actor.blinks = anim_name_marked(w.anims, actor.name);
    int16_t count = 0;
    for (int n = 1; n <= 5; ++n) {
        // Counting stops at the first gap: idle1, idle2 and idle4 give 2.
        if (!anim_length(w.anims, actor.name, "idle" + std::to_string(n)).first) break;
        count = static_cast<int16_t>(n);
    }
    actor.idle_count = count;
    if (const auto [found, length] = anim_length(w.anims, actor.name, "idle1"); found) {
        // Zero loops keep idle1 running with no end to report. Clearing previous avoids a blend,
        // and the actor enters the scene 0.25 s into the animation.
        set_anim(actor.anim, "idle1", 0, length);
        actor.anim.previous.reset();
        advance_anim_state(actor.anim, 0.25f);
    }
    w.actors.push_back(std::move(actor));
    return w.actors.size() - 1;
}

namespace {
// A present CHAR with tracks_contacts set wins over a player tag, wherever the two stand in the
// list. The tag fallback does not consult present.
std::optional<size_t> choose_player(const ActorWorld& w, const std::function<bool(const Actor&)>& present)
{
    for (const Actor& a : w.actors)
        if (!a.walker && a.tracks_contacts != 0 && present(a)) return a.index;
    for (const Actor& a : w.actors)
        if (is_player_tag(a.tag)) return a.index;
    return std::nullopt;
}
}  // namespace

// Chooses the player again with real condition checks, replacing the choice made at load time. A
// blank condition counts as met without calling condition_holds.
void find_player_actor(ActorWorld& w, const std::function<bool(std::string_view)>& condition_holds)
{
    w.player = choose_player(w, [&](const Actor& a) {
        return trim_ascii_space(a.presence_condition).empty() || condition_holds(a.presence_condition);
    });
}

ActorWorld load_actors_from_scene(const SceneFile& scene, std::string_view scene_name, AnimTable anims)
{
    ActorWorld w;
    w.anims = std::move(anims);
    size_t grids = 0;
    for (const SceneRecord& rec : scene.records) {
        // The first two GRID records fill the walk maps in file order; the count is tested first,
        // so further ones are ignored.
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
    // Conditions are not evaluated at this point: "zero" rules an actor out, and whatever else is
    // written there counts as present.
    w.player = choose_player(w, [](const Actor& a) {
        const std::string_view c = trim_ascii_space(a.presence_condition);
        return c.empty() || !iequals(c, "zero");
    });
    return w;
}

}  // namespace vask
