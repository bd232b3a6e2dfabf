// Plain file access shared by the file layer, the users file and the settings
// files: an I/O error value with the operating system's reason, whole-file
// reads, and whole-file replacement that survives a crash mid-write.
#pragma once

#include <fmt/format.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "base/expected.hpp"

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

// The error's reason for a message that names `what` itself: its text without
// a leading "{what}: " (so the path is not said twice, "X: X: ...").
inline std::string_view reason_after(const IoError& e, std::string_view what)
{
    std::string_view text = e.message;
    if (!what.empty() && text.size() > what.size() + 2 && text.starts_with(what) && text.substr(what.size(), 2) == ": ")
        text.remove_prefix(what.size() + 2);
    return text;
}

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

// A name read from a file, fit for a message: quoted, with control characters
// and bytes that are not UTF-8 escaped, and cut after about `max_bytes` bytes
// (then followed by its length), so a damaged file cannot flood the log.
inline std::string name_for_message(std::string_view name, size_t max_bytes = 80)
{
    if (name.size() <= max_bytes) return fmt::format("{:?}", name);
    size_t cut = max_bytes;
    // Back to the start of a character, so a valid name is not cut mid-way.
    for (int i = 0; i < 3 && cut > 0 && (static_cast<uint8_t>(name[cut]) & 0xC0) == 0x80; ++i) --cut;
    return fmt::format("{:?}... ({} bytes)", name.substr(0, cut), name.size());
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

}  // namespace files_detail

inline std::FILE* open_file(const std::filesystem::path& p, const char* mode)
{
    return files_detail::open_file(p, mode);
}

struct FileClose {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FileHandle = std::unique_ptr<std::FILE, FileClose>;

// Whether open_regular_file follows a link in the file's own name.
enum class Links : uint8_t { Follow, Refuse };

// Opens an existing regular file with an fopen mode that neither creates nor
// truncates ("rb", "r+b"). Anything else there (a pipe, a device, a folder, a
// socket; a link with Links::Refuse) is refused at once with an error "{path}:
// it is a pipe, not a file": opening a pipe never waits for a writer. A
// missing file gives an error of kind NotFound.
IoResult<FileHandle> open_regular_file(const std::filesystem::path& p, const char* mode, Links links = Links::Follow);

// The whole of a regular file (links followed), as open_regular_file opens it.
// A missing file gives an error of kind NotFound.
inline IoResult<std::vector<uint8_t>> read_file_bytes(const std::filesystem::path& p)
{
    auto file = open_regular_file(p, "rb");
    if (!file) return io_error(std::move(file).error());
    std::vector<uint8_t> out;
    uint8_t buf[65536];
    for (;;) {
        errno = 0;
        size_t n = std::fread(buf, 1, sizeof buf, file->get());
        out.insert(out.end(), buf, buf + n);
        if (n < sizeof buf) {
            if (std::ferror(file->get())) return io_error(IoError::from_errno(path_text(p)));
            break;
        }
    }
    return out;
}

// Writes `bytes` over the file in place, creating it when missing. An existing
// file is overwritten from its start and only then cut to the new length, so an
// interrupted write leaves old bytes mixed with new ones, never an empty file;
// the data is flushed to the disk before the call returns.
IoResult<Ok> write_file_in_place(const std::filesystem::path& p, std::span<const uint8_t> bytes);

// Replaces the file's whole content so that a crash mid-write leaves either the
// old or the new content: the bytes go to a temporary file beside it, flushed
// to the disk, which takes the old file's permissions and then replaces the
// file in one step. Temporary files that earlier crashes left behind are
// removed. Where the folder refuses a new file (a writable file in a read-only
// folder) the file is rewritten in place instead. A link is followed only to a
// file in the same folder; a link that leads elsewhere is refused, so a save
// never writes outside the folder the file was found in.
IoResult<Ok> write_file_replacing(const std::filesystem::path& p, std::span<const uint8_t> bytes);

// The steps of a save at which a test may fail a system call or stop the save
// as a crash would.
enum class SaveStep : uint8_t {
    OpenTemp,        // creating the temporary file
    TempWritten,     // the temporary file holds the new bytes
    Replace,         // renaming it over the file
    OpenInPlace,     // the file is open for the in-place rewrite
    InPlaceWritten,  // the new bytes are written over the old, not yet cut to length
};

// What a test's fault hook makes of a step: go on, fail the step's system call
// with an errno value, or end the save there without any clean-up (a kill).
struct SaveFault {
    enum class Kind : uint8_t { None, Fail, Kill } kind = Kind::None;
    int error = 0;
};

// Installs a hook that every save consults at each step (an empty function
// removes it). For tests only; saves are not expected to run concurrently
// with a change of hook.
void set_save_fault_hook(std::function<SaveFault(SaveStep)> hook);

// How old a temporary file beside a saved file must be before a save removes
// it as a crash's leftover; younger ones may belong to a save in progress.
inline constexpr std::chrono::seconds kStaleTempAge{60};

}  // namespace vask
