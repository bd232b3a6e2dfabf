// The dg area's balance puzzle: fifteen booty items of weights 1 to 5 stand
// on a shelf; the player drags them onto the two pans of a scale (eight slots
// each). The scale tilts toward the heavier pan by up to five steps of 12
// pixels. Solved when all fifteen stand on the pans and both weigh 23.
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

inline constexpr size_t kBootyItems = 15;
inline constexpr size_t kPanSlots = 8;

// Item n's weight (0..14).
int16_t booty_weight(size_t item);
// "booty1".."booty15" for items 0..14.
std::string booty_name(size_t item);

struct BalanceState {
    std::optional<ObjectId> carried;
    std::optional<ObjectId> tilt_sign;  // the "left{}"/"right{}" sign on show
    std::array<int16_t, kPanSlots> left_pan;
    std::array<int16_t, kPanSlots> right_pan;
    LogicPos3 return_pos;                           // shelf place of the carried item; (-1, -1, -1) from a pan
    std::array<int16_t, kBootyItems> item_state{};  // 0 on the shelf, 1 on a pan
    int16_t carried_item = 0;
    int16_t shelf_start = 0;  // the item the shelf row begins with
    bool dragging = false;

    BalanceState()
    {
        left_pan.fill(-1);
        right_pan.fill(-1);
    }
};

class BalancePuzzle final : public BasicSceneLogic {
public:
    BalancePuzzle();

    const BalanceState& state() const { return s_; }
    BalanceState& state_mut() { return s_; }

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
    // Shows the tilt of the scale and places the pans' items; the weight difference.
    int16_t show_weight(EngineHost& host);
    int16_t pan_weight(bool right) const;

private:
    void pick_up(EngineHost& host, ObjectId object, size_t item, const LogicPos3& at, int32_t x, int32_t y);
    void put_back(EngineHost& host);

    BalanceState s_;
};

std::unique_ptr<SceneLogic> new_dgpuzb01_scene(std::string_view name, int16_t area, int16_t game);

}  // namespace vask
