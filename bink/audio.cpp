/*
 * Decodes one DCT-coded audio track into interleaved 16-bit samples. decode_audio_track sets up a
 * decoder from the track's header and feeds it that track's packet from each frame in turn. For
 * each block, decode_audio_packet reads the coefficients of every channel, transforms them to
 * samples in place, blends the start with the tail kept from the block before, and appends the
 * result. The decoder's tables are fixed after setup, but its block buffers, tails and first_block
 * flag carry state, so packets must be decoded in stream order with one decoder per track.
 */
#include "bink/audio.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/arith.hpp"
#include "bink/bitreader.hpp"

namespace vask {
namespace {

// In Hz, and in rising order: the setup loop stops at the first value that reaches half the sample
// rate.
constexpr uint32_t kCriticalFrequencies[] = {100,  200,  300,  400,  510,  630,  770,  920,  1080, 1270, 1480,  1720,
                                             2000, 2320, 2700, 3150, 3700, 4400, 5300, 6400, 7700, 9500, 12000, 15500};
// Counted in groups of 8 coefficients, so the last entry stands for a run of 512.
constexpr uint32_t kRunLengths[16] = {2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14, 15, 16, 32, 64};
// The 24 frequencies split the spectrum into at most 25 bands.
constexpr size_t kMaxBands = 25;

// 5-bit exponent, 23-bit mantissa, sign; exact in single precision.
float read_float29(BitReader& br)
{
    // The fields are read in separate statements because their order in the stream matters, with
    // the sign last. Exponent 25 and mantissa 3 give 3 * 2^2 = 12.
    const int e = static_cast<int>(br.read(5));
    const uint32_t m = br.read(23);
    const float v = std::ldexp(static_cast<float>(m), e - 23);
    return br.bit() ? -v : v;
}

// In place: x_out[m] = 2 * sum_k x_in[k] cos(pi k (2m + 1) / 2N), scaled by 2^-15 / sqrt(N).
void inverse_dct(BinkAudioDecoder& d, float* x)
{
    // Computes the N-point transform with one complex FFT of size N: rotate the inputs, reorder
    // them, run the butterflies, then pick out the real parts.
    const uint32_t n = d.frame_length;
    std::complex<float>* z = d.scratch.data();
    // Each later coefficient enters twice, once at z[k] and once at z[n - k]. Coefficient 0 enters
    // only once, so it is doubled to get the same weight.
    x[0] = x[0] + x[0];
    z[0] = {x[0], 0.0f};
    for (uint32_t k = 1; k < n; ++k) {
        const float c = d.pre_rotation[k].real();
        const float s = d.pre_rotation[k].imag();
        z[k] = {x[k] * c + x[n - k] * s, x[k] * s - x[n - k] * c};
    }
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t r = d.bit_reverse[i];
        // Swapping only when i < r handles each pair once; without the test the second visit would
        // undo the swap.
        if (i < r) std::swap(z[i], z[r]);
    }
    for (uint32_t size = 2; size <= n; size *= 2) {
        const uint32_t half = size / 2;
        // The twiddle table is made for the full size, so smaller stages step through it. With n
        // 512 and size 8 the stride is 64, using entries 0, 64, 128 and 192.
        const uint32_t stride = n / size;
        for (uint32_t g = 0; g < n; g += size) {
            for (uint32_t m = 0; m < half; ++m) {
                const std::complex<float> w = d.twiddles[m * stride];
                const std::complex<float> b = z[g + m + half];
                const float pr = b.real() * w.real() - b.imag() * w.imag();
                const float pi = b.real() * w.imag() + b.imag() * w.real();
                const std::complex<float> a = z[g + m];
                z[g + m + half] = {a.real() - pr, a.imag() - pi};
                z[g + m] = {a.real() + pr, a.imag() + pi};
            }
        }
    }
    // Even samples come from the front of z and odd ones from the back: for n 512, x[0] to x[3]
    // take z[0], z[511], z[1] and z[510].
    for (uint32_t i = 0; i < n / 2; ++i) {
        x[2 * i] = z[i].real();
        x[2 * i + 1] = z[n - 1 - i].real();
    }
    const float scale = (1.0f / std::sqrt(static_cast<float>(n))) * (1.0f / 32768.0f);
    for (uint32_t i = 0; i < n; ++i) x[i] = x[i] * scale;
}

// Reads one channel's coefficients into its block buffer; `end` is the packet's bit count.
BinkStatus read_coefficients(BinkAudioDecoder& d, BitReader& reader, float* coeffs, uint64_t end)
{
    LocalBits local(reader);
    BitReader& br = local.bits;
    std::array<float, kMaxBands> band_q{};
    const uint32_t n = d.frame_length;
    // The first two coefficients are stored as floats outside any band, which is why the runs and
    // the first band edge start at 2.
    coeffs[0] = read_float29(br);
    coeffs[1] = read_float29(br);
    // Indices above 95 use the last table entry.
    for (uint32_t k = 0; k < d.num_bands; ++k) band_q[k] = d.quantisers[std::min<uint32_t>(br.read(8), 95)];

    const uint32_t* edge = d.band_edges.data();
    uint32_t i = 2;
    uint32_t k = 0;
    float q = band_q[0];
    while (i < n) {
        // A set bit means a coded length: code 3 gives 8 * 5 = 40 coefficients, so a run from 2
        // ends at 42. The last run is always cut at n, since starts of the form 2 + 8m never meet
        // it.
        uint32_t j = br.bit() ? i + 8 * kRunLengths[br.read(4)] : i + 8;
        j = std::min(j, n);
        const uint32_t width = br.read(4);
        // A width of 0 marks a silent run with no value bits. The band index still moves past
        // every edge inside the run, so that the next run uses the right quantiser; an edge
        // exactly at j is left for that run.
        if (width == 0) {
            std::fill(coeffs + i, coeffs + j, 0.0f);
            while (edge[k] < j) q = band_q[k++];
            i = j;
        } else {
            for (; i < j; ++i) {
                if (i == edge[k]) q = band_q[k++];
                const uint32_t v = br.read(width);
                // The sign bit is present only for non-zero values, so reading one here would
                // shift everything after it.
                if (v == 0) {
                    coeffs[i] = 0.0f;
                } else {
                    const float c = static_cast<float>(v) * q;
                    coeffs[i] = br.bit() ? -c : c;
                }
            }
        }
        if (br.pos() > end) return Unexpected{BinkError::invalid_bitstream("audio coefficients truncated")};
    }
    return Ok{};
}

}  // namespace

BinkResult<BinkAudioDecoder> init_audio_decoder(const BinkAudioTrack& track)
{
    if ((track.flags & kBinkAudioDct) == 0) return Unexpected{BinkError::unsupported("RDFT Bink audio")};
    if (track.sample_rate == 0) return Unexpected{BinkError::invalid_bitstream("audio sample rate 0")};

    BinkAudioDecoder d;
    d.channels = (track.flags & kBinkAudioStereo) ? 2 : 1;
    d.sample_rate = track.sample_rate;
    // The block size grows with the rate: 512 below 22,050 Hz, 1,024 below 44,100 Hz and 2,048
    // from there on.
    d.frame_bits = track.sample_rate < 22050 ? 9 : track.sample_rate < 44100 ? 10 : 11;
    const uint32_t n = 1u << d.frame_bits;
    d.frame_length = n;
    d.overlap_length = n / 16;

    const uint32_t half = track.sample_rate - track.sample_rate / 2;
    d.band_edges.push_back(2);
    for (uint32_t f : kCriticalFrequencies) {
        if (f >= half) break;
        // Turns a frequency into an even coefficient index. At 44,100 Hz, 100 Hz gives 204800 /
        // 22050 = 9, rounded down to 8.
        d.band_edges.push_back(((f << d.frame_bits) / half) & ~1u);
    }
    d.band_edges.push_back(n);
    d.num_bands = static_cast<uint32_t>(d.band_edges.size() - 1);

    // Each step is about 1.165 times the one before.
    for (uint32_t i = 0; i < 96; ++i) d.quantisers[i] = std::pow(10.0f, static_cast<float>(i) * 0.0664f);

    const double pi = std::numbers::pi;
    d.pre_rotation.resize(n);
    for (uint32_t i = 0; i < n; ++i) {
        const double a = pi * i / (2.0 * n);
        d.pre_rotation[i] = {static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a))};
    }
    d.twiddles.resize(n / 2);
    for (uint32_t i = 0; i < n / 2; ++i) {
        const double a = 2.0 * pi * i / n;
        d.twiddles[i] = {static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a))};
    }
    d.bit_reverse.resize(n);
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t r = 0;
        // Mirrors the lowest frame_bits bits: with 9 bits, 3 becomes 384.
        for (uint32_t b = 0; b < d.frame_bits; ++b) r |= ((i >> b) & 1u) << (d.frame_bits - 1 - b);
        d.bit_reverse[i] = r;
    }
    d.scratch.assign(n, {});
    for (uint32_t c = 0; c < d.channels; ++c) {
        d.blocks[c].assign(n, 0.0f);
        d.previous[c].assign(d.overlap_length, 0.0f);
    }
    d.first_block = true;
    return d;
}

BinkStatus decode_audio_packet(BinkAudioDecoder& d, std::span<const uint8_t> packet, std::vector<int16_t>& samples)
{
    // A packet with nothing after its 4-byte prefix is accepted and adds no samples.
    if (packet.size() < 5) return Ok{};
    BitReader br(packet.subspan(4));
    const uint64_t end = br.size_bits();
    const uint32_t n = d.frame_length;
    const uint32_t l = d.overlap_length;
    // The least a channel's block can need before its runs: 8 bits per band and two 29-bit floats.
    // With 25 bands that is 258 bits.
    const uint64_t fixed_bits = 8 * uint64_t{d.num_bands} + 58;

    while (br.pos() != end) {
        br.skip(2);
        // All channels are decoded before anything is written, because the output interleaves
        // them.
        for (uint32_t c = 0; c < d.channels; ++c) {
            if (br.pos() > end || end - br.pos() < fixed_bits) {
                return Unexpected{BinkError::invalid_bitstream("audio block truncated")};
            }
            float* x = d.blocks[c].data();
            if (auto s = read_coefficients(d, br, x, end); !s) return s;
            inverse_dct(d, x);
        }
        for (uint32_t c = 0; c < d.channels; ++c) {
            float* x = d.blocks[c].data();
            float* prev = d.previous[c].data();
            // The first block has no tail to blend with and is used as it is. Later, the weight of
            // the new block rises across channels as well as samples: in stereo with an overlap of
            // 128, the first right sample is (1 * new + 255 * old) / 256.
            if (!d.first_block) {
                const float count = static_cast<float>(d.channels * l);
                for (uint32_t j = 0; j < l; ++j) {
                    const float m = static_cast<float>(j * d.channels + c);
                    x[j] = (m * x[j] + (count - m) * prev[j]) / count;
                }
            }
            // The last l samples are held back here and come out only as part of the next block's
            // blend. The track's final tail is therefore not output.
            std::copy(x + (n - l), x + n, prev);
        }
        d.first_block = false;

        br.align32();
        if (br.pos() > end)
            return Unexpected{BinkError::invalid_bitstream("audio block runs past the end of the packet")};

        const size_t add = size_t{n - l} * d.channels;
        // Checked before the buffer grows, so a block that would pass the limit adds nothing.
        if ((uint64_t{samples.size()} + add) * sizeof(int16_t) > d.byte_limit) {
            return Unexpected{BinkError::unsupported("audio track too long")};
        }
        const size_t at = samples.size();
        samples.resize(at + add);
        int16_t* out = samples.data() + at;
        // Scaling by 32768 cancels the factor in inverse_dct, and rounding saturates values
        // outside the 16-bit range.
        for (uint32_t i = 0; i < n - l; ++i) {
            for (uint32_t c = 0; c < d.channels; ++c) {
                *out++ = saturating_round<int16_t>(d.blocks[c][i] * 32768.0f);
            }
        }
    }
    return Ok{};
}

BinkResult<BinkAudio> decode_audio_track(const BinkHeader& header, std::span<const uint8_t> bytes, uint64_t track)
{
    if (track >= header.audio_tracks.size()) return Unexpected{BinkError::no_audio_track(track)};
    auto dec = init_audio_decoder(header.audio_tracks[static_cast<size_t>(track)]);
    if (!dec) return Unexpected{dec.error()};

    BinkAudio out;
    out.sample_rate = dec->sample_rate;
    out.channels = dec->channels;
    // Reused for every frame, which saves building a new packet list each time.
    BinkFramePackets packets;
    packets.audio.reserve(header.audio_tracks.size());
    for (uint64_t f = 0; f < header.frame_count(); ++f) {
        if (auto s = split_frame_packets(header, bytes, f, packets); !s) return Unexpected{s.error()};
        // An error in any frame fails the whole track, and the samples gathered so far are dropped
        // with out.
        if (auto s = decode_audio_packet(*dec, packets.audio[static_cast<size_t>(track)], out.samples); !s) {
            return Unexpected{s.error()};
        }
    }
    return out;
}

}  // namespace vask
