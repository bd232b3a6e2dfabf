/*
 * Copies scene values into the actor world and acts there on the player and the BBOT robots: hits,
 * voices, animations, blasts and soda throws. Work on actors goes through with_world, which takes
 * the world out of the host and moves it back once the lambda returns. Scene state flows one way,
 * from SceneBase into the world's scene_state, so a scene has to publish again after changing its
 * base. The bool from an action tells only that a world was there; whether it took effect shows in
 * the actors, the BlastShot or the SodaStock.
 */
#include "logic/scenes/zrmg_alley.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

#include "base/arith.hpp"
#include "base/text.hpp"
#include "logic/actors/players/player.hpp"
#include "logic/actors/players/zrpl.hpp"
#include "logic/actors/robots/bbot.hpp"
#include "logic/actors/world.hpp"

namespace vask {

namespace {

// Runs fn on the borrowed actor world; false when none is at hand.
bool with_world(EngineHost& host, const std::function<void(ActorWorld&)>& fn)
{
    std::optional<ActorWorld> world = host.take_actor_world();
    if (!world) return false;
    // The world is out of the host while fn runs, so fn must work on the reference it is given and
    // not call a helper that borrows the world itself.
    fn(*world);
    host.put_actor_world(std::move(*world));
    return true;
}

ZrplController* zrpl_player(ActorWorld& w)
{
    // The index is checked before use, since it may be unset or lie past the end of the actor
    // list.
    if (!w.player || *w.player >= w.actors.size()) return nullptr;
    return controller_as<ZrplController>(w.actors[*w.player].controller.get());
}

bool has_player(const ActorWorld& w)
{
    return w.player && *w.player < w.actors.size();
}

// The player's hit flag: only a ZRPL player can be hit.
bool player_hit(ActorWorld& w)
{
    const ZrplController* c = zrpl_player(w);
    return c != nullptr && c->is_hit;
}

}  // namespace

void publish_scene_state(const SceneBase& b, EngineHost& host)
{
    publish_scene_state(b, host, b.intro_time);
}

// The override goes only into the actors' copy; b.intro_time keeps its value, and a later call of
// the shorter form publishes that value again.
void publish_scene_state(const SceneBase& b, EngineHost& host, float intro_time)
{
    const ViewOffset view = host.get_view_offset();
    with_world(host, [&](ActorWorld& w) {
        w.scroll = {static_cast<float>(view.x), static_cast<float>(view.y)};
        SceneState& s = w.scene_state;
        s.intro_time = intro_time;
        s.powerup_time = b.powerup_time;
        s.powerup_kind = static_cast<uint16_t>(b.powerup);
        s.lives = b.lives;
        s.crossings = b.crossings;
        s.scripts_enabled = b.started;
        s.hold = b.game_over;
        s.start_pending = b.round_over;
    });
}

std::optional<bool> zrmgb01_hit_player(EngineHost& host, bool skip, float x, float y)
{
    bool hit = false;
    const bool found = with_world(host, [&](ActorWorld& w) {
        ZrplController* c = zrpl_player(w);
        // Leaving here keeps hit at false, which the caller can tell from the empty result given
        // when no world was there.
        if (c == nullptr || skip || c->is_hit) return;
        const Actor& p = w.actors[*w.player];
        const int32_t t = saturating_cast<int32_t>(x);
        const int32_t u = saturating_cast<int32_t>(y);
        // The upper bounds are exclusive: with the player at x = 100, a shot hits for t from 180
        // to 219.
        const bool inside_x =
            saturating_cast<int32_t>(p.position.x + 80) <= t && t < saturating_cast<int32_t>(p.position.x + 120);
        const bool inside_y =
            saturating_cast<int32_t>(p.position.y + 105) <= u && u < saturating_cast<int32_t>(p.position.y + 145);
        if (!inside_x || !inside_y) return;
        host.stop_sound("rbloop");
        start_actor_anim(w, host, *w.player, "Hit", 1);
        c = zrpl_player(w);  // the animation start may have reinstalled the controller
        if (c != nullptr) c->is_hit = true;
        w.actors[*w.player].frozen = true;
        hit = true;
    });
    if (!found) return std::nullopt;
    return hit;
}

std::optional<bool> zrpl_player_is_hit(EngineHost& host)
{
    bool hit = false;
    if (!with_world(host, [&](ActorWorld& w) { hit = player_hit(w); })) return std::nullopt;
    return hit;
}

bool zrpl_pain_voice(EngineHost& host)
{
    return with_world(host, [&](ActorWorld& w) {
        ZrplController* c = zrpl_player(w);
        if (c == nullptr) return;
        // The remainder runs from 0 to 13, so adding 1 gives 1 to 14; a draw of 27 gives
        // "qjpain14".
        const uint32_t n = host.host_random() % 14 + 1;
        c->player.voice = fmt::format("qjpain{}", n);
        host.play_sound(c->player.voice, "qj", false);
    });
}

bool reset_bbot_robot(EngineHost& host, size_t row)
{
    return with_world(host, [&](ActorWorld& w) {
        // A row out of range or one without a BBOT controller is passed over, and the function
        // still returns true.
        if (row >= w.actors.size()) return;
        BbotController* c = controller_as<BbotController>(w.actors[row].controller.get());
        if (c == nullptr) return;
        c->shot_flying = false;
        if (c->shot_sprite) host.hide_object(*c->shot_sprite, true);
        c->shot_armed = false;
    });
}

bool zrpl_end_crazyrun(EngineHost& host)
{
    return with_world(host, [&](ActorWorld& w) {
        if (!has_player(w)) return;
        const std::optional<std::string>& current = w.actors[*w.player].anim.current;
        // Only a running "crazyrun" is replaced, so another animation, such as "Hit", plays on.
        if (current && iequals(*current, "crazyrun")) start_actor_anim(w, host, *w.player, "walk", 0);
    });
}

bool zrpl_center_target(EngineHost& host)
{
    return with_world(host, [&](ActorWorld& w) {
        if (ZrplController* c = zrpl_player(w)) {
            c->player.target_x = 320;
            c->player.target_y = 280;
        }
    });
}

bool reset_bbot_attachments(EngineHost& host)
{
    return with_world(host, [&](ActorWorld& w) {
        for (const size_t row : bbot_controller_indices(w)) {
            const BbotController* c = controller_as<BbotController>(w.actors[row].controller.get());
            if (c != nullptr && c->shot_sprite) host.reset_anim(*c->shot_sprite);
        }
    });
}

bool zrpl_fire_blast(EngineHost& host, BlastShot& shot)
{
    return with_world(host, [&](ActorWorld& w) {
        const ZrplController* c = zrpl_player(w);
        // A refused blast leaves shot untouched and still returns true, so the result can't be
        // used to tell whether it was fired.
        if (c == nullptr || c->front_kill) return;
        host.play_sound("rbblast", "zrmgb", false);
        shot.active = true;
        shot.delay = 0.4f;
        // The factor is 2 pi / 16384, so a full turn is 16384 heading units. Heading 0 gives
        // direction (-1, 0, 0), 4096 about (0, 0, -1) and 8192 about (1, 0, 0).
        const float a = static_cast<float>(w.actors[*w.player].heading) * 0.0003834952f;
        shot.dir_x = -std::cos(a);
        shot.dir_y = 0;
        shot.dir_z = -std::sin(a);
        actor_player_action_key(w, host, *w.player);
    });
}

bool zrpl_set_crazyrun(EngineHost& host, bool running)
{
    return with_world(host, [&](ActorWorld& w) {
        if (player_hit(w)) return;
        if (has_player(w)) start_actor_anim(w, host, *w.player, running ? "crazyrun" : "walk", 0);
        // The loop starts for the walk as well as the run, and even when the world has no player.
        host.play_sound("rbloop", "zrmgc", true);
    });
}

bool zrpl_throw_can(EngineHost& host, SodaStock& stock)
{
    return with_world(host, [&](ActorWorld& w) {
        if (player_hit(w)) return;
        // The stock is checked before the slots, so "empty" sounds even while all three slots are
        // in use.
        if (stock.left <= 0) {
            host.play_sound("empty", "zrmgc", false);
            return;
        }
        size_t slot = 0;
        while (slot < stock.thrown.size() && stock.thrown[slot]) ++slot;
        // With every slot taken the throw is dropped silently and the stock stays as it was.
        if (slot == stock.thrown.size()) return;
        if (has_player(w)) start_actor_anim(w, host, *w.player, "throw1", 1);
        stock.thrown[slot] = true;
        stock.delay[slot] = 0.2f;
        host.play_sound("throw", "zrmgc", false);
        stock.left = static_cast<int16_t>(stock.left - 1);
        // The new count is also the index of the icon to hide: the first throw takes left from 6
        // to 5 and hides icon 5, the last one hides icon 0. The clamp keeps the index inside the
        // six icons.
        const auto k = static_cast<size_t>(std::clamp<int16_t>(stock.left, 0, 5));
        if (!stock.icon_hidden[k]) {
            if (stock.icons[k]) host.hide_object(*stock.icons[k], true);
            stock.icon_hidden[k] = true;
        }
    });
}

bool strong_powerup_running(const SceneBase& b)
{
    // Both parts are needed: the kind alone doesn't show that time is left, and the time may
    // belong to another powerup.
    return b.powerup == PowerupKind::Strong && b.powerup_time != 0;
}

}  // namespace vask
