#include "base/files.hpp"

#include <algorithm>
#include <atomic>
#include <mutex>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <io.h>
#include <process.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace vask {

namespace fs = std::filesystem;

namespace {

std::mutex g_hook_lock;
std::function<SaveFault(SaveStep)> g_hook;
std::atomic<uint32_t> g_temp_counter{0};

SaveFault fault_at(SaveStep step)
{
    std::lock_guard guard(g_hook_lock);
    return g_hook ? g_hook(step) : SaveFault{};
}

IoError failed_with(int error, const fs::path& p)
{
    errno = error;
    return IoError::from_errno(path_text(p));
}

IoError killed_at(const fs::path& p)
{
    return IoError{IoError::Kind::Other, fmt::format("{}: save stopped", path_text(p)), {}};
}

int process_id()
{
#ifdef _WIN32
    return _getpid();
#else
    return static_cast<int>(getpid());
#endif
}

IoResult<Ok> write_bytes(std::FILE* f, std::span<const uint8_t> bytes, const fs::path& p)
{
    errno = 0;
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size())
        return io_error(IoError::from_errno(path_text(p)));
    if (std::fflush(f) != 0) return io_error(IoError::from_errno(path_text(p)));
    return Ok{};
}

// Pushes what the system holds for the file to the disk.
bool sync_to_disk(std::FILE* f)
{
    errno = 0;
    if (std::fflush(f) != 0) return false;
#ifdef _WIN32
    return _commit(_fileno(f)) == 0;
#else
    return fsync(fileno(f)) == 0;
#endif
}

bool cut_to_length(std::FILE* f, uint64_t size)
{
    errno = 0;
#ifdef _WIN32
    return _chsize_s(_fileno(f), static_cast<long long>(size)) == 0;
#else
    return ftruncate(fileno(f), static_cast<off_t>(size)) == 0;
#endif
}

// The folder's entry for a renamed file reaches the disk; best effort, as not
// every system can open a folder for it.
void sync_folder([[maybe_unused]] const fs::path& dir)
{
#ifndef _WIN32
    const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
#endif
}

// Replaces `to` by `from` in one step on every system.
void replace_in_one_step(const fs::path& from, const fs::path& to, std::error_code& ec)
{
#ifdef _WIN32
    if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        ec = std::error_code(static_cast<int>(GetLastError()), std::system_category());
#else
    fs::rename(from, to, ec);
#endif
}

// Removes the temporary files of earlier saves of this file that a crash left
// behind; recent ones may be another save's work in progress.
void remove_stale_temps(const fs::path& dir, std::string_view prefix)
{
    std::error_code ec;
    const auto now = fs::file_time_type::clock::now();
    for (fs::directory_iterator it(dir.empty() ? fs::path(".") : dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (!path_text(it->path().filename()).starts_with(prefix)) continue;
        std::error_code e;
        const auto st = it->symlink_status(e);
        if (e || !(fs::is_regular_file(st) || fs::is_symlink(st))) continue;
        // A link's own age is not at hand portably: the name alone marks it as ours.
        if (fs::is_regular_file(st)) {
            const auto written = fs::last_write_time(it->path(), e);
            if (e || now - written < kStaleTempAge) continue;
        }
        fs::remove(it->path(), e);
    }
}

bool lies_within(const fs::path& folder, const fs::path& target)
{
    auto [f, t] = std::mismatch(folder.begin(), folder.end(), target.begin(), target.end());
    return f == folder.end() && t != target.end();
}

}  // namespace

namespace {

// What stands at a path that is not a regular file, for a refusal's text.
std::string_view kind_name(std::filesystem::file_type type)
{
    switch (type) {
        case fs::file_type::directory:
            return "a folder";
        case fs::file_type::symlink:
            return "a link";
        case fs::file_type::fifo:
            return "a pipe";
        case fs::file_type::block:
        case fs::file_type::character:
            return "a device";
        case fs::file_type::socket:
            return "a socket";
        default:
            return "something else";
    }
}

IoError not_a_file(const fs::path& p, fs::file_type type)
{
    return IoError::invalid_input(fmt::format("{}: it is {}, not a file", path_text(p), kind_name(type)));
}

}  // namespace

IoResult<FileHandle> open_regular_file(const fs::path& p, const char* mode, Links links)
{
    const std::string_view m = mode;
    const bool update = m.find('+') != std::string_view::npos;
#ifdef _WIN32
    // No pipe or device lives at a Windows file path; links and folders are
    // told apart before opening.
    std::error_code ec;
    const auto st = links == Links::Refuse ? fs::symlink_status(p, ec) : fs::status(p, ec);
    if (ec) return io_error(IoError::from_code(ec, path_text(p)));
    if (!fs::is_regular_file(st)) {
        if (!fs::exists(st))
            return io_error(
                IoError::from_code(std::make_error_code(std::errc::no_such_file_or_directory), path_text(p)));
        return io_error(not_a_file(p, st.type()));
    }
    errno = 0;
    FileHandle file(files_detail::open_file(p, update ? "r+b" : "rb"));
    if (!file) return io_error(IoError::from_errno(path_text(p)));
    return file;
#else
    // Non-blocking, so a pipe without a writer does not hold the open; the
    // type is then read from the open file itself, which cannot change under it.
    int flags = (update ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_CLOEXEC;
    if (links == Links::Refuse) flags |= O_NOFOLLOW;
    errno = 0;
    int fd = ::open(p.c_str(), flags);
    if (fd < 0) {
        const int error = errno;
        std::error_code ec;
        const auto st = fs::symlink_status(p, ec);
        // O_NOFOLLOW refuses a link with ELOOP; a folder refuses a write with EISDIR.
        if (!ec && ((links == Links::Refuse && fs::is_symlink(st)) || fs::is_directory(st)))
            return io_error(not_a_file(p, st.type()));
        return io_error(failed_with(error, p));
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        return io_error(failed_with(error, p));
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        const fs::file_type type = S_ISDIR(st.st_mode)    ? fs::file_type::directory
                                   : S_ISFIFO(st.st_mode) ? fs::file_type::fifo
                                   : S_ISCHR(st.st_mode)  ? fs::file_type::character
                                   : S_ISBLK(st.st_mode)  ? fs::file_type::block
                                   : S_ISSOCK(st.st_mode) ? fs::file_type::socket
                                                          : fs::file_type::unknown;
        return io_error(not_a_file(p, type));
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    FileHandle file(::fdopen(fd, update ? "r+b" : "rb"));
    if (!file) {
        const int error = errno;
        ::close(fd);
        return io_error(failed_with(error, p));
    }
    return file;
#endif
}

void set_save_fault_hook(std::function<SaveFault(SaveStep)> hook)
{
    std::lock_guard guard(g_hook_lock);
    g_hook = std::move(hook);
}

IoResult<Ok> write_file_in_place(const fs::path& p, std::span<const uint8_t> bytes)
{
    // Never a truncating open: a kill right after it would leave nothing.
    files_detail::FileCloser file;
    if (auto existing = open_regular_file(p, "r+b")) {
        file.f = existing->release();
    } else if (existing.error().kind == IoError::Kind::NotFound) {
        errno = 0;
        file.f = files_detail::open_file(p, "wb");
        if (!file.f) return io_error(IoError::from_errno(path_text(p)));
    } else {
        return io_error(existing.error());
    }
    if (const SaveFault f = fault_at(SaveStep::OpenInPlace); f.kind != SaveFault::Kind::None)
        return io_error(f.kind == SaveFault::Kind::Kill ? killed_at(p) : failed_with(f.error, p));
    if (auto r = write_bytes(file.f, bytes, p); !r) return r;
    if (const SaveFault f = fault_at(SaveStep::InPlaceWritten); f.kind != SaveFault::Kind::None)
        return io_error(f.kind == SaveFault::Kind::Kill ? killed_at(p) : failed_with(f.error, p));
    if (!sync_to_disk(file.f) || !cut_to_length(file.f, bytes.size()) || !sync_to_disk(file.f))
        return io_error(IoError::from_errno(path_text(p)));
    errno = 0;
    if (!file.close()) return io_error(IoError::from_errno(path_text(p)));
    return Ok{};
}

IoResult<Ok> write_file_replacing(const fs::path& given, std::span<const uint8_t> bytes)
{
    std::error_code ec;
    fs::path p = given;
    if (fs::is_symlink(fs::symlink_status(p, ec))) {
        // Renaming over a link would replace the link, so the file it names is
        // saved instead, but only when it lies in the link's own folder.
        const fs::path folder = fs::canonical(p.parent_path().empty() ? fs::path(".") : p.parent_path(), ec);
        if (ec) return io_error(IoError::from_code(ec, path_text(p.parent_path())));
        const fs::path target = fs::weakly_canonical(p, ec);
        if (ec) return io_error(IoError::from_code(ec, path_text(p)));
        if (!lies_within(folder, target))
            return io_error(IoError::invalid_input(fmt::format("{}: not saved: it is a link to {}, outside its folder",
                                                               path_text(given), path_text(target))));
        p = target;
    }

    const fs::path dir = p.parent_path();
    const std::string prefix = fmt::format(".{}.tmp", path_text(p.filename()));
    remove_stale_temps(dir, prefix);

    fs::path tmp;
    files_detail::FileCloser file;
    int open_errno = 0;
    // Names unique to this process and save, so leftovers never block a save.
    for (int attempt = 0; attempt < 100 && !file.f; ++attempt) {
        tmp = dir / fmt::format("{}{}-{}", prefix, process_id(), g_temp_counter++);
        const SaveFault f = fault_at(SaveStep::OpenTemp);
        if (f.kind == SaveFault::Kind::Kill) return io_error(killed_at(tmp));
        if (f.kind == SaveFault::Kind::Fail) {
            open_errno = f.error;
            break;
        }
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
        return io_error(failed_with(open_errno, tmp));
    }

    auto fail = [&](IoError e) {
        file.close();
        std::error_code ignored;
        fs::remove(tmp, ignored);
        return io_error(std::move(e));
    };
    if (auto r = write_bytes(file.f, bytes, tmp); !r) return fail(r.error());
    if (!sync_to_disk(file.f)) return fail(IoError::from_errno(path_text(tmp)));
    if (fault_at(SaveStep::TempWritten).kind == SaveFault::Kind::Kill) return io_error(killed_at(tmp));
    errno = 0;
    if (!file.close()) return fail(IoError::from_errno(path_text(tmp)));

    auto old = fs::status(p, ec);
    if (!ec && fs::exists(old)) {
        fs::permissions(tmp, old.permissions(), fs::perm_options::replace, ec);
        ec.clear();
    }
    const SaveFault f = fault_at(SaveStep::Replace);
    if (f.kind == SaveFault::Kind::Kill) return io_error(killed_at(tmp));
    if (f.kind == SaveFault::Kind::Fail)
        ec = std::error_code(f.error, std::generic_category());
    else
        replace_in_one_step(tmp, p, ec);
    if (ec) return fail(IoError::from_code(ec, path_text(p)));
    sync_folder(dir);
    return Ok{};
}

}  // namespace vask
