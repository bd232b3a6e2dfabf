/*
 * Reads line files through the game file system with a scrambling key kept as a world resource.
 * When a game file layer is newly inserted, the key is learned from one known file and stored;
 * reads through the world then use it, or the built-in key while none is stored.
 */
#include "engine/files/text_tables.hpp"

#include "platform/app.hpp"
#include "platform/log.hpp"

namespace vask {

uint8_t text_key(const World& world)
{
    const auto* key = world.get_resource<const TextKey>();
    return key ? key->key : kDefaultScrambleKey;
}

std::optional<LineFile> find_text_table(const Vfs& vfs, std::string_view path, uint8_t key)
{
    auto bytes = vfs_read(vfs, text_file_path(path));
    if (!bytes) return std::nullopt;
    auto lines = read_line_file(*bytes, key);
    // An empty list instead of nullopt lets a caller tell a malformed table from one that could
    // not be read.
    if (!lines) return LineFile{};
    return std::move(lines).value();
}

LineFile read_text_file_lines(const Vfs& vfs, std::string_view path, uint8_t key)
{
    return find_text_table(vfs, path, key).value_or(LineFile{});
}

LineFile read_text_table(const World& world, std::string_view path)
{
    const auto* vfs = world.get_resource<const Vfs>();
    return vfs ? read_text_file_lines(*vfs, path, text_key(world)) : LineFile{};
}

GamedataResult<std::vector<ScriptCommand>> read_script(std::span<const uint8_t> bytes, uint8_t key)
{
    return load_script(bytes, key);
}

TextKey learn_text_key_from(const Vfs& vfs)
{
    TextKey choice;
    if (auto bytes = vfs_read(vfs, "Text/generic.qj3")) {
        // If either step fails, choice keeps its defaults: the built-in key, not learned.
        if (auto key = learn_scramble_key(*bytes)) choice = {*key, true};
    }
    return choice;
}

void learn_text_key(World& world)
{
    // Without this return the file would be read and the outcome logged on each run.
    if (!world.resource_added<Vfs>()) return;
    const TextKey choice = learn_text_key_from(world.resource<const Vfs>());
    world.insert_resource(choice);
    if (choice.learned)
        log_info("vask::files", "text key {:#04x} learned from Text/generic.qj3", choice.key);
    else
        log_info("vask::files", "text key {:#04x} (built in): Text/generic.qj3 is missing or unreadable", choice.key);
}

}  // namespace vask
