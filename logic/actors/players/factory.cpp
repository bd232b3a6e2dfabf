/*
 * Builds the controller that matches a player actor's tag and adjusts the actor's own shadow,
 * radius and scrolling settings on the way. These are set first, so constructors that take the
 * actor already see them. An unknown tag returns null and leaves the actor unchanged.
 */
#include <memory>

#include "logic/actors/players/dgpl.hpp"
#include "logic/actors/players/kelp.hpp"
#include "logic/actors/players/labp.hpp"
#include "logic/actors/players/play.hpp"
#include "logic/actors/players/zrpl.hpp"

namespace vask {

std::unique_ptr<Controller> make_player_controller(Actor& a)
{
    if (a.tag == "PLAY") {
        a.shadow = false;
        return std::make_unique<PlayController>();
    }
    if (a.tag == "KELP") {
        a.shadow = a.mode == 1 || a.mode == 3;
        return std::make_unique<KelpController>();
    }
    if (a.tag == "ZRPL") {
        a.shadow = true;
        return std::make_unique<ZrplController>(a);
    }
    if (a.tag == "DGPL") {
        a.radius = 25.0f;
        a.shadow = true;
        return std::make_unique<DgplController>(a);
    }
    if (a.tag == "LABP") {
        a.radius = 25.0f;
        a.shadow = true;
        a.feet_scrolled = true;
        return std::make_unique<LabpController>(a);
    }
    return nullptr;
}

}  // namespace vask
