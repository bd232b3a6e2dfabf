// Bink DCT audio: one track decoded at once into interleaved signed 16-bit PCM.
// Each packet after its first 4 bytes is a run of 32-bit aligned blocks; each
// block gives N - N/16 samples per channel, cross-faded with the block before.
#pragma once

#include <array>
#include <complex>
#include <cstdint>
#include <span>
#include <vector>

#include "bink/lib.hpp"

namespace vask {

// A track whose decoded samples would pass this many bytes fails, so a hostile
// file cannot make us allocate without bound; the movie then plays silent.
inline constexpr uint64_t kBinkAudioByteLimit = uint64_t{1} << 30;

struct BinkAudio {
    std::vector<int16_t> samples;  // interleaved, channel 0 first
    uint32_t sample_rate = 0;
    uint16_t channels = 0;
};

struct BinkAudioDecoder {
    uint16_t channels = 1;
    uint32_t sample_rate = 0;
    uint32_t frame_bits = 0;      // b: N = 1 << b
    uint32_t frame_length = 0;    // N samples per channel and block
    uint32_t overlap_length = 0;  // L = N / 16
    uint32_t num_bands = 0;
    std::vector<uint32_t> band_edges;  // num_bands + 1 coefficient indices
    std::array<float, 96> quantisers{};
    std::vector<std::complex<float>> pre_rotation;  // N entries
    std::vector<std::complex<float>> twiddles;      // N / 2 entries
    std::vector<uint32_t> bit_reverse;              // N entries
    std::vector<std::complex<float>> scratch;       // N entries
    std::array<std::vector<float>, 2> blocks;       // per channel, N values
    std::array<std::vector<float>, 2> previous;     // per channel, L values
    bool first_block = true;
    uint64_t byte_limit = kBinkAudioByteLimit;  // see kBinkAudioByteLimit
};

// Decodes every packet of track `track` of the whole file.
BinkResult<BinkAudio> decode_audio_track(const BinkHeader& header, std::span<const uint8_t> bytes, uint64_t track);

BinkResult<BinkAudioDecoder> init_audio_decoder(const BinkAudioTrack& track);

// Decodes every block of one packet and appends its samples. On error the
// failing block's samples are not appended; earlier blocks' samples stay.
BinkStatus decode_audio_packet(BinkAudioDecoder& dec, std::span<const uint8_t> packet, std::vector<int16_t>& samples);

}  // namespace vask
