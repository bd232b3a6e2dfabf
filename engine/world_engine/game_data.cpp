// Flow steps, game variables, random numbers, progress, texts and the named store.
#include <fmt/format.h>

#include "base/arith.hpp"
#include "engine/core/components.hpp"
#include "engine/core/flow_requests.hpp"
#include "engine/files/font.hpp"
#include "engine/files/scene_texts.hpp"
#include "engine/files/text_tables.hpp"
#include "engine/files/vfs.hpp"
#include "engine/state/game_state.hpp"
#include "engine/state/users.hpp"
#include "engine/world_engine/random.hpp"
#include "engine/world_engine/resources.hpp"
#include "engine/world_engine/world_engine.hpp"
#include "platform/app.hpp"

namespace vask {

namespace {

// A line number past the end gives an empty string, so callers need not know how long a table is.
std::string line_or_empty(const std::vector<std::string>& lines, uint32_t line)
{
    return line < lines.size() ? lines[line] : std::string();
}

// Ids above 32526 would leave the 16-bit variable space.
constexpr uint32_t kLastGameVarIndex = 32526;

}  // namespace

// The line is copied into the message, so the caller's text need not outlive this call.
void WorldEngine::queue_flow_step(std::string_view line)
{
    world().write_message(FlowStep{std::string(line)});
}

// Index n reads the id 2 * n past kVarFirstOption, so index 3 reads kVarFirstOption + 6. The range
// check comes first because the cast would wrap a larger id onto some other variable.
uint16_t WorldEngine::game_var(uint32_t index)
{
    if (index > kLastGameVarIndex) return 0;
    return read_var(static_cast<uint16_t>(kVarFirstOption + 2 * index));
}

uint32_t WorldEngine::host_random()
{
    return logic_random(world());
}

// The reference points into GameState itself. Changes made through it are not saved here;
// save_progress does that.
ProgressBlock& WorldEngine::progress_mut()
{
    return world().resource<GameState>().progress_block;
}

const ProgressBlock& WorldEngine::progress()
{
    return world().resource<const GameState>().progress_block;
}

// Hands over the whole GameState, not just the progress block, and does nothing when there is
// none.
void WorldEngine::save_progress()
{
    if (auto* state = world().get_resource<GameState>()) save_user(world(), *state);
}

std::string WorldEngine::scene_name()
{
    return world().resource<const CurrentScene>().name;
}

std::string WorldEngine::scene_text(uint32_t line)
{
    return line_or_empty(world().resource<const SceneTexts>().scene, line);
}

std::string WorldEngine::generic_text(uint32_t line)
{
    return line_or_empty(world().resource<const SceneTexts>().generic, line);
}

std::vector<std::string> WorldEngine::read_text_lines(std::string_view path)
{
    return read_text_table(world(), path);
}

uint32_t WorldEngine::measure_text(std::string_view text)
{
    return font_text_width(world().resource<const GameFont>(), text, 1);
}

void WorldEngine::set_last_result(int32_t value)
{
    write_var(kVarLastResult, value);
}

uint16_t WorldEngine::read_var(uint16_t id)
{
    return lookup_game_var(world().resource<const GameState>(), id);
}

// Only the low 16 bits are kept: -1 is written as 65535 and 65536 as 0.
void WorldEngine::write_var(uint16_t id, int32_t value)
{
    // Options are written without their hook: the logic only sets the value.
    write_game_var(world().resource<GameState>(), id, static_cast<uint16_t>(static_cast<uint32_t>(value)));
}

// Takes ownership of the value. A name already in use gets the new object in place of the old one.
void WorldEngine::store_named(std::string_view name, BoxedLogicObject value)
{
    auto& values = world().resource<NamedValues>().values;
    auto it = values.find(name);
    if (it != values.end()) {
        it->second = std::move(value);
    } else {
        values.emplace(std::string(name), std::move(value));
    }
}

// Takes the object out of the store, so a second lookup of the same name gives null until
// store_named puts one back.
BoxedLogicObject WorldEngine::lookup_named(std::string_view name)
{
    auto& values = world().resource<NamedValues>().values;
    auto it = values.find(name);
    if (it == values.end()) return nullptr;
    // The object must be moved out before erase, which destroys its slot.
    BoxedLogicObject value = std::move(it->second);
    values.erase(it);
    return value;
}

}  // namespace vask
