// The logic's requests to the user interface: the yes/no dialog and the item popup.
#include "engine/core/ui_requests.hpp"

#include "engine/world_engine/world_engine.hpp"
#include "platform/app.hpp"

namespace vask {

void WorldEngine::show_dialog(std::string_view text)
{
    world().resource<UiRequest>().dialog_text = std::string(text);
}

bool WorldEngine::dialog_open()
{
    return world().resource<const UiRequest>().dialog_text.has_value();
}

uint8_t WorldEngine::dialog_answer()
{
    // The logic's only readers test it for 0: no scene change pending.
    return world().resource<const UiRequest>().scene_change;
}

bool WorldEngine::item_popup_open()
{
    return world().resource<const UiRequest>().item_popup.has_value();
}

void WorldEngine::show_item_popup(int16_t area, int16_t item, bool owned)
{
    world().resource<UiRequest>().item_popup = std::tuple{area, item, static_cast<uint8_t>(owned ? 1 : 0)};
}

}  // namespace vask
