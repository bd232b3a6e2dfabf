// The two settings files from arbitrary text: settings.ini's options and user
// slot, which must survive being written and read again, and the game_dir=
// line of settings.txt. The first byte picks the file.
//
// The settings text and folder discovery are compiled in here; the target
// links the platform for the environment lookup folder discovery uses.
#include <cstdint>
#include <string_view>

#include "engine/files/command_line.cpp"
#include "engine/files/game_dir.cpp"
#include "engine/state/game_state.hpp"
#include "engine/state/settings_ini.cpp"
#include "tests/fuzz/fuzz_support.hpp"

namespace {

vask::fuzz::Bytes tagged(uint8_t which, std::string_view text)
{
    vask::fuzz::Bytes out = {which};
    out.insert(out.end(), text.begin(), text.end());
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    vask::GameState state;
    state.option_values = {1, 0, 1, 1};
    state.user_slot = 4;
    vask::fuzz::init_fuzz_target(
        argc, argv, 1 << 16, {},
        {{"ini", tagged(0, vask::settings_text(state))},
         {"ini-odd", tagged(0,
                            "[Settings]\r\n story = -7 \r\nMUSIC=+65537\nCaptions=1x\nUser=\xc2\xa0"
                            "3\xc2\xa0\n=\n")},
         {"txt", tagged(1, "game_dir=/home/me/Zandor Reef Rescue\r\n")},
         {"txt-late", tagged(1, "# settings\ngame_dir\ngame_dir=C:\\Games\\ZRR\ngame_dir=/b\n")}});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    if (data[0] % 2 == 0) {
        vask::GameState state;
        vask::apply_settings_text(state, text);
        vask::GameState again;
        again.option_values = {9, 9, 9, 9};
        again.user_slot = 9;
        vask::apply_settings_text(again, vask::settings_text(state));
        if (again.option_values != state.option_values || again.user_slot != state.user_slot) __builtin_trap();
    } else {
        const auto dir = vask::parse_settings_game_dir(text);
        if (dir && (dir->find('\n') != std::string::npos || text.find("game_dir=") == std::string_view::npos))
            __builtin_trap();
    }
    return 0;
}
