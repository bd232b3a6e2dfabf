/*
 * Carries out the parts of the entity world that need no templates: entity lifetimes, the paged
 * index, the command queue and the failure reports. An entity goes from reserved to alive to dead,
 * and spawn takes the first two steps at once. Deferred commands wait in one queue and check their
 * entity when they are applied, not when they are queued. Despawning edits parent and child links
 * before it drops components.
 */
#include "platform/ecs.hpp"

#include <cxxabi.h>

#include <cstdlib>

#include "platform/log.hpp"

namespace vask {
namespace detail {

std::uint32_t next_type_id()
{
    // Ids run 0, 1, 2 in order of first request, so they can index the storage and resource
    // vectors directly.
    static std::uint32_t next = 0;
    return next++;
}

std::string demangle(const char* mangled)
{
    int status = 0;
    char* readable = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    if (status != 0 || !readable) return mangled;
    std::string out(readable);
    // The demangler allocates with malloc, so the text is copied out first and then released with
    // free.
    std::free(readable);
    return out;
}

void missing_resource(const std::string& type)
{
    // World::resource dereferences its null pointer next, so this call must not return.
    fatal("missing resource {}", type);
}

void missing_component(Entity entity, const std::string& type)
{
    fatal("entity {} has no component {}", entity, type);
}

void dead_entity(const char* operation, Entity entity, const std::string& type)
{
    fatal("{} {} on entity {}, which is not alive", operation, type, entity);
}

void too_many_filters()
{
    // The ninth filter lands here; add_filter would otherwise write past its array of 8.
    fatal("a query takes at most 8 filters");
}

void unregistered_message(const std::string& type)
{
    log_error("vask::ecs", "message type {} is not registered; message dropped", type);
}

void skipped_command(const char* operation, Entity entity, const std::string& type)
{
    log_debug("vask::ecs", "{} {}: entity {} is gone; skipped", operation, type, entity);
}

}  // namespace detail

// Zero means "no entry", so clearing an index on an absent page allocates nothing. used_ counts
// the non-zero entries of each page.
void SparseIndex::set(std::uint32_t index, std::uint32_t value)
{
    const std::size_t page = index >> page_bits;
    if (page >= pages_.size()) {
        if (value == 0) return;
        pages_.resize(page + 1);
        used_.resize(page + 1);
    }
    if (!pages_[page]) {
        if (value == 0) return;
        pages_[page] = std::make_unique<std::uint32_t[]>(std::size_t{1} << page_bits);
    }
    std::uint32_t& entry = pages_[page][index & page_mask];
    if (entry == 0 && value != 0) ++used_[page];
    // The count drops only when a filled entry is cleared. At 1 to 0 the page is freed, and the
    // return keeps the write below from touching freed memory.
    if (entry != 0 && value == 0 && --used_[page] == 0) {
        pages_[page].reset();
        return;
    }
    entry = value;
}

World::World() = default;

World::~World()
{
    // Commands may own components; drop them before the storages they would have gone to.
    command_queue_.clear();
}

Entity World::reserve_entity()
{
    // The vector's size is the next index: with 3 entries the new entity gets index 3. Dead slots
    // are not reused, so generation stays 1.
    if (entities_.size() >= Entity::null_index) fatal("out of entity indices");
    entities_.push_back(EntityState::reserved);
    return Entity{static_cast<std::uint32_t>(entities_.size() - 1), 1};
}

bool World::make_alive(Entity entity)
{
    if (entity.generation != 1 || entity.index >= entities_.size()) return false;
    if (entities_[entity.index] != EntityState::reserved) return false;
    entities_[entity.index] = EntityState::alive;
    ++alive_count_;
    return true;
}

Entity World::spawn()
{
    const Entity e = reserve_entity();
    make_alive(e);
    return e;
}

std::optional<Entity> World::entity_at(std::uint32_t index) const
{
    if (index >= entities_.size() || entities_[index] != EntityState::alive) return std::nullopt;
    return Entity{index, 1};
}

bool World::despawn(Entity entity)
{
    if (!is_alive(entity)) return false;
    // Keep the hierarchy consistent: leave the parent's child list and release the children.
    if (const Parent* parent = find<const Parent>(entity)) {
        if (Children* siblings = find<Children>(parent->entity)) std::erase(siblings->entities, entity);
    }
    if (const Children* children = find<const Children>(entity)) {
        for (Entity child : children->entities) {
            const Parent* p = find<const Parent>(child);
            if (p && p->entity == entity) remove<Parent>(child);
        }
    }
    // Must follow the link edits above, because find and remove refuse an entity that is not
    // alive.
    entities_[entity.index] = EntityState::dead;
    --alive_count_;
    for (auto& storage : storages_) {
        if (storage) storage->remove(entity.index);
    }
    return true;
}

bool World::despawn_recursive(Entity entity)
{
    if (!is_alive(entity)) return false;
    std::vector<Entity> subtree{entity};
    // Walks by position because insert may reallocate the vector. If 1 has children 2 and 3, and 2
    // has child 4, the list becomes 1, 2, 3, 4.
    for (std::size_t i = 0; i < subtree.size(); ++i) {
        if (const Children* children = find<const Children>(subtree[i])) {
            subtree.insert(subtree.end(), children->entities.begin(), children->entities.end());
        }
    }
    // Leaves first, so each despawn finds its parent still there to detach from.
    for (auto it = subtree.rbegin(); it != subtree.rend(); ++it) despawn(*it);
    return true;
}

void World::update_messages()
{
    for (auto updater : message_updaters_) updater(*this);
}

void World::push_command(std::unique_ptr<CommandBase> command)
{
    command_queue_.push_back(std::move(command));
}

void World::flush_commands()
{
    while (!command_queue_.empty()) {
        // Taken off the queue before it runs, since apply may push more commands. Those go to the
        // back: if A queues C while B waits, the order is A, B, C.
        std::unique_ptr<CommandBase> command = std::move(command_queue_.front());
        command_queue_.pop_front();
        command->apply(*this);
    }
}

EntityCommands Commands::entity(Entity entity)
{
    return EntityCommands(*this, entity);
}

void Commands::despawn(Entity entity)
{
    queue([entity](World& w) {
        if (!w.despawn(entity)) detail::skipped_command("despawn", entity, "");
    });
}

void Commands::despawn_recursive(Entity entity)
{
    queue([entity](World& w) {
        if (!w.despawn_recursive(entity)) detail::skipped_command("despawn_recursive", entity, "");
    });
}

EntityCommands& EntityCommands::set_parent(Entity parent)
{
    // Copied so the closure does not depend on this object, which may be a temporary gone before
    // the flush.
    const Entity child = entity_;
    commands_.queue([child, parent](World& w) {
        if (!vask::set_parent(w, child, parent)) {
            log_debug("vask::ecs", "set_parent {} -> {} refused", child, parent);
        }
    });
    return *this;
}

EntityCommands& EntityCommands::add_child(Entity child)
{
    EntityCommands(commands_, child).set_parent(entity_);
    return *this;
}

}  // namespace vask
