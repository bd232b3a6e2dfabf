// Bink movie container: header, audio track table, frame index and the split
// of one frame into its audio packets and its video packet. Everything works
// on the whole file held in memory; packets are views into the caller's bytes.
//
// File layout (little-endian, T audio tracks, F frames):
//   0   "BIK"            3   revision 'd'..'i'
//   4   (unused)         8   F
//   12  largest frame    16  (unused)
//   20  width            24  height
//   28  rate numerator   32  rate denominator
//   36  video flags      40  T
//   44       T x u32 largest decoded size
//   44+4T    T x (u16 sample rate, u16 audio flags)
//   44+8T    T x u32 track id
//   44+12T   (F+1) x u32 frame offsets, bit 0 = keyframe
// A frame is, per audio track, u32 n + n bytes of packet, then the video packet.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/expected.hpp"

namespace vask {

enum class BinkErrorKind : uint8_t {
    NotBink,
    UnsupportedRevision,
    Truncated,
    InvalidFrameIndex,
    NoFrame,
    NoAudioTrack,
    Unsupported,
    InvalidBitstream,
};

// Every bad input of the decoder ends in one of these; nothing aborts.
struct BinkError {
    BinkErrorKind kind = BinkErrorKind::InvalidBitstream;
    const char* text = "";  // static: Truncated's "what", Unsupported / InvalidBitstream detail
    uint64_t value = 0;     // revision byte, offset (Truncated), frame or track number

    static BinkError not_bink() { return {BinkErrorKind::NotBink, "", 0}; }
    static BinkError unsupported_revision(uint8_t rev) { return {BinkErrorKind::UnsupportedRevision, "", rev}; }
    static BinkError truncated(const char* what, uint64_t offset) { return {BinkErrorKind::Truncated, what, offset}; }
    static BinkError invalid_frame_index(uint64_t n) { return {BinkErrorKind::InvalidFrameIndex, "", n}; }
    static BinkError no_frame(uint64_t n) { return {BinkErrorKind::NoFrame, "", n}; }
    static BinkError no_audio_track(uint64_t n) { return {BinkErrorKind::NoAudioTrack, "", n}; }
    static BinkError unsupported(const char* what) { return {BinkErrorKind::Unsupported, what, 0}; }
    static BinkError invalid_bitstream(const char* what) { return {BinkErrorKind::InvalidBitstream, what, 0}; }

    // The message text, e.g. "truncated header at offset 0x14".
    std::string message() const;
    bool operator==(const BinkError& o) const;
};

// Appends the message text of `e` to `sink`.
void format_bink_error(const BinkError& e, std::string& sink);

// A result or the error that stopped it; failures are built with Unexpected{...}.
template <class T>
using BinkResult = Expected<T, BinkError>;
// Success without a value is Ok{}.
using BinkStatus = Expected<Ok, BinkError>;

inline constexpr uint32_t kBinkMaxWidth = 7680;
inline constexpr uint32_t kBinkMaxHeight = 4800;
inline constexpr uint32_t kBinkMaxAudioTracks = 256;
inline constexpr uint32_t kBinkHeaderSize = 44;
inline constexpr uint32_t kBinkFlagAlpha = 0x100000;     // video flags: an alpha plane is coded
inline constexpr uint32_t kBinkFlagGreyscale = 0x20000;  // video flags: no chroma planes are coded
inline constexpr uint16_t kBinkAudioDct = 0x1000;        // audio flags: DCT coding (the only one decoded)
inline constexpr uint16_t kBinkAudioStereo = 0x2000;     // audio flags: two channels

struct BinkAudioTrack {
    uint32_t track_id = 0;
    uint32_t sample_rate = 0;  // the file's 16-bit field, widened
    uint32_t largest_decoded_size = 0;
    uint16_t flags = 0;
};

struct BinkFrameEntry {
    uint64_t offset = 0;  // byte offset in the file
    uint64_t size = 0;    // bytes up to the next entry
    bool keyframe = false;
};

struct BinkHeader {
    uint8_t revision = 'i';
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t frame_rate_num = 0;  // frames per second = num / den; den may be 0
    uint32_t frame_rate_den = 0;
    uint32_t video_flags = 0;
    uint32_t largest_frame_size = 0;
    std::vector<BinkAudioTrack> audio_tracks;
    std::vector<BinkFrameEntry> frames;

    uint64_t frame_count() const { return frames.size(); }
    bool has_alpha() const { return (video_flags & kBinkFlagAlpha) != 0; }
    bool greyscale() const { return (video_flags & kBinkFlagGreyscale) != 0; }
};

// Views into the file bytes the packets were split from; valid while those live.
struct BinkFramePackets {
    std::vector<std::span<const uint8_t>> audio;  // one per audio track, without the count field
    std::span<const uint8_t> video;               // the rest of the frame, possibly empty
    bool keyframe = false;
};

BinkResult<BinkHeader> parse_bink_header(std::span<const uint8_t> bytes);

// Cuts frame `frame` of `bytes` (the file `header` was parsed from) into its packets.
BinkResult<BinkFramePackets> split_frame_packets(const BinkHeader& header, std::span<const uint8_t> bytes,
                                                 uint64_t frame);
// Same, reusing `out`'s audio list so a playing movie allocates nothing per frame.
BinkStatus split_frame_packets(const BinkHeader& header, std::span<const uint8_t> bytes, uint64_t frame,
                               BinkFramePackets& out);

}  // namespace vask
