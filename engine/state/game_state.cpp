/*
 * Reads and writes numbered game variables, some of which live in fields of GameState and the rest
 * in its map. Lookup and write both ask fixed_var where an id lives, so the two agree on the
 * split. The functions that take a World fetch the resource and go through that same pair.
 */
#include "engine/state/game_state.hpp"

#include <type_traits>

#include "platform/app.hpp"

namespace vask {

GameState game_state_default()
{
    return GameState{};
}

namespace {

// The fixed field behind an id, or null for an id of `vars`.
template <class S>
auto* fixed_var(S& state, uint16_t id)
{
    using Field = std::conditional_t<std::is_const_v<S>, const int16_t, int16_t>;
    switch (id) {
        case 482:
        case 484:
        case 486:
        case 488:
            // The even ids become indexes: 486 gives (486 - 482) / 2 = 2, the Captions entry. An
            // odd id such as 483 matches no case and goes to the map.
            return static_cast<Field*>(&state.option_values[(id - kVarFirstOption) / 2]);
        case kVarUserSlot:
            return static_cast<Field*>(&state.user_slot);
        default:
            return static_cast<Field*>(nullptr);
    }
}

}  // namespace

uint16_t lookup_game_var(const GameState& state, uint16_t id)
{
    if (const int16_t* f = fixed_var(state, id)) return static_cast<uint16_t>(*f);
    auto it = state.vars.find(id);
    return it == state.vars.end() ? 0 : it->second;
}

void write_game_var(GameState& state, uint16_t id, uint16_t value)
{
    if (int16_t* f = fixed_var(state, id)) {
        *f = static_cast<int16_t>(value);
        return;
    }
    state.vars[id] = value;
}

void set_var(World& world, uint16_t id, int16_t value)
{
    if (auto* state = world.get_resource<GameState>()) write_game_var(*state, id, static_cast<uint16_t>(value));
}

uint16_t take_var(World& world, uint16_t id)
{
    auto* state = world.get_resource<GameState>();
    if (!state) return 0;
    const uint16_t value = lookup_game_var(*state, id);
    // A map variable keeps its entry with the value 0, which reads the same as an absent one.
    if (value != 0) write_game_var(*state, id, 0);
    return value;
}

void request_opening_transition(World& world, int16_t value)
{
    set_var(world, kVarOpeningTransition, value);
}

uint16_t take_opening_transition(World& world)
{
    return take_var(world, kVarOpeningTransition);
}

int16_t last_game_result(const GameState& state)
{
    return static_cast<int16_t>(lookup_game_var(state, kVarLastResult));
}

}  // namespace vask
