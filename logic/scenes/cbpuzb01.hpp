// The parts puzzle of the cb area: fifteen machine parts lie in a tray in a
// random order; the user drags each onto its place on the machine, in a fixed
// assembly order, while a marker shows where the next one goes. A "test"
// button plays the movie of the machine failing at the first missing step;
// the fifteenth part plays the "final" movie and ends the game.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "logic/engine_host.hpp"
#include "logic/scene_logic.hpp"

namespace vask {

struct PartsPuzzleState {
    std::optional<ObjectId> test_sprite;
    std::optional<ObjectId> held_part;
    float home_x = 0;  // where the held part was picked up
    float home_y = 0;
    float home_z = 0;
    int16_t tray_start = 0;                  // tray slot shown first
    std::array<int16_t, 15> placed{};        // slot fitted when not 0
    std::array<int16_t, 15> part_numbers{};  // part number 0..14 of each slot
    int16_t held_slot = 0;
    bool dragging = false;
};

// The part number fitted at each step of the assembly.
extern const std::array<int16_t, 15> kAssemblyOrder;

class PartsPuzzle final : public BasicSceneLogic {
public:
    PartsPuzzle();

    const PartsPuzzleState& state() const { return s_; }
    PartsPuzzleState& state_mut() { return s_; }

    void enter(EngineHost& host) override;
    void leave(EngineHost& host) override;
    void pointer_moved(EngineHost& host, int32_t x, int32_t y) override;
    void button_down(EngineHost& host, const InputEvent& event) override;
    void button_up(EngineHost& host, const InputEvent& event) override;
    void script_function(EngineHost& host, int32_t n, int32_t arg) override;
    void layout_strip(EngineHost& host) override;
    void cancel_drag(EngineHost& host) override;
    void key_down(EngineHost& host, const InputEvent& event) override;
    void key_up(EngineHost& host, const InputEvent& event) override;
    bool input_blocked(EngineHost& host) override;
    bool finished() const override;
    void on_win(EngineHost& host) override;
    void movie_finished(EngineHost& host) override;
    void scroll_by(EngineHost& host, int32_t dx, int32_t dy) override;

    std::optional<ObjectId> part_object(EngineHost& host, size_t slot) const;
    // The unplaced slots in tray order.
    std::vector<size_t> tray_slots() const;
    // The first assembly step whose part is not fitted; none when all are.
    std::optional<size_t> first_missing_part() const;
    void layout_tray(EngineHost& host);
    void show_part_marker(EngineHost& host);

private:
    int32_t part_width(EngineHost& host, size_t slot) const;
    void drop(EngineHost& host, int32_t x, int32_t y);
    void grab(EngineHost& host, int32_t x, int32_t y);

    PartsPuzzleState s_;
};

std::unique_ptr<SceneLogic> new_cbpuzb01_scene(std::string_view name, int16_t area, int16_t game);

}  // namespace vask
