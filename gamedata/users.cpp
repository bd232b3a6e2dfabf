#include "gamedata/users.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace vask {

namespace fs = std::filesystem;

namespace {

using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

File open(const fs::path& p, const char* mode)
{
    return File(open_file(p, mode), &std::fclose);
}

IoError out_of_range(uint16_t slot)
{
    return IoError::invalid_input(fmt::format("user {} out of range", static_cast<int16_t>(slot)));
}

}  // namespace

IoResult<UserSlot> read_user(const fs::path& path, uint16_t slot)
{
    std::error_code ec;
    auto st = fs::status(path, ec);
    if (ec || !fs::exists(st)) {
        // Only a file that is not there is new; any other failure must not
        // wipe the six users.
        if (st.type() != fs::file_type::not_found) return io_error(IoError::from_code(ec, path_text(path)));
        std::array<uint8_t, kUsersFileSize> zeros{};
        if (auto r = write_users_file(path, zeros); !r) return io_error(r.error());
        return UserSlot{};
    }
    if (slot >= kUserSlots) return io_error(out_of_range(slot));

    errno = 0;
    File f = open(path, "rb");
    if (!f) return io_error(IoError::from_errno(path_text(path)));
    UserSlot block{};
    errno = 0;
    if (std::fseek(f.get(), static_cast<long>(slot * kUserSlotSize), SEEK_SET) != 0)
        return io_error(IoError::from_errno(path_text(path)));
    // A slot wholly past the end of a short file is a new user: zeros, as the
    // next write pads it. A slot cut short by the end is damaged, not new.
    const size_t got = std::fread(block.data(), 1, block.size(), f.get());
    if (std::ferror(f.get())) return io_error(IoError::from_errno(path_text(path)));
    if (got != 0 && got < block.size())
        return io_error(IoError::eof(fmt::format("the file ends {} bytes into the slot", got)));
    return block;
}

IoResult<Ok> write_user(const fs::path& path, uint16_t slot, std::span<const uint8_t, kUserSlotSize> block)
{
    if (slot >= kUserSlots) return io_error(out_of_range(slot));
    std::array<uint8_t, kUsersFileSize> buf{};
    auto old = read_file_bytes(path);
    if (old) {
        std::copy_n(old->begin(), std::min(old->size(), buf.size()), buf.begin());
    } else if (old.error().kind != IoError::Kind::NotFound) {
        return io_error(old.error());
    }
    std::copy(block.begin(), block.end(), buf.begin() + slot * kUserSlotSize);
    return write_users_file(path, buf);
}

IoResult<Ok> write_users_file(const fs::path& path, std::span<const uint8_t, kUsersFileSize> data)
{
    const fs::path dir = path.parent_path();
    if (!dir.empty()) {
        std::error_code ec;
        fs::create_directories(dir, ec);
        if (ec) return io_error(IoError::from_code(ec, path_text(dir)));
    }
    return write_file_replacing(path, data);
}

bool probe_rewritable(const fs::path& path)
{
    File f = open(path, "r+b");
    if (!f) return false;
    uint8_t head[2];
    if (std::fread(head, 1, 2, f.get()) != 2) return false;
    if (std::fseek(f.get(), 0, SEEK_SET) != 0) return false;
    if (std::fwrite(head, 1, 2, f.get()) != 2) return false;
    if (std::fflush(f.get()) != 0) return false;
    return std::fclose(f.release()) == 0;
}

fs::path users_file_path(const std::optional<fs::path>& first, const fs::path& second,
                         const std::function<bool(const fs::path&)>& rewritable)
{
    if (first) {
        fs::path p = *first / "users.qj3";
        if (rewritable(p)) return p;
    }
    return second / "users.qj3";
}

}  // namespace vask
