/*
 * Converts a progress block between its in-memory form and 360 little-endian bytes, and looks up
 * single values or whole areas. Reading and writing walk the same flat index, which area_value
 * maps onto the four arrays of an area, so the two directions cannot disagree about the order.
 */
#include "logic/progress.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "base/bytes.hpp"

namespace vask {

namespace {

constexpr size_t kValuesPerArea = kAreaProgressSize / 2;

// Value i (0..35) of an area, in the record's order.
template <class Area>
auto& area_value(Area& a, size_t i)
{
    // The bounds are running totals of the array lengths 7, 7, 7 and 15: value 16 is
    // collected_count[2] and value 35 is item_flags[14].
    if (i < 7) return a.completed[i];
    if (i < 14) return a.best_score[i - 7];
    if (i < 21) return a.collected_count[i - 14];
    return a.item_flags[i - 21];
}

static_assert(kValuesPerArea == 36 && kAreaCount * kAreaProgressSize == kProgressBlockSize);

}  // namespace

std::optional<int16_t> ProgressBlock::flat_value(size_t index) const
{
    if (index >= kAreaCount * kValuesPerArea) return std::nullopt;
    // Index 40, for example, is value 4 of area 1, its completed[4].
    return area_value(areas[index / kValuesPerArea], index % kValuesPerArea);
}

bool ProgressBlock::set_flat_value(size_t index, int16_t value)
{
    if (index >= kAreaCount * kValuesPerArea) return false;
    area_value(areas[index / kValuesPerArea], index % kValuesPerArea) = value;
    return true;
}

std::optional<ProgressBlock> progress_from_bytes(std::span<const uint8_t> bytes)
{
    if (bytes.size() < kProgressBlockSize) return std::nullopt;
    ProgressBlock block;
    for (size_t i = 0; i < kAreaCount * kValuesPerArea; ++i)
        block.set_flat_value(i, load_le<int16_t>(bytes.data() + 2 * i));
    return block;
}

std::vector<uint8_t> progress_to_vec(const ProgressBlock& block)
{
    std::vector<uint8_t> out(kProgressBlockSize);
    // The loop ends below the limit at which flat_value gives none, so the dereference always has
    // a value.
    for (size_t i = 0; i < kAreaCount * kValuesPerArea; ++i)
        store_le<int16_t>(out.data() + 2 * i, *block.flat_value(i));
    return out;
}

std::array<uint8_t, kProgressBlockSize> progress_to_bytes(const ProgressBlock& block)
{
    const std::vector<uint8_t> vec = progress_to_vec(block);
    // The copy below writes vec.size() bytes into a fixed array, so a longer vector would run past
    // its end.
    if (vec.size() != kProgressBlockSize) {
        std::fputs("progress block is 0x168 bytes\n", stderr);
        std::abort();
    }
    std::array<uint8_t, kProgressBlockSize> out{};
    std::copy(vec.begin(), vec.end(), out.begin());
    return out;
}

const AreaProgress& area_progress(const ProgressBlock& block, int16_t area)
{
    // Clamping comes before the cast to unsigned; cast first, -1 would become a huge index.
    return block.areas[static_cast<size_t>(std::clamp<int16_t>(area, 0, kAreaCount - 1))];
}

AreaProgress& area_progress(ProgressBlock& block, int16_t area)
{
    return block.areas[static_cast<size_t>(std::clamp<int16_t>(area, 0, kAreaCount - 1))];
}

}  // namespace vask
