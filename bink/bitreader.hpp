// Least-significant-bit-first reader over a byte slice: stream bit i is bit
// i % 8 of byte i / 8, and the first bit read is a field's lowest bit. Bytes
// past the end read as zero and the position runs on, so callers check for
// overruns at their own checkpoints instead of after every field.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <span>

#include "platform/base/bytes.hpp"

namespace vask {

class BitReader {
public:
    BitReader() = default;
    explicit BitReader(std::span<const uint8_t> data) : data_(data.data()), size_(data.size()) {}

    uint64_t pos() const { return pos_; }
    void set_pos(uint64_t pos) { pos_ = pos; }
    uint64_t size_bits() const { return uint64_t{size_} * 8; }
    void skip(uint64_t bits) { pos_ += bits; }
    void align32() { pos_ = (pos_ + 31) & ~uint64_t{31}; }

    // The next k bits (1..32) without moving.
    uint32_t peek(unsigned k) const
    {
        const uint64_t byte = pos_ >> 3;
        uint64_t w = 0;
        if (byte < size_ && size_ - byte >= 8) {
            // One unaligned load: this is the decoder's innermost step.
            if constexpr (std::endian::native == std::endian::little) {
                std::memcpy(&w, data_ + byte, 8);
            } else {
                w = load_le<uint64_t>(data_ + byte);
            }
        } else {
            for (uint64_t i = 0; i < 8 && byte + i < size_; ++i) w |= uint64_t{data_[byte + i]} << (8 * i);
        }
        w >>= (pos_ & 7);
        return static_cast<uint32_t>(w & ((uint64_t{1} << k) - 1));
    }
    uint32_t read(unsigned k)
    {
        const uint32_t v = peek(k);
        pos_ += k;
        return v;
    }
    bool bit() { return read(1) != 0; }

private:
    const uint8_t* data_ = nullptr;
    uint64_t size_ = 0;
    uint64_t pos_ = 0;
};

}  // namespace vask
