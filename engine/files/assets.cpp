/*
 * Turns entries of OMT archives into images and WAV bytes. load_omt_cached reads an archive
 * through the Vfs and shares the parsed result; the other functions look up one entry by type and
 * name in an archive and build a new object from it. Failures come back as null or none, so
 * callers have to check each result.
 */
#include "engine/files/assets.hpp"

#include <algorithm>
#include <cstring>

#include "base/arith.hpp"
#include "base/bytes.hpp"
#include "base/text.hpp"
#include "omt/canvas.hpp"
#include "platform/log.hpp"

namespace vask {

namespace {
constexpr std::string_view log_assets = "vask::assets";
}

std::shared_ptr<const OmtArchive> load_omt_cached(OmtCache& cache, const Vfs& vfs, std::string_view path)
{
    // The normalized path is the key, so spellings that normalize alike share one parsed archive.
    std::string key = normalize_game_path(path);
    if (auto it = cache.archives.find(key); it != cache.archives.end()) return it->second;
    auto bytes = vfs_read(vfs, path);
    if (!bytes) {
        // insert().second is true only for a key not yet in the set, which keeps a repeated
        // failure from filling the log.
        if (cache.reported.insert(key).second) log_warn(log_assets, "{}", bytes.error().text());
        return nullptr;
    }
    auto parsed = parse_omt(std::move(bytes).value());
    if (!parsed) {
        if (cache.reported.insert(key).second) log_warn(log_assets, "{}: {}", path, parsed.error().text());
        return nullptr;
    }
    auto archive = std::make_shared<const OmtArchive>(std::move(parsed).value());
    cache.archives.emplace(std::move(key), archive);
    return archive;
}

std::optional<Image> canvas_to_image(const OmtArchive& archive, std::string_view name)
{
    const OmtEntry* entry = find_resource(archive, "Canv", name);
    if (!entry) return std::nullopt;
    auto canvas = decode_entry_canvas(archive, *entry);
    if (!canvas) {
        log_warn(log_assets, "canvas {}: {}", name, canvas.error().text());
        return std::nullopt;
    }
    // Game art keeps hard pixel edges when the window scales it up.
    return Image::from_pixels(canvas->width, canvas->height, std::move(canvas->pixels), ImageSampler::nearest());
}

std::optional<CanvasImage> add_canvas_image(const OmtArchive& archive, Assets<Image>& images, std::string_view name)
{
    auto image = canvas_to_image(archive, name);
    if (!image) return std::nullopt;
    // The size is read first because the return statement moves the image into the store.
    const auto w = static_cast<float>(image->width);
    const auto h = static_cast<float>(image->height);
    return CanvasImage{images.add(std::move(*image)), w, h};
}

// Sound resources are RIFF WAVE files, little-endian:
//   0 "RIFF"  4 u32 size (not read)  8 "WAVE"  12 chunks { char id[4]; u32 size; data; pad byte if size is odd }
// Only "fmt " (its first 16 bytes) and "data" are used.
SoundBytes load_wav_sound(const OmtArchive& archive, std::string_view name)
{
    const OmtEntry* entry = nullptr;
    for (const OmtEntry& e : archive.entries) {
        if (type_code_view(e.type_code) == "Wave" && iequals(e.name, name)) {
            entry = &e;
            break;
        }
    }
    if (!entry) return nullptr;

    ByteReader in(resource_data(archive, *entry));
    auto tag_at = [&](uint64_t offset, std::string_view tag) {
        auto s = in.slice(offset, 4);
        return s && std::memcmp(s->data(), tag.data(), 4) == 0;
    };
    std::optional<std::span<const uint8_t>> fmt_chunk, data_chunk;
    // 20 bytes are the 12-byte RIFF header and one 8-byte chunk header.
    if (in.size() >= 20 && tag_at(0, "RIFF") && tag_at(8, "WAVE")) {
        uint64_t pos = 12;
        while (range_fits(pos, 8, in.size())) {
            const uint32_t size = *in.read_at<uint32_t>(pos + 4);
            const uint64_t start = pos + 8;
            // A chunk that claims more than the file holds is cut to what is left, so a truncated
            // sound keeps the data it has.
            const auto length = std::min<uint64_t>(size, in.size() - start);
            const auto data = *in.slice(start, length);
            if (tag_at(pos, "fmt "))
                fmt_chunk = data;
            else if (tag_at(pos, "data"))
                data_chunk = data;
            // Steps by the declared size, not the cut one. A chunk at 12 with size 17 has its data
            // at 20 and the next chunk at 38, pad byte included. After a cut chunk the position
            // lies past the end, which ends the loop.
            pos = start + size + size % 2;  // cannot wrap: start and size are below 2^33
        }
    }
    // Format tag 1 is plain PCM.
    if (!fmt_chunk || fmt_chunk->size() < 16 || load_le<uint16_t>(fmt_chunk->data()) != 1 || !data_chunk) {
        log_warn(log_assets, "sound {}: not a usable PCM WAV", name);
        return nullptr;
    }

    // The block size in bytes; at least 1, because the next line divides by it.
    const uint16_t block_align = std::max<uint16_t>(load_le<uint16_t>(fmt_chunk->data() + 12), 1);
    // 1002 data bytes in blocks of 4 give 1000; the incomplete block is dropped.
    const auto length = static_cast<uint32_t>(data_chunk->size() - data_chunk->size() % block_align);
    ByteWriter out;
    out.put_string("RIFF");
    // The RIFF size leaves out its own tag and size field: 44 header bytes less 8, plus the data.
    out.put<uint32_t>(length + 36);
    out.put_string("WAVEfmt ");
    out.put<uint32_t>(16);
    out.put_bytes(fmt_chunk->first(16));
    out.put_string("data");
    out.put<uint32_t>(length);
    out.put_bytes(data_chunk->first(length));
    return std::make_shared<const std::vector<uint8_t>>(out.take());
}

}  // namespace vask
