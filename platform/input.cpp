/*
 * Turns the raw events queued since the last call into button states, a cursor position and
 * messages. The order matters: old just-pressed and just-released marks are dropped, the events
 * are applied in arrival order, and the queue is emptied. Button and cursor changes are stored in
 * resources, while wheel and text events are passed on as messages.
 */
#include "platform/input.hpp"

#include "platform/ecs.hpp"

namespace vask {

void collect_input(World& world)
{
    auto& keys = world.resource<ButtonInput<KeyCode>>();
    auto& mouse = world.resource<ButtonInput<MouseButton>>();
    auto& cursor = world.resource<CursorPosition>();
    auto& queue = world.resource<InputQueue>();
    // Clearing before the loop lets the marks made below last until the next call. Held buttons
    // are kept. A key that goes down and up within one batch ends up not held but marked both just
    // pressed and just released, so a quick tap is not lost.
    keys.clear();
    mouse.clear();
    for (RawInput& ev : queue.events) {
        switch (ev.kind) {
            case RawInput::Kind::KeyDown:
                // Unidentified stands for no particular key, so holding it would mix different
                // unknown keys into one state. The release below needs no such test, as releasing
                // a button that is not held does nothing.
                if (ev.key != KeyCode::Unidentified) keys.press(ev.key);
                break;
            case RawInput::Kind::KeyUp:
                keys.release(ev.key);
                break;
            case RawInput::Kind::MouseDown:
                mouse.press(ev.button);
                break;
            case RawInput::Kind::MouseUp:
                mouse.release(ev.button);
                break;
            case RawInput::Kind::CursorMoved:
                // Several moves in one batch leave the last position; the ones between are not
                // kept.
                cursor.position = ev.value;
                break;
            case RawInput::Kind::CursorLeft:
                cursor.position.reset();
                break;
            case RawInput::Kind::Wheel:
                // One message per event, not a sum, so readers add up the amounts themselves if
                // they want a total.
                world.write_message(MouseWheel{ev.value.x, ev.value.y});
                break;
            case RawInput::Kind::Text:
                // Moves the string out of the queued event, which is why the loop takes a
                // non-const reference. The event is discarded below.
                world.write_message(ReceivedCharacter{std::move(ev.text)});
                break;
        }
    }
    // Without this the same events would be applied again on the next call.
    queue.events.clear();
}

}  // namespace vask
