// Writer of RIFF WAVE files as the game's sound archives hold them, chunk by
// chunk, so tests can add the extra chunks and odd sizes real files carry.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vask {

struct RiffChunk {
    std::string id;  // four characters
    std::vector<uint8_t> data;
    // The size written in the chunk header; by default the data's length. A
    // larger value makes a chunk that claims to run past the end of the file.
    std::optional<uint32_t> stored_size;
};

// "RIFF", size, "WAVE", then the chunks, each padded to an even length.
std::vector<uint8_t> write_riff_wave(const std::vector<RiffChunk>& chunks);

// A "fmt " chunk: format tag, channels, rate, byte rate, block alignment and
// bits per sample, followed by `extra` (an extended format's tail).
RiffChunk wav_format_chunk(uint16_t format_tag, uint16_t channels, uint32_t sample_rate, uint16_t bits_per_sample,
                           std::vector<uint8_t> extra = {});

// A PCM file of one format chunk and one data chunk.
std::vector<uint8_t> write_pcm_wav(uint16_t channels, uint32_t sample_rate, uint16_t bits_per_sample,
                                   std::vector<uint8_t> samples);

}  // namespace vask
