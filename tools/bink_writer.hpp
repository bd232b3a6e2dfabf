// Writer of small Bink movies for tests, benchmarks and the sample game: the
// container, DCT audio packets built from chosen coefficients, and video
// packets coded block by block with every block kind. Written independently
// of the decoder in bink/ so the two cannot share a misreading. Output is
// deterministic.
#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "base/image.hpp"

namespace vask {

// Bits are packed least significant first; a field's first bit is its low bit.
class BinkBitWriter {
public:
    void put(uint32_t value, uint32_t bits);
    void put_bit(bool b) { put(b ? 1 : 0, 1); }
    void align32();
    uint64_t bit_count() const { return bits_; }
    const std::vector<uint8_t>& bytes() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
    uint64_t bits_ = 0;
};

// Thrown for a request that the format cannot express (a DC out of range, a
// scaled block on an odd row, too many coefficients ...).
struct BinkWriterError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// ---- container ----

struct BinkWriterTrack {
    uint16_t sample_rate = 22050;
    bool stereo = false;
    uint16_t flags_extra = 0;  // or-ed into the audio flags (the DCT bit is always set unless `rdft`)
    bool rdft = false;         // leave the DCT bit clear: a track the decoder must refuse
    uint32_t track_id = 0;
    uint32_t largest_decoded_size = 0;
    std::vector<std::vector<uint8_t>> packets;  // one per frame; missing ones are empty
};

struct BinkWriterMovie {
    uint8_t revision = 'i';
    uint32_t width = 16;
    uint32_t height = 16;
    uint32_t rate_num = 15;
    uint32_t rate_den = 1;
    uint32_t video_flags = 0;
    std::vector<BinkWriterTrack> tracks;
    std::vector<std::vector<uint8_t>> video;  // one packet per frame
};

// Header, track table, frame index (frame 0 marked as keyframe), then frames.
// A frame of odd length gets one zero byte after its video packet, since bit 0
// of an index entry is the keyframe flag.
std::vector<uint8_t> write_bink_movie(const BinkWriterMovie& movie);

// ---- audio ----

// Samples per channel and block: 512, 1024 or 2048 by sample rate.
uint32_t bink_audio_frame_length(uint32_t sample_rate);
// The coefficient indices where quantiser bands start, ending with N.
std::vector<uint32_t> bink_audio_band_edges(uint32_t sample_rate);
// 10^(i * 0.0664) in single precision, i = 0..95.
float bink_audio_quantiser(uint32_t index);

// One block: per channel N coefficients. Coefficients 0 and 1 are stored as
// floats (exact for integers below 2^23); the rest are quantised per band with
// the smallest quantiser that keeps them inside 15 bits, so integer values
// below 32768 come through exactly.
struct BinkAudioBlock {
    std::array<std::vector<float>, 2> coefficients;
};

// A packet of whole blocks (4 unread bytes, then the blocks, 32-bit aligned).
std::vector<uint8_t> encode_bink_audio_packet(uint32_t sample_rate, bool stereo,
                                              const std::vector<BinkAudioBlock>& blocks);
// A block whose channels hold one coefficient `index` of `value` each (0 for silence).
BinkAudioBlock bink_audio_tone_block(uint32_t sample_rate, bool stereo, uint32_t index, float left, float right);

// ---- video ----

enum class BinkBlockKind : uint8_t {
    Skip = 0,
    Scaled = 1,
    Motion = 2,
    Run = 3,
    Residue = 4,
    Intra = 5,
    Fill = 6,
    Inter = 7,
    Pattern = 8,
    Raw = 9,
};

// A DCT block by coefficient number (0 = DC, 1..63 in coding order).
struct BinkDctCode {
    std::array<int32_t, 64> coefficients{};
    uint8_t quant = 0;
};

// One 8x8 block as coded. Fields a kind does not use are ignored.
struct BinkBlockCode {
    BinkBlockKind kind = BinkBlockKind::Skip;
    BinkBlockKind sub_kind = BinkBlockKind::Fill;  // source of a scaled block: Run, Intra, Fill, Pattern, Raw
    int8_t motion_x = 0;                           // Motion, Residue, Inter: -15..15
    int8_t motion_y = 0;
    uint8_t colour = 0;                 // Fill
    std::array<uint8_t, 64> pixels{};   // Run, Raw, Pattern (at most two values), row-major
    uint8_t run_pattern = 0;            // Run: scan pattern 0..15
    BinkDctCode dct;                    // Intra, Inter
    std::array<int16_t, 64> residue{};  // Residue, row-major, each -255..255
    uint8_t mask_count = 127;           // Residue: stops after mask_count + 1 changes
};

// Blocks of one plane, row-major over its 8x8 grid. The three blocks a scaled
// block covers are not read; scaled blocks must start on an even row.
struct BinkPlaneCode {
    std::vector<BinkBlockCode> blocks;
};

struct BinkFrameCode {
    std::array<BinkPlaneCode, 4> planes;  // luma, U, V, alpha
    bool omit_chroma = false;             // end the packet after luma
};

// Plane geometry as the decoder lays it out.
struct BinkPlaneGeometry {
    uint32_t width = 0;  // pixels
    uint32_t height = 0;
    uint32_t blocks_x = 0;  // 8x8 blocks per row
    uint32_t blocks_y = 0;
    uint32_t stride = 0;  // 16-aligned width
    uint32_t rows = 0;    // 16-aligned height
};
BinkPlaneGeometry bink_plane_geometry(uint32_t width, uint32_t height, uint32_t plane);

// A picture as planes of width x height bytes each (no padding); chroma at half size rounded up.
struct BinkPicture {
    std::array<std::vector<uint8_t>, 4> planes;
};

// Studio-range conversion matching the decoder's RGBA output.
void bink_rgb_to_yuv(uint8_t r, uint8_t g, uint8_t b, uint8_t& y, uint8_t& u, uint8_t& v);
// Planes of an RGBA picture: chroma is the mean of each 2x2 square; the alpha plane is always filled.
BinkPicture bink_picture_from_rgba(const RgbaImage& image);

class BinkVideoWriter {
public:
    BinkVideoWriter(uint32_t width, uint32_t height, uint8_t revision = 'i', uint32_t video_flags = 0);

    // Codes blocks exactly as given. The writer's picture is not updated.
    std::vector<uint8_t> encode_frame(const BinkFrameCode& frame);

    // Codes `picture` against the writer's copy of the decoded picture. With a
    // plan (one kind per block and plane), each block uses that kind, taking
    // its data from the picture: exact for skip, motion, run, raw, pattern
    // (two colours), residue (within 128 changes); fill, intra and inter code
    // the block's mean (flat); scaled halves its 16x16 area. Without a plan
    // unchanged blocks are skipped, flat ones filled and the rest raw. The
    // writer then holds what the decoder will show.
    struct PlanEntry {
        BinkBlockKind kind = BinkBlockKind::Raw;
        BinkBlockKind sub_kind = BinkBlockKind::Raw;
        int8_t motion_x = 0;
        int8_t motion_y = 0;
        uint8_t run_pattern = 0;
    };
    using Plan = std::array<std::vector<PlanEntry>, 4>;
    std::vector<uint8_t> encode_picture(const BinkPicture& picture, const Plan* plan = nullptr);

    // What the decoder holds after the frames coded so far by encode_picture (width x height per plane).
    BinkPicture decoded() const;

    // Prefix-code table (0..15) for the symbol maps of later frames; 0 = plain 4-bit values.
    void set_symbol_table(uint8_t table) { table_ = table & 15; }

    uint32_t width() const { return width_; }
    uint32_t height() const { return height_; }

private:
    uint32_t width_;
    uint32_t height_;
    uint8_t revision_;
    uint32_t flags_;
    uint8_t table_ = 0;
    std::array<std::vector<uint8_t>, 4> model_;  // padded planes, stride x rows

    void encode_plane(BinkBitWriter& w, uint32_t plane, const BinkPlaneCode& code) const;
    BinkPlaneCode plan_plane(uint32_t plane, const std::vector<uint8_t>& target, const std::vector<PlanEntry>* plan);
};

// A movie of `frames` frames of one colour (RGB) at 15 frames/s, with a silent
// mono track when `sample_rate` is not 0; the first frame fills, later frames skip.
std::vector<uint8_t> make_solid_movie(uint32_t width, uint32_t height, uint32_t frames, uint8_t r, uint8_t g, uint8_t b,
                                      uint32_t sample_rate = 0);

}  // namespace vask
