/*
 * Decides where the flow goes once a movie is over. next_boot_step walks the fixed logo chain,
 * while on_movie_finished handles other movies by name, cleans up an overlay, and may then reload
 * the scene or run the after_movie hook.
 */
#include "engine/movie/boot.hpp"

#include <utility>

#include "base/text.hpp"
#include "engine/core/components.hpp"
#include "engine/core/hooks.hpp"
#include "engine/flow/steps.hpp"
#include "engine/movie/player.hpp"
#include "engine/state/app_state.hpp"
#include "engine/state/game_state.hpp"
#include "engine/state/users.hpp"
#include "platform/app.hpp"

namespace vask {

// Names compare in lower case: "MDorn" played to its end gives the movie mwuq. A skip, "mintro" or
// an unlisted name leaves the chain for menu01.
FlowStep next_boot_step(MovieRequest& request, std::string_view finished, bool skipped)
{
    static constexpr std::pair<std::string_view, std::string_view> kChain[] = {
        {"mlegal", "mdorn"}, {"mdorn", "mwuq"}, {"mwuq", "myuw"}, {"myuw", "mwobbert"}, {"mwobbert", "mintro"},
    };
    const std::string name = to_ascii_lower(finished);
    if (!skipped)
        for (const auto& [movie, next] : kChain)
            if (name == movie) return FlowStep::movie(std::string(next));
    request.boot_chain = false;
    return FlowStep::scene("menu01");
}

void on_movie_finished(World& world, std::string_view finished)
{
    const std::string current = world.resource<const CurrentScene>().name;
    const std::string name = to_ascii_lower(finished);
    if (name == "mdemo") {
        request_quit(world);
        return;
    }
    if (name == "mend") {
        flow_movie(world, "mCredits");
        return;
    }
    if (name == "mcredits") {
        flow_scene(world, iequals(current, "menu03") ? "menu03" : "menu01");
        request_opening_transition(world, 3);
    }
    // Runs before the hook below, so an overlay is gone and its pause lifted by then; the result
    // keeps the scene under an overlay from being reloaded.
    const bool finished_over_scene = finish_movie(world);
    world.resource<MovieRequest>().requested.reset();
    if (!world.resource<const GameState>().pending_scene && !finished_over_scene && !current.empty())
        world.resource<NextState<AppState>>().set(AppState::Loading);
    if (is_playing(world)) {
        if (const auto hook = game_hooks(world).after_movie) hook(world);
    }
}

}  // namespace vask
