// Plain file access shared by the file layer, the users file and the settings
// files: an I/O error value with the operating system's reason, whole-file
// reads, and whole-file replacement that survives a crash mid-write.
#pragma once

#include <fmt/format.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/base/expected.hpp"

namespace vask {

struct IoError {
    enum class Kind : uint8_t {
        NotFound,       // the file or folder does not exist
        InvalidInput,   // the caller asked for something impossible (a slot out of range, a bad name)
        InvalidData,    // the file's content is inconsistent
        UnexpectedEof,  // the file ended before the bytes asked for
        Other,          // any other operating-system error; `code` holds it
    };

    Kind kind = Kind::Other;
    std::string message;
    std::error_code code;

    const std::string& text() const { return message; }

    static IoError not_found(std::string message) { return {Kind::NotFound, std::move(message), {}}; }
    static IoError invalid_input(std::string message) { return {Kind::InvalidInput, std::move(message), {}}; }
    static IoError invalid_data(std::string message) { return {Kind::InvalidData, std::move(message), {}}; }
    static IoError eof(std::string message) { return {Kind::UnexpectedEof, std::move(message), {}}; }

    // An operating-system error about `what` (usually a path): "{what}: {reason}".
    static IoError from_code(std::error_code ec, std::string_view what)
    {
        Kind kind = ec == std::errc::no_such_file_or_directory ? Kind::NotFound : Kind::Other;
        std::string text = what.empty() ? ec.message() : fmt::format("{}: {}", what, ec.message());
        return {kind, std::move(text), ec};
    }
    static IoError from_errno(std::string_view what)
    {
        int e = errno;
        return from_code(std::error_code(e != 0 ? e : EIO, std::generic_category()), what);
    }
};

template <class T>
using IoResult = Expected<T, IoError>;

inline Unexpected<IoError> io_error(IoError e)
{
    return Unexpected<IoError>{std::move(e)};
}

// A path as UTF-8 text for messages and settings files (the platform's own
// spelling on POSIX, where names are bytes).
inline std::string path_text(const std::filesystem::path& p)
{
#ifdef _WIN32
    auto u8 = p.u8string();
    return std::string(u8.begin(), u8.end());
#else
    return p.string();
#endif
}

namespace files_detail {

struct FileCloser {
    std::FILE* f = nullptr;
    ~FileCloser()
    {
        if (f) std::fclose(f);
    }
    // Closes now and reports whether buffered data reached the file.
    bool close()
    {
        std::FILE* g = std::exchange(f, nullptr);
        return g == nullptr || std::fclose(g) == 0;
    }
};

inline std::FILE* open_file(const std::filesystem::path& p, const char* mode)
{
#ifdef _WIN32
    std::wstring wmode(mode, mode + std::char_traits<char>::length(mode));
    return _wfopen(p.c_str(), wmode.c_str());
#else
    return std::fopen(p.c_str(), mode);
#endif
}

inline IoResult<Ok> write_all(std::FILE* f, std::span<const uint8_t> bytes, const std::filesystem::path& p)
{
    errno = 0;
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size())
        return io_error(IoError::from_errno(path_text(p)));
    if (std::fflush(f) != 0) return io_error(IoError::from_errno(path_text(p)));
    return Ok{};
}

}  // namespace files_detail

inline std::FILE* open_file(const std::filesystem::path& p, const char* mode)
{
    return files_detail::open_file(p, mode);
}

// The whole file. A missing file gives an error of kind NotFound.
inline IoResult<std::vector<uint8_t>> read_file_bytes(const std::filesystem::path& p)
{
    errno = 0;
    files_detail::FileCloser file{files_detail::open_file(p, "rb")};
    if (!file.f) return io_error(IoError::from_errno(path_text(p)));
    std::vector<uint8_t> out;
    uint8_t buf[65536];
    for (;;) {
        size_t n = std::fread(buf, 1, sizeof buf, file.f);
        out.insert(out.end(), buf, buf + n);
        if (n < sizeof buf) {
            if (std::ferror(file.f)) return io_error(IoError::from_errno(path_text(p)));
            break;
        }
    }
    return out;
}

// Writes `bytes` over the file in place (created, or truncated and replaced).
inline IoResult<Ok> write_file_in_place(const std::filesystem::path& p, std::span<const uint8_t> bytes)
{
    errno = 0;
    files_detail::FileCloser file{files_detail::open_file(p, "wb")};
    if (!file.f) return io_error(IoError::from_errno(path_text(p)));
    auto r = files_detail::write_all(file.f, bytes, p);
    if (!r) return r;
    if (!file.close()) return io_error(IoError::from_errno(path_text(p)));
    return Ok{};
}

// Replaces the file's whole content so that a crash mid-write leaves either the
// old or the new content: the bytes go to a temporary file beside it, which
// takes the old file's permissions and is then renamed over it. Where the
// folder refuses a new file (a writable file in a read-only folder) the file is
// rewritten in place instead.
inline IoResult<Ok> write_file_replacing(const std::filesystem::path& p, std::span<const uint8_t> bytes)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path dir = p.parent_path();
    const fs::path name = p.filename();
    // Renaming over a link would replace the link itself, not the file it names.
    if (fs::is_symlink(fs::symlink_status(p, ec))) return write_file_in_place(p, bytes);

    fs::path tmp;
    files_detail::FileCloser file;
    int open_errno = 0;
    for (int attempt = 0; attempt < 16 && !file.f; ++attempt) {
        tmp = dir / fmt::format(".{}.tmp{}", path_text(name), attempt);
        errno = 0;
#ifdef _WIN32
        // The Windows C library has no "x" mode.
        if (fs::exists(fs::symlink_status(tmp, ec))) {
            open_errno = EEXIST;
            continue;
        }
        file.f = files_detail::open_file(tmp, "wb");
#else
        // "x": never take over a file that is already there (another writer's, or a link).
        file.f = files_detail::open_file(tmp, "wbx");
#endif
        open_errno = errno;
        if (!file.f && open_errno != EEXIST) break;
    }
    if (!file.f) {
        if (open_errno == EACCES || open_errno == EPERM || open_errno == EROFS) return write_file_in_place(p, bytes);
        errno = open_errno;
        return io_error(IoError::from_errno(path_text(tmp)));
    }

    auto fail = [&](IoError e) {
        file.close();
        std::error_code ignored;
        fs::remove(tmp, ignored);
        return io_error(std::move(e));
    };
    if (auto r = files_detail::write_all(file.f, bytes, tmp); !r) return fail(r.error());
    errno = 0;
    if (!file.close()) return fail(IoError::from_errno(path_text(tmp)));

    auto old = fs::status(p, ec);
    if (!ec && fs::exists(old)) {
        fs::permissions(tmp, old.permissions(), fs::perm_options::replace, ec);
        ec.clear();
    }
    fs::rename(tmp, p, ec);
#ifdef _WIN32
    if (ec) {
        // Some Windows runtimes refuse to rename over an existing file.
        std::error_code removed;
        fs::remove(p, removed);
        ec.clear();
        fs::rename(tmp, p, ec);
    }
#endif
    if (ec) return fail(IoError::from_code(ec, path_text(p)));
    return Ok{};
}

}  // namespace vask
