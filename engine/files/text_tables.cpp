#include "engine/files/text_tables.hpp"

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

}  // namespace vask
