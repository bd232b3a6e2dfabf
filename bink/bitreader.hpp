// Least-significant-bit-first reader over a byte slice: stream bit i is bit
// i % 8 of byte i / 8, and the first bit read is a field's lowest bit. Bytes
// past the end read as zero and the position runs on, so callers check for
// overruns at their own checkpoints instead of after every field.
//
// The upcoming bits wait in a 64-bit word refilled eight bytes at a time, so a
// read is a shift and a mask. Hot loops copy the reader into a local (see
// LocalBits) so that the word lives in a register rather than in memory.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <span>

#include "base/bytes.hpp"

namespace vask {

class BitReader {
public:
    BitReader() = default;
    explicit BitReader(std::span<const uint8_t> data) : data_(data.data()), size_(data.size()) {}

    // The stream position of the next bit.
    uint64_t pos() const { return next_ * 8 - left_; }
    void set_pos(uint64_t pos)
    {
        next_ = pos >> 3;
        cache_ = 0;
        left_ = 0;
        refill();
        drop(static_cast<unsigned>(pos & 7));
    }
    uint64_t size_bits() const { return size_ * 8; }
    void skip(uint64_t bits)
    {
        if (bits <= left_) {
            drop(static_cast<unsigned>(bits));
        } else {
            set_pos(pos() + bits);
        }
    }
    void align32() { skip((32 - (pos() & 31)) & 31); }

    // At least k (up to 56) bits made ready, so that `show` needs no check.
    void need(unsigned k)
    {
        if (left_ < k) refill();
    }
    // 56 bits or more made ready without a check: loops that read several short fields top up once
    // for all of them, in place of a check per field that would go either way.
    void top_up() { refill(); }
    // The next k bits (1..32) of those made ready, without moving.
    uint32_t show(unsigned k) const { return static_cast<uint32_t>(cache_ & ((uint64_t{1} << k) - 1)); }
    // The next k bits (1..32) without moving.
    uint32_t peek(unsigned k)
    {
        need(k);
        return show(k);
    }
    // Moves past k bits of those seen or made ready.
    void consume(unsigned k) { drop(k); }
    uint32_t read(unsigned k)
    {
        const uint32_t v = peek(k);
        drop(k);
        return v;
    }
    bool bit()
    {
        if (left_ == 0) refill();
        const bool b = (cache_ & 1) != 0;
        drop(1);
        return b;
    }

private:
    void drop(unsigned k)
    {
        cache_ >>= k;
        left_ -= k;
    }
    // Tops the word up to 56 bits or more (nothing changes when it holds that many already). The bits
    // of the byte after the counted ones may land as well: they are that byte's own bits, so the next
    // refill adds them again unchanged.
    void refill()
    {
        uint64_t w = 0;
        if (next_ < size_ && size_ - next_ >= 8) {
            if constexpr (std::endian::native == std::endian::little) {
                std::memcpy(&w, data_ + next_, 8);
            } else {
                w = load_le<uint64_t>(data_ + next_);
            }
        } else {
            for (uint64_t i = 0; i < 8 && next_ + i < size_; ++i) w |= uint64_t{data_[next_ + i]} << (8 * i);
        }
        cache_ |= w << left_;
        next_ += (63 - left_) >> 3;
        left_ |= 56;
    }

    const uint8_t* data_ = nullptr;
    uint64_t size_ = 0;
    uint64_t next_ = 0;   // the first byte not yet counted in `left_`
    uint64_t cache_ = 0;  // upcoming bits, the next one lowest
    unsigned left_ = 0;   // counted bits in `cache_`
};

// A working copy of a reader for one function's loop, written back when it goes out of scope:
// a local whose address never escapes stays in registers across the loop's stores to memory.
class LocalBits {
public:
    explicit LocalBits(BitReader& home) : bits(home), home_(home) {}
    ~LocalBits() { home_ = bits; }
    LocalBits(const LocalBits&) = delete;
    LocalBits& operator=(const LocalBits&) = delete;

    BitReader bits;

private:
    BitReader& home_;
};

}  // namespace vask
