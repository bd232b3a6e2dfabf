// The gadget puzzle of the bc area: fifteen gadgets lie in a tray; the user
// drags each onto its own place in the scene, an object whose name ends in the
// gadget's number. A gadget on its place stays there; any other drop sends it
// back. Hotspots play a gadget's sound through numbered functions.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "logic/engine_host.hpp"
#include "logic/scene_logic.hpp"

namespace vask {

struct GadgetPuzzleState {
    std::string last_sound;  // the gadget sound played last, stopped before the next
    std::optional<ObjectId> held_gadget;
    std::array<int16_t, 16> placed{};  // gadget n (1..15) on its place when not 0; entry 0 unused
    float home_x = 0;                  // where the held gadget was picked up
    float home_y = 0;
    float home_z = 0;
    int16_t tray_start = 0;
    int16_t held_slot = 0;  // slot s holds gadget s + 1
    bool dragging = false;
};

// The place number a place object's name ends in: its last two characters
// read as a signed decimal (leading blanks skipped), 0 when they hold none.
int32_t gadget_place_number(std::string_view name);

class GadgetPuzzle final : public BasicSceneLogic {
public:
    GadgetPuzzle();

    const GadgetPuzzleState& state() const { return s_; }
    GadgetPuzzleState& state_mut() { return s_; }

    void enter(EngineHost& host) override;
    void pointer_moved(EngineHost& host, int32_t x, int32_t y) override;
    void button_down(EngineHost& host, const InputEvent& event) override;
    void button_up(EngineHost& host, const InputEvent& event) override;
    void script_function(EngineHost& host, int32_t n, int32_t arg) override;
    void layout_strip(EngineHost& host) override;
    // Gadget n (0..15) is not placed yet; false for any other n.
    bool condition(EngineHost& host, int32_t n, int32_t arg) override;
    void cancel_drag(EngineHost& host) override;
    void key_down(EngineHost& host, const InputEvent& event) override;
    void key_up(EngineHost& host, const InputEvent& event) override;
    bool input_blocked(EngineHost& host) override;
    bool finished() const override;
    void on_win(EngineHost& host) override;

    std::vector<size_t> gadget_tray_slots() const;
    std::optional<size_t> gadget_at(EngineHost& host, int32_t x, int32_t y) const;
    void layout_gadget_tray(EngineHost& host);

private:
    bool busy(EngineHost& host) const;
    void send_gadget_home(EngineHost& host);
    void record_and_leave(EngineHost& host);

    GadgetPuzzleState s_;
};

std::unique_ptr<SceneLogic> new_bcpuzb01_scene(std::string_view name, int16_t area, int16_t game);

}  // namespace vask
