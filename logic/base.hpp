// The services every game scene shares: message lines and the score tally,
// the per-frame base step and key handling, message dismissal, game results
// and high scores, collectibles, powerups and sparkles. They work on the
// scene's SceneBase and reach the engine only through the host.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "logic/engine_host.hpp"
#include "logic/scene_logic.hpp"

namespace vask {

// ---- per-area tables ----

// "zr", "kf", "bc", "dg", "cb" for area clamped to 0..4.
std::string_view area_code(int16_t area);
// Tag of the area's collectible objects ("PROP", "GEAR", "GADG", "BOOT", "PART").
std::string_view area_item_tag(int16_t area);
// Stem of the item objects' names: item i is the stem followed by i + 1.
std::string_view area_item_stem(int16_t area);
// The game text file that names the area's 15 items.
std::string_view area_item_text_file(int16_t area);
// The HUD icon sprite of a game.
std::string_view hud_icon_name(int16_t game, int16_t area);

// ---- scores ----

// score + points, summed in 32 bits and kept in 0..32000.
int16_t add_score(int16_t score, int32_t points);
// Shooting scenes' hit: 25 points and one more in the streak; every fifth hit
// in a row adds a further streak / 5 x 25.
void shooting_score_hit(SceneBase& base);

// ---- message lines, announcements, tally ----

// Top y of line n (1 = first) of a centred block of `count` lines.
int32_t message_line_y(int32_t n, int32_t count);
// Clears visible and flash of all five lines; their texts stay.
void hide_lines(SceneBase& base);
// message_time to 0 and the lines hidden.
void clear_messages(SceneBase& base);
// Line `id` of the scene's text table into message line n (0..4) of a block of `count`, shown `seconds`.
void set_text_line(SceneBase& base, EngineHost& host, size_t id, size_t n, int32_t count, float seconds);
// The same from the game's generic text table, with the line's flash flag.
void set_generic_text_line(SceneBase& base, EngineHost& host, size_t id, size_t n, int32_t count, float seconds,
                           bool flash);
// A running tally's pending points go into the score at once.
void flush_tally(SceneBase& base);
// Floating "+{points}" at (x, y); the points flow into the score over 1.5 s.
void start_score_tally(SceneBase& base, EngineHost& host, int16_t points, int16_t x, int16_t y);
// Announces round `number`; `cheer` asks for the cheering form (not for round 1).
void show_end_message(SceneBase& base, EngineHost& host, int16_t number, bool cheer);

// ---- base step, keys, dismissal ----

// Runs every clock of the base once per frame (dt in milliseconds). Calls the
// scene's intro_ended when the intro block runs out.
void scene_base_update(SceneLogic& scene, EngineHost& host, float dt_ms);

// What the key handler's first steps made of a key.
enum class KeyStep {
    IntroCut,        // the key ended the intro block
    MessageCleared,  // the key took the message lines away
    Action,          // Enter or space: the player's action key is due
    Ignored,         // any other key
};
// The first steps of the key handler: cuts the intro block (calling the
// scene's intro_ended) or clears shown lines; otherwise reports whether the
// key is an action key. Scenes that add steps to the key handler build on it.
KeyStep scene_key_prelude(SceneLogic& scene, EngineHost& host, const InputEvent& event);
// The default key handler: the prelude, then for Enter and space the
// player's action key followed by dismiss_message.
void scene_key_event(SceneLogic& scene, EngineHost& host, const InputEvent& event);
// A click: cuts the intro block, skips the wait before the end dialog, or
// takes the message lines away while the game is not finished.
void dismiss_message(SceneLogic& scene, EngineHost& host);
// The end dialog: generic line 16, then the half-closed bars.
void open_end_dialog(EngineHost& host);
// The view moved by (dx, dy): the host's point hook hears of it while the
// scene has players; running effect sprites and a shown floating score move along.
void scroll_scene_base(SceneBase& base, EngineHost& host, int32_t dx, int32_t dy);

// ---- results ----

void record_game_result(SceneBase& base, EngineHost& host);
void check_high_score(SceneBase& base, EngineHost& host);
// Called when the scene is left: keeps the best score and the collected count
// and writes the users file, once play has started.
void save_partial_result(const SceneBase& base, EngineHost& host);

// ---- collectibles ----

void setup_hud_icons(SceneBase& base, EngineHost& host);
void collect_item(SceneBase& base, EngineHost& host, size_t slot);
uint32_t hide_collected_items(EngineHost& host, int16_t area);
void load_item_texts(SceneBase& base, EngineHost& host);
// Round-based scenes' win: unless recorded, the item of slot max(round, 0),
// then the next round.
void round_scene_on_win(SceneBase& base, EngineHost& host);

// ---- powerups and sparkles ----

void apply_powerup(SceneBase& base, EngineHost& host, uint16_t kind);
void end_powerup(SceneBase& base, EngineHost& host);
void spawn_sparkle(SceneBase& base, EngineHost& host);
void stop_sparkles(SceneBase& base, EngineHost& host);

}  // namespace vask
