// The dressing puzzle of the kf area: the character changes behind a screen
// into five outfits in turn. Fifteen clothing pieces, three per outfit, lie in
// a tray in a random order; the user drags the wanted outfit's pieces onto the
// screen, and after the third the character comes out in the outfit, poses
// and speaks. The first outfit is always outfit 0; the others follow at random.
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

enum class DressState : int16_t {
    Start = 0,         // an outfit begins: walk to the screen
    ToScreen = 1,      // walking to the screen
    Dressing = 2,      // behind the screen, pieces may be dropped
    WalkingOut = 3,    // came out in the new outfit
    TurningFront = 4,  // turning to face the user
    Posing = 5,
    Done = 6,
};

struct DressingPuzzleState {
    std::optional<ObjectId> held_piece;
    std::optional<ObjectId> character;
    std::optional<ObjectId> screen_object;
    std::optional<ObjectId> enter_anim;
    std::optional<ObjectId> change_anim;
    std::optional<ObjectId> exit_anim;
    std::optional<ObjectId> idle_anim;
    float home_x = 0;  // where the held piece was picked up
    float home_y = 0;
    float home_z = 0;
    float outfit_timer = 0;  // s left of the finished outfit's pose
    int16_t tray_start = 0;
    std::array<int16_t, 15> placed{};         // slot put on when not 0
    std::array<int16_t, 15> piece_numbers{};  // piece number 0..14 of each slot
    int16_t held_slot = 0;
    DressState dress_state = DressState::Start;
    int16_t outfit_step = 0;     // outfits finished, 0..5
    int16_t correct_pieces = 0;  // pieces of the current outfit put on
    std::array<int16_t, 5> outfit_order{};
    bool dragging = false;
};

class DressingPuzzle final : public BasicSceneLogic {
public:
    DressingPuzzle();

    const DressingPuzzleState& state() const { return s_; }
    DressingPuzzleState& state_mut() { return s_; }

    void enter(EngineHost& host) override;
    void update(EngineHost& host, float dt_ms) override;
    void anim_ended(EngineHost& host, std::string_view actor, std::string_view event) override;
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

    // The outfit wanted now, 0..4.
    size_t wanted_outfit() const;
    std::optional<ObjectId> gear_object(EngineHost& host, size_t slot) const;
    std::vector<size_t> gear_tray_slots() const;
    // The unplaced piece under a point: its slot and object.
    std::optional<std::pair<size_t, ObjectId>> gear_at(EngineHost& host, int32_t x, int32_t y) const;
    void layout_gear_tray(EngineHost& host);
    void show_outfit_hint(EngineHost& host);

private:
    size_t tray_first() const;
    void send_piece_home(EngineHost& host);
    void record_and_leave(EngineHost& host);
    void show_idle_after_change(EngineHost& host);

    DressingPuzzleState s_;
};

std::unique_ptr<SceneLogic> new_kfpuzb01_scene(std::string_view name, int16_t area, int16_t game);

}  // namespace vask
