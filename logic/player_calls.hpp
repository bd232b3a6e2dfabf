// What a player actor reports to its scene, and how every scene applies it.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "logic/engine_host.hpp"
#include "logic/scene_logic.hpp"

namespace vask {

struct PlayerCall {
    struct ClearMessages {
        bool operator==(const ClearMessages&) const = default;
    };
    struct Score {
        bool operator==(const Score&) const = default;
    };
    struct LoseLife {
        bool operator==(const LoseLife&) const = default;
    };
    struct Win {
        bool operator==(const Win&) const = default;
    };
    struct GameOver {
        bool operator==(const GameOver&) const = default;
    };
    // Starts or redirects the sparkle emitter at (x, y) in logic pixels.
    struct Emitter {
        int32_t x = 0;
        int32_t y = 0;
        int16_t colour = 0;  // the effect_colour kinds
        bool operator==(const Emitter&) const = default;
    };
    struct PowerUp {
        int16_t kind = 0;
        bool operator==(const PowerUp&) const = default;
    };
    struct Collect {
        int16_t item = 0;  // 0..14
        bool operator==(const Collect&) const = default;
    };
    struct FloatScore {
        int16_t points = 0;
        int16_t x = 0;
        int16_t y = 0;
        bool operator==(const FloatScore&) const = default;
    };
    struct SetIntro {
        float seconds = 0;
        bool operator==(const SetIntro&) const = default;
    };
    struct SetRoundOver {
        bool value = false;
        bool operator==(const SetRoundOver&) const = default;
    };
    struct SetCrossings {
        int16_t value = 0;
        bool operator==(const SetCrossings&) const = default;
    };
    // The next three belong to scenes that read the actor output themselves.
    struct SetField {
        uint16_t offset = 0;
        float value = 0;
        bool operator==(const SetField&) const = default;
    };
    struct Helper {
        uint32_t addr = 0;
        std::vector<float> args;
        bool operator==(const Helper&) const = default;
    };
    struct BoxingHandshake {
        bool operator==(const BoxingHandshake&) const = default;
    };

    using Value = std::variant<ClearMessages, Score, LoseLife, Win, GameOver, Emitter, PowerUp, Collect, FloatScore,
                               SetIntro, SetRoundOver, SetCrossings, SetField, Helper, BoxingHandshake>;
    Value value;

    bool operator==(const PlayerCall&) const = default;
};

// The call's trace form: "Win", "PowerUp(2)", "Emitter { x: 1, y: 2, colour: 3 }".
std::string player_call_trace(const PlayerCall& call);

// Applies the calls every scene understands through the scene's own
// operations and base; false for SetField, Helper and BoxingHandshake.
bool apply_player_call(SceneLogic& scene, EngineHost& host, const PlayerCall& call);

}  // namespace vask
