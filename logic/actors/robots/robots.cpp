/*
 * Robot tags are matched to controllers here, and the controllers then get their start when the
 * scene's logic begins. Building comes first: the tag picks the type and the record values fill
 * it. Setup later recognises the type from the controller itself and does not look at the tag. The
 * proximity loop keeps its state in the actor's near_sound and near_sound_step.
 */
#include "logic/actors/robots/robots.hpp"

#include <algorithm>

#include "base/arith.hpp"

namespace vask {

std::unique_ptr<Controller> new_robot_controller(const Actor& a, const RobotRecordValues& v)
{
    if (a.tag == "GBOT") return std::make_unique<GbotController>(v.speed, a.mode, v.param1, v.param2);
    // LBOT takes the whole actor because its constructor copies position and heading, so both must
    // be set before this call.
    if (a.tag == "LBOT") return std::make_unique<LbotController>(v.speed, a, v.param1, v.param2);
    if (a.tag == "CBOT") return std::make_unique<CbotController>(v.speed, v.param1, v.param2);
    if (a.tag == "BBOT") return std::make_unique<BbotController>(v.speed, v.param1, v.param2);
    if (a.tag == "KBOT") return std::make_unique<KbotController>(v.speed, v.param1, v.param2);
    return nullptr;
}

void setup_robot_controller(ActorWorld& w, EngineHost& host, size_t row)
{
    // A null controller, as in a nested call on the same actor, matches no branch and is left
    // alone.
    with_controller(w, row, [&](Controller* c) {
        if (auto* g = controller_as<GbotController>(c)) {
            g->started = true;
        } else if (auto* l = controller_as<LbotController>(c)) {
            l->ready = true;
        } else if (auto* cb = controller_as<CbotController>(c)) {
            setup_cbot(*cb, w, host, row);
        } else if (auto* b = controller_as<BbotController>(c)) {
            setup_bbot(*b, w, host, row);
        } else if (auto* k = controller_as<KbotController>(c)) {
            setup_kbot(*k, w, host, row);
        }
    });
}

bool robot_powerup_active(const ActorWorld& w, uint16_t kind)
{
    return w.scene_state.powerup_time != 0.0f && w.scene_state.powerup_kind == kind;
}

void robot_loop_sound(ActorWorld& w, EngineHost& host, size_t row, std::string_view name, float distance, float factor,
                      bool reset_step)
{
    if (!w.player) return;
    Actor& a = w.actors[row];
    if (distance < 600.0f) {
        if (a.near_sound == -1) host.play_sound(name, w.sound_bank, true);
        a.near_sound = 0;
        // With a factor of 0.01, distance 250 gives step 4 and volume 235, while distance 0 gives
        // step 6 and volume 255.
        const int64_t step = std::min<int64_t>(6, 6 - int64_t{saturating_cast<int32_t>(distance * factor)});
        const int16_t s = saturate_int<int16_t>(step);
        if (s != a.near_sound_step) {
            a.near_sound_step = s;
            host.set_sound_volume(name, int32_t{s} * 10 + 195);
        }
    } else if (a.near_sound != -1) {
        host.stop_sound(name);
        host.set_sound_volume(name, 255);
        a.near_sound = -1;
        if (reset_step) a.near_sound_step = 6;
    }
}

}  // namespace vask
