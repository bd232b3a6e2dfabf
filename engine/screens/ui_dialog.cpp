/*
 * Opens, closes and hit-tests the yes/no dialog. Its text is held twice, in UiState and in
 * UiRequest, and both copies are set and cleared together because update_ui compares them each
 * frame.
 */
#include "engine/screens/ui_dialog.hpp"

#include <fmt/format.h>

#include <array>

#include "base/arith.hpp"
#include "engine/core/trace.hpp"
#include "engine/screens/ui.hpp"
#include "platform/app.hpp"

namespace vask {

namespace {

// The line of "Text/generic" each question kind shows.
constexpr std::array<size_t, 9> kQuestionLines{41, 42, 47, 9, 5, 9, 5, 4, 8};

}  // namespace

void open_dialog(World& world, uint8_t kind)
{
    const size_t line = kind < kQuestionLines.size() ? kQuestionLines[kind] : kQuestionLines[0];
    show_dialog_text(world, text_line(world, line));
    UiState& ui = world.resource<UiState>();
    // Set last, because show_dialog_text resets the kind to kNoQuestion.
    if (ui.dialog_text) ui.dialog_kind = kind;
}

void show_dialog_text(World& world, std::string_view text)
{
    trace_event(world, fmt::format("dialog {}", text));
    UiState& ui = world.resource<UiState>();
    ui.dialog_text = std::string(text);
    ui.dialog_choice = kNoChoice;
    ui.dialog_kind = kNoQuestion;
    world.resource<UiRequest>().dialog_text = std::string(text);
}

std::string take_dialog_text(World& world)
{
    std::optional<std::string> text = std::exchange(world.resource<UiState>().dialog_text, std::nullopt);
    // A request left here would make update_ui open the dialog again.
    world.resource<UiRequest>().dialog_text.reset();
    return text.value_or(std::string{});
}

uint16_t dialog_button_at(World& world, float x, float y)
{
    const int32_t px = saturating_cast<int32_t>(x), py = saturating_cast<int32_t>(y);
    if (py < 260 || py > 283) return kNoChoice;
    const auto [x1, w1, x2, w2] = layout_dialog_buttons(world);
    // The right edge is excluded: left 200 and width 40 cover 200 to 239. The 64-bit sum cannot
    // overflow.
    const auto on = [&](int32_t left, int32_t width) { return px >= left && int64_t{px} < int64_t{left} + width; };
    if (on(x1, w1)) return 0;
    if (on(x2, w2)) return 1;
    return kNoChoice;
}

}  // namespace vask
