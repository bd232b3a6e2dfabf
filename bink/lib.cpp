/*
 * Reads the container around the streams: the fixed header, the audio track tables and the frame
 * index, and then the packets of one frame. parse_bink_header checks lengths before it reads and
 * returns a BinkHeader, whose frame entries split_frame_packets uses to cut the file's bytes into
 * audio and video. The packets are views into those bytes, which must outlive them. Failures are
 * returned as BinkError values and become text only when message or format_bink_error is called.
 */
#include "bink/lib.hpp"

#include <fmt/format.h>

#include "base/arith.hpp"
#include "base/bytes.hpp"
#include "base/text.hpp"

namespace vask {
namespace {

// The revision byte as a quoted character literal: 'j', '\0', '\u{7f}'.
std::string quote_char(uint8_t c)
{
    std::string body;
    switch (c) {
        case 0:
            body = "\\0";
            break;
        case '\t':
            body = "\\t";
            break;
        case '\n':
            body = "\\n";
            break;
        case '\r':
            body = "\\r";
            break;
        case '\'':
            body = "\\'";
            break;
        case '\\':
            body = "\\\\";
            break;
        default:
            // Control characters and the soft hyphen (0xAD) have no visible form, so they are
            // written by number; other bytes are shown as the Latin-1 character.
            if (c < 0x20 || (c >= 0x7F && c < 0xA0) || c == 0xAD) {
                body = fmt::format("\\u{{{:x}}}", c);
            } else {
                body = latin1_to_utf8(std::string_view(reinterpret_cast<const char*>(&c), 1));
            }
    }
    return "'" + body + "'";
}

}  // namespace

// Appends to the sink without clearing it. The meaning of value depends on the kind: a revision
// byte, a byte offset, or a frame or track number.
void format_bink_error(const BinkError& e, std::string& sink)
{
    switch (e.kind) {
        case BinkErrorKind::NotBink:
            sink += "not a Bink file (missing BIK magic)";
            break;
        case BinkErrorKind::UnsupportedRevision:
            sink += "unsupported Bink revision ";
            sink += quote_char(static_cast<uint8_t>(e.value));
            break;
        case BinkErrorKind::Truncated:
            sink += fmt::format("truncated {} at offset {:#x}", e.text, e.value);
            break;
        case BinkErrorKind::InvalidFrameIndex:
            sink += fmt::format("frame index entry {} is invalid", e.value);
            break;
        case BinkErrorKind::NoFrame:
            sink += fmt::format("no frame {}", e.value);
            break;
        case BinkErrorKind::NoAudioTrack:
            sink += fmt::format("no audio track {}", e.value);
            break;
        case BinkErrorKind::Unsupported:
            sink += fmt::format("unsupported: {}", e.text);
            break;
        case BinkErrorKind::InvalidBitstream:
            sink += fmt::format("invalid bitstream: {}", e.text);
            break;
    }
}

std::string BinkError::message() const
{
    std::string s;
    format_bink_error(*this, s);
    return s;
}

// Texts are compared by their characters, so equal wording held at different addresses still
// matches.
bool BinkError::operator==(const BinkError& o) const
{
    return kind == o.kind && value == o.value && std::string_view(text) == std::string_view(o.text);
}

BinkResult<BinkHeader> parse_bink_header(std::span<const uint8_t> bytes)
{
    const uint64_t len = bytes.size();
    // The length test comes first and also makes bytes[3] readable for the revision check that
    // follows.
    if (len <= 3 || bytes[0] != 'B' || bytes[1] != 'I' || bytes[2] != 'K') return Unexpected{BinkError::not_bink()};
    if (bytes[3] < 'd' || bytes[3] > 'i') return Unexpected{BinkError::unsupported_revision(bytes[3])};
    if (len < kBinkHeaderSize) {
        // Finds the first field that does not fit, so the error names its offset: with 30 bytes,
        // the field at 28 is reported. The offsets listed are the ones read below.
        for (uint64_t o : {8, 12, 20, 24, 28, 32, 36, 40}) {
            if (o + 4 > len) return Unexpected{BinkError::truncated("header", o)};
        }
    }
    ByteReader r(bytes);
    // Dereferences without a check, so each offset must be known to lie inside the file before
    // this is called.
    auto u32 = [&](uint64_t at) { return *r.read_at<uint32_t>(at); };

    BinkHeader h;
    h.revision = bytes[3];
    const uint32_t frame_count = u32(8);
    h.largest_frame_size = u32(12);
    h.width = u32(20);
    h.height = u32(24);
    h.frame_rate_num = u32(28);
    h.frame_rate_den = u32(32);
    h.video_flags = u32(36);
    const uint32_t tracks = u32(40);

    // Subtracting 1 makes a zero size wrap to the largest value, so one comparison rejects both
    // zero and oversized dimensions.
    if (h.width - 1u >= kBinkMaxWidth || h.height - 1u >= kBinkMaxHeight) {
        return Unexpected{BinkError::invalid_bitstream("implausible frame size")};
    }
    if (tracks > kBinkMaxAudioTracks) return Unexpected{BinkError::invalid_bitstream("implausible audio track count")};

    const uint64_t t = tracks;
    h.audio_tracks.reserve(tracks);
    for (uint64_t i = 0; i < t; ++i) {
        // The track data is three tables in a row, not one record per track. For two tracks the
        // sizes are at 44 and 48, the rates with flags at 52 and 56, the ids at 60 and 64, and the
        // frame index starts at 68.
        const uint64_t size_at = 44 + 4 * i;
        const uint64_t rate_at = 44 + 4 * t + 4 * i;
        const uint64_t id_at = 44 + 8 * t + 4 * i;
        if (size_at + 4 > len) return Unexpected{BinkError::truncated("audio header", size_at)};
        if (rate_at + 2 > len) return Unexpected{BinkError::truncated("audio header", rate_at)};
        if (rate_at + 4 > len) return Unexpected{BinkError::truncated("audio header", rate_at + 2)};
        if (id_at + 4 > len) return Unexpected{BinkError::truncated("audio header", id_at)};
        BinkAudioTrack a;
        a.largest_decoded_size = u32(size_at);
        a.sample_rate = *r.read_at<uint16_t>(rate_at);
        a.flags = *r.read_at<uint16_t>(rate_at + 2);
        a.track_id = u32(id_at);
        h.audio_tracks.push_back(a);
    }

    // The entry count is checked against the file before the list is allocated.
    const uint64_t index_at = 44 + 12 * t;
    const uint64_t room = len >= index_at ? (len - index_at) / 4 : 0;
    if (room < frame_count) return Unexpected{BinkError::truncated("frame index", index_at)};
    // The index has one entry more than there are frames, because the last frame's end comes from
    // the entry after it.
    if (index_at + 4 * uint64_t{frame_count} + 4 > len) {
        return Unexpected{BinkError::truncated("frame index", index_at + 4 * uint64_t{frame_count})};
    }

    h.frames.resize(frame_count);
    uint32_t entry = u32(index_at);
    for (uint64_t j = 0; j < frame_count; ++j) {
        const uint32_t next = u32(index_at + 4 * (j + 1));
        // Bit 0 of an entry is the keyframe flag and the rest is the offset. Entry 0x1001 followed
        // by 0x1400 describes a keyframe at 0x1000 of 0x400 bytes.
        const uint64_t start = entry & ~1u;
        const uint64_t end = next & ~1u;
        // Offsets must not go backwards, or the size would wrap. Equal offsets are accepted and
        // give an empty frame.
        if (end < start || end > len) return Unexpected{BinkError::invalid_frame_index(j)};
        h.frames[j] = {start, end - start, (entry & 1u) != 0};
        entry = next;
    }
    return h;
}

BinkStatus split_frame_packets(const BinkHeader& header, std::span<const uint8_t> bytes, uint64_t frame,
                               BinkFramePackets& out)
{
    // Clearing keeps the vector's capacity, so one object can serve many frames. After a failure,
    // it may hold the packets found so far.
    out.audio.clear();
    out.video = {};
    if (frame >= header.frames.size()) return Unexpected{BinkError::no_frame(frame)};
    const BinkFrameEntry& e = header.frames[frame];
    // Checked again here because the header may be paired with a different span from the one it
    // was parsed from.
    if (!range_fits(e.offset, e.size, bytes.size())) return Unexpected{BinkError::invalid_frame_index(frame)};
    out.keyframe = e.keyframe;

    ByteReader r(bytes);
    uint64_t pos = e.offset;
    uint64_t remaining = e.size;
    for (size_t i = 0; i < header.audio_tracks.size(); ++i) {
        // Each audio packet is a 4-byte length and its data. Testing for 4 bytes first keeps the
        // next subtraction from wrapping. With 100 bytes remaining, a length of 20 uses 24 and
        // leaves 76.
        if (remaining < 4) return Unexpected{BinkError::truncated("audio packet", pos)};
        const uint64_t count = *r.read_at<uint32_t>(pos);
        if (remaining - 4 < count) return Unexpected{BinkError::truncated("audio packet", pos)};
        out.audio.push_back(bytes.subspan(static_cast<size_t>(pos + 4), static_cast<size_t>(count)));
        pos += count + 4;
        remaining -= count + 4;
    }
    // Whatever follows the last audio packet is video, possibly nothing.
    out.video = bytes.subspan(static_cast<size_t>(pos), static_cast<size_t>(remaining));
    return Ok{};
}

// Returns a fresh object for single use; the overload above avoids allocating again in a loop over
// frames.
BinkResult<BinkFramePackets> split_frame_packets(const BinkHeader& header, std::span<const uint8_t> bytes,
                                                 uint64_t frame)
{
    BinkFramePackets p;
    p.audio.reserve(header.audio_tracks.size());
    if (auto s = split_frame_packets(header, bytes, frame, p); !s) return Unexpected{s.error()};
    return p;
}

}  // namespace vask
