// oodle0_decode: runs the Oodle0 decoder on streams stored in a file, for
// comparison with other decoders.
//
//   oodle0_decode <input> <output>           one stream
//   oodle0_decode --batch <input> <output>   many streams
//
// All numbers are little-endian u32.
//
// One stream, input: expanded size, stop0, stop1, then the stored section bytes to the end of the
// file (three 12-byte parameter blocks, then the bit stream). Output: the decoded bytes; on a decoding
// error the output file holds the error's text (e.g. "corrupt: Oodle0 produced 0x10 bytes, expected
// 0x8") and the exit status is 1. Exit status 2: usage or file errors.
//
// Batch, input: records one after the other, each: expanded size, stop0, stop1, stored length, then
// that many stored bytes. Output: one record per input record, each: status (u8: 0 decoded, 1 error),
// length, then that many bytes (the decoded bytes, or the error's text in UTF-8). Exit status 0.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/bytes.hpp"
#include "base/files.hpp"
#include "granny/oodle0.hpp"

namespace {

bool write_file(const char* path, const std::vector<uint8_t>& bytes)
{
    return static_cast<bool>(vask::write_file_in_place(path, bytes));
}

}  // namespace

int main(int argc, char** argv)
{
    const bool batch = argc == 4 && std::strcmp(argv[1], "--batch") == 0;
    if (argc != 3 && !batch) {
        std::fprintf(stderr, "usage: oodle0_decode [--batch] <input> <output>\n");
        return 2;
    }
    const char* in_path = argv[batch ? 2 : 1];
    const char* out_path = argv[batch ? 3 : 2];
    auto input = vask::read_file_bytes(in_path);
    if (!input) {
        std::fprintf(stderr, "cannot read %s\n", in_path);
        return 2;
    }
    vask::ByteReader r(*input);

    if (!batch) {
        auto size = r.read<uint32_t>();
        auto stop0 = r.read<uint32_t>();
        auto stop1 = r.read<uint32_t>();
        if (!size || !stop0 || !stop1) {
            std::fprintf(stderr, "%s: shorter than its 12-byte header\n", in_path);
            return 2;
        }
        auto result = vask::oodle0_decompress(std::span(*input).subspan(12), *size, *stop0, *stop1);
        if (result.has_value()) return write_file(out_path, result.value()) ? 0 : 2;
        const std::string text = result.error().message();
        return write_file(out_path, std::vector<uint8_t>(text.begin(), text.end())) ? 1 : 2;
    }

    vask::ByteWriter out;
    while (r.remaining() > 0) {
        auto size = r.read<uint32_t>();
        auto stop0 = r.read<uint32_t>();
        auto stop1 = r.read<uint32_t>();
        auto length = r.read<uint32_t>();
        if (!size || !stop0 || !stop1 || !length) {
            std::fprintf(stderr, "%s: record cut short at byte %zu\n", in_path, r.pos());
            return 2;
        }
        auto stored = r.bytes(*length);
        if (!stored) {
            std::fprintf(stderr, "%s: record bytes cut short at byte %zu\n", in_path, r.pos());
            return 2;
        }
        auto result = vask::oodle0_decompress(*stored, *size, *stop0, *stop1);
        if (result.has_value()) {
            out.put<uint8_t>(0);
            out.put<uint32_t>(static_cast<uint32_t>(result->size()));
            out.put_bytes(result.value());
        } else {
            const std::string text = result.error().message();
            out.put<uint8_t>(1);
            out.put<uint32_t>(static_cast<uint32_t>(text.size()));
            out.put_string(text);
        }
    }
    return write_file(out_path, out.bytes()) ? 0 : 2;
}
