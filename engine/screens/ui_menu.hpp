// The in-game menu: Escape in a game scene opens five rows over the paused
// scene (resume, help page, restart, leave to the area, main menu; the last
// three ask first), and the help page, a full-screen picture with a narration
// script.
#pragma once

#include <cstdint>
#include <optional>

namespace vask {

class World;
struct GameMenu;

// Opens the menu (pausing the game) when it is closed, closes it otherwise.
void toggle_game_menu(World& world);

// Selects the row under the screen point (none when off every row); a newly
// selected row plays the hover sound. Nothing while the help page shows.
void menu_hover(World& world, float x, float y);
// The arrow keys: next wraps 4 -> 0, previous 0 -> 4; nothing selected
// starts at 0. Both play the hover sound, changed or not.
void menu_select_next(World& world);
void menu_select_previous(World& world);
// The first row whose box holds the screen point.
std::optional<uint16_t> menu_row_at(const GameMenu& menu, float x, float y);

// Carries out a row: 0 resume, 1 help page, 2..4 ask before restarting,
// leaving to the area or going to the main menu.
void activate_menu_item(World& world, uint16_t row);
// The confirmed row's action on "yes", then the menu closes.
void carry_out_menu_action(World& world);

// Takes the help page away (and the menu with it when the page asked to).
void close_help_page(World& world);
// Hides the menu now; update_ui closes it at the start of the next frame.
void request_menu_close(World& world);
bool menu_is_open(World& world);

// The game's own pointer shows unless a script runs with the menu closed.
void update_cursor_visibility(World& world);

// The focus hook: form objects lay themselves out again and the scene
// logic's animations resume.
void refresh_scene(World& world);

}  // namespace vask
