/*
 * Maps key codes to their names and back through one table, expanded from the same list as the
 * enum so that a key's number is also its table index.
 */
#include "platform/keycodes.hpp"

#include <array>

namespace vask {

namespace {
constexpr std::array kNames = {
#define VASK_KEY_NAME(name) std::string_view(#name),
    VASK_KEY_CODES(VASK_KEY_NAME)
#undef VASK_KEY_NAME
};
}  // namespace

std::string_view key_name(KeyCode key)
{
    auto i = static_cast<size_t>(key);
    return i < kNames.size() ? kNames[i] : std::string_view("Unidentified");
}

KeyCode key_from_name(std::string_view name)
{
    for (size_t i = 0; i < kNames.size(); ++i)
        if (kNames[i] == name) return static_cast<KeyCode>(i);
    return KeyCode::Unidentified;
}

}  // namespace vask
