#include "logic/scenes/dgmgc01.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <string>
#include <utility>
#include <variant>

#include "base/arith.hpp"
#include "logic/actors/players/dgpl.hpp"
#include "logic/base.hpp"
#include "logic/player_calls.hpp"
#include "logic/scenes/player_family.hpp"

namespace vask {

namespace {

constexpr std::string_view kSaveName = "dgmgc01";
constexpr std::string_view kPlayerModel = "models\\people\\vrills\\vrillfit6_model";
// Game variables: the fight's result (and, on the way there, its level), and
// the transition kind the next scene opens with.
constexpr uint16_t kFightVar = 492;
constexpr uint16_t kTransitionVar = 480;
constexpr int16_t kFightWon = 1, kFightLost = 2;
constexpr uint16_t kFollowMember = 740;
constexpr int16_t kCoinsToWin = 20;
constexpr int16_t kCoinPoints = 50, kFightPoints = 200;

void clear_fighting(ActorWorld& w, size_t row)
{
    if (DgplController* c = controller_as<DgplController>(w.actors[row].controller.get())) c->boxing_requested = false;
}

// The player stands after a fight: walk stopped, "idle1" a quarter second in.
void stand_after_fight(ActorWorld& w, EngineHost& host, size_t row)
{
    w.actors[row].walker_walking = false;
    start_actor_anim(w, host, row, "idle1", 0);
    advance_anim_state(w.actors[row].anim, 0.25f);
}

// Screen position of a logic point, each sum held to 16 bits.
std::pair<int16_t, int16_t> on_screen(EngineHost& host, float x, float y)
{
    const ViewOffset view = host.get_view_offset();
    return {saturating_cast<int16_t>(x + static_cast<float>(view.x)),
            saturating_cast<int16_t>(y + static_cast<float>(view.y))};
}

}  // namespace

CoinGame::CoinGame() : BasicSceneLogic(new_scene_base(3, 4)) {}

void CoinGame::enter(EngineHost& host)
{
    BoxedLogicObject stored = host.lookup_named(kSaveName);
    if (auto* saved = logic_object_as<CoinGameSaveValue>(stored.get())) {
        base_ = std::move(saved->value.base);
        s_ = saved->value.state;
    }
    // Only a state saved after set-up has its HUD started.
    if (base_.started)
        return_from_fight(host);
    else
        set_up_fresh(host);
    restack_by_depth(host, true);
    if (base_.lives > 0 && !base_.game_over) base_.intro_time = 2.5f;
}

void CoinGame::set_up_fresh(EngineHost& host)
{
    SceneBase& b = base_;
    b.show_score = b.show_lives = b.show_collected = true;
    b.lives = 5;
    b.streak = 0;
    s_.coins = s_.fights_won = 0;
    b.area = 3;
    b.game = 4;
    b.collected = saturate_int<int16_t>(hide_collected_items(host, b.area));
    for (const std::string_view bank : {"powerups", "booty", "dgmga", "vrills", "scurvybot"})
        host.load_sound_bank(bank);
    setup_hud_icons(b, host);

    host.write_var(kFightVar, 0);
    std::optional<ActorWorld> w = host.take_actor_world();
    if (!w) return;
    if (const auto row = player_row(*w)) {
        clear_fighting(*w, *row);
        point_at_player(*w, host);
        if (const auto object = host.find_object(w->actors[*row].name)) {
            host.set_char_model(*object, kPlayerModel);
            host.object_command(*object, "vtb0", {});
            host.load_char_anim(*object, "carryidle");
            host.load_char_anim(*object, "carrywalk");
        }
    }
    host.put_actor_world(std::move(*w));
}

void CoinGame::return_from_fight(EngineHost& host)
{
    SceneBase& b = base_;
    if (b.lives_icon) host.hide_object(*b.lives_icon, false);
    std::optional<ActorWorld> w = host.take_actor_world();
    if (!w) return;
    s_.fight_pending = false;
    const auto player = player_row(*w);

    if (host.read_var(kFightVar) == kFightWon) {
        float x = 0, y = 0;
        if (s_.fighter && *s_.fighter < w->actors.size()) {
            Actor& robot = w->actors[*s_.fighter];
            robot.hidden = true;
            robot.visible = false;
            robot.frozen = true;
            x = robot.position.x;
            y = robot.position.y;
        }
        s_.fights_won = static_cast<int16_t>(s_.fights_won + 1);
        if (s_.fights_won == 5 && b.collected == 5) {
            b.score = add_score(b.score, kFightPoints);
            b.intro_time = 0;
            if (!b.result_recorded) record_game_result(b, host);
        } else {
            const auto [sx, sy] = on_screen(host, x, y);
            start_score_tally(b, host, kFightPoints, sx, sy);
        }
        // Cleared before the second read, so one return never applies both results.
        host.write_var(kFightVar, 0);
        if (player) {
            clear_fighting(*w, *player);
            stand_after_fight(*w, host, *player);
        }
    }

    if (host.read_var(kFightVar) == kFightLost) {
        b.lives = wrapping_sub16(b.lives, 1);
        b.streak = 0;
        if (player) w->actors[*player].frozen = true;
        if (b.powerup_time != 0) end_powerup(b, host);
        if (b.lives != 0) {
            host.write_var(kFightVar, 0);
            if (player) {
                clear_fighting(*w, *player);
                copy_scene_state(*w, b);
                actor_go_idle(*w, host, *player);
                stand_after_fight(*w, host, *player);
            }
        } else {
            if (player) {
                w->actors[*player].hidden = true;
                w->actors[*player].visible = false;
            }
            end_after_lost_fight(host);
        }
    }
    host.put_actor_world(std::move(*w));
}

void CoinGame::end_after_lost_fight(EngineHost& host)
{
    base_.game_over = true;
    if (base_.mode == SceneMode::Lives && !host.script_running()) base_.end_time = 2.5f;
    host.write_var(kTransitionVar, 4);
}

void CoinGame::leave(EngineHost& host)
{
    if (base_.lives_icon) host.hide_object(*base_.lives_icon, true);
    if (s_.fight_pending) host.store_named(kSaveName, std::make_unique<CoinGameSaveValue>(CoinGameSave{base_, s_}));
}

void CoinGame::update(EngineHost& host, float dt_ms)
{
    drain_player_calls(*this, host, dt_ms, true,
                       [&](ActorWorld& w, size_t, const PlayerCall& call) { on_player_call(w, host, call); });
}

void CoinGame::on_player_call(ActorWorld& w, EngineHost& host, const PlayerCall& call)
{
    if (const auto* field = std::get_if<PlayerCall::SetField>(&call.value)) {
        if (field->offset != kFightField) return;
        s_.fighter = saturating_cast<uint32_t>(field->value);
        s_.fight_pending = true;
    } else if (std::holds_alternative<PlayerCall::BoxingHandshake>(call.value)) {
        // The boxing scene reads its level here.
        host.write_var(kFightVar, s_.fights_won);
    } else if (const auto* helper = std::get_if<PlayerCall::Helper>(&call.value)) {
        if (helper->addr == kCoinTaken) {
            if (const auto row = player_row(w))
                if (const auto object = host.find_object(w.actors[*row].name))
                    host.set_char_model(*object, kPlayerModel);
        } else if (helper->addr == kCoinPutDown) {
            coin_put_down(w, host, helper_arg<uint32_t>(*helper, 1));
        }
    }
}

void CoinGame::coin_put_down(ActorWorld& w, EngineHost& host, ObjectId place)
{
    SceneBase& b = base_;
    const auto coin = host.find_object_nth("coincut", static_cast<uint32_t>(std::max<int16_t>(s_.coins, 0)));
    if (coin) {
        const auto spot = host.object_bounds(place);
        if (const auto r = host.object_bounds(*coin); spot && r) {
            const int16_t half_w = static_cast<int16_t>(saturating_cast<int16_t>(r->width) / 2);
            const int16_t half_h = static_cast<int16_t>(saturating_cast<int16_t>(r->height) / 2);
            host.set_object_pos(*coin, spot->x - half_w, spot->y - half_h);
        }
        host.set_object_hidden(*coin, false);
        if (const auto c = host.object_bounds(*coin)) {
            // The coin is drawn just in front of the nearest flat object it lies on.
            std::optional<ObjectId> under;
            float under_z = 0;
            for (const ObjectInfo& info : host.scene_objects()) {
                if (info.tag != "2DOB" || info.hidden || info.object == *coin) continue;
                const auto o = host.object_bounds(info.object);
                if (!o) continue;
                if (!(c->x + c->width > o->x && c->x < o->x + o->width && c->y < o->y + o->height &&
                      c->y + c->height > o->y))
                    continue;
                const float z = host.object_z(info.object);
                if (!under || z < under_z) {
                    under = info.object;
                    under_z = z;
                }
            }
            host.set_object_field(*coin, kFollowMember, under ? static_cast<int32_t>(*under) : 0);
            restack_by_depth(host, true);
        }
    }
    s_.coins = static_cast<int16_t>(s_.coins + 1);
    if (const auto row = player_row(w))
        if (const auto object = host.find_object(w.actors[*row].name)) host.object_command(*object, "vtb0", {});

    if (s_.coins == kCoinsToWin) {
        if (!b.result_recorded) record_game_result(b, host);
        b.score = add_score(b.score, kCoinPoints);
        return;
    }
    float x = 0, y = 0;
    if (coin)
        if (const auto c = host.object_bounds(*coin)) {
            x = c->x;
            y = c->y;
        }
    const auto [sx, sy] = on_screen(host, x, y);
    start_score_tally(b, host, kCoinPoints, sx, sy);
    std::string line;
    if (host.host_random() % 2 == 1)
        line = fmt::format("vrillslaugh{}", (host.host_random() & 1) + 1);
    else
        line = fmt::format("vrillscomment{}", host.host_random() % 9 + 1);
    host.say_line(line, "vrills", "vrills");
}

void CoinGame::pointer_moved(EngineHost& host, int32_t x, int32_t y)
{
    steer_player(base_, host, x, y);
}

void CoinGame::scroll_by(EngineHost& host, int32_t dx, int32_t dy)
{
    SceneLogic::scroll_by(host, dx, dy);
    restack_by_depth(host, true);
}

void CoinGame::finish(EngineHost& host, bool won)
{
    SceneBase& b = base_;
    if (!won) {
        b.lives = 0;
        if (b.mode != SceneMode::Rounds) {
            b.game_over = true;
            if (b.mode == SceneMode::Lives && !host.script_running()) b.end_time = 2.5f;
            return;
        }
    }
    if (!b.result_recorded) record_game_result(b, host);
}

void CoinGame::on_lose(EngineHost& host)
{
    base_.game_over = true;
    if (base_.mode == SceneMode::Lives && !host.script_running()) base_.end_time = 2.5f;
}

void CoinGame::dialog_result(EngineHost& host)
{
    if (base_.collected == 5 && s_.fights_won == 5 && !base_.result_recorded) record_game_result(base_, host);
}

void CoinGame::good_reaction(EngineHost& host)
{
    host.play_sound("vrillscomment5", "vrills", false);
}

void CoinGame::bad_reaction(EngineHost& host)
{
    host.play_sound("vrillscomment9", "vrills", false);
}

std::unique_ptr<SceneLogic> new_dgmgc01_scene(std::string_view, int16_t, int16_t)
{
    return std::make_unique<CoinGame>();
}

}  // namespace vask
