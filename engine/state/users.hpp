// Users, questions and quitting: the users file of six progress records, the
// current user, the flow step "user", asking the game's yes/no questions and
// ending the program.
#pragma once

#include <cstdint>

namespace vask {

class World;
struct GameState;

// OnEnter(Loading): chooses the users file on the first entry and loads the user.
void load_profiles_system(World& world);
// Loads slot `user_slot` into the progress; a failed read keeps the progress.
void load_user(GameState& state);
// Writes the progress into slot `user_slot`; WARN and false on failure (true
// also when there is no users file to write).
bool save_user(World& world, GameState& state);
// The flow step "user": 0..5 select a user, 10 and 20 ask questions.
void menu_command(World& world, int16_t n);
// Through the ask hook; without one, question 0 quits at once and others are dropped.
void ask_question(World& world, uint8_t question);
// Ends the app after this frame with success.
void request_quit(World& world);

}  // namespace vask
