/*
 * Builds RIFF WAVE files in memory by appending little-endian fields and four-character tags to
 * one byte vector. A chunk list is framed in order, and the PCM helper passes a format chunk and a
 * data chunk through that same path.
 */
#include "tools/wav_writer.hpp"

#include <stdexcept>

namespace vask {

namespace {

void put_le(std::vector<uint8_t>& out, uint32_t v, int bytes)
{
    // Low byte first; bits above the requested width are dropped.
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void put_tag(std::vector<uint8_t>& out, const std::string& tag)
{
    if (tag.size() != 4) throw std::invalid_argument("RIFF tags have four characters");
    out.insert(out.end(), tag.begin(), tag.end());
}

}  // namespace

std::vector<uint8_t> write_riff_wave(const std::vector<RiffChunk>& chunks)
{
    std::vector<uint8_t> out;
    put_tag(out, "RIFF");
    // Placeholder, overwritten once the total length is known.
    put_le(out, 0, 4);
    put_tag(out, "WAVE");
    for (const auto& c : chunks) {
        put_tag(out, c.id);
        // An overriding stored_size changes only this number; the bytes and padding below follow
        // the real data length.
        put_le(out, c.stored_size.value_or(static_cast<uint32_t>(c.data.size())), 4);
        out.insert(out.end(), c.data.begin(), c.data.end());
        // The pad is left out of the chunk's own size but counted in the RIFF size: 3 data bytes
        // store size 3 and occupy 4.
        if (c.data.size() % 2 == 1) out.push_back(0);
    }
    // Excludes the tag and this field, so an empty list gives 12 - 8 = 4.
    const auto riff_size = static_cast<uint32_t>(out.size() - 8);
    for (int i = 0; i < 4; ++i) out[4 + i] = static_cast<uint8_t>(riff_size >> (8 * i));
    return out;
}

RiffChunk wav_format_chunk(uint16_t format_tag, uint16_t channels, uint32_t sample_rate, uint16_t bits_per_sample,
                           std::vector<uint8_t> extra)
{
    RiffChunk c{"fmt ", {}, std::nullopt};
    // Bits round up to whole bytes: 2 channels of 12 bits give 2 * (19 / 8) = 4.
    const uint32_t block_align = uint32_t{channels} * ((bits_per_sample + 7u) / 8u);
    put_le(c.data, format_tag, 2);
    put_le(c.data, channels, 2);
    put_le(c.data, sample_rate, 4);
    put_le(c.data, sample_rate * block_align, 4);
    put_le(c.data, block_align, 2);
    put_le(c.data, bits_per_sample, 2);
    c.data.insert(c.data.end(), extra.begin(), extra.end());
    return c;
}

std::vector<uint8_t> write_pcm_wav(uint16_t channels, uint32_t sample_rate, uint16_t bits_per_sample,
                                   std::vector<uint8_t> samples)
{
    return write_riff_wave({wav_format_chunk(1, channels, sample_rate, bits_per_sample),
                            RiffChunk{"data", std::move(samples), std::nullopt}});
}

}  // namespace vask
