/*
 * Gives access to game files by normalized key, whether they lie loose in a folder or inside a
 * pack appended to an executable. Opening builds the index: a folder is walked into a map from key
 * to path, while a pack's trailer leads to its header and entry table, which become a map from key
 * to position and size in the file. Lookups and listings use these maps alone; contents are
 * fetched on each read. Pack reads share one open stream and therefore take its lock.
 */
#include "engine/files/vfs.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <limits>
#include <mutex>

#include "base/arith.hpp"
#include "base/bytes.hpp"
#include "base/text.hpp"
#include "base/utf8.hpp"
#include "engine/files/pack_format.hpp"

namespace vask {

namespace fs = std::filesystem;

// kind decides which members are in use. A folder fills root and files and leaves pack null; a
// pack fills entries and pack and leaves root empty.
struct Vfs::Impl {
    Kind kind = Kind::Folder;
    std::string description;
    fs::path root;
    GameFolderIndex files;
    PackIndex entries;

    // The pack's one open file; its position is shared, so every move and read
    // happens under the lock.
    struct PackFile {
        std::mutex lock;
        std::ifstream file;
    };
    std::unique_ptr<PackFile> pack;
};

Vfs::Kind Vfs::kind() const
{
    return impl_->kind;
}
const std::string& Vfs::description() const
{
    return impl_->description;
}
const fs::path& Vfs::root() const
{
    return impl_->root;
}
const GameFolderIndex& Vfs::folder_files() const
{
    return impl_->files;
}
const PackIndex& Vfs::pack_entries() const
{
    return impl_->entries;
}

// Both index lookups and folder keys go through here, so the two sides agree: "\Text\Menu1.QJ3"
// becomes "text/menu1.qj3". Only separators at the front are removed; doubled ones further in and
// ".." stay as they are.
std::string normalize_game_path(std::string_view path)
{
    std::string key;
    key.reserve(path.size());
    for (char c : path) {
        // Converted before the next test, so leading backslashes are dropped as well.
        if (c == '\\') c = '/';
        if (c == '/' && key.empty()) continue;
        key.push_back(ascii_lower(c));
    }
    return key;
}

namespace {

// A relative path as key text. POSIX names are bytes and stay as they are; on
// Windows the UTF-16 name is converted with unpaired surrogates replaced.
std::string relative_text(const fs::path& rel)
{
#ifdef _WIN32
    const std::wstring& w = rel.native();
    std::string out;
    for (size_t i = 0; i < w.size(); ++i) {
        uint32_t cp = static_cast<uint16_t>(w[i]);
        // A high surrogate counts as half of a pair only if a low one follows. D83D DE00 gives
        // 0x10000 + (0x3D << 10) + 0x200 = U+1F600, and the extra ++i skips the second half.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < w.size() && w[i + 1] >= 0xDC00 && w[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (static_cast<uint16_t>(w[i + 1]) - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        // UTF-8 by hand: the lead byte carries the length mark and the top bits, each further byte
        // six more bits. U+00E9 becomes C3 A9.
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
#else
    return rel.string();
#endif
}

bool is_directory_to_walk(const fs::path& p)
{
    std::error_code ec;
    // fs::status follows links, so a linked folder is walked too. A path whose status cannot be
    // read counts as no folder, and walk then lists it like a file.
    auto st = fs::status(p, ec);
    return !ec && fs::is_directory(st);
}

// chain holds the folders from the starting one down to dir. Only these are checked for loops, so
// a folder reachable by two separate links is indexed under both names. One unreadable folder
// fails the entire walk.
IoResult<Ok> walk(const fs::path& root, const fs::path& dir, GameFolderIndex& files, std::vector<fs::path>& chain)
{
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    if (ec) return io_error(IoError::from_code(ec, path_text(dir)));
    // Sorted so that the result does not depend on the file system's order: of
    // two names that differ only in case, the byte-wise later one wins.
    std::vector<fs::path> entries;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) return io_error(IoError::from_code(ec, path_text(dir)));
        entries.push_back(it->path());
    }
    // A failing increment turns the iterator into the end iterator, which leaves the loop before
    // the check inside it runs; the error is caught here.
    if (ec) return io_error(IoError::from_code(ec, path_text(dir)));
    std::sort(entries.begin(), entries.end());

    for (const fs::path& p : entries) {
        if (is_directory_to_walk(p)) {
            // A link back to a folder being walked would never end.
            bool loop = std::any_of(chain.begin(), chain.end(), [&](const fs::path& a) {
                std::error_code e;
                return fs::equivalent(p, a, e) && !e;
            });
            if (loop) continue;
            // Pushed and popped around the call, so sibling folders never see each other in the
            // chain.
            chain.push_back(p);
            auto r = walk(root, p, files, chain);
            chain.pop_back();
            if (!r) return r;
            continue;
        }
        // Keys are relative to root, not to dir: "/g/Text/Menu1.qj3" under "/g" becomes
        // "text/menu1.qj3". lexically_relative works on the text alone, so a file reached through
        // a link keeps the link's name.
        files.insert_or_assign(normalize_game_path(relative_text(p.lexically_relative(root))), p);
    }
    return Ok{};
}

// Pack entry names are UTF-8; each bad sequence becomes one U+FFFD.
std::string replace_invalid_utf8(std::span<const uint8_t> b)
{
    const std::string_view text(reinterpret_cast<const char*>(b.data()), b.size());
    std::string out;
    out.reserve(b.size());
    for (size_t i = 0; i < text.size();) {
        const Utf8Char c = decode_utf8_at(text, i);
        if (c.valid)
            out.append(text.substr(i, c.size));
        else
            append_utf8(out, kReplacementChar);
        // Applies to bad sequences too, so the loop ends only because the decoder reports a size
        // of at least 1 for them.
        i += c.size;
    }
    return out;
}

bool seek_to(std::ifstream& f, uint64_t offset)
{
    // A stream left in a failed state by an earlier read would ignore the seek.
    f.clear();
    // A larger offset would turn negative in the cast below.
    if (offset > static_cast<uint64_t>(std::numeric_limits<std::streamoff>::max())) return false;
    f.seekg(static_cast<std::streamoff>(offset));
    return static_cast<bool>(f);
}

// Reads exactly n bytes at the file's position; a short read is an error.
IoResult<Ok> read_exact(std::ifstream& f, uint8_t* out, size_t n, std::string_view what)
{
    // An empty file has no buffer to fill, and out may be null then.
    if (n == 0) return Ok{};
    errno = 0;
    f.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(n));
    if (static_cast<size_t>(f.gcount()) == n) return Ok{};
    int e = errno;
    f.clear();
    if (e != 0 && !f.eof()) return io_error(IoError::from_code(std::error_code(e, std::generic_category()), what));
    return io_error(IoError::eof(fmt::format("{}: unexpected end of file", what)));
}

}  // namespace

// dir may be a folder below root; keys still count from root. files is added to, not cleared, and
// a key already present gets the new path. The chain starts with dir so that a link back to it is
// recognized.
IoResult<Ok> walk_game_folder(const fs::path& root, const fs::path& dir, GameFolderIndex& files)
{
    std::vector<fs::path> chain{dir};
    return walk(root, dir, files, chain);
}

IoResult<Vfs> open_game_folder(const fs::path& root)
{
    auto impl = std::make_shared<Vfs::Impl>();
    impl->kind = Vfs::Kind::Folder;
    impl->root = root;
    if (auto r = walk_game_folder(root, root, impl->files); !r) return io_error(r.error());
    impl->description = fmt::format("folder {}", path_text(root));
    return Vfs(std::move(impl));
}

// Has three outcomes. A file too short for a trailer, or without its magic, is a plain executable
// and gives an empty optional. Once the magic is there, whatever does not hold together is an
// error. Otherwise the result is a Vfs that keeps the stream opened here.
IoResult<std::optional<Vfs>> open_pack(const fs::path& exe)
{
    auto pack = std::make_unique<Vfs::Impl::PackFile>();
    const std::string exe_text = path_text(exe);
    errno = 0;
    pack->file.open(exe, std::ios::binary);
    if (!pack->file) return io_error(IoError::from_errno(exe_text));
    std::ifstream& f = pack->file;

    std::error_code ec;
    const uint64_t length = fs::file_size(exe, ec);
    if (ec) return io_error(IoError::from_code(ec, path_text(exe)));
    if (length < kPackTrailerSize) return std::optional<Vfs>{};

    std::array<uint8_t, kPackTrailerSize> trailer{};
    if (!seek_to(f, length - kPackTrailerSize)) return io_error(IoError::from_errno(exe_text));
    if (auto r = read_exact(f, trailer.data(), trailer.size(), exe_text); !r) return io_error(r.error());
    if (!std::equal(kPackTrailerMagic.begin(), kPackTrailerMagic.end(), trailer.begin() + 8))
        return std::optional<Vfs>{};
    const uint64_t header_offset = load_le<uint64_t>(trailer.data());
    // The pack's bytes end where the trailer begins; nothing may reach into it.
    const uint64_t pack_end = length - kPackTrailerSize;

    std::array<uint8_t, kPackHeaderSize> header{};
    if (header_offset > pack_end || !seek_to(f, header_offset))
        return io_error(IoError::eof(fmt::format("{}: pack header lies past the end of the file", exe_text)));
    if (auto r = read_exact(f, header.data(), header.size(), exe_text); !r) return io_error(r.error());
    if (!std::equal(kPackHeaderMagic.begin(), kPackHeaderMagic.end(), header.begin()))
        return io_error(IoError::invalid_data("pack trailer points at bad header"));
    // The entry count is the last 4 of the header's 16 bytes.
    const uint32_t count = load_le<uint32_t>(header.data() + 12);

    // The entry table is read through an 8 KiB buffer, bounded by the trailer.
    uint64_t table_pos = header_offset + kPackHeaderSize;
    std::vector<uint8_t> buf;
    size_t buf_pos = 0;
    // Hands out n bytes across chunk borders: if one byte is left when a 2-byte name length is
    // due, it is copied, the buffer is refilled and the second byte comes from the new chunk.
    auto take = [&](uint8_t* out, size_t n) -> IoResult<Ok> {
        while (n > 0) {
            if (buf_pos == buf.size()) {
                // The comparison keeps the unsigned subtraction from wrapping when the header ends
                // beyond pack_end.
                uint64_t left = table_pos <= pack_end ? pack_end - table_pos : 0;
                if (left == 0)
                    return io_error(IoError::eof(fmt::format("{}: pack entry table runs into the trailer", exe_text)));
                // The final chunk may already contain file data. That does no harm, because
                // vfs_read seeks to its own position.
                buf.resize(static_cast<size_t>(std::min<uint64_t>(left, 8192)));
                if (auto r = read_exact(f, buf.data(), buf.size(), exe_text); !r) return r;
                table_pos += buf.size();
                buf_pos = 0;
            }
            size_t k = std::min(n, buf.size() - buf_pos);
            std::copy_n(buf.data() + buf_pos, k, out);
            buf_pos += k;
            out += k;
            n -= k;
        }
        return Ok{};
    };

    auto impl = std::make_shared<Vfs::Impl>();
    impl->kind = Vfs::Kind::Pack;
    std::vector<uint8_t> name;
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t len_bytes[2];
        if (auto r = take(len_bytes, 2); !r) return io_error(r.error());
        name.resize(load_le<uint16_t>(len_bytes));
        if (auto r = take(name.data(), name.size()); !r) return io_error(r.error());
        uint8_t nums[16];
        if (auto r = take(nums, 16); !r) return io_error(r.error());
        const uint64_t offset = load_le<uint64_t>(nums);
        const uint64_t size = load_le<uint64_t>(nums + 8);
        std::string key = replace_invalid_utf8(name);
        // Stored offsets count from the header, the index holds file positions: a header at 1000
        // and an offset of 44 give 1044. The checked addition refuses an offset so large that the
        // sum would wrap around.
        auto start = checked_add(header_offset, offset);
        if (!start || !range_fits(*start, size, pack_end))
            return io_error(IoError::invalid_data(
                fmt::format("pack entry {} runs past the end of the pack", name_for_message(key))));
        // Names are stored as the pack has them, while lookups use normalized keys, so the writer
        // has to put normalized names in. Of two equal names the later entry stays.
        impl->entries.insert_or_assign(std::move(key), PackSpan{*start, size});
    }
    impl->description = fmt::format("{} files packed into {}", count, exe_text);
    impl->pack = std::move(pack);
    return std::optional<Vfs>{Vfs(std::move(impl))};
}

Expected<Vfs, std::string> open_game_data(const fs::path& folder)
{
    auto r = open_game_folder(folder);
    if (!r) return Unexpected{r.error().text()};
    return std::move(r).value();
}

// A failure to find the executable's own path is passed on as it is. An executable without a pack
// is a success holding an empty optional, so callers have to check both levels.
Expected<std::optional<Vfs>, std::string> open_embedded_data(const Expected<fs::path, std::string>& exe)
{
    if (!exe) return Unexpected{exe.error()};
    auto r = open_pack(exe.value());
    if (!r) return Unexpected{fmt::format("embedded data is damaged: {}", r.error().text())};
    return std::move(r).value();
}

IoResult<std::vector<uint8_t>> vfs_read(const Vfs& vfs, std::string_view path)
{
    const Vfs::Impl& impl = vfs.impl();
    const std::string key = normalize_game_path(path);
    auto not_found = [&] { return io_error(IoError::not_found(fmt::format("game file not found: {}", path))); };

    if (impl.kind == Vfs::Kind::Folder) {
        auto it = impl.files.find(key);
        if (it == impl.files.end()) return not_found();
        return read_file_bytes(it->second);
    }

    auto it = impl.entries.find(key);
    if (it == impl.entries.end()) return not_found();
    const PackSpan span = it->second;
    // Sizes were checked against the file's length when the pack was opened.
    std::vector<uint8_t> out(static_cast<size_t>(span.size), 0);
    // Held from the seek to the end of the read; otherwise another thread could move the shared
    // position in between and this read would return the wrong bytes.
    std::lock_guard guard(impl.pack->lock);
    std::ifstream& f = impl.pack->file;
    errno = 0;
    if (!seek_to(f, span.offset)) return io_error(IoError::from_errno(path));
    if (auto r = read_exact(f, out.data(), out.size(), path); !r) return io_error(r.error());
    return out;
}

// Answered from the index made at opening, without touching the disk, so a folder file deleted
// since then is still reported.
bool vfs_exists(const Vfs& vfs, std::string_view path)
{
    const std::string key = normalize_game_path(path);
    const Vfs::Impl& impl = vfs.impl();
    return impl.kind == Vfs::Kind::Folder ? impl.files.count(key) != 0 : impl.entries.count(key) != 0;
}

// The prefix is plain text and need not end at a folder: "Text/me" finds "text/menu1.qj3". An
// empty prefix lists everything. The results are normalized keys in map order.
std::vector<std::string> vfs_list(const Vfs& vfs, std::string_view prefix)
{
    const std::string key = normalize_game_path(prefix);
    std::vector<std::string> out;
    auto collect = [&](const auto& map) {
        // Keys that share a prefix stand next to each other in an ordered map, so the scan starts
        // at the first key not below the prefix and stops at the first mismatch.
        for (auto it = map.lower_bound(key); it != map.end() && it->first.starts_with(key); ++it)
            out.push_back(it->first);
    };
    if (vfs.impl().kind == Vfs::Kind::Folder)
        collect(vfs.impl().files);
    else
        collect(vfs.impl().entries);
    return out;
}

}  // namespace vask
