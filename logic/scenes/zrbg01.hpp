// The bowling game of the zr area: ten frames of ten-pin bowling. An arrow
// swings along the foul line, a click sends the bowler up to roll the ball,
// and the pins fall by a table (a full rack) or by where the ball meets them
// (the pins left). Frames are scored by the usual strike and spare rules; the
// final total is the game's score.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "logic/engine_host.hpp"
#include "logic/scene_logic.hpp"

namespace vask {

inline constexpr size_t kBowlingFrames = 10;
inline constexpr size_t kBowlingPins = 10;

// One frame of the score sheet; -1 marks a ball not rolled or a total not known yet.
struct FrameScore {
    int16_t first = -1;
    int16_t second = -1;
    int16_t third = -1;  // tenth frame only
    int16_t total = -1;  // running total up to this frame

    bool operator==(const FrameScore&) const = default;
};
using ScoreSheet = std::array<FrameScore, kBowlingFrames>;

// Fills in every total from the first unknown one up to frame `current`
// (0-based) whose bonus balls are known; stops at the first that is not.
void update_frame_totals(ScoreSheet& frames, int16_t current);
// The latest known total among frames 0..current; none while none is known.
std::optional<int16_t> latest_total(const ScoreSheet& frames, int16_t current);

// Phases: 0 aiming, 1 the bowler walks up and winds up, 2..7 the ball passes
// the pin rows, 8 reaction, walk back and pick-up, 10 game over.
inline constexpr int16_t kBowlAiming = 0;
inline constexpr int16_t kBowlApproach = 1;
inline constexpr int16_t kBowlBall = 2;
inline constexpr int16_t kBowlReaction = 8;
inline constexpr int16_t kBowlOver = 10;

// Result animations, in the order the scene spawns them.
enum class ResultAnim : size_t { Double = 0, Spare = 1, Split = 2, Strike = 3, Triple = 4, FourBagger = 5 };
inline constexpr size_t kResultAnims = 6;

struct BowlingState {
    std::optional<size_t> result_anim;  // waiting to be hidden at the next pick-up
    std::array<std::optional<ObjectId>, kBowlingPins> pins{};
    std::array<std::optional<ObjectId>, kBowlingPins> fall_sprites{};
    std::array<std::optional<ObjectId>, kResultAnims> result_anims{};
    std::optional<ObjectId> arrow, bowler, ball;
    ScoreSheet frames{};
    std::array<int16_t, kBowlingPins> pin_fall{};  // fall kind chosen this ball, -1 none
    std::array<int16_t, kBowlingPins> standing{};  // 1 standing, 0 down
    float servo_interval = 0, servo_time = 0;      // s; idle pin wobble
    float idle_interval = 0, idle_time = 0;        // s; bowler fidget
    float phase_time = 0;                          // s; wind-up and pick-up delays
    float arrow_step = 0;                          // pixels not yet applied
    float approach_x = 0;                          // where the bowler walks before the throw
    float lane_x = 0;                              // arrow x + 13 at the release
    float arrow_x = 0, arrow_y = 0;
    std::array<bool, kResultAnims> result_hidden{true, true, true, true, true, true};
    int16_t phase = 0;
    int16_t pins_left = 10;
    int16_t late_pin_a = -1, late_pin_b = -1;  // back-row pins (6..9) that fall last, -1 none
    bool split = false;
    bool gutter = false;
    bool one_pin = false;
    int16_t arrow_dir = 0;  // 0 moving right, 1 moving left
    int16_t frame = 0;      // 0..9
    int16_t roll = 0;       // balls rolled in the current frame
    bool laughed = false;
    bool fidget = false;

    BowlingState()
    {
        pin_fall.fill(-1);
        standing.fill(1);
    }
};

class BowlingScene final : public BasicSceneLogic {
public:
    BowlingScene();

    const BowlingState& state() const { return s_; }
    BowlingState& state_mut() { return s_; }

    void enter(EngineHost& host) override;
    void update(EngineHost& host, float dt_ms) override;
    void anim_ended(EngineHost& host, std::string_view actor, std::string_view event) override;
    void button_down(EngineHost& host, const InputEvent& event) override;
    void key_down(EngineHost& host, const InputEvent& event) override;
    void draw_hud(EngineHost& host, std::vector<HudDrawItem>& list) override;
    int32_t message_offset() const override { return 235; }
    void good_reaction(EngineHost& host) override;
    void bad_reaction(EngineHost& host) override;
    bool finished() const override;
    void leave(EngineHost& host) override;
    void resume_anims(EngineHost& host) override;

private:
    // Frames and scoring.
    void reset_pins(EngineHost& host);
    void pick_up(EngineHost& host);
    void end_roll(EngineHost& host);
    void react(EngineHost& host, int16_t old_pins_left);
    void game_over(EngineHost& host);
    void draw_score_card(EngineHost& host, std::vector<HudDrawItem>& list);

    // The lane: aiming, throw, ball run and pins.
    void servo_step(EngineHost& host, float dt_ms);
    void aim(EngineHost& host, float dt_ms);
    void fidget_step(EngineHost& host, float dt_ms);
    void start_throw(EngineHost& host);
    void release(EngineHost& host);
    void ball_run(EngineHost& host);
    void decide_pins(EngineHost& host);
    void first_ball_table(EngineHost& host);
    void hit_test(EngineHost& host);
    bool row_step(EngineHost& host, int step);  // true when it reported a lone pin
    void throw_or_dismiss(EngineHost& host);

    BowlingState s_;
};

std::unique_ptr<SceneLogic> new_zrbg01_scene(std::string_view name, int16_t area, int16_t game);

}  // namespace vask
