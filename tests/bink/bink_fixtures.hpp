// Hand assembly of small movies for the decoder tests: an LSB-first bit
// writer, plane streams with identity symbol maps, and the container layout.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <vector>

#include "base/bytes.hpp"

namespace vask::bink_test {

// Allocations made through operator new so far in this program (alloc_counter.cpp).
long allocation_count();

struct BitWriter {
    std::vector<uint8_t> bytes;
    uint64_t pos = 0;

    // k bits of v, lowest first.
    BitWriter& put(uint64_t v, unsigned k)
    {
        for (unsigned i = 0; i < k; ++i, ++pos) {
            if (pos / 8 >= bytes.size()) bytes.push_back(0);
            if (i < 64 && ((v >> i) & 1)) bytes[pos / 8] = static_cast<uint8_t>(bytes[pos / 8] | (1u << (pos % 8)));
        }
        return *this;
    }
    BitWriter& bit(bool b) { return put(b ? 1 : 0, 1); }
    BitWriter& align32()
    {
        while (pos % 32) put(0, 1);
        return *this;
    }
};

inline unsigned bit_len(uint32_t v)
{
    unsigned n = 0;
    for (; v; v >>= 1) ++n;
    return n;
}

// Count widths of the nine bundles for a plane `pw` pixels wide with `bw` blocks a row.
struct Widths {
    unsigned kinds, sub, colours, patterns, motion, dc, runs;
    Widths(uint32_t pw, uint32_t bw)
    {
        const uint32_t w8 = ((pw < 8 ? 8 : pw) + 7) & ~7u;
        kinds = motion = dc = bit_len((w8 >> 3) + 511);
        sub = bit_len((w8 >> 4) + 511);
        colours = bit_len(bw * 64 + 511);
        patterns = bit_len(bw * 8 + 511);
        runs = bit_len(bw * 48 + 511);
    }
};

// A plane's map header with every map the identity of table 0: a value
// through a map is then its plain 4 bits and a colour is 8 bits, high nibble last.
inline void identity_maps(BitWriter& w)
{
    for (int i = 0; i < 7 + 16; ++i) w.put(0, 4);
}

inline void nibbles(BitWriter& w, unsigned count_bits, std::initializer_list<int> v)
{
    w.put(v.size(), count_bits);
    if (v.size() == 0) return;
    w.bit(false);
    for (int x : v) w.put(static_cast<uint32_t>(x), 4);
}
inline void colours(BitWriter& w, unsigned count_bits, std::vector<int> v)
{
    w.put(v.size(), count_bits);
    if (v.empty()) return;
    w.bit(false);
    for (int c : v) w.put(static_cast<uint32_t>(c) >> 4, 4).put(static_cast<uint32_t>(c) & 15, 4);
}
inline void patterns(BitWriter& w, unsigned count_bits, std::initializer_list<int> v)
{
    w.put(v.size(), count_bits);
    for (int p : v) w.put(static_cast<uint32_t>(p) & 15, 4).put(static_cast<uint32_t>(p) >> 4, 4);
}
inline void motion(BitWriter& w, unsigned count_bits, std::initializer_list<int> v)
{
    w.put(v.size(), count_bits);
    if (v.size() == 0) return;
    w.bit(false);
    for (int m : v) {
        w.put(static_cast<uint32_t>(std::abs(m)), 4);
        if (m != 0) w.bit(m < 0);
    }
}
// DC values: the first plain, the rest as deltas in groups of 8 sharing the widest delta's width.
inline void dcs(BitWriter& w, unsigned count_bits, bool is_signed, const std::vector<int>& v)
{
    w.put(v.size(), count_bits);
    if (v.size() == 0) return;
    auto it = v.begin();
    int prev = *it++;
    if (is_signed) {
        w.put(static_cast<uint32_t>(std::abs(prev)), 10);
        if (prev != 0) w.bit(prev < 0);
    } else {
        w.put(static_cast<uint32_t>(prev), 11);
    }
    // Groups of up to 8 with a common width.
    std::vector<int> rest(it, v.end());
    for (size_t g = 0; g < rest.size(); g += 8) {
        size_t end = g + 8 < rest.size() ? g + 8 : rest.size();
        unsigned width = 0;
        int p = prev;
        for (size_t i = g; i < end; ++i) {
            width = std::max(width, bit_len(static_cast<uint32_t>(std::abs(rest[i] - p))));
            p = rest[i];
        }
        w.put(width, 4);
        for (size_t i = g; i < end; ++i) {
            const int d = rest[i] - prev;
            if (width != 0) {
                w.put(static_cast<uint32_t>(std::abs(d)), width);
                if (d != 0) w.bit(d < 0);
            }
            prev = rest[i];
        }
    }
}

struct TrackSpec {
    uint16_t rate = 22050;
    uint16_t flags = 0x1000;
};

// A whole movie file; each frame's bytes are written as given (audio packets
// with their counts first, see frame_bytes).
inline std::vector<uint8_t> movie(uint8_t revision, uint32_t width, uint32_t height, uint32_t flags,
                                  const std::vector<TrackSpec>& tracks, const std::vector<std::vector<uint8_t>>& frames,
                                  uint32_t keyframe_mask = 0)
{
    ByteWriter w;
    w.put<uint8_t>('B');
    w.put<uint8_t>('I');
    w.put<uint8_t>('K');
    w.put<uint8_t>(revision);
    w.put<uint32_t>(0xDEADBEEF);
    w.put<uint32_t>(static_cast<uint32_t>(frames.size()));
    w.put<uint32_t>(0);
    w.put<uint32_t>(0xCAFEF00D);
    w.put<uint32_t>(width);
    w.put<uint32_t>(height);
    w.put<uint32_t>(30);
    w.put<uint32_t>(1);
    w.put<uint32_t>(flags);
    w.put<uint32_t>(static_cast<uint32_t>(tracks.size()));
    for (size_t i = 0; i < tracks.size(); ++i) w.put<uint32_t>(4096);
    for (const TrackSpec& t : tracks) {
        w.put<uint16_t>(t.rate);
        w.put<uint16_t>(t.flags);
    }
    for (size_t i = 0; i < tracks.size(); ++i) w.put<uint32_t>(static_cast<uint32_t>(i + 7));
    uint32_t at = static_cast<uint32_t>(44 + 12 * tracks.size() + 4 * (frames.size() + 1));
    for (size_t i = 0; i < frames.size(); ++i) {
        w.put<uint32_t>(at | (((keyframe_mask >> i) & 1) ? 1u : 0u));
        at += static_cast<uint32_t>(frames[i].size());
    }
    w.put<uint32_t>(at);
    std::vector<uint8_t> out = w.bytes();
    for (const auto& f : frames) out.insert(out.end(), f.begin(), f.end());
    return out;
}

inline std::vector<uint8_t> frame_bytes(const std::vector<std::vector<uint8_t>>& audio,
                                        const std::vector<uint8_t>& video)
{
    ByteWriter w;
    for (const auto& a : audio) {
        w.put<uint32_t>(static_cast<uint32_t>(a.size()));
        for (uint8_t b : a) w.put<uint8_t>(b);
    }
    for (uint8_t b : video) w.put<uint8_t>(b);
    return w.bytes();
}

}  // namespace vask::bink_test
