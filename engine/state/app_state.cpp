#include "engine/state/app_state.hpp"

#include "platform/app.hpp"

namespace vask {

std::string_view app_state_name(AppState state)
{
    switch (state) {
        case AppState::Intro:
            return "Intro";
        case AppState::Launcher:
            return "Launcher";
        case AppState::Loading:
            return "Loading";
        case AppState::Playing:
            return "Playing";
        case AppState::Movie:
            return "Movie";
    }
    return "?";
}

bool launcher_active(World& world)
{
    const auto* state = world.get_resource<const State<AppState>>();
    return state && static_cast<uint8_t>(state->get()) < static_cast<uint8_t>(AppState::Loading);
}

bool is_playing(World& world)
{
    const auto* state = world.get_resource<const State<AppState>>();
    return state && state->get() == AppState::Playing;
}

}  // namespace vask
