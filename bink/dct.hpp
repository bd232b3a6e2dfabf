// Transform coding of 8x8 video blocks: coefficient lists, residues,
// dequantisation, the integer inverse transform and the pixel operations.
// Blocks are 64 values in row-major order (row * 8 + column).
#pragma once

#include <array>
#include <cstdint>

#include "bink/bitreader.hpp"
#include "bink/lib.hpp"

namespace vask {

// Coding order: entry i is the row-major position of the i-th coefficient.
extern const std::array<uint8_t, 64> kBinkScan;

using QuantTable = std::array<std::array<uint32_t, 64>, 16>;
void build_quant_tables(QuantTable& intra, QuantTable& inter);

// Reads the coded coefficients of a block whose DC the caller has stored at
// position 0 (the rest zeroed); `coded` receives their coefficient numbers.
// Returns how many were coded.
BinkResult<uint32_t> read_dct_coefficients(BitReader& br, int32_t* block, uint8_t* coded);

// Reads a sparse residue into a zeroed block; `mask_count` bounds how many
// changes it makes.
BinkStatus read_residue(BitReader& br, int32_t* block, int32_t mask_count);

void dequantise(int32_t* block, const uint8_t* coded, uint32_t count, const uint32_t* factors);

void inverse_transform_8x8(const int32_t* in, int32_t* out);

// The caller guarantees that all 8 rows at offset + row * stride lie inside the plane.
void put_block_8x8(uint8_t* plane, size_t offset, size_t stride, const uint8_t* block);
void store_block_8x8(uint8_t* plane, size_t offset, size_t stride, const int32_t* values);
void add_block_8x8(uint8_t* plane, size_t offset, size_t stride, const int32_t* values);
void copy_block_8x8(uint8_t* dst, const uint8_t* src, size_t src_offset, size_t dst_offset, size_t stride);

}  // namespace vask
