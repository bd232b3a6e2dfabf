// Keyboard keys, named by their physical position as on a US layout
// (`KeyA`, `Digit1`, `Enter`, `NumpadEnter`, `ArrowUp`, `AltLeft`, ...).
#pragma once

#include <cstdint>
#include <string_view>

namespace vask {

// The one list behind both the KeyCode enum and the name table: a user passes a one-argument macro
// as X and gets one expansion per key. Order fixes the numbers, KeyA 0, KeyB 1, KeyZ 25, Digit0
// 26, so a key inserted in the middle renumbers those after it, while enum and table stay in step.
#define VASK_KEY_CODES(X)                                                                                              \
    X(KeyA)                                                                                                            \
    X(KeyB) X(KeyC) X(KeyD) X(KeyE) X(KeyF) X(KeyG) X(KeyH) X(KeyI) X(KeyJ) X(KeyK) X(KeyL) X(KeyM) X(KeyN) X(KeyO)    \
        X(KeyP) X(KeyQ) X(KeyR) X(KeyS) X(KeyT) X(KeyU) X(KeyV) X(KeyW) X(KeyX) X(KeyY) X(KeyZ) X(Digit0) X(Digit1)    \
            X(Digit2) X(Digit3) X(Digit4) X(Digit5) X(Digit6) X(Digit7) X(Digit8) X(Digit9) X(Enter) X(Space)          \
                X(Escape) X(Backspace) X(Tab) X(Delete) X(Insert) X(Home) X(End) X(PageUp) X(PageDown) X(ArrowUp)      \
                    X(ArrowDown) X(ArrowLeft) X(ArrowRight) X(ShiftLeft) X(ShiftRight) X(ControlLeft) X(ControlRight)  \
                        X(AltLeft) X(AltRight) X(SuperLeft) X(SuperRight) X(CapsLock) X(Minus) X(Equal) X(BracketLeft) \
                            X(BracketRight) X(Backslash) X(Semicolon) X(Quote) X(Backquote) X(Comma) X(Period)         \
                                X(Slash) X(Numpad0) X(Numpad1) X(Numpad2) X(Numpad3) X(Numpad4) X(Numpad5) X(Numpad6)  \
                                    X(Numpad7) X(Numpad8) X(Numpad9) X(NumpadEnter) X(NumpadAdd) X(NumpadSubtract)     \
                                        X(NumpadMultiply) X(NumpadDivide) X(NumpadDecimal) X(NumLock) X(F1) X(F2)      \
                                            X(F3) X(F4) X(F5) X(F6) X(F7) X(F8) X(F9) X(F10) X(F11) X(F12)             \
                                                X(PrintScreen) X(ScrollLock) X(Pause)

// Unidentified follows the list, so its value equals the size of the name table; key_name finds it
// out of range there and returns the fallback name. A key added after it, outside the list, would
// have no name.
enum class KeyCode : uint16_t {
#define VASK_KEY_ENUM(name) name,
    VASK_KEY_CODES(VASK_KEY_ENUM)
#undef VASK_KEY_ENUM
        Unidentified,
};

// Its numbers overlap KeyCode's, but the distinct type gives the mouse a ButtonInput resource of
// its own.
enum class MouseButton : uint8_t { Left, Right, Middle, Back, Forward };

// "KeyA", "Enter", ...; "Unidentified" for anything else.
std::string_view key_name(KeyCode key);
// The key of that name (exact spelling), or Unidentified.
KeyCode key_from_name(std::string_view name);

}  // namespace vask
