/*
 * Turns points into walk grid cells and tells whether a cell or a spot on the flat mask is
 * blocked. A slot keeps two 64 x 64 layers in one array: static bytes 0 to 4095, loaded from a
 * GRID record and edited by block_grid_cell, and dynamic bytes from 4096, which refresh_walk_map
 * rebuilds from the other characters. That function also picks the current slot, so it has to run
 * before grid_walk_map merges the layers for a mover. Character cells centre the grid on its
 * origin, while walker cells count from the origin as an edge.
 */
#include "logic/actors/grid.hpp"

#include <algorithm>
#include <bit>
#include <cmath>

#include "logic/actors/walker.hpp"
#include "base/arith.hpp"
#include "base/text.hpp"

namespace vask {

namespace {

int32_t used_cells(float half)
{
    return std::min(saturating_cast<int32_t>(2.0f * half), 64);
}

// First k in 0..63 with v <= low + (k + 1) * size; -1 on or before the low edge.
int32_t char_axis_cell(float v, float low, float size)
{
    // Written as a negation so that NaN gives -1 too. The far edge belongs to the cell: with low 0
    // and size 10, 10 is cell 0 and 10.5 is cell 1.
    if (!(v > low)) return -1;
    for (int32_t k = 0; k < 64; ++k)
        if (v <= low + static_cast<float>(k + 1) * size) return k;
    return -1;
}

// Walker rows count upward from the lowest; columns from the left.
std::pair<std::optional<int32_t>, std::optional<int32_t>> walker_cell(int32_t px, int32_t py, const WalkMap& s)
{
    const int32_t n = saturating_cast<int32_t>(2.0f * s.half);
    if (n <= 0) return {std::nullopt, std::nullopt};
    std::optional<int32_t> col, row;
    // The strict comparison puts a point on a border into the next cell, unlike char_axis_cell,
    // and a point left of the grid still counts as column 0.
    for (int32_t i = 0; i < n; ++i)
        if (static_cast<float>(px) < s.origin_x + static_cast<float>(i + 1) * s.cell_size) {
            col = i;
            break;
        }
    // With n 4, origin_y 0 and size 10, py 5 gives row 3, 15 gives row 2, 35 gives row 0, and 40
    // finds no row.
    if (static_cast<float>(py) < s.origin_y + s.cell_size) {
        row = n - 1;
    } else {
        for (int32_t t = 1; t < n; ++t)
            if (static_cast<float>(py) < s.origin_y + static_cast<float>(t + 1) * s.cell_size) {
                row = n - 1 - t;
                break;
            }
    }
    return {col, row};
}

bool mask_point_passes(const ActorWorld& w, float x, float y)
{
    if (!(x >= 0) || !(y >= 0)) return false;
    // One mask byte covers 10 x 10 units and zero means passable: point (25, 13) reads byte
    // mask_width + 2. Points outside the mask do not pass.
    const uint32_t cx = saturating_cast<uint32_t>(std::min(x / 10.0f, 65535.0f));
    const uint32_t cy = saturating_cast<uint32_t>(std::min(y / 10.0f, 65535.0f));
    if (cx >= w.mask_width || cy >= w.mask_height) return false;
    const size_t at = size_t{cy} * w.mask_width + cx;
    return at < w.walk_mask->size() && (*w.walk_mask)[at] == 0;
}

}  // namespace

WalkMap grid_walk_map_wide(std::span<const uint8_t> r)
{
    WalkMap m;
    auto f = [&](size_t at) { return r.size() >= at + 4 ? std::bit_cast<float>(record_u32_at(r, at)) : 0.0f; };
    const uint32_t h = saturating_cast<uint32_t>(f(4));
    m.half = static_cast<float>(h);
    m.cell_size = f(8);
    m.origin_x = f(12);
    m.origin_y = f(16);
    m.origin_z = f(20);
    const uint64_t side = 2 * uint64_t{h};
    const uint64_t k = std::min<uint64_t>(side, 64);
    for (uint64_t i = 0; i < k; ++i)
        for (uint64_t j = 0; j < k; ++j) {
            // The record packs columns side bytes apart, the map 64 apart. With half 50, column 1
            // starts at byte 124 and its last 36 cells are dropped.
            const uint64_t at = 24 + i * side + j;
            m.cells[i * 64 + j] = at < r.size() ? r[at] : 0;
        }
    return m;
}

CombinedMap grid_walk_map(const WalkMap& slot)
{
    CombinedMap map{};
    const int32_t k = std::max(used_cells(slot.half), 0);
    for (int32_t i = 0; i < k; ++i)
        for (int32_t j = 0; j < k; ++j) {
            const size_t c = static_cast<size_t>(i) * 64 + static_cast<size_t>(j);
            map[c] = (slot.cells[c] != 0 || slot.cells[4096 + c] != 0) ? 1 : 0;
        }
    return map;
}

std::pair<int32_t, int32_t> walk_cell_of_point(const WalkMap& s, float x, float z)
{
    return {char_axis_cell(x, s.origin_x - s.half * s.cell_size, s.cell_size),
            char_axis_cell(z, s.origin_z - s.half * s.cell_size, s.cell_size)};
}

void refresh_walk_map(ActorWorld& w, float y, size_t row)
{
    const WalkMap& cur = w.walk_maps[w.walk_map_index];
    if (!(y == cur.origin_y) || cur.is_placeholder()) w.walk_map_index ^= 1;
    WalkMap& s = w.walk_maps[w.walk_map_index];
    // Cleared before the early return, so a mover that ignores the grid leaves no stale marks.
    std::fill(s.cells.begin() + 4096, s.cells.end(), uint8_t{0});
    const Actor& mover = w.actors[row];
    if (mover.uses_grid == 0) return;
    for (const Actor& o : w.actors) {
        if (o.index == mover.index || o.tag != "CHAR" || !o.visible || o.hidden || o.uses_grid == 0 ||
            o.blocks_grid == 0)
            continue;
        const float x = o.position.x, z = o.position.z;
        // A character marks the cells under its centre and under four corners 40 units away on
        // both axes.
        const float pts[5][2] = {{x, z}, {x - 40, z - 40}, {x + 40, z - 40}, {x - 40, z + 40}, {x + 40, z + 40}};
        for (const auto& p : pts) {
            const auto [c, r] = walk_cell_of_point(s, p[0], p[1]);
            if (c < 0 || r < 0) continue;
            s.cells[4096 + static_cast<size_t>(c) * 64 + static_cast<size_t>(r)] = 1;
        }
    }
}

std::pair<int32_t, int32_t> actor_grid_cell(const ActorWorld& w, size_t row)
{
    const auto [fx, fy] = walker_feet_point(w, row);
    const auto [c, r] = walker_cell(saturating_cast<int16_t>(fx), saturating_cast<int16_t>(fy), w.walk_maps[0]);
    return {c.value_or(32767), r.value_or(32767)};
}

GridCellHit grid_cell_at(int16_t x, int16_t y, const WalkMap& slot)
{
    const auto [c, r] = walker_cell(x, y, slot);
    return {c.has_value(), c.value_or(0), r.has_value(), r.value_or(0)};
}

namespace {
void mark_cell(ActorWorld& w, int32_t column, int32_t row, uint8_t v)
{
    // Widened before the subtraction so that the lowest int32 cannot overflow. Column 3, row 5
    // becomes byte 2 * 64 + 4 = 132.
    const int64_t c = int64_t{column} - 1, r = int64_t{row} - 1;
    if (c < 0 || c > 63 || r < 0 || r > 63) return;
    w.walk_maps[w.walk_map_index].cells[static_cast<size_t>(c * 64 + r)] = v;
}
}  // namespace

void block_grid_cell(ActorWorld& w, int32_t column, int32_t row)
{
    mark_cell(w, column, row, 1);
}
void unblock_grid_cell(ActorWorld& w, int32_t column, int32_t row)
{
    mark_cell(w, column, row, 0);
}

bool mask_blocks(const ActorWorld& w, float x1, float y1, float x2, float y2)
{
    if (!w.walk_mask) return false;
    // Only the two end points are tested, not the path between them.
    return !(mask_point_passes(w, x1, y1) && mask_point_passes(w, x2, y2));
}

bool mask_blocks_or_below_view(const ActorWorld& w, float x1, float y1, float x2, float y2)
{
    if (w.walk_mask && mask_blocks(w, x1, y1, x2, y2)) return true;
    return y2 > 480.0f - w.scroll[1];
}

}  // namespace vask
