// The dance cues game of the bc area: twelve squares of a dance floor light
// up in a sequence, each with its tone and a dance move; the player clicks
// them back in the same order. Every repeated sequence grows by one cue and
// every fourth one raises the level, which shortens the cue time. A wrong
// click costs one of five lives. Lights flash in the background meanwhile.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "logic/engine_host.hpp"
#include "logic/scene_logic.hpp"

namespace vask {

inline constexpr size_t kDanceSquares = 12;
inline constexpr int16_t kDanceMaxCues = 99;

// The dance phases: showing the cues, the player repeating them, a miss.
inline constexpr int16_t kDanceReady = 0;
inline constexpr int16_t kDanceShowing = 1;
inline constexpr int16_t kDanceRepeating = 2;
inline constexpr int16_t kDanceMissed = 3;

struct DanceState {
    std::optional<ObjectId> light;         // the background light shown now
    std::optional<ObjectId> shown_square;  // the square lit now
    float light_time = 0;                  // s
    float cue_time = 0;                    // s left of the cue on show
    float cue_interval = 1.0f;             // s per cue
    int16_t light_side = 0;                // 0 right-hand lights, 1 left-hand
    int16_t light_pattern = 0;
    int16_t light_step = 0;
    std::array<uint16_t, 3> light_steps{};  // light indices; 5 shows none
    int16_t hover = -1;                     // highlighted square, -1 none
    int16_t phase = kDanceReady;
    int16_t show_pos = 0;
    int16_t seq_length = 1;
    std::array<int16_t, kDanceMaxCues> sequence{};  // square indices 0..11
    int16_t player_pos = 0;
    bool light_active = false;
    bool intro_pending = true;
    bool fixed_sequence = false;
};

class DanceGame final : public BasicSceneLogic {
public:
    DanceGame();

    const DanceState& state() const { return s_; }
    DanceState& state_mut() { return s_; }

    void enter(EngineHost& host) override;
    void update(EngineHost& host, float dt_ms) override;
    void button_down(EngineHost& host, const InputEvent& event) override;
    void key_down(EngineHost& host, const InputEvent& event) override;
    void anim_ended(EngineHost& host, std::string_view actor, std::string_view event) override;
    int32_t message_offset() const override;

private:
    void lights(EngineHost& host, float dt_ms);
    void show_light(EngineHost& host);
    void hover_step(EngineHost& host);
    void show_cue(EngineHost& host, int16_t square);
    void play_dance_move(EngineHost& host, int16_t n, int16_t count);
    void next_cue(EngineHost& host);
    void start_next_sequence(EngineHost& host);
    void hide_shown_square(EngineHost& host);

    DanceState s_;
};

std::unique_ptr<SceneLogic> new_bcbg01_scene(std::string_view name, int16_t area, int16_t game);

}  // namespace vask
