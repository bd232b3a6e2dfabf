/*
 * Connects a scene's SceneBase with the player actors in the host's ActorWorld. Functions that
 * need the world take it from the host, copy the scene's values in, call the player code and put
 * the world back. Player calls travel the other way, through the world's output queue, which
 * drain_player_calls empties once a frame before the base update. The remaining helpers place the
 * pointer and order objects by depth.
 */
#include "logic/scenes/player_family.hpp"

#include <utility>
#include <vector>

#include "base/text.hpp"
#include "logic/actors/players/player.hpp"
#include "logic/actors/players/services.hpp"
#include "logic/base.hpp"
#include "logic/player_calls.hpp"

namespace vask {

namespace {

// Object members read by restack_by_depth; a value other than 0 in either one of a pair leaves the
// object's depth alone.
constexpr uint16_t k2dobDepthA = 574, k2dobDepthB = 620;
constexpr uint16_t kAnimDepthA = 610, kAnimDepthB = 656;
constexpr uint16_t kFamilyFollowMember = 740;

bool takes_entry(uint8_t kind)
{
    return kind == 41 || kind == 46 || kind == 47;
}

}  // namespace

// Copies one way only: a change made to scene_state does not reach the scene, and the next copy
// overwrites it.
void copy_scene_state(ActorWorld& w, const SceneBase& b)
{
    SceneState& s = w.scene_state;
    s.intro_time = b.intro_time;
    s.powerup_time = b.powerup_time;
    s.powerup_kind = static_cast<uint16_t>(b.powerup);
    s.lives = b.lives;
    s.crossings = b.crossings;
    s.scripts_enabled = b.started;
    s.hold = b.game_over;
    s.start_pending = b.round_over;
}

std::optional<size_t> player_row(const ActorWorld& w)
{
    // An index past the end of actors counts as no player, so callers can use the row directly.
    if (!w.player || *w.player >= w.actors.size()) return std::nullopt;
    return w.player;
}

void finish_game(SceneBase& b, EngineHost& host, bool won)
{
    if (!won) {
        b.lives = 0;
        // A loss outside Rounds stops here without recording a result. In Lives mode, with no
        // script running, it also starts a 2.5 end time and half closes the bars. A loss in Rounds
        // goes on to the recording below.
        if (b.mode != SceneMode::Rounds) {
            b.intro_time = 0;
            b.game_over = true;
            if (b.mode == SceneMode::Lives && !host.script_running()) {
                b.end_time = 2.5f;
                host.request_bars_close_half();
            }
            return;
        }
    }
    if (!b.result_recorded) record_game_result(b, host);
}

void steer_player(const SceneBase& b, EngineHost& host, int32_t x, int32_t y)
{
    std::optional<ActorWorld> w = host.take_actor_world();
    if (!w) return;
    copy_scene_state(*w, b);
    if (const auto row = player_row(*w)) actor_player_steer_to(*w, host, *row, x, y);
    host.put_actor_world(std::move(*w));
}

void click_through_player(SceneLogic& scene, EngineHost& host, const InputEvent& event)
{
    // Read before dismiss_message, which may end the intro; otherwise the click that ends it would
    // also reach the player.
    const float intro = scene.base().intro_time;
    dismiss_message(scene, host);
    if (intro != 0) return;
    std::optional<ActorWorld> w = host.take_actor_world();
    if (!w) return;
    copy_scene_state(*w, scene.base());
    if (const auto row = player_row(*w)) actor_player_click_at(*w, host, *row, event);
    host.put_actor_world(std::move(*w));
}

void point_at_player(const ActorWorld& w, EngineHost& host)
{
    if (const auto row = player_row(w)) point_at_player_row(w, host, *row);
}

void point_at_player_row(const ActorWorld& w, EngineHost& host, size_t row)
{
    if (row >= w.actors.size()) return;
    const auto [cx, cy] = actor_centre(w.actors[row]);
    const ViewOffset view = host.get_view_offset();
    // Turns a world position into a screen position: a centre at x = 700 with view.x = -200 puts
    // the pointer at 500.
    host.move_pointer(int32_t{saturating_cast<int16_t>(cx)} + view.x, int32_t{saturating_cast<int16_t>(cy)} + view.y);
}

void restack_by_depth(EngineHost& host, bool with_refs)
{
    const int16_t vy = host.get_view_offset().y;
    std::vector<std::pair<ObjectId, ObjectId>> followers;
    for (const ObjectInfo& info : host.scene_objects()) {
        const bool flat = info.tag == "2DOB";
        if ((!flat && info.tag != "ANIM") || info.hidden) continue;
        const uint16_t a = flat ? k2dobDepthA : kAnimDepthA, b = flat ? k2dobDepthB : kAnimDepthB;
        if (host.get_object_field(info.object, a) != 0 || host.get_object_field(info.object, b) != 0) continue;
        if (with_refs && flat) {
            if (const int32_t target = host.get_object_field(info.object, kFamilyFollowMember); target != 0) {
                // Followers wait until the loop is over, because their target may come later in
                // the list and not have its new depth yet.
                followers.emplace_back(info.object, static_cast<ObjectId>(target));
                continue;
            }
        }
        if (const std::optional<ObjectRect> r = host.object_bounds(info.object))
            host.set_object_z(info.object, -(r->y + static_cast<float>(vy) + r->height));
    }
    for (const auto& [object, target] : followers) host.set_object_z(object, host.object_z(target) - 1.0f);
}

std::optional<ObjectId> find_player_object(SceneBase& b, EngineHost& host)
{
    for (const ObjectInfo& info : host.scene_objects()) {
        if (!info.state_one) continue;
        // Set on success only; a failed search leaves an earlier value standing.
        b.has_players = true;
        return info.object;
    }
    return std::nullopt;
}

void drain_world_output(ActorWorld& w, const SceneBase& b, bool repeat, const ActorOutputHandler& take)
{
    // The other entries go back once, after the last pass: putting them back
    // between passes would keep a repeating drain busy for ever.
    std::vector<ActorOutput> kept;
    bool took = true;
    while (took) {
        took = false;
        copy_scene_state(w, b);
        // The queue is moved out first, so `take` can append to w.output without disturbing the
        // loop over it.
        std::vector<ActorOutput> queue = std::move(w.output);
        w.output.clear();
        for (ActorOutput& entry : queue) {
            if (!takes_entry(entry.kind())) {
                kept.push_back(std::move(entry));
                continue;
            }
            took = true;
            take(w, entry);
        }
        // Without repeat, entries raised by `take` stay in w.output for a later drain, and the
        // kept ones are added behind them.
        if (!repeat) break;
    }
    for (ActorOutput& entry : kept) w.output.push_back(std::move(entry));
}

void drain_player_calls(SceneLogic& scene, EngineHost& host, float dt_ms, bool repeat, const OwnPlayerCall& own)
{
    if (std::optional<ActorWorld> w = host.take_actor_world()) {
        drain_world_output(*w, scene.base(), repeat, [&](ActorWorld& world, ActorOutput& entry) {
            auto* player = std::get_if<ActorOutput::Player>(&entry.value);
            if (!player) return;  // animation ends and robot calls are not the family's
            // `own` may be empty; a call that neither side handles is dropped.
            if (!apply_player_call(scene, host, player->call) && own) own(world, player->row, player->call);
        });
        host.put_actor_world(std::move(*w));
    }
    // Runs after the world is back with the host, and also when there was none to take.
    scene_base_update(scene, host, dt_ms);
}

}  // namespace vask
