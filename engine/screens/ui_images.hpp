// The interface's five pictures from the game's main archive "qj3.omt" and
// the five overlay sprites that show them: the dialog box, the menu box, the
// help page, the item popup's panel and the game's own pointer.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <utility>

#include "platform/assets.hpp"
#include "platform/image_asset.hpp"

namespace vask {

class World;
struct OmtArchive;

// Which picture a sprite shows: 0 dialog box, 1 menu box, 2 help page,
// 3 popup panel, 4 pointer.
struct UiElem {
    uint8_t index = 0;
};

struct UiPicture {
    Handle<Image> image;
    std::pair<float, float> size{0.0f, 0.0f};  // (0, 0): the picture is missing and never shown
};

// "namemenu", "smallmenu", "news01", "news02", "arrow", once loaded.
struct UiImages {
    std::array<UiPicture, 5> pictures;
};

// The canvas as a picture; a missing one warns "qj3.omt: canvas {} missing"
// and gives the default image with size (0, 0).
UiPicture load_omt_image(World& world, const OmtArchive& archive, std::string_view name);

// Every frame, in every state: loads the pictures on the first Playing frame
// in which "qj3.omt" opens (an unreadable archive is tried again each frame
// and warned about once), then shows, places and hides the five sprites from
// UiState. Outside Playing they are all hidden.
void setup_ui(World& world);

}  // namespace vask
