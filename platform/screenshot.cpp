/*
 * Queues screenshot paths as a world resource and turns pixels into image files.
 * request_screenshot merely records a path; the pixels come later from whoever empties that list
 * and calls save_image. save_image encodes the whole picture into memory first, then write_whole
 * puts the bytes on disk, so a failed encode does not touch the file.
 */
#include "platform/screenshot.hpp"

#include <fmt/format.h>

#include <cerrno>
#include <cstdio>
#include <system_error>
#include <vector>

#include "base/files.hpp"
#include "base/text.hpp"
#include "platform/ecs.hpp"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#define STBI_WRITE_NO_STDIO  // written by write_whole, which checks every step
#include <stb/stb_image_write.h>

namespace vask {

void request_screenshot(World& world, std::filesystem::path path)
{
    // Requests add up: two calls in one frame leave two paths in the list.
    world.init_resource<ScreenshotRequests>().paths.push_back(std::move(path));
}

namespace {

void append_bytes(void* context, void* data, int size)
{
    // The encoder may call this many times for one image, so the bytes go at the end and order is
    // kept.
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    const auto* bytes = static_cast<const uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

// The encoder's own file writing ignores write errors (a full disk would pass
// for a saved shot), so the bytes are written here and every step checked.
std::optional<std::string> write_whole(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    errno = 0;
    std::FILE* f = open_file(path, "wb");
    if (!f) return fmt::format("cannot write: {}", std::generic_category().message(errno != 0 ? errno : EIO));
    errno = 0;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    const bool flushed = std::fflush(f) == 0;
    // Kept before fclose, which may overwrite errno; the earlier write or flush error is the one
    // reported.
    const int error = errno;
    const bool closed = std::fclose(f) == 0;
    if (written && flushed && closed) return std::nullopt;
    const int reason = error != 0 ? error : errno != 0 ? errno : EIO;
    return fmt::format("cannot write: {}", std::generic_category().message(reason));
}

}  // namespace

std::optional<std::string> save_image(const RgbaImage& image, const std::filesystem::path& path)
{
    if (image.empty()) return std::string("empty image");
    // Lowered, so "shot.PNG" picks PNG too; a path without an extension ends as unsupported.
    const std::string ext = to_ascii_lower(path_text(path.extension()));
    const int w = static_cast<int>(image.width), h = static_cast<int>(image.height);
    std::vector<uint8_t> bytes;
    int ok = 0;
    if (ext == ".png")
        ok = stbi_write_png_to_func(append_bytes, &bytes, w, h, 4, image.pixels.data(), w * 4);
    else if (ext == ".bmp")
        ok = stbi_write_bmp_to_func(append_bytes, &bytes, w, h, 4, image.pixels.data());
    else if (ext == ".tga")
        ok = stbi_write_tga_to_func(append_bytes, &bytes, w, h, 4, image.pixels.data());
    else if (ext == ".jpg" || ext == ".jpeg")
        ok = stbi_write_jpg_to_func(append_bytes, &bytes, w, h, 4, image.pixels.data(), 90);
    else
        return fmt::format("unsupported image format \"{}\"", ext);
    if (!ok) return std::string("cannot encode the image");
    return write_whole(path, bytes);
}

}  // namespace vask
