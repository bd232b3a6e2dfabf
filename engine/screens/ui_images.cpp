/*
 * Loads the interface's pictures once and then keeps five overlay sprites in step with UiState. On
 * each call draw_entries works out, in screen pixels from the top left, what every sprite should
 * show, and setup_ui turns that into world positions or hides the sprite. An entry's place in the
 * array is the UiElem index, so the two must agree. The sprites are spawned together with
 * UiImages, whose presence marks the loading as done.
 */
#include "engine/screens/ui_images.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/av/transition.hpp"
#include "engine/files/assets.hpp"
#include "engine/files/vfs.hpp"
#include "engine/screens/ui.hpp"
#include "engine/script/runner.hpp"
#include "engine/state/app_state.hpp"
#include "omt/omt.hpp"
#include "platform/app.hpp"
#include "platform/log.hpp"
#include "platform/render.hpp"
#include "platform/state.hpp"
#include "platform/transform.hpp"

namespace vask {

namespace {

constexpr std::string_view kUiImagesLog = "vask::ui";
constexpr std::string_view kMainArchive = "qj3.omt";
// draw_entries picks pictures by their place in this list, which is not the sprite index: the
// popup is sprite 3 but uses pictures 2 and 3, and sprite 2 takes its image from the menu.
constexpr std::array<std::string_view, 5> kPictureNames{"namemenu", "smallmenu", "news01", "news02", "arrow"};

// The game folder whose main archive could not be read (held, so that the
// comparison by identity cannot meet a new folder at the old one's address).
struct UiArchiveFailed {
    std::optional<Vfs> in;
};

struct DrawEntry {
    Handle<Image> image;
    float w = 0.0f, h = 0.0f, x = 0.0f, y = 0.0f;
    int32_t depth = 0;
};

// A main archive that cannot be read is read (and warned about, by the cache)
// once per game folder, not again every frame; a new folder tries again.
std::shared_ptr<const OmtArchive> open_main_archive(World& world, const Vfs& vfs)
{
    const auto& failed = world.init_resource<UiArchiveFailed>().in;
    if (failed && &failed->impl() == &vfs.impl()) return nullptr;
    auto archive = load_omt_cached(world.resource<OmtCache>(), vfs, kMainArchive);
    // A success clears the mark; a failure stores the folder, so later calls with it return at
    // once.
    world.resource<UiArchiveFailed>().in = archive ? std::nullopt : std::optional<Vfs>(vfs);
    return archive;
}

// On false nothing has been inserted or spawned, so setup_ui can call it again. Single missing
// canvases do not make it fail; they leave pictures of size (0, 0).
bool load_pictures(World& world)
{
    const Vfs* vfs = world.get_resource<const Vfs>();
    if (!vfs) return false;  // no game folder: nothing to draw
    auto archive = open_main_archive(world, *vfs);
    if (!archive) return false;
    UiImages images;
    for (size_t i = 0; i < kPictureNames.size(); ++i)
        images.pictures[i] = load_omt_image(world, *archive, kPictureNames[i]);
    world.insert_resource(std::move(images));
    for (uint8_t i = 0; i < 5; ++i)
        world.spawn(UiElem{i}, Sprite{}, Transform{}, Visibility::Hidden, RenderLayers::layer(kOverlayLayer));
    return true;
}

DrawEntry centred(const UiPicture& p, int32_t depth)
{
    // Whole pixels on a 640 by 480 screen: a width of 301 gives 169.5, cut to 169.
    const float x = std::trunc((640.0f - p.size.first) * 0.5f), y = std::trunc((480.0f - p.size.second) * 0.5f);
    return DrawEntry{p.image, p.size.first, p.size.second, x, y, depth};
}

std::array<std::optional<DrawEntry>, 5> draw_entries(World& world, const UiImages& images)
{
    std::array<std::optional<DrawEntry>, 5> out;
    const UiState& ui = world.resource<const UiState>();
    const auto& pic = images.pictures;
    // The dialog box is hidden while a script runs, though the dialog itself stays open.
    if (ui.dialog_text && !script_is_running(world)) out[0] = centred(pic[0], 10200);
    if (ui.menu && ui.menu->visible) out[1] = centred(pic[1], 10200);
    if (ui.menu && ui.menu->image)
        out[2] = DrawEntry{*ui.menu->image, ui.menu->image_size.first, ui.menu->image_size.second, 0.0f, 0.0f, 10600};
    if (ui.popup_phase != 0) {
        // The lowest bit selects the panel: 0 gives "news01", 1 gives "news02".
        const UiPicture& p = pic[(ui.popup_frame & 1) == 0 ? 2 : 3];
        out[3] = DrawEntry{
            p.image, p.size.first, p.size.second, static_cast<float>(ui.popup_x), static_cast<float>(ui.popup_top),
            10200};
    }
    if (ui.cursor_visible) {
        const UiPicture& p = pic[4];
        // The pointer position lies 35 pixels right of and below the picture's corner.
        out[4] = DrawEntry{
            p.image, p.size.first, p.size.second, ui.cursor_pos.first - 35.0f, ui.cursor_pos.second - 35.0f, 10310};
    }
    return out;
}

}  // namespace

UiPicture load_omt_image(World& world, const OmtArchive& archive, std::string_view name)
{
    auto image = canvas_to_image(archive, name);
    if (!image) {
        log_warn(kUiImagesLog, "qj3.omt: canvas {} missing", name);
        return UiPicture{};
    }
    // Read before the image is moved into the assets.
    const std::pair<float, float> size{static_cast<float>(image->width), static_cast<float>(image->height)};
    return UiPicture{world.resource<Assets<Image>>().add(std::move(*image)), size};
}

void setup_ui(World& world)
{
    const bool playing = world.resource<const State<AppState>>().get() == AppState::Playing;
    if (playing && !world.has_resource<UiImages>() && !load_pictures(world)) return;
    const UiImages* images = world.get_resource<const UiImages>();
    if (!images) return;

    // Outside Playing the entries stay empty, which hides all the sprites below.
    std::array<std::optional<DrawEntry>, 5> entries;
    if (playing) entries = draw_entries(world, *images);
    // Named copies, not a structured binding: the lambda below captures them.
    const auto offset = camera_view_offset(world);
    const float vx = offset.first, vy = offset.second;

    world.query<const UiElem, Sprite, Transform, Visibility>().each(
        [&](const UiElem& elem, Sprite& sprite, Transform& t, Visibility& vis) {
            if (elem.index >= entries.size()) return;
            const auto& entry = entries[elem.index];
            // A size of (0, 0) marks a missing picture, so its sprite stays hidden.
            if (!entry || (entry->w == 0.0f && entry->h == 0.0f)) {
                if (vis != Visibility::Hidden) vis = Visibility::Hidden;
                return;
            }
            if (sprite.image != entry->image) sprite.image = entry->image;
            // Depth 10200 gives z 820.1, 10310 gives 831.1 and 10600 gives 860.1; depths up to
            // 9999 all end at 800.
            const float z = static_cast<float>(std::max<int32_t>(0, entry->depth - 9999)) * 0.1f + 800.0f;
            // Turns a top left corner with y downwards into a centre with y upwards: a 40 by 20
            // picture at (100, 50) without view offset lands at (120, -60).
            t = Transform::from_xyz(entry->x + vx + entry->w * 0.5f, -(entry->y + vy + entry->h * 0.5f), z);
            if (vis != Visibility::Visible) vis = Visibility::Visible;
        });
}

}  // namespace vask
