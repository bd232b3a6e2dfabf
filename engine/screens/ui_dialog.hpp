// The yes/no dialog: opened by the game state's questions (the ask hook), by
// the scene logic's end dialog, and by the menu's confirmations.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vask {

class World;

// The ask hook: question kind 0..8 shown with its line of "Text/generic"
// (0 quit, 1 and 2 the users' questions).
void open_dialog(World& world, uint8_t kind);

// Opens (or replaces) the dialog with a text and no question kind; traces
// "dialog {}" every time.
void show_dialog_text(World& world, std::string_view text);

// The dialog's text, taken out of UiState and UiRequest (empty when none).
std::string take_dialog_text(World& world);

// The button under the screen point: 0 yes, 1 no, kNoChoice none.
uint16_t dialog_button_at(World& world, float x, float y);

}  // namespace vask
