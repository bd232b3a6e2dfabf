// The dg area's coin game: the player actor carries coins, one at a time, to
// places in the scene while robots roam. A robot that catches the player
// starts the boxing scene (dgmgc02); the coin game keeps its whole state in
// the engine's named store meanwhile and, back from the fight, applies its
// result (game variable 492: 1 won, 2 lost). Twenty coins, or five won fights
// with the area's five collectibles owned, win the game.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "logic/actors/world.hpp"
#include "logic/engine_host.hpp"
#include "logic/scene_logic.hpp"

namespace vask {

struct CoinGameState {
    std::optional<size_t> fighter;  // the robot's row in the fight under way
    int16_t coins = 0;              // placed so far
    int16_t fights_won = 0;
    bool fight_pending = false;  // a fight was started: leave keeps the game for the way back

    bool operator==(const CoinGameState&) const = default;
};

// Everything the coin game keeps across a fight, under the scene's name.
struct CoinGameSave {
    SceneBase base;
    CoinGameState state;
};
using CoinGameSaveValue = LogicValue<CoinGameSave>;

class CoinGame final : public BasicSceneLogic {
public:
    CoinGame();

    const CoinGameState& state() const { return s_; }
    CoinGameState& state_mut() { return s_; }

    void enter(EngineHost& host) override;
    void leave(EngineHost& host) override;
    void update(EngineHost& host, float dt_ms) override;
    void pointer_moved(EngineHost& host, int32_t x, int32_t y) override;
    void scroll_by(EngineHost& host, int32_t dx, int32_t dy) override;
    void finish(EngineHost& host, bool won) override;
    void on_lose(EngineHost& host) override;
    void dialog_result(EngineHost& host) override;
    void good_reaction(EngineHost& host) override;
    void bad_reaction(EngineHost& host) override;

    // The player's calls the scene handles itself.
    static constexpr uint16_t kFightField = 2164;
    static constexpr uint32_t kCoinTaken = 0x434200;
    static constexpr uint32_t kCoinPutDown = 0x434240;

private:
    void set_up_fresh(EngineHost& host);
    void return_from_fight(EngineHost& host);
    void end_after_lost_fight(EngineHost& host);
    void on_player_call(ActorWorld& w, EngineHost& host, const PlayerCall& call);
    void coin_put_down(ActorWorld& w, EngineHost& host, ObjectId place);

    CoinGameState s_;
};

std::unique_ptr<SceneLogic> new_dgmgc01_scene(std::string_view name, int16_t area, int16_t game);

}  // namespace vask
