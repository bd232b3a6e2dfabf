// The zr area's memory puzzle: closed holes hide faces, the player opens two
// at a time, equal faces vanish as a pair. Three stages of 4, 6 and 8 pairs;
// each pair scores 100 less 10 per failed try since the last pair (at least
// 10), each cleared stage awards one of the area's items.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "logic/engine_host.hpp"
#include "logic/scene_logic.hpp"

namespace vask {

// The sounds of a face in bank "memory": when a hole with it opens, and when
// its pair is found. None for a name that is not a face (exact name).
struct FaceSounds {
    std::string_view open;
    std::string_view match;
};
std::optional<FaceSounds> memory_face_sounds(std::string_view face);

// The names of a stage's faces (stage clamped to 0..2); a hole's face is an
// index into them.
std::span<const std::string_view> memory_faces(int16_t stage);

enum class PickState : uint16_t {
    None = 0,     // no hole open
    One = 1,      // one hole open
    Judging = 2,  // two holes open, judged when the pause ends
    Closing = 3,  // a failed pair closing again
};

struct MemoryState {
    std::array<std::array<std::optional<ObjectId>, 4>, 4> holes{};  // [column][row]
    std::array<std::array<int16_t, 4>, 4> faces{};                  // [column][row]
    std::array<int16_t, 2> pick_column{};
    std::array<int16_t, 2> pick_row{};
    float pause_time = 0;  // s before the open pair is judged or closed
    float fade_clock = 0;  // ms x 0.25 since the match; one fade level per 10
    int16_t misses = 0;    // failed tries since the last pair
    PickState pick_state = PickState::None;
    int16_t pairs_found = 0;
    int16_t fade_step = 0;  // fade level applied to the matched pair, 0..15
    bool match_showing = false;
};

class MemoryGame final : public BasicSceneLogic {
public:
    MemoryGame();

    const MemoryState& state() const { return s_; }
    MemoryState& state_mut() { return s_; }

    void enter(EngineHost& host) override;
    void update(EngineHost& host, float dt_ms) override;
    void button_down(EngineHost& host, const InputEvent& event) override;
    void key_down(EngineHost& host, const InputEvent& event) override;
    bool input_blocked(EngineHost& host) override;
    bool finished() const override;
    void on_win(EngineHost& host) override;
    void finish(EngineHost& host, bool won) override;
    void on_transition(EngineHost& host, uint32_t code) override;
    int32_t poll_bars_request(EngineHost& host) override;

    // Lays out the holes of the stage of `round` with freshly drawn faces.
    void deal_stage(EngineHost& host);

private:
    void next_stage_behind_bars(EngineHost& host);
    void judge_pair(EngineHost& host);
    void fade_pair(EngineHost& host, float dt_ms);
    // The picked holes that exist, first then second.
    template <class F>
    void for_picked(F&& f) const;

    MemoryState s_;
};

std::unique_ptr<SceneLogic> new_zrpuza01_scene(std::string_view name, int16_t area, int16_t game);

}  // namespace vask
