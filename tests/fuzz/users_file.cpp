// The users file from arbitrary bytes: every slot cut from the file as
// read_user cuts it, its progress decoded and encoded back, and now and then
// the file itself read and a slot written back.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "gamedata/users.hpp"
// The progress block's reader is compiled in: the logic library stays out of
// the fuzz build, which needs only the formats.
#include "logic/progress.cpp"
#include "tests/fuzz/fuzz_support.hpp"

namespace {

const std::filesystem::path& scratch_file()
{
    // A folder of its own: each save looks through the file's folder for leftovers.
    static const std::filesystem::path p = [] {
        auto dir = std::filesystem::temp_directory_path() / ("vask-fuzz-users-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
        return dir / "users.qj3";
    }();
    return p;
}

void remove_scratch()
{
    std::error_code ec;
    std::filesystem::remove_all(scratch_file().parent_path(), ec);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // The path first: statics made before the handler is registered outlive it.
    (void)scratch_file();
    std::atexit(remove_scratch);
    vask::ProgressBlock block;
    for (size_t i = 0; i < 180; ++i) block.set_flat_value(i, static_cast<int16_t>(i * 37 - 900));
    vask::fuzz::Bytes two_users(vask::kUsersFileSize, 0);
    const auto slot = vask::progress_to_bytes(block);
    std::copy(slot.begin(), slot.end(), two_users.begin() + vask::kUserSlotSize * 2);
    std::copy(slot.begin(), slot.end(), two_users.begin() + vask::kUserSlotSize * 5);
    vask::fuzz::init_fuzz_target(argc, argv, 8192, {"users.qj3"},
                                 {{"two-users", two_users}, {"short", vask::fuzz::Bytes(100, 7)}});
    return 0;
}

namespace {

// A slot as read_user gives it: zeros wholly past the end, none when the end cuts it.
std::optional<vask::UserSlot> slot_in(const uint8_t* data, size_t size, size_t slot)
{
    const size_t start = slot * vask::kUserSlotSize;
    vask::UserSlot out{};
    if (start >= size) return out;
    if (size - start < vask::kUserSlotSize) return std::nullopt;
    std::copy_n(data + start, vask::kUserSlotSize, out.begin());
    return out;
}

// The file itself: every slot read as the memory model cuts it, and a slot
// written back reads back the same while the others keep their bytes.
void through_the_file(const uint8_t* data, size_t size)
{
    const auto& path = scratch_file();
    {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (!f) return;
        if (size != 0) std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    for (uint16_t slot = 0; slot <= vask::kUserSlots; ++slot) {
        auto bytes = vask::read_user(path, slot);
        if (slot == vask::kUserSlots) {
            if (bytes) __builtin_trap();  // only six slots exist
            continue;
        }
        const auto expected = slot_in(data, size, slot);
        if (bytes.has_value() != expected.has_value() || (bytes && *bytes != *expected)) __builtin_trap();
    }
    auto before = vask::read_user(path, 1);
    auto third = vask::read_user(path, 3);
    if (!before || !third) return;
    vask::UserSlot changed = *third;
    for (auto& b : changed) b ^= 0x5A;
    if (!vask::write_user(path, 3, changed)) return;
    auto again = vask::read_user(path, 3);
    auto other = vask::read_user(path, 1);
    if (!again || *again != changed || !other || *other != *before) __builtin_trap();
}

}  // namespace

// Every slot's progress decoded from memory, and encoded back to the same
// bytes. Saving goes to the disk and waits for it, so only one input in 32
// takes that road too.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (size_t slot = 0; slot < vask::kUserSlots; ++slot) {
        const auto bytes = slot_in(data, size, slot);
        if (!bytes) continue;
        auto block = vask::progress_from_bytes(*bytes);
        if (!block) __builtin_trap();  // every slot holds a whole block
        (void)block->flat_value(static_cast<size_t>(size % 200));
        if (vask::progress_to_bytes(*block) != *bytes) __builtin_trap();
    }
    if (size % 32 == 0) through_the_file(data, size);
    return 0;
}
