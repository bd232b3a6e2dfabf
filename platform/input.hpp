// Input state the game reads each frame. Everything is writable so the test
// harness can inject input and the movie player can clear it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <glm/glm.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/keycodes.hpp"

namespace vask {

// Held, newly pressed and newly released buttons. Sets iterate in the order
// the buttons were pressed (or released) this frame.
template <class T>
class ButtonInput {
public:
    // A button that is not held becomes held and just pressed.
    void press(T b)
    {
        if (pressed(b)) return;
        held_.push_back(b);
        just_pressed_.push_back(b);
    }
    // A held button stops being held and becomes just released.
    void release(T b)
    {
        auto it = std::find(held_.begin(), held_.end(), b);
        if (it == held_.end()) return;
        held_.erase(it);
        just_released_.push_back(b);
    }
    void release_all()
    {
        while (!held_.empty()) release(held_.front());
    }
    bool pressed(T b) const { return contains(held_, b); }
    bool any_pressed(std::initializer_list<T> bs) const
    {
        return std::any_of(bs.begin(), bs.end(), [&](T b) { return pressed(b); });
    }
    bool just_pressed(T b) const { return contains(just_pressed_, b); }
    bool any_just_pressed(std::initializer_list<T> bs) const
    {
        return std::any_of(bs.begin(), bs.end(), [&](T b) { return just_pressed(b); });
    }
    bool just_released(T b) const { return contains(just_released_, b); }
    // Forgets one button's just-pressed / just-released marks.
    void clear_just_pressed(T b) { std::erase(just_pressed_, b); }
    void clear_just_released(T b) { std::erase(just_released_, b); }
    // Forgets every just-pressed and just-released mark (start of each frame).
    void clear()
    {
        just_pressed_.clear();
        just_released_.clear();
    }
    // Forgets everything, held buttons included.
    void reset_all()
    {
        held_.clear();
        clear();
    }
    const std::vector<T>& get_pressed() const { return held_; }
    const std::vector<T>& get_just_pressed() const { return just_pressed_; }
    const std::vector<T>& get_just_released() const { return just_released_; }

private:
    static bool contains(const std::vector<T>& v, T b) { return std::find(v.begin(), v.end(), b) != v.end(); }
    std::vector<T> held_;
    std::vector<T> just_pressed_;
    std::vector<T> just_released_;
};

// The pointer over the primary window in logical pixels (origin top-left);
// none while it is outside the window.
struct CursorPosition {
    std::optional<glm::vec2> position{};
};

// Messages written by the input system.
struct MouseWheel {
    float x = 0;
    float y = 0;  // positive away from the user
};
// One typed character (after keyboard layout and composition), UTF-8.
struct ReceivedCharacter {
    std::string text{};
};

// Raw input waiting for the input system (PreUpdate): the window backend
// appends what the system reported; tests may append their own.
struct RawInput {
    enum class Kind : uint8_t { KeyDown, KeyUp, MouseDown, MouseUp, CursorMoved, CursorLeft, Wheel, Text };
    Kind kind = Kind::KeyDown;
    KeyCode key = KeyCode::Unidentified;
    MouseButton button = MouseButton::Left;
    glm::vec2 value{0, 0};  // cursor position (logical pixels) or wheel amounts
    std::string text{};

    static RawInput key_down(KeyCode k) { return make(Kind::KeyDown, k); }
    static RawInput key_up(KeyCode k) { return make(Kind::KeyUp, k); }
    static RawInput mouse_down(MouseButton b) { return make(Kind::MouseDown, KeyCode::Unidentified, b); }
    static RawInput mouse_up(MouseButton b) { return make(Kind::MouseUp, KeyCode::Unidentified, b); }
    static RawInput cursor_moved(glm::vec2 p) { return make(Kind::CursorMoved, KeyCode::Unidentified, {}, p); }
    static RawInput cursor_left() { return make(Kind::CursorLeft); }
    static RawInput wheel(float x, float y) { return make(Kind::Wheel, KeyCode::Unidentified, {}, {x, y}); }
    static RawInput typed(std::string t)
    {
        RawInput r = make(Kind::Text);
        r.text = std::move(t);
        return r;
    }

private:
    static RawInput make(Kind kind, KeyCode k = KeyCode::Unidentified, MouseButton b = MouseButton::Left,
                         glm::vec2 v = {0, 0})
    {
        RawInput r;
        r.kind = kind;
        r.key = k;
        r.button = b;
        r.value = v;
        return r;
    }
};
struct InputQueue {
    std::vector<RawInput> events{};
};

class World;

// PreUpdate: clears last frame's just-pressed/released marks, then applies the
// queued raw input to the button states, the cursor and the messages.
void collect_input(World& world);

}  // namespace vask
