#include "logic/scenes/dgmga01.hpp"

#include <fmt/format.h>

#include <array>
#include <optional>
#include <string>

#include "base/arith.hpp"
#include "base/text.hpp"
#include "logic/base.hpp"
#include "logic/scenes/player_family.hpp"

namespace vask {

namespace {

// Members of the flag stands (tag LADD), which the player's controller reads too.
constexpr uint16_t kStandEmpty = 744;
constexpr uint16_t kStandColour = 746;
constexpr uint16_t kStandHome = 748;

constexpr int16_t kFlagPoints = 200;
constexpr std::array<std::string_view, 4> kColours = {"blue", "black", "red", "yellow"};

bool is_colour(int16_t colour)
{
    return colour >= 1 && colour <= 4;
}

// The flag of a colour standing at home ("blue") or in the field ("blue1").
std::optional<ObjectId> home_flag(EngineHost& host, int16_t colour)
{
    if (!is_colour(colour)) return std::nullopt;
    return host.find_object(kColours[static_cast<size_t>(colour - 1)]);
}
std::optional<ObjectId> field_flag(EngineHost& host, int16_t colour)
{
    if (!is_colour(colour)) return std::nullopt;
    return host.find_object(fmt::format("{}1", kColours[static_cast<size_t>(colour - 1)]));
}

std::string carrying_model(int16_t colour)
{
    return fmt::format("models\\people\\qj\\qjflag{:02}_model", colour);
}
std::string own_model(const Actor& player)
{
    return fmt::format("models\\people\\qj\\{}_model", player.name);
}

// The player's scene object, found by the actor's name.
std::optional<ObjectId> player_object(const ActorWorld& w, EngineHost& host)
{
    const auto row = player_row(w);
    if (!row) return std::nullopt;
    return host.find_object(w.actors[*row].name);
}

}  // namespace

FlagGame::FlagGame() : BasicSceneLogic(new_scene_base(3, 0)) {}

void FlagGame::enter(EngineHost& host)
{
    SceneBase& b = base_;
    b.show_score = b.show_lives = b.show_collected = true;
    b.lives = 5;
    b.streak = 0;
    delivered_ = carried_ = 0;
    b.area = 3;
    b.game = 0;
    b.collected = saturate_int<int16_t>(hide_collected_items(host, b.area));
    for (const std::string_view bank : {"powerups", "booty", "dgmga", "qj"}) host.load_sound_bank(bank);
    setup_hud_icons(b, host);

    if (std::optional<ActorWorld> w = host.take_actor_world()) {
        if (const auto row = player_row(*w)) {
            point_at_player(*w, host);
            if (const auto object = host.find_object(w->actors[*row].name)) {
                // Every carrying model is set once now, so a later change does not stall play.
                for (int16_t colour = 1; colour <= 4; ++colour) host.set_char_model(*object, carrying_model(colour));
                host.set_char_model(*object, own_model(w->actors[*row]));
                for (const std::string_view anim : {"flagidle", "flagwalk", "attack02", "carcrash2"})
                    host.load_char_anim(*object, anim);
            }
        }
        host.put_actor_world(std::move(*w));
    }
    restack_by_depth(host, false);
    b.intro_time = 2.5f;
}

void FlagGame::update(EngineHost& host, float dt_ms)
{
    drain_player_calls(*this, host, dt_ms, true, [&](ActorWorld& w, size_t, const PlayerCall& call) {
        if (const auto* helper = std::get_if<PlayerCall::Helper>(&call.value)) on_helper(w, host, *helper);
    });
}

void FlagGame::on_helper(ActorWorld& w, EngineHost& host, const PlayerCall::Helper& call)
{
    switch (call.addr) {
        case kFlagTaken:
            flag_taken(w, host, helper_arg<uint32_t>(call, 0), helper_arg<int16_t>(call, 1));
            break;
        case kFlagSwapped:
            flag_swapped(w, host, helper_arg<uint32_t>(call, 0), helper_arg<int16_t>(call, 1));
            break;
        case kFlagDelivered:
            flag_delivered(w, host, helper_arg<uint32_t>(call, 0));
            break;
        case kFlagDropped:
            flag_dropped(w, host, helper_arg<int16_t>(call, 0));
            break;
        default:
            break;
    }
}

void FlagGame::flag_taken(ActorWorld& w, EngineHost& host, ObjectId stand, int16_t colour)
{
    host.play_sound("flag", "dgmga", false);
    if (const auto player = player_object(w, host)) host.set_char_model(*player, carrying_model(colour));
    if (const auto flag = field_flag(host, colour)) host.set_object_hidden(*flag, true);
    host.set_object_field(stand, kStandEmpty, 1);
    carried_ = colour;
}

void FlagGame::flag_swapped(ActorWorld& w, EngineHost& host, ObjectId stand, int16_t colour)
{
    const int16_t old = carried_;
    host.play_sound("flag", "dgmga", false);
    if (const auto player = player_object(w, host)) host.set_char_model(*player, carrying_model(colour));
    if (const auto taken = field_flag(host, colour)) {
        host.set_object_hidden(*taken, true);
        // The flag the player brought stands where the taken one stood.
        if (const auto left = field_flag(host, old)) {
            if (const auto r = host.object_bounds(*taken)) host.set_object_pos(*left, r->x, r->y);
            host.set_object_hidden(*left, false);
        }
    } else if (const auto left = field_flag(host, old)) {
        host.set_object_hidden(*left, false);
    }
    restack_by_depth(host, false);
    host.set_object_field(stand, kStandColour, old);
    host.set_object_field(stand, kStandEmpty, 0);
    carried_ = colour;
}

void FlagGame::flag_delivered(ActorWorld& w, EngineHost& host, ObjectId goal)
{
    SceneBase& b = base_;
    const int32_t home = host.get_object_field(goal, kStandHome);
    const int16_t colour = home != 0 ? saturate_int<int16_t>(home) : carried_;
    host.play_sound("getflag1", "dgmga", false);
    if (const auto flag = home_flag(host, colour)) host.set_object_hidden(*flag, false);
    restack_by_depth(host, false);
    delivered_ = static_cast<int16_t>(delivered_ + 1);
    carried_ = 0;

    const auto row = player_row(w);
    if (!row) return;
    Actor& player = w.actors[*row];
    if (const auto object = host.find_object(player.name)) host.set_char_model(*object, own_model(player));
    if (delivered_ == 4) {
        b.score = add_score(b.score, kFlagPoints);
        if (!b.result_recorded) record_game_result(b, host);
        player.walker_walking = false;
        start_actor_anim(w, host, *row, "idle1", 0);
        return;
    }
    const ViewOffset view = host.get_view_offset();
    start_score_tally(b, host, kFlagPoints, saturating_cast<int16_t>(player.position.x + static_cast<float>(view.x)),
                      saturating_cast<int16_t>(player.position.y + static_cast<float>(view.y)));
}

void FlagGame::flag_dropped(ActorWorld& w, EngineHost& host, int16_t colour)
{
    if (const auto row = player_row(w)) {
        if (const auto object = host.find_object(w.actors[*row].name))
            host.set_char_model(*object, own_model(w.actors[*row]));
    }
    carried_ = 0;
    const auto flag = field_flag(host, colour);
    if (flag) host.set_object_hidden(*flag, false);
    for (const ObjectInfo& info : host.scene_objects()) {
        if (!iequals(info.tag, "LADD")) continue;
        if (host.get_object_field(info.object, kStandHome) != 0) continue;
        if (host.get_object_field(info.object, kStandEmpty) == 0) continue;
        host.set_object_field(info.object, kStandEmpty, 0);
        host.set_object_field(info.object, kStandColour, colour);
        if (flag) {
            if (const auto r = host.object_bounds(info.object)) host.set_object_pos(*flag, r->x, r->y);
        }
        break;
    }
    restack_by_depth(host, false);
}

void FlagGame::pointer_moved(EngineHost& host, int32_t x, int32_t y)
{
    steer_player(base_, host, x, y);
}

void FlagGame::button_down(EngineHost& host, const InputEvent& event)
{
    click_through_player(*this, host, event);
}

void FlagGame::key_down(EngineHost& host, const InputEvent& event)
{
    if (scene_key_prelude(*this, host, event) != KeyStep::Action) return;
    host.player_action_key();
    // (-1, -1) leaves the player's target point where it is.
    click_through_player(*this, host, InputEvent{-1, -1, 0, 0});
}

void FlagGame::scroll_by(EngineHost& host, int32_t dx, int32_t dy)
{
    SceneLogic::scroll_by(host, dx, dy);
    restack_by_depth(host, false);
}

void FlagGame::score_hit(EngineHost&)
{
    base_.score = add_score(base_.score, 50);
}

void FlagGame::finish(EngineHost& host, bool won)
{
    finish_game(base_, host, won);
}

std::unique_ptr<SceneLogic> new_dgmga01_scene(std::string_view, int16_t, int16_t)
{
    return std::make_unique<FlagGame>();
}

}  // namespace vask
