/*
 * Applies a confirmed answer through the world's state, hooks and flow, and returns before
 * touching any of them on a no.
 */
#include "engine/flow/answers.hpp"

#include "engine/core/hooks.hpp"
#include "engine/flow/steps.hpp"
#include "engine/state/game_state.hpp"
#include "engine/state/users.hpp"
#include "platform/app.hpp"

namespace vask {

void answer_question(World& world, uint8_t question, bool yes)
{
    if (!yes) return;
    if (question == 0) {
        request_quit(world);
    } else if (question == 1) {
        GameState& state = world.resource<GameState>();
        state.progress_block = ProgressBlock{};
        save_user(world, state);
        // The refresh follows the save; an unset hook skips only the refresh.
        if (const auto refresh = game_hooks(world).refresh_hub) refresh(world);
    } else {
        flow_script(world, "movie");
    }
}

}  // namespace vask
