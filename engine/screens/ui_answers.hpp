// The dialog's buttons under the pointer, and where a click's answer goes:
// the game state's questions, the menu's confirmations, the scene logic's
// end dialog, or the quit from the title menu.
#pragma once

namespace vask {

class World;

// The pointer moved over an active dialog: highlights the button under it,
// with the hover sound when it is a new one.
void dialog_hover(World& world);
// A left press on an active dialog: answers it when it hit a button.
void dialog_click(World& world);

}  // namespace vask
