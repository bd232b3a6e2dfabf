// The two walk grids of a scene and the flat walk mask: cell lookups, marks
// and the dynamic layer that other characters block.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <utility>

#include "logic/actors/world.hpp"

namespace vask {

// A 64 x 64 map, byte i * 64 + j for column i, row j; nonzero = blocked.
using CombinedMap = std::array<uint8_t, 4096>;

// A slot from a scene GRID record (24-byte head, then the cells).
WalkMap grid_walk_map_wide(std::span<const uint8_t> grid_record);
// Static or dynamic blocked, over the grid's first min(2 half, 64) cells.
CombinedMap grid_walk_map(const WalkMap& slot);
// The char-mover cell of a ground point; -1 on an axis outside the grid.
std::pair<int32_t, int32_t> walk_cell_of_point(const WalkMap& slot, float x, float z);
// Picks the slot for the mover's height and rebuilds its dynamic layer.
void refresh_walk_map(ActorWorld& w, float y, size_t row);
// The walker cell of the actor's feet on slot 0; 32767 on an axis beyond the grid.
std::pair<int32_t, int32_t> actor_grid_cell(const ActorWorld& w, size_t row);
struct GridCellHit {
    bool col_found = false;
    int32_t col = 0;
    bool row_found = false;
    int32_t row = 0;
};
GridCellHit grid_cell_at(int16_t x, int16_t y, const WalkMap& slot);
// 1-based cells of the current slot's static layer; others are ignored.
void block_grid_cell(ActorWorld& w, int32_t column, int32_t row);
void unblock_grid_cell(ActorWorld& w, int32_t column, int32_t row);
bool mask_blocks(const ActorWorld& w, float x1, float y1, float x2, float y2);
bool mask_blocks_or_below_view(const ActorWorld& w, float x1, float y1, float x2, float y2);

}  // namespace vask
