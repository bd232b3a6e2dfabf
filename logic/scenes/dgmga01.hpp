// The dg area's flag game: the player actor carries flags of four colours
// from stands in the field to their home stands; four flags home win. The
// player's controller takes, swaps, delivers and drops flags and reports each
// as a Helper call; the scene shows and moves the flag objects, changes the
// player's carrying model and scores.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "logic/actors/world.hpp"
#include "logic/engine_host.hpp"
#include "logic/scene_logic.hpp"

namespace vask {

class FlagGame final : public BasicSceneLogic {
public:
    FlagGame();

    int16_t delivered() const { return delivered_; }
    int16_t carried() const { return carried_; }

    void enter(EngineHost& host) override;
    void update(EngineHost& host, float dt_ms) override;
    void pointer_moved(EngineHost& host, int32_t x, int32_t y) override;
    void button_down(EngineHost& host, const InputEvent& event) override;
    void key_down(EngineHost& host, const InputEvent& event) override;
    void scroll_by(EngineHost& host, int32_t dx, int32_t dy) override;
    void score_hit(EngineHost& host) override;
    void finish(EngineHost& host, bool won) override;

    // The player's Helper calls, by id.
    static constexpr uint32_t kFlagTaken = 0x433430;
    static constexpr uint32_t kFlagSwapped = 0x433210;
    static constexpr uint32_t kFlagDelivered = 0x433540;
    static constexpr uint32_t kFlagDropped = 0x433700;

private:
    void on_helper(ActorWorld& w, EngineHost& host, const PlayerCall::Helper& call);
    void flag_taken(ActorWorld& w, EngineHost& host, ObjectId stand, int16_t colour);
    void flag_swapped(ActorWorld& w, EngineHost& host, ObjectId stand, int16_t colour);
    void flag_delivered(ActorWorld& w, EngineHost& host, ObjectId goal);
    void flag_dropped(ActorWorld& w, EngineHost& host, int16_t colour);

    int16_t delivered_ = 0;
    int16_t carried_ = 0;
};

std::unique_ptr<SceneLogic> new_dgmga01_scene(std::string_view name, int16_t area, int16_t game);

}  // namespace vask
