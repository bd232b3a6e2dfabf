#include "platform/screenshot.hpp"

#include <fmt/format.h>

#include "base/files.hpp"
#include "base/text.hpp"
#include "platform/ecs.hpp"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#define STBIW_WINDOWS_UTF8  // names are UTF-8 (path_text), opened as UTF-16 on Windows
#include <stb/stb_image_write.h>

namespace vask {

void request_screenshot(World& world, std::filesystem::path path)
{
    world.init_resource<ScreenshotRequests>().paths.push_back(std::move(path));
}

std::optional<std::string> save_image(const RgbaImage& image, const std::filesystem::path& path)
{
    if (image.empty()) return std::string("empty image");
    const std::string ext = to_ascii_lower(path_text(path.extension()));
    const std::string name = path_text(path);
    const int w = static_cast<int>(image.width), h = static_cast<int>(image.height);
    int ok = 0;
    if (ext == ".png")
        ok = stbi_write_png(name.c_str(), w, h, 4, image.pixels.data(), w * 4);
    else if (ext == ".bmp")
        ok = stbi_write_bmp(name.c_str(), w, h, 4, image.pixels.data());
    else if (ext == ".tga")
        ok = stbi_write_tga(name.c_str(), w, h, 4, image.pixels.data());
    else if (ext == ".jpg" || ext == ".jpeg")
        ok = stbi_write_jpg(name.c_str(), w, h, 4, image.pixels.data(), 90);
    else
        return fmt::format("unsupported image format \"{}\"", ext);
    if (!ok) return fmt::format("cannot write {}", name);
    return std::nullopt;
}

}  // namespace vask
