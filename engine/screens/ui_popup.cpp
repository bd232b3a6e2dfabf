/*
 * Drives the item popup with two small state machines that share UiState. popup_phase moves the
 * panel (0 hidden, 1 rising, 2 up, 3 falling), and the popup variant follows the voices from
 * Congrats through Name to None. start_requested_popup sets both going from UiRequest, and the end
 * of the voice chain starts the fall. Once the panel is out of sight the request is cleared and
 * the scene logic gets its result.
 */
#include "engine/screens/ui_popup.hpp"

#include <fmt/format.h>

#include <array>

#include "base/arith.hpp"
#include "engine/core/trace.hpp"
#include "engine/logic_host/logic_slot.hpp"
#include "engine/screens/ui.hpp"
#include "engine/state/game_state.hpp"
#include "engine/world_engine/random.hpp"
#include "engine/world_engine/sounds.hpp"
#include "platform/app.hpp"

namespace vask {

namespace {

constexpr std::array<const char*, 5> kBanks{"props", "gear", "gadgets", "booty", "parts"};
constexpr int16_t kBelowScreen = 480;  // top of the panel just out of sight
constexpr int16_t kUp = 420;
constexpr float kBlinkSecs = 0.15f;
constexpr float kPixelsPerMs = 0.1f;

// Drops the voice chain and sends the panel down; phase 0 stays 0, so a hidden panel does not
// start falling.
void start_fall(UiState& ui)
{
    ui.popup = popup::None{};
    if (ui.popup_phase != 0) ui.popup_phase = 3;
}

// A missing GameState counts as sound on.
bool sound_off(World& world)
{
    const GameState* game = world.get_resource<const GameState>();
    return game && game->option(GameOption::Sound) == 0;
}

}  // namespace

void start_requested_popup(World& world)
{
    const auto request = world.resource<const UiRequest>().item_popup;
    if (!request) return;
    const auto [bank, item, owned] = *request;
    UiState& ui = world.resource<UiState>();
    // The request stays in UiRequest until the panel has fallen, so repeated calls meet it again;
    // a matching bank and item leaves the running popup alone.
    if (ui.popup_item == std::pair{bank, item}) return;

    trace_event(world, fmt::format("item popup {} {} owned {}", bank, item, owned != 0));
    ui.popup = popup::None{};
    ui.popup_y = kBelowScreen;
    ui.popup_blink_time = 0.0f;
    ui.popup_item = std::pair{bank, item};
    ui.popup_phase = 1;
    ui.popup_x = 540;
    ui.popup_top = kBelowScreen;
    ui.popup_frame = 0;
    world.resource<UiRequest>().item_popup = std::tuple{bank, item, owned};

    // A negative bank wraps to a large index (-1 becomes 65535), so one comparison rejects both
    // ends. The panel still rises then, but without a voice.
    const auto bank_index = static_cast<uint16_t>(bank);
    if (bank_index >= kBanks.size()) return;
    const std::string bank_name = kBanks[bank_index];
    std::string voice;
    if (owned)
        voice = (logic_random(world) & 1) == 0 ? "congrats5" : "congrats3";
    else
        voice = std::array{"congrats1", "congrats2", "congrats4"}[logic_random(world) % 3];
    play_logic_sound(world, voice, bank_name, false);
    UiPopup chain = popup::None{};
    // Only a voice that really started gets a chain; otherwise the popup stays None and the panel
    // leaves soon after reaching the top. Item 4 gives "name05".
    if (sound_entity_playing(world, voice))
        chain = popup::Congrats{voice, bank_name, fmt::format("name{:02}", int32_t{item} + 1)};
    trace_event(world, fmt::format("item popup voice {}", popup_debug(chain)));
    world.resource<UiState>().popup = std::move(chain);
}

void step_popup_voices(World& world)
{
    UiState& ui = world.resource<UiState>();
    if (const auto* congrats = std::get_if<popup::Congrats>(&ui.popup)) {
        if (sound_entity_playing(world, congrats->name)) return;
        // Copied because assigning ui.popup below destroys the value that congrats points to.
        const popup::Congrats done = *congrats;
        play_logic_sound(world, done.next, done.bank, false);
        const bool playing = sound_entity_playing(world, done.next);
        trace_event(world, fmt::format("item popup name {} playing {}", done.next, playing));
        UiState& now = world.resource<UiState>();
        if (playing)
            now.popup = popup::Name{done.next};
        else
            start_fall(now);
    } else if (const auto* name = std::get_if<popup::Name>(&ui.popup)) {
        if (!sound_entity_playing(world, name->voice)) start_fall(ui);
    }
}

void step_popup_motion(World& world, float frame_ms)
{
    UiState& ui = world.resource<UiState>();
    if (ui.popup_phase == 0) return;
    if (ui.popup_phase == 1 || ui.popup_phase == 2) {
        ui.popup_blink_time += 0.001f * frame_ms;
        if (ui.popup_blink_time >= kBlinkSecs) {
            ui.popup_blink_time = 0.0f;
            ui.popup_frame ^= 1;
            // The panel leaves at a picture change once nothing more is said.
            if (ui.popup_phase == 2 && (std::holds_alternative<popup::None>(ui.popup) || sound_off(world)))
                ui.popup_phase = 3;
        }
    }
    if (ui.popup_phase == 1) {
        // popup_y keeps the fraction that the whole-pixel popup_top loses: a 16 ms frame moves 1.6
        // pixels. The 60 pixels from 480 to 420 take about 600 ms.
        ui.popup_y -= kPixelsPerMs * frame_ms;
        ui.popup_top = saturating_cast<int16_t>(ui.popup_y);
        if (ui.popup_top < kUp) {
            ui.popup_top = kUp;
            ui.popup_y = kUp;
            ui.popup_phase = 2;
        }
    } else if (ui.popup_phase == 3) {
        ui.popup_y += kPixelsPerMs * frame_ms;
        ui.popup_top = saturating_cast<int16_t>(ui.popup_y);
        if (ui.popup_top >= kBelowScreen) {
            ui.popup_phase = 0;
            trace_event(world, "item popup hidden");
            // Both are cleared before the scene logic is told, so a request made during that call
            // would not be wiped here.
            ui.popup_item.reset();
            world.resource<UiRequest>().item_popup.reset();
            scene_logic_dialog_result(world);
        }
    }
}

}  // namespace vask
