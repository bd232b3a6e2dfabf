// One user's progress through the game: per area, which games were completed,
// each game's best score and collected count, and the area's owned items. The
// same 360-byte layout is the live record the scenes change and the unit of
// the users file (six blocks, no header).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace vask {

inline constexpr size_t kProgressBlockSize = 360;
inline constexpr size_t kAreaProgressSize = 72;
inline constexpr int kAreaCount = 5;  // zr, kf, bc, dg, cb
inline constexpr int kGameCount = 7;  // mga, puza, mgb, triv, mgc, puzb, bg
inline constexpr int kAreaItemCount = 15;

// 36 little-endian i16 values per area, in this order.
struct AreaProgress {
    // 1 when the game was completed; entry 6 (bg) is the area's completion flag set by the hub.
    std::array<int16_t, kGameCount> completed{};
    std::array<int16_t, kGameCount> best_score{};       // 0..32000
    std::array<int16_t, kGameCount> collected_count{};  // collectibles of the best run
    std::array<int16_t, kAreaItemCount> item_flags{};   // 1 when the user owns the item

    bool operator==(const AreaProgress&) const = default;
};

struct ProgressBlock {
    std::array<AreaProgress, kAreaCount> areas{};

    // The 180 values as one list (value a * 36 + i is value i of area a), as
    // the condition language and the hub address them; out of range gives none.
    std::optional<int16_t> flat_value(size_t index) const;
    bool set_flat_value(size_t index, int16_t value);

    bool operator==(const ProgressBlock&) const = default;
};

// The block in the first 360 bytes; none when fewer are given. Values are
// taken as they are, never checked or clamped.
std::optional<ProgressBlock> progress_from_bytes(std::span<const uint8_t> bytes);
std::vector<uint8_t> progress_to_vec(const ProgressBlock& block);
std::array<uint8_t, kProgressBlockSize> progress_to_bytes(const ProgressBlock& block);

// The record of `area` clamped to 0..4 (so -1 is area 0 and 7 is area 4).
const AreaProgress& area_progress(const ProgressBlock& block, int16_t area);
AreaProgress& area_progress(ProgressBlock& block, int16_t area);

}  // namespace vask
