// Game art and sounds from OMT archives: the shared archive cache, canvases as
// texture images, and sounds rewritten as plain PCM WAV files.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/files/vfs.hpp"
#include "omt/omt.hpp"
#include "platform/assets.hpp"
#include "platform/image_asset.hpp"

namespace vask {

// Archives opened so far, by game path key. Entries are never removed;
// failures are not cached, so a later request reads and parses again.
struct OmtCache {
    std::unordered_map<std::string, std::shared_ptr<const OmtArchive>> archives;
    // Keys whose failure was logged: a damaged archive that every scene asks
    // for (the font) is reported once per run.
    std::unordered_set<std::string> reported;
};

// The archive at `path`, parsed once per key. A read or parse failure gives
// null and is tried again at the next call; it is logged (WARN, vask::assets)
// the first time only.
std::shared_ptr<const OmtArchive> load_omt_cached(OmtCache& cache, const Vfs& vfs, std::string_view path);

// The "Canv" resource `name` as an RGBA8 sRGB texture. None when the archive
// lacks it (silently) or it does not decode (WARN).
std::optional<Image> canvas_to_image(const OmtArchive& archive, std::string_view name);

struct CanvasImage {
    Handle<Image> image;
    float width = 0;
    float height = 0;
};

// canvas_to_image, added to the image store.
std::optional<CanvasImage> add_canvas_image(const OmtArchive& archive, Assets<Image>& images, std::string_view name);

using SoundBytes = std::shared_ptr<const std::vector<uint8_t>>;

// The "Wave" resource whose name equals `name` ignoring ASCII case, rewritten
// as a 44-byte-header PCM WAV holding whole blocks only. Null when there is no
// such resource (silently) or it is not PCM (WARN).
SoundBytes load_wav_sound(const OmtArchive& archive, std::string_view name);

}  // namespace vask
