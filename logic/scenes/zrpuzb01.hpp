// The zr area's costume puzzle: fifteen costume pieces lie on a shelf along
// the lower edge; the player drags each onto its place in the picture, piece
// 10 onto Trevolt, who then wears his outfit. The shelf shows what fits in
// 570 pixels and turns with the arrow buttons (functions 20 and 30).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "logic/engine_host.hpp"
#include "logic/scene_logic.hpp"

namespace vask {

inline constexpr size_t kCostumePieces = 15;

// The object name of piece index k (0..14): "prop01".."prop15".
std::string costume_piece_name(size_t k);

struct CostumeState {
    std::optional<ObjectId> held_piece;
    float held_home_x = 0, held_home_y = 0, held_home_z = 0;  // where the held piece was picked up
    int16_t shelf_offset = 0;                                 // the piece the shelf starts from
    std::array<int16_t, kCostumePieces> placed{};             // non-zero once in place
    int16_t held_index = 0;
    bool dragging = false;
    // Each piece's place as the scene puts it, taken before the shelf moves the pieces away.
    std::array<std::optional<ObjectRect>, kCostumePieces> places{};
    std::array<float, kCostumePieces> place_z{};
};

class CostumePuzzle final : public BasicSceneLogic {
public:
    CostumePuzzle();

    const CostumeState& state() const { return s_; }
    CostumeState& state_mut() { return s_; }

    void enter(EngineHost& host) override;
    void pointer_moved(EngineHost& host, int32_t x, int32_t y) override;
    void button_down(EngineHost& host, const InputEvent& event) override;
    void button_up(EngineHost& host, const InputEvent& event) override;
    void cancel_drag(EngineHost& host) override;
    // Functions 20 and 30 turn the shelf back and on.
    void script_function(EngineHost& host, int32_t a, int32_t b) override;
    void layout_strip(EngineHost& host) override;
    void key_down(EngineHost& host, const InputEvent& event) override;
    void key_up(EngineHost& host, const InputEvent& event) override;
    bool input_blocked(EngineHost& host) override;
    bool finished() const override;
    void on_win(EngineHost& host) override;

    void layout_shelf(EngineHost& host);

private:
    std::optional<size_t> piece_under(EngineHost& host, int32_t x, int32_t y);
    void pick_up(EngineHost& host, int32_t x, int32_t y);
    void drop(EngineHost& host, int32_t x, int32_t y);
    void return_held(EngineHost& host, ObjectId held);
    void placed_steps(EngineHost& host);

    CostumeState s_;
};

std::unique_ptr<SceneLogic> new_zrpuzb01_scene(std::string_view name, int16_t area, int16_t game);

}  // namespace vask
