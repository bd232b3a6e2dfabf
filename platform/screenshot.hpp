// Screenshots of the primary window, saved after the frame is drawn. The file
// extension picks the format: .png, .bmp, .tga or .jpg/.jpeg.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/image.hpp"

namespace vask {

class World;

// Resource: screenshots asked for this frame.
struct ScreenshotRequests {
    std::vector<std::filesystem::path> paths{};
};

// Asks for a screenshot of the primary window at the end of this frame.
void request_screenshot(World& world, std::filesystem::path path);

// Writes the image; the error text when it could not ("unsupported image
// format .gif", "cannot write ...").
std::optional<std::string> save_image(const RgbaImage& image, const std::filesystem::path& path);

}  // namespace vask
