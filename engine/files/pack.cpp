/*
 * Builds a self-contained executable: the bytes of an existing program, then a header, an entry
 * table, the contents of the accepted game files and a trailer that leads a reader back to the
 * header. The folder is indexed and filtered first, and that list fixes the order of both table
 * and data. Sizes are taken while the table is built, since the table with its offsets comes
 * before the data, and the later copy has to match them exactly. Output passes through one
 * buffered writer, whose finish call must succeed before the pack counts as written.
 */
#include "engine/files/pack.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstdio>

#include "base/arith.hpp"
#include "base/bytes.hpp"

namespace vask {

namespace fs = std::filesystem;

// The tests are case-sensitive, so they expect a key from normalize_game_path. Extensions match at
// any depth, but prefixes and whole names are compared from the start of the path: "readme.txt" is
// dropped while "docs/readme.txt" stays, and "setup/a.bmp" goes because its folder name begins
// with "setup".
bool keep_in_pack(std::string_view key)
{
    for (std::string_view ext : {".scc", ".dll", ".ips"})
        if (key.ends_with(ext)) return false;
    if (key.starts_with("zrrd") && key.ends_with(".bmp")) return false;
    if (key.starts_with("setup")) return false;
    for (std::string_view name : {"qj3.exe", "music.wav", "readme.txt", "license.txt", "corecomp.ini", "data1.hdr",
                                  "data1.cab", "default.pal", "layout.bin"})
        if (key == name) return false;
    return true;
}

std::vector<std::pair<std::string, fs::path>> collect_pack_entries(const GameFolderIndex& index)
{
    std::vector<std::pair<std::string, fs::path>> out;
    for (const auto& [key, path] : index)
        if (keep_in_pack(key)) out.emplace_back(key, path);
    return out;
}

namespace {

// Output through an 8 KiB buffer, so the game data is streamed, never held whole.
class BufferedOutput {
public:
    BufferedOutput(std::FILE* f, fs::path path) : f_(f), path_(std::move(path)) {}
    // Closes the file on the early error returns; bytes still in buf_ are then dropped. After
    // finish() f_ is null, so nothing is closed twice.
    ~BufferedOutput()
    {
        if (f_) std::fclose(f_);
    }
    // A copy would hold the same FILE and close it a second time.
    BufferedOutput(const BufferedOutput&) = delete;
    BufferedOutput& operator=(const BufferedOutput&) = delete;

    IoResult<Ok> write(std::span<const uint8_t> bytes)
    {
        while (!bytes.empty()) {
            // With 8000 bytes used and 500 coming in, 192 fill the buffer, drain() empties it and
            // the other 308 start the next round. Draining as soon as the buffer is full leaves
            // room after each successful write, so the loop always advances.
            size_t k = std::min(bytes.size(), buf_.size() - used_);
            std::copy_n(bytes.data(), k, buf_.data() + used_);
            used_ += k;
            bytes = bytes.subspan(k);
            if (used_ == buf_.size()) {
                if (auto r = drain(); !r) return r;
            }
        }
        return Ok{};
    }
    // Has to be the last call, since f_ is null afterwards. The C library buffers too, so a full
    // disk may show up only when fclose flushes; that is why its result is checked.
    IoResult<Ok> finish()
    {
        if (auto r = drain(); !r) return r;
        errno = 0;
        // f_ is cleared before closing because the pointer is invalid after fclose even when that
        // fails, and the destructor must not use it.
        std::FILE* f = std::exchange(f_, nullptr);
        if (std::fclose(f) != 0) return io_error(IoError::from_errno(path_text(path_)));
        return Ok{};
    }

private:
    IoResult<Ok> drain()
    {
        // Cleared so that a failed write does not report a value left by an earlier call.
        errno = 0;
        if (used_ != 0 && std::fwrite(buf_.data(), 1, used_, f_) != used_)
            return io_error(IoError::from_errno(path_text(path_)));
        used_ = 0;
        return Ok{};
    }

    std::FILE* f_;
    fs::path path_;
    std::array<uint8_t, 8192> buf_{};
    size_t used_ = 0;
};

// Copies exactly `size` bytes of the file; a file that is now shorter or
// longer than recorded has changed since its entry was written.
IoResult<Ok> copy_file_body(const std::string& key, const fs::path& path, uint64_t size, BufferedOutput& out)
{
    errno = 0;
    std::FILE* raw = open_file(path, "rb");
    if (!raw) return io_error(IoError::from_errno(path_text(path)));
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(raw, &std::fclose);
    std::array<uint8_t, 8192> buf{};
    uint64_t left = size;
    while (left > 0) {
        // The minimum is taken in 64 bits, so the cast only ever sees 8192 or less, even for huge
        // files.
        size_t want = static_cast<size_t>(std::min<uint64_t>(left, buf.size()));
        errno = 0;
        size_t got = std::fread(buf.data(), 1, want, f.get());
        // A short count means either a read error or the end of the file; ferror tells the two
        // apart.
        if (got != want) {
            if (std::ferror(f.get())) return io_error(IoError::from_errno(path_text(path)));
            return io_error(
                IoError::invalid_data(fmt::format("{} changed while packing (shorter than recorded)", key)));
        }
        if (auto r = out.write(std::span(buf.data(), got)); !r) return r;
        left -= got;
    }
    // One more byte is asked for to notice growth. EOF is also what fgetc returns on an error,
    // hence the ferror check after it.
    if (std::fgetc(f.get()) != EOF)
        return io_error(IoError::invalid_data(fmt::format("{} changed while packing (longer than recorded)", key)));
    if (std::ferror(f.get())) return io_error(IoError::from_errno(path_text(path)));
    return Ok{};
}

// Whether `inner` lies inside (or is) `outer`, after resolving links and "..".
bool lies_inside(const fs::path& inner, const fs::path& outer)
{
    std::error_code ec;
    // weakly_canonical accepts a path whose last parts do not exist, which is the usual case for
    // an output not yet written.
    fs::path a = fs::weakly_canonical(fs::absolute(inner, ec), ec);
    if (ec) return false;
    fs::path b = fs::weakly_canonical(fs::absolute(outer, ec), ec);
    if (ec) return false;
    // Compared part by part, not as text, so "/games/qj3-pack" is not taken to lie inside
    // "/games/qj3".
    auto ai = a.begin();
    for (auto bi = b.begin(); bi != b.end(); ++bi, ++ai) {
        if (bi->empty()) continue;  // a trailing separator
        if (ai == a.end() || *ai != *bi) return false;
    }
    return true;
}

}  // namespace

IoResult<PackStats> write_pack(const fs::path& exe, const fs::path& game_folder, const fs::path& output)
{
    auto folder = open_game_folder(game_folder);
    if (!folder) return io_error(folder.error());
    // The output would be walked into its own pack on the next run, or grow
    // while it is being copied.
    if (lies_inside(output, game_folder))
        return io_error(IoError::invalid_input(
            fmt::format("output {} lies inside the game folder {}", path_text(output), path_text(game_folder))));
    const auto entries = collect_pack_entries(folder->folder_files());
    return write_pack_files(exe, entries, output);
}

IoResult<PackStats> write_pack_files(const fs::path& exe, std::span<const std::pair<std::string, fs::path>> entries,
                                     const fs::path& output)
{
    for (const auto& [key, path] : entries) {
        if (key.size() > kPackMaxNameLength)
            return io_error(
                IoError::invalid_input(fmt::format("game path too long for the pack: {}", name_for_message(key))));
    }
    if (entries.size() > std::numeric_limits<uint32_t>::max())
        return io_error(IoError::invalid_input("too many files for the pack"));

    // The executable is read whole before the output is opened, because that open truncates. A
    // failure up to here leaves an existing output untouched.
    auto exe_bytes = read_file_bytes(exe);
    if (!exe_bytes) return io_error(exe_bytes.error());
    // The last 16 bytes of a packed executable hold its original length and the magic. If 1000
    // bytes of program were packed into a 5000-byte file, the number at 4984 is 1000 and n drops
    // to 1000. The minimum keeps a larger stored number from reaching past the buffer.
    uint64_t n = exe_bytes->size();
    // Drop a pack the executable already carries, so packs never nest.
    if (n >= kPackTrailerSize && std::equal(kPackTrailerMagic.begin(), kPackTrailerMagic.end(), exe_bytes->end() - 8))
        n = std::min(n, load_le<uint64_t>(exe_bytes->data() + n - kPackTrailerSize));

    errno = 0;
    std::FILE* raw = open_file(output, "wb");
    if (!raw) return io_error(IoError::from_errno(path_text(output)));
    BufferedOutput out(raw, output);
    if (auto r = out.write(std::span(exe_bytes->data(), static_cast<size_t>(n))); !r) return io_error(r.error());
    exe_bytes = std::vector<uint8_t>{};

    uint64_t table_size = 0;
    // 18 is the fixed part of an entry: 2 bytes of name length, 8 of offset, 8 of size.
    for (const auto& e : entries) table_size += 18 + e.first.size();
    ByteWriter table;
    table.put_string(std::string_view(kPackHeaderMagic.data(), kPackHeaderMagic.size()));
    table.put<uint32_t>(kPackVersion);
    table.put<uint32_t>(static_cast<uint32_t>(entries.size()));
    // Offsets count from the header, not from the start of the file. With a single entry named
    // "text/a.qj3" the table takes 28 bytes, so its data begins at 16 + 28 = 44.
    uint64_t offset = kPackHeaderSize + table_size;
    std::vector<uint64_t> sizes;
    sizes.reserve(entries.size());
    for (const auto& [key, path] : entries) {
        std::error_code ec;
        uint64_t size = fs::file_size(path, ec);
        if (ec) return io_error(IoError::from_code(ec, path_text(path)));
        auto next = checked_add(offset, size);
        if (!next) return io_error(IoError::invalid_input("game data too large for the pack"));
        table.put<uint16_t>(static_cast<uint16_t>(key.size()));
        table.put_string(key);
        table.put<uint64_t>(offset);
        table.put<uint64_t>(size);
        // Kept for the copy, which must use the size the table promises and not ask the file
        // system again.
        sizes.push_back(size);
        offset = *next;
    }
    if (auto r = out.write(table.bytes()); !r) return io_error(r.error());
    table = ByteWriter{};

    for (size_t i = 0; i < entries.size(); ++i) {
        if (auto r = copy_file_body(entries[i].first, entries[i].second, sizes[i], out); !r) return io_error(r.error());
    }

    ByteWriter trailer;
    trailer.put<uint64_t>(n);
    trailer.put_string(std::string_view(kPackTrailerMagic.data(), kPackTrailerMagic.size()));
    if (auto r = out.write(trailer.bytes()); !r) return io_error(r.error());
    if (auto r = out.finish(); !r) return io_error(r.error());
    // The copy runs like the program it was made from (on POSIX a plain new
    // file would not be executable). A system without permissions leaves it be.
    std::error_code ec;
    const auto perms = fs::status(exe, ec).permissions();
    if (!ec) fs::permissions(output, perms, fs::perm_options::replace, ec);
    // After the table loop offset stands just past the last file's data, which makes it the size
    // of header, table and data.
    return PackStats{entries.size(), offset};
}

}  // namespace vask
