#include "gamedata/users.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace vask {

namespace fs = std::filesystem;

namespace {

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

    auto opened = open_regular_file(path, "rb");
    if (!opened) return io_error(std::move(opened).error());
    std::FILE* f = opened->get();
    UserSlot block{};
    errno = 0;
    if (std::fseek(f, static_cast<long>(slot * kUserSlotSize), SEEK_SET) != 0)
        return io_error(IoError::from_errno(path_text(path)));
    // A slot wholly past the end of a short file is a new user: zeros, as the
    // next write pads it. A slot cut short by the end is damaged, not new.
    const size_t got = std::fread(block.data(), 1, block.size(), f);
    if (std::ferror(f)) return io_error(IoError::from_errno(path_text(path)));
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

IoResult<Ok> probe_rewritable(const fs::path& path)
{
    // Never through a link: the file it names may lie outside the game
    // folder, and a pipe or device there would hold the start-up.
    auto opened = open_regular_file(path, "r+b", Links::Refuse);
    if (!opened) return io_error(std::move(opened).error());
    std::FILE* f = opened->get();
    const std::string name = path_text(path);
    uint8_t head[2];
    errno = 0;
    const size_t got = std::fread(head, 1, 2, f);
    if (got != 2) {
        if (std::ferror(f)) return io_error(IoError::from_errno(name));
        return io_error(IoError::eof(fmt::format("{}: it holds {} byte{}", name, got, got == 1 ? "" : "s")));
    }
    errno = 0;
    if (std::fseek(f, 0, SEEK_SET) != 0) return io_error(IoError::from_errno(name));
    if (std::fwrite(head, 1, 2, f) != 2) return io_error(IoError::from_errno(name));
    if (std::fflush(f) != 0) return io_error(IoError::from_errno(name));
    if (std::fclose(opened->release()) != 0) return io_error(IoError::from_errno(name));
    return Ok{};
}

UsersFileChoice users_file_path(const std::optional<fs::path>& first, const fs::path& second,
                                const std::function<IoResult<Ok>(const fs::path&)>& rewritable)
{
    UsersFileChoice choice{second / "users.qj3", std::nullopt};
    if (first) {
        fs::path p = *first / "users.qj3";
        auto usable = rewritable(p);
        if (usable) return {std::move(p), std::nullopt};
        if (usable.error().kind != IoError::Kind::NotFound) choice.passed_over = usable.error();
    }
    return choice;
}

}  // namespace vask
