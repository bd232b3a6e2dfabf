// One script line from arbitrary text; what parses must format and parse back.
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

#include "gamedata/qj3.hpp"
#include "tools/qj3_writer.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    (void)vask::parse_int_lenient(line);
    (void)vask::parse_f32_lenient(line);
    (void)vask::text_name_candidates(line);

    auto command = vask::parse_command(line);
    if (!command) return 0;
    std::string text;
    try {
        text = vask::format_command(*command);
    } catch (const std::invalid_argument&) {
        return 0;  // an overflowing number read as infinity has no script text
    }
    // A present but empty last argument cannot be written: the reader drops it.
    if (!text.empty() && text.back() == '\t') return 0;
    auto again = vask::parse_command(text);
    if (!again || !(*again == *command)) std::abort();
    return 0;
}
