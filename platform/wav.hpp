// WAV sound data: RIFF/WAVE with PCM 8-bit (unsigned) or 16-bit (signed)
// samples, mono or stereo, at any rate. Decoded sounds are converted once to
// the mixer's format, 44,100 Hz interleaved stereo s16.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace vask {

inline constexpr uint32_t kMixRate = 44100;

struct WavInfo {
    uint16_t channels = 0;
    uint32_t sample_rate = 0;
    uint16_t bits = 0;
    std::span<const uint8_t> data{};  // whole frames only
};

// Sound ready for the mixer: stereo frames at kMixRate.
struct Pcm {
    std::vector<int16_t> samples{};  // left, right, left, right, ...
    size_t frames() const { return samples.size() / 2; }
};

// Reads the header; the error text says what is wrong ("no fmt chunk",
// "unsupported format tag 2", ...). A data chunk running past the end of the
// bytes is cut at the end, then to whole frames.
std::variant<WavInfo, std::string> parse_wav(std::span<const uint8_t> bytes);

// Parses and converts; the error text as for parse_wav. Sounds longer than an
// hour after conversion are refused rather than filling memory.
std::variant<Pcm, std::string> decode_wav(std::span<const uint8_t> bytes);

// Builds a canonical PCM WAV file (for tests and sounds made at run time).
std::vector<uint8_t> make_wav(uint16_t channels, uint32_t sample_rate, uint16_t bits, std::span<const uint8_t> data);

}  // namespace vask
