/*
 * Checks input from three sides: the held and just-changed state of a button set on its own, the
 * path from queued raw events to resources and messages in a headless app, and the mapping of key
 * names and SDL scancodes. Raw events wait in InputQueue until app->update() handles them, and
 * each update also ends the just-pressed and just-released state of the frame before.
 */
#include "platform/input.hpp"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include "platform/sdl/sdl_backend.hpp"
#include "tests/platform/media_fixture.hpp"

namespace vask {
namespace {

TEST(ButtonInput, press_and_release_follow_held_state)
{
    ButtonInput<KeyCode> k;
    k.press(KeyCode::KeyA);
    k.press(KeyCode::KeyA);  // already held: not pressed again
    EXPECT_EQ(k.get_just_pressed(), std::vector<KeyCode>{KeyCode::KeyA});
    k.release(KeyCode::KeyB);  // not held: nothing
    EXPECT_TRUE(k.get_just_released().empty());
    // Ends the just-pressed state but keeps the key held, as happens between two frames.
    k.clear();
    EXPECT_TRUE(k.pressed(KeyCode::KeyA));
    EXPECT_FALSE(k.just_pressed(KeyCode::KeyA));
    k.release(KeyCode::KeyA);
    EXPECT_TRUE(k.just_released(KeyCode::KeyA));
    k.press(KeyCode::Enter);
    // Unlike clear, this also forgets held keys. Enter is both held and just pressed at this
    // point, so both lists have something to lose.
    k.reset_all();
    EXPECT_TRUE(k.get_pressed().empty());
    EXPECT_TRUE(k.get_just_pressed().empty());
}

TEST(InputSystem, just_pressed_lasts_one_frame_and_order_is_press_order)
{
    auto app = test::headless_app();
    World& w = app->world();
    auto& q = w.resource<InputQueue>().events;
    q.push_back(RawInput::key_down(KeyCode::Digit2));
    q.push_back(RawInput::key_down(KeyCode::KeyQ));
    q.push_back(RawInput::mouse_down(MouseButton::Left));
    q.push_back(RawInput::cursor_moved({100, 50}));
    q.push_back(RawInput::wheel(0, -1));
    q.push_back(RawInput::typed("é"));
    MessageReader<MouseWheel> wheel;
    MessageReader<ReceivedCharacter> chars;
    app->update();
    // These references are used across the later updates, so the updates must change the resources
    // in place and not replace them with new objects.
    const auto& keys = w.resource<const ButtonInput<KeyCode>>();
    const auto& mouse = w.resource<const ButtonInput<MouseButton>>();
    EXPECT_EQ(keys.get_just_pressed(), (std::vector<KeyCode>{KeyCode::Digit2, KeyCode::KeyQ}));
    EXPECT_TRUE(mouse.just_pressed(MouseButton::Left));
    EXPECT_EQ(w.resource<const CursorPosition>().position, glm::vec2(100, 50));
    EXPECT_EQ(wheel.read_all(w).at(0).y, -1.0f);
    EXPECT_EQ(chars.read_all(w).at(0).text, "é");

    w.resource<InputQueue>().events.push_back(RawInput::key_up(KeyCode::KeyQ));
    w.resource<InputQueue>().events.push_back(RawInput::cursor_left());
    app->update();
    EXPECT_TRUE(keys.get_just_pressed().empty());
    EXPECT_TRUE(keys.pressed(KeyCode::Digit2));
    EXPECT_TRUE(keys.just_released(KeyCode::KeyQ));
    EXPECT_TRUE(mouse.pressed(MouseButton::Left));
    EXPECT_FALSE(mouse.just_pressed(MouseButton::Left));
    // Once the cursor leaves the window the position is empty and does not keep its last value.
    EXPECT_FALSE(w.resource<const CursorPosition>().position.has_value());

    // No events are queued for this frame, yet the release from the last one must still end.
    app->update();
    EXPECT_FALSE(keys.just_released(KeyCode::KeyQ));
}

TEST(KeyCodes, names_and_scancodes)
{
    EXPECT_EQ(key_name(KeyCode::NumpadEnter), "NumpadEnter");
    EXPECT_EQ(key_from_name("AltLeft"), KeyCode::AltLeft);
    // Names match by exact case, and an unknown name gives Unidentified.
    EXPECT_EQ(key_from_name("altleft"), KeyCode::Unidentified);
    // SDL numbers the digits 1 to 9 and then 0, on the main row and on the keypad, so 0 needs its
    // own row beside the ends of the range. The last row is a key without a mapping.
    const struct {
        int scancode;
        KeyCode key;
    } table[] = {
        {SDL_SCANCODE_A, KeyCode::KeyA},
        {SDL_SCANCODE_Z, KeyCode::KeyZ},
        {SDL_SCANCODE_0, KeyCode::Digit0},
        {SDL_SCANCODE_1, KeyCode::Digit1},
        {SDL_SCANCODE_9, KeyCode::Digit9},
        {SDL_SCANCODE_RETURN, KeyCode::Enter},
        {SDL_SCANCODE_KP_ENTER, KeyCode::NumpadEnter},
        {SDL_SCANCODE_KP_0, KeyCode::Numpad0},
        {SDL_SCANCODE_KP_9, KeyCode::Numpad9},
        {SDL_SCANCODE_F12, KeyCode::F12},
        {SDL_SCANCODE_UP, KeyCode::ArrowUp},
        {SDL_SCANCODE_RALT, KeyCode::AltRight},
        {SDL_SCANCODE_ESCAPE, KeyCode::Escape},
        {SDL_SCANCODE_SPACE, KeyCode::Space},
        {SDL_SCANCODE_APP1, KeyCode::Unidentified},
    };
    for (const auto& t : table) EXPECT_EQ(key_from_scancode(t.scancode), t.key) << t.scancode;
}

}  // namespace
}  // namespace vask
