#include "engine/files/text_tables.hpp"

#include "platform/log.hpp"

namespace vask {

LineFile read_text_file_lines(const Vfs& vfs, std::string_view path)
{
    auto bytes = vfs_read(vfs, text_file_path(path));
    if (!bytes) return {};
    auto lines = read_line_file(*bytes);
    if (!lines) return {};
    return std::move(lines).value();
}

ScrambleKeyChoice install_scramble_key(const Vfs& vfs)
{
    ScrambleKeyChoice choice;
    if (auto bytes = vfs_read(vfs, "Text/generic.qj3")) {
        if (auto key = learn_scramble_key(*bytes)) choice = {*key, true};
    }
    set_scramble_key(choice.key);
    return choice;
}

void learn_text_key(World& world)
{
    if (!world.resource_added<Vfs>()) return;
    const ScrambleKeyChoice choice = install_scramble_key(world.resource<const Vfs>());
    if (choice.learned)
        log_info("vask::files", "text key {:#04x} learned from Text/generic.qj3", choice.key);
    else
        log_info("vask::files", "text key {:#04x} (built in): Text/generic.qj3 is missing or unreadable", choice.key);
}

}  // namespace vask
