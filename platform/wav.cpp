/*
 * Turns the bytes of a WAV file into 44,100 Hz stereo samples, and builds such files from raw
 * sample data. parse_wav walks the chunks, checks the format and returns a span that still points
 * into the caller's bytes, so those must outlive the result. decode_wav parses first, then relies
 * on the checked channel count, sample size and non-zero rate while it resamples into memory of
 * its own.
 */
#include "platform/wav.hpp"

#include <fmt/format.h>

#include <optional>

#include "base/arith.hpp"
#include "base/bytes.hpp"

namespace vask {

namespace {

// Reads four bytes of both arguments without a length check; the callers pass spans of exactly
// four.
bool tag_is(std::span<const uint8_t> s, const char* tag)
{
    for (size_t i = 0; i < 4; ++i)
        if (s[i] != static_cast<uint8_t>(tag[i])) return false;
    return true;
}

// One hour of output: 44,100 * 3600 = 158,760,000 frames, or 635,040,000 bytes at four bytes a
// frame.
constexpr uint64_t kMaxFrames = uint64_t{kMixRate} * 3600;

}  // namespace

//  0 "RIFF" | 4 u32 size | 8 "WAVE" | 12 chunks: id[4] u32 size data [pad to even]
//  "fmt ": u16 tag, u16 channels, u32 rate, u32 byte rate, u16 block align, u16 bits
std::variant<WavInfo, std::string> parse_wav(std::span<const uint8_t> bytes)
{
    ByteReader r(bytes);
    auto riff = r.bytes(4);
    r.skip(4);
    auto wave = r.bytes(4);
    if (!riff || !wave || !tag_is(*riff, "RIFF") || !tag_is(*wave, "WAVE")) return std::string("not a RIFF WAVE file");
    std::optional<std::span<const uint8_t>> fmt_chunk, data_chunk;
    while (r.need(8)) {
        auto id = *r.bytes(4);
        uint32_t size = *r.read<uint32_t>();
        size_t len = std::min<uint64_t>(size, r.remaining());
        auto body = *r.bytes(len);
        // A repeated chunk replaces the earlier one, so the last wins.
        if (tag_is(id, "fmt ")) fmt_chunk = body;
        if (tag_is(id, "data")) data_chunk = body;
        // For a cut chunk size exceeds len, so this skip runs past the end and stops the walk with
        // the body already kept. An odd size adds one pad byte: a size of 5 moves on by 6 in all.
        if (!r.skip(size - len + (size % 2))) break;
    }
    if (!fmt_chunk) return std::string("no fmt chunk");
    // The fields read below add up to 16 bytes (2+2+4+4+2+2), which is what lets them be
    // dereferenced unchecked.
    if (fmt_chunk->size() < 16) return std::string("fmt chunk too short");
    if (!data_chunk) return std::string("no data chunk");
    ByteReader f(*fmt_chunk);
    uint16_t tag = *f.read<uint16_t>();
    WavInfo info;
    info.channels = *f.read<uint16_t>();
    info.sample_rate = *f.read<uint32_t>();
    f.skip(4);
    uint16_t block_align = *f.read<uint16_t>();
    info.bits = *f.read<uint16_t>();
    // WAVE_FORMAT_EXTENSIBLE carries the real tag in its sub-format GUID.
    if (tag == 0xFFFE && fmt_chunk->size() >= 26) tag = *f.read_at<uint16_t>(24);
    if (tag != 1) return fmt::format("unsupported format tag {} (only PCM is played)", tag);
    if (info.channels != 1 && info.channels != 2) return fmt::format("unsupported channel count {}", info.channels);
    if (info.bits != 8 && info.bits != 16) return fmt::format("unsupported sample size of {} bits", info.bits);
    if (info.sample_rate == 0) return std::string("sample rate 0");
    // After the checks above this is 1, 2 or 4, so the remainder taken below never divides by
    // zero.
    const uint16_t frame = static_cast<uint16_t>(info.channels * info.bits / 8);
    if (block_align != frame)
        return fmt::format("block alignment {} does not fit {} channels of {} bits", block_align, info.channels,
                           info.bits);
    info.data = data_chunk->first(data_chunk->size() - data_chunk->size() % frame);
    return info;
}

std::variant<Pcm, std::string> decode_wav(std::span<const uint8_t> bytes)
{
    auto parsed = parse_wav(bytes);
    if (auto* e = std::get_if<std::string>(&parsed)) return std::move(*e);
    const WavInfo& w = std::get<WavInfo>(parsed);
    const size_t frame_bytes = size_t{w.channels} * w.bits / 8;
    const uint64_t in_frames = w.data.size() / frame_bytes;
    auto sample = [&](uint64_t i, uint16_t ch) -> int32_t {
        size_t at = static_cast<size_t>(i * frame_bytes + size_t{ch} * w.bits / 8);
        // Silence is 128 in 8-bit data: 0 becomes -32768, 128 becomes 0 and 255 becomes 32512.
        if (w.bits == 8) return (int32_t{w.data[at]} - 128) * 256;
        return load_le<int16_t>(w.data.data() + at);
    };
    // Output length: in_frames at the new rate, checked before allocating.
    auto scaled = checked_mul(in_frames, kMixRate);
    if (!scaled || *scaled / w.sample_rate > kMaxFrames)
        return fmt::format("sound too long ({} frames at {} Hz)", in_frames, w.sample_rate);
    // Rounding down keeps i0 below in_frames for each output frame; empty data gives no frames and
    // skips the loop.
    const uint64_t out_frames = *scaled / w.sample_rate;
    Pcm pcm;
    pcm.samples.resize(static_cast<size_t>(out_frames) * 2);
    for (uint64_t o = 0; o < out_frames; ++o) {
        // Linear interpolation between the two nearest input frames.
        uint64_t num = o * w.sample_rate;
        // At 22,050 Hz, output frame 3 gives num 66,150: i0 is 1, the remainder 22,050 and t 0.5.
        uint64_t i0 = num / kMixRate;
        float t = static_cast<float>(num % kMixRate) / static_cast<float>(kMixRate);
        // The last input frame has no successor and is blended with itself.
        uint64_t i1 = i0 + 1 < in_frames ? i0 + 1 : i0;
        for (uint16_t ch = 0; ch < 2; ++ch) {
            uint16_t src = w.channels == 1 ? 0 : ch;
            float a = static_cast<float>(sample(i0, src)), b = static_cast<float>(sample(i1, src));
            pcm.samples[static_cast<size_t>(o) * 2 + ch] =
                static_cast<int16_t>(saturating_round<int16_t>(a + (b - a) * t));
        }
    }
    return pcm;
}

std::vector<uint8_t> make_wav(uint16_t channels, uint32_t sample_rate, uint16_t bits, std::span<const uint8_t> data)
{
    ByteWriter w;
    w.put_string("RIFF");
    // 36 counts what lies between this field and the samples: "WAVE" 4, fmt header 8, its body 16,
    // data header 8.
    w.put<uint32_t>(static_cast<uint32_t>(36 + data.size()));
    w.put_string("WAVEfmt ");
    w.put<uint32_t>(16);
    w.put<uint16_t>(1);
    w.put<uint16_t>(channels);
    w.put<uint32_t>(sample_rate);
    w.put<uint32_t>(sample_rate * channels * bits / 8);
    w.put<uint16_t>(static_cast<uint16_t>(channels * bits / 8));
    w.put<uint16_t>(bits);
    w.put_string("data");
    w.put<uint32_t>(static_cast<uint32_t>(data.size()));
    w.put_bytes(data);
    return w.take();
}

}  // namespace vask
