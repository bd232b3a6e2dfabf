#pragma once

// The entity-component world: entities, components stored per type, queries, resources, change
// marks, deferred commands and double-buffered messages. Single-threaded and deterministic.
//
// Access and change marks: asking for a mutable component or resource (`get<T>`, `find<T>`,
// `resource<T>`, a query over `T`) marks it changed at the current tick; asking through a const
// type (`get<const T>`, `resource<const T>`, a query over `const T`) reads without marking.
//
// Component addresses are stable: a component stays where it is until it is removed or replaced,
// whatever else is spawned, inserted or removed meanwhile, so references may be held across
// structural changes (and such changes are allowed inside a query's callback). Resources likewise.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "platform/ecs_storage.hpp"
#include "platform/entity.hpp"
#include "platform/hierarchy.hpp"
#include "platform/messages.hpp"

namespace vask {

class World;
class Commands;

// A query over the entities that have every component in Ts (a `const T` reads without marking),
// narrowed by filters. Iterates in spawn order. Build it with World::query, filter, then `each`.
template <class... Ts>
class Query {
    static_assert(sizeof...(Ts) > 0, "a query needs at least one component type");

public:
    explicit Query(World& world) : world_(&world) {}

    // Only entities that also have all of Us.
    template <class... Us>
    Query& with()
    {
        (add_filter(FilterKind::with, type_id<std::remove_cv_t<Us>>()), ...);
        return *this;
    }
    // Only entities that have none of Us.
    template <class... Us>
    Query& without()
    {
        (add_filter(FilterKind::without, type_id<std::remove_cv_t<Us>>()), ...);
        return *this;
    }
    // Only entities whose U changed (or was added) since the running system last ran.
    template <class U>
    Query& changed()
    {
        add_filter(FilterKind::changed, type_id<std::remove_cv_t<U>>());
        return *this;
    }
    // Only entities whose U was added (or replaced) since the running system last ran.
    template <class U>
    Query& added()
    {
        add_filter(FilterKind::added, type_id<std::remove_cv_t<U>>());
        return *this;
    }

    // Calls f(Entity, Ts&...) or f(Ts&...) for each match. The callback may change the world freely;
    // entities or components added during the walk are not visited by it.
    template <class F>
    void each(F&& f);

    // The matching entities, in spawn order.
    std::vector<Entity> entities()
    {
        std::vector<Entity> out;
        each_entity([&](Entity e) { out.push_back(e); });
        return out;
    }
    std::size_t count()
    {
        std::size_t n = 0;
        each_entity([&](Entity) { ++n; });
        return n;
    }
    // The first match in spawn order.
    std::optional<Entity> first()
    {
        std::optional<Entity> found;
        each_entity([&](Entity e) {
            if (!found) found = e;
        });
        return found;
    }

private:
    enum class FilterKind : std::uint8_t { with, without, changed, added };
    struct Filter {
        std::uint32_t type;
        FilterKind kind;
    };

    void add_filter(FilterKind kind, std::uint32_t type)
    {
        if (filter_count_ == filters_.size()) detail::too_many_filters();
        filters_[filter_count_++] = Filter{type, kind};
    }

    template <class F>
    void each_entity(F&& f)
    {
        each([&](Entity e, const std::remove_cv_t<Ts>&...) { f(e); }, std::false_type{});
    }

    template <class F, class Mark = std::true_type>
    void each(F&& f, Mark mark);

    template <std::size_t Driver, class F, class Mark, std::size_t... I>
    void run(F& f, std::tuple<Storage<std::remove_cv_t<Ts>>*...>& storages, std::index_sequence<I...>);

    World* world_;
    std::array<Filter, 8> filters_{};
    std::size_t filter_count_ = 0;
};

// One value per type, with its change marks.
struct ResourceBase {
    virtual ~ResourceBase() = default;
    ChangeTicks ticks;
};

template <class T>
struct ResourceBox final : ResourceBase {
    template <class... Args>
    explicit ResourceBox(Args&&... args) : value(std::forward<Args>(args)...)
    {
    }
    T value;
};

// A reader's cursor: sees each message once, from the oldest one still stored when it first reads.
// Systems keep one as their own state (for instance captured in the system's lambda).
template <class T>
class MessageReader {
public:
    // The next unread message, or null when all are read (or the type is not registered).
    const T* next(World& world);

    template <class F>
    void for_each(World& world, F&& f)
    {
        while (const T* m = next(world)) f(*m);
    }

    // Copies of every unread message, marking them read.
    std::vector<T> read_all(World& world)
    {
        std::vector<T> out;
        for_each(world, [&](const T& m) { out.push_back(m); });
        return out;
    }

    std::size_t unread(World& world) const;
    // Skips every message stored now.
    void mark_all_read(World& world);

private:
    std::uint64_t cursor_ = 0;
};

// A queued change.
struct CommandBase {
    virtual ~CommandBase() = default;
    virtual void apply(World& world) = 0;
};

template <class F>
struct ClosureCommand final : CommandBase {
    explicit ClosureCommand(F&& f) : fn(std::move(f)) {}
    void apply(World& world) override { fn(world); }
    F fn;
};

class EntityCommands;

// Deferred changes to the world, applied in the order queued: after each system returns, between
// the systems of a chain and around state transitions (see App). Any code holding the world may
// queue them; World::flush_commands applies them at once. Commands on entities that are gone by
// then are skipped (DEBUG).
class Commands {
public:
    explicit Commands(World& world) : world_(&world) {}

    // Reserves the entity now (its index is final); it comes alive with its components when applied.
    template <class... Cs>
    EntityCommands spawn(Cs&&... components);
    EntityCommands entity(Entity entity);

    void despawn(Entity entity);
    void despawn_recursive(Entity entity);

    template <class T>
    void insert(Entity entity, T&& component);
    template <class T>
    void remove(Entity entity);

    template <class T>
    void insert_resource(T&& value);
    template <class T>
    void init_resource();
    template <class T>
    void remove_resource();

    // Any change: f(World&) runs with the whole world when applied.
    template <class F>
    void queue(F&& f);

    World& world() { return *world_; }

private:
    World* world_;
};

class EntityCommands {
public:
    EntityCommands(Commands commands, Entity entity) : commands_(commands), entity_(entity) {}

    Entity id() const { return entity_; }

    template <class T>
    EntityCommands& insert(T&& component)
    {
        commands_.insert(entity_, std::forward<T>(component));
        return *this;
    }
    template <class T>
    EntityCommands& remove()
    {
        commands_.template remove<T>(entity_);
        return *this;
    }
    EntityCommands& set_parent(Entity parent);
    EntityCommands& add_child(Entity child);
    void despawn() { commands_.despawn(entity_); }
    void despawn_recursive() { commands_.despawn_recursive(entity_); }

private:
    Commands commands_;
    Entity entity_;
};

class World {
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // --- Entities -------------------------------------------------------------------------------

    Entity spawn();
    template <class... Cs>
    Entity spawn(Cs&&... components)
    {
        const Entity e = spawn();
        (insert(e, std::forward<Cs>(components)), ...);
        return e;
    }

    // Allocates an index for an entity that comes alive later (make_alive); used by Commands.
    Entity reserve_entity();
    // Brings a reserved entity to life; false when it was not reserved.
    bool make_alive(Entity entity);

    // Removes the entity and all its components, detaching it from its parent; its children become
    // roots. False when it was not alive.
    bool despawn(Entity entity);
    // Despawns the entity and every entity below it.
    bool despawn_recursive(Entity entity);

    // Inline: every component lookup asks it first.
    bool is_alive(Entity entity) const
    {
        return entity.generation == 1 && entity.index < entities_.size() &&
               entities_[entity.index] == EntityState::alive;
    }
    // The live entity with this index, if any.
    std::optional<Entity> entity_at(std::uint32_t index) const;
    std::size_t entity_count() const { return alive_count_; }

    // --- Components -----------------------------------------------------------------------------

    // Adds or replaces the component; the entity must be alive (a broken invariant otherwise).
    template <class T>
    std::decay_t<T>& insert(Entity entity, T&& component)
    {
        using U = std::decay_t<T>;
        if (!is_alive(entity)) detail::dead_entity("insert", entity, type_name<U>());
        return storage_or_create<U>().insert(entity.index, std::make_unique<U>(std::forward<T>(component)),
                                             change_tick_);
    }

    // False when the entity had no such component.
    template <class T>
    bool remove(Entity entity)
    {
        auto* s = storage<std::remove_cv_t<T>>();
        return s && is_alive(entity) && s->remove(entity.index);
    }
    template <class T>
    std::optional<T> take(Entity entity)
    {
        auto* s = storage<std::remove_cv_t<T>>();
        if (!s || !is_alive(entity)) return std::nullopt;
        return s->take(entity.index);
    }

    // The component, or null.
    template <class T>
    T* find(Entity entity)
    {
        using U = std::remove_cv_t<T>;
        auto* s = storage<U>();
        if (!s || !is_alive(entity)) return nullptr;
        auto* slot = s->slot(entity.index);
        if (!slot) return nullptr;
        if constexpr (!std::is_const_v<T>) slot->ticks.changed = change_tick_;
        return slot->value.get();
    }
    // The component; its absence stops the program naming the type.
    template <class T>
    T& get(Entity entity)
    {
        T* c = find<T>(entity);
        if (!c) detail::missing_component(entity, type_name<std::remove_cv_t<T>>());
        return *c;
    }
    // Read-only access through a const world (never marks).
    template <class T>
    const std::remove_cv_t<T>* find(Entity entity) const
    {
        const auto* s = storage<std::remove_cv_t<T>>();
        if (!s || !is_alive(entity)) return nullptr;
        return s->find(entity.index);
    }
    template <class T>
    const std::remove_cv_t<T>& get(Entity entity) const
    {
        const auto* c = find<T>(entity);
        if (!c) detail::missing_component(entity, type_name<std::remove_cv_t<T>>());
        return *c;
    }
    template <class T>
    bool has(Entity entity) const
    {
        const auto* s = storage<std::remove_cv_t<T>>();
        return s && is_alive(entity) && s->contains(entity.index);
    }
    // Changed (or added) since the running system last ran.
    template <class T>
    bool is_changed(Entity entity) const
    {
        const ChangeTicks* t = component_ticks<T>(entity);
        return t && t->changed > last_run_tick_;
    }
    template <class T>
    bool is_added(Entity entity) const
    {
        const ChangeTicks* t = component_ticks<T>(entity);
        return t && t->added > last_run_tick_;
    }

    template <class... Ts>
    Query<Ts...> query()
    {
        return Query<Ts...>(*this);
    }

    // --- Resources ------------------------------------------------------------------------------

    // Inserts or replaces.
    template <class T>
    std::decay_t<T>& insert_resource(T&& value)
    {
        using U = std::decay_t<T>;
        auto& slot = resource_slot(type_id<U>());
        slot = std::make_unique<ResourceBox<U>>(std::forward<T>(value));
        slot->ticks = {change_tick_, change_tick_};
        return static_cast<ResourceBox<U>&>(*slot).value;
    }
    // Inserts T{} only when absent; returns the resource either way.
    template <class T>
    T& init_resource()
    {
        if (T* existing = get_resource<T>()) return *existing;
        return insert_resource(T{});
    }
    // The resource; its absence stops the program naming the type.
    template <class T>
    T& resource()
    {
        T* r = get_resource<T>();
        if (!r) detail::missing_resource(type_name<std::remove_cv_t<T>>());
        return *r;
    }
    // The resource, or null.
    template <class T>
    T* get_resource()
    {
        ResourceBase* box = resource_box(type_id<std::remove_cv_t<T>>());
        if (!box) return nullptr;
        if constexpr (!std::is_const_v<T>) box->ticks.changed = change_tick_;
        return &static_cast<ResourceBox<std::remove_cv_t<T>>*>(box)->value;
    }
    template <class T>
    const std::remove_cv_t<T>* get_resource() const
    {
        const ResourceBase* box = resource_box(type_id<std::remove_cv_t<T>>());
        if (!box) return nullptr;
        return &static_cast<const ResourceBox<std::remove_cv_t<T>>*>(box)->value;
    }
    template <class T>
    const std::remove_cv_t<T>& resource() const
    {
        const auto* r = get_resource<T>();
        if (!r) detail::missing_resource(type_name<std::remove_cv_t<T>>());
        return *r;
    }
    template <class T>
    bool has_resource() const
    {
        return resource_box(type_id<std::remove_cv_t<T>>()) != nullptr;
    }
    // Moves the resource out of the world (it is absent until put back with insert_resource).
    template <class T>
    std::optional<T> take_resource()
    {
        const std::uint32_t id = type_id<T>();
        if (id >= resources_.size() || !resources_[id]) return std::nullopt;
        std::unique_ptr<ResourceBase> box = std::move(resources_[id]);
        return std::optional<T>(std::move(static_cast<ResourceBox<T>&>(*box).value));
    }
    template <class T>
    bool remove_resource()
    {
        const std::uint32_t id = type_id<T>();
        if (id >= resources_.size() || !resources_[id]) return false;
        std::unique_ptr<ResourceBase> box = std::move(resources_[id]);
        return true;
    }
    // Changed (or inserted) since the running system last ran.
    template <class T>
    bool resource_changed() const
    {
        const ResourceBase* box = resource_box(type_id<std::remove_cv_t<T>>());
        return box && box->ticks.changed > last_run_tick_;
    }
    template <class T>
    bool resource_added() const
    {
        const ResourceBase* box = resource_box(type_id<std::remove_cv_t<T>>());
        return box && box->ticks.added > last_run_tick_;
    }

    // --- Messages -------------------------------------------------------------------------------

    // Registers T (idempotent): inserts Messages<T> and lets update_messages age its buffers.
    template <class T>
    void register_message()
    {
        if (has_resource<Messages<T>>()) return;
        insert_resource(Messages<T>{});
        message_updaters_.push_back(+[](World& w) {
            if (auto* m = w.get_resource<Messages<T>>()) m->update();
        });
    }
    template <class T>
    bool is_message_registered() const
    {
        return has_resource<Messages<T>>();
    }
    // Writes a message; an unregistered type is logged as an error and the message dropped.
    template <class T>
    bool write_message(T&& message)
    {
        using U = std::decay_t<T>;
        auto* m = get_resource<Messages<U>>();
        if (!m) {
            detail::unregistered_message(type_name<U>());
            return false;
        }
        m->write(std::forward<T>(message));
        return true;
    }
    // Ages every registered message buffer; the app calls it once at the start of each frame.
    void update_messages();

    // --- Commands -------------------------------------------------------------------------------

    Commands commands() { return Commands(*this); }
    // Queues a change to apply later (see Commands).
    void push_command(std::unique_ptr<CommandBase> command);
    // Applies every queued command in order, including commands queued while applying.
    void flush_commands();
    bool has_pending_commands() const { return !command_queue_.empty(); }

    // --- Change ticks ---------------------------------------------------------------------------

    Tick change_tick() const { return change_tick_; }
    Tick increment_change_tick() { return ++change_tick_; }
    // The tick at which the running system last ran (0 outside systems and before a first run):
    // "changed" means marked after it.
    Tick last_run_tick() const { return last_run_tick_; }
    void set_last_run_tick(Tick tick) { last_run_tick_ = tick; }

    // --- Storage access for queries -------------------------------------------------------------

    template <class T>
    Storage<T>* storage()
    {
        const std::uint32_t id = type_id<T>();
        return id < storages_.size() ? static_cast<Storage<T>*>(storages_[id].get()) : nullptr;
    }
    template <class T>
    const Storage<T>* storage() const
    {
        const std::uint32_t id = type_id<T>();
        return id < storages_.size() ? static_cast<const Storage<T>*>(storages_[id].get()) : nullptr;
    }
    StorageBase* storage_by_id(std::uint32_t id) { return id < storages_.size() ? storages_[id].get() : nullptr; }

private:
    template <class T>
    Storage<T>& storage_or_create()
    {
        const std::uint32_t id = type_id<T>();
        if (id >= storages_.size()) storages_.resize(id + 1);
        if (!storages_[id]) storages_[id] = std::make_unique<Storage<T>>();
        return static_cast<Storage<T>&>(*storages_[id]);
    }
    template <class T>
    const ChangeTicks* component_ticks(Entity entity) const
    {
        const auto* s = storage<std::remove_cv_t<T>>();
        if (!s || !is_alive(entity)) return nullptr;
        return s->ticks(entity.index);
    }
    std::unique_ptr<ResourceBase>& resource_slot(std::uint32_t id)
    {
        if (id >= resources_.size()) resources_.resize(id + 1);
        return resources_[id];
    }
    ResourceBase* resource_box(std::uint32_t id) const
    {
        return id < resources_.size() ? resources_[id].get() : nullptr;
    }

    enum class EntityState : std::uint8_t { reserved, alive, dead };

    std::vector<EntityState> entities_;
    std::size_t alive_count_ = 0;
    std::vector<std::unique_ptr<StorageBase>> storages_;
    std::vector<std::unique_ptr<ResourceBase>> resources_;
    std::vector<void (*)(World&)> message_updaters_;
    std::deque<std::unique_ptr<CommandBase>> command_queue_;
    Tick change_tick_ = 1;
    Tick last_run_tick_ = 0;
};

// --- Template bodies ----------------------------------------------------------------------------

template <class... Ts>
template <class F>
void Query<Ts...>::each(F&& f)
{
    each(std::forward<F>(f), std::true_type{});
}

template <class... Ts>
template <class F, class Mark>
void Query<Ts...>::each(F&& f, Mark)
{
    std::tuple<Storage<std::remove_cv_t<Ts>>*...> storages{world_->storage<std::remove_cv_t<Ts>>()...};
    bool complete = true;
    std::size_t driver = 0;
    std::size_t smallest = SIZE_MAX;
    std::size_t i = 0;
    std::apply(
        [&](auto*... s) {
            (
                [&](auto* one) {
                    if (!one) {
                        complete = false;
                    } else if (one->size() < smallest) {
                        smallest = one->size();
                        driver = i;
                    }
                    ++i;
                }(s),
                ...);
        },
        storages);
    if (!complete) return;
    for (std::size_t k = 0; k < filter_count_; ++k) {
        if (filters_[k].kind != FilterKind::without && !world_->storage_by_id(filters_[k].type)) return;
    }
    [&]<std::size_t... I>(std::index_sequence<I...> seq)
    {
        ((driver == I ? (this->template run<I, F, Mark>(f, storages, seq), 0) : 0), ...);
    }
    (std::index_sequence_for<Ts...>{});
}

template <class... Ts>
template <std::size_t Driver, class F, class Mark, std::size_t... I>
void Query<Ts...>::run(F& f, std::tuple<Storage<std::remove_cv_t<Ts>>*...>& storages, std::index_sequence<I...>)
{
    auto& drive = *std::get<Driver>(storages);
    drive.tidy();
    typename std::remove_reference_t<decltype(drive)>::IterationGuard guard(drive);
    const std::size_t end = drive.slot_count();
    const Tick now = world_->change_tick();
    const Tick since = world_->last_run_tick();
    for (std::size_t pos = 0; pos < end; ++pos) {
        auto& driver_slot = drive.slot_at(pos);
        if (!driver_slot.value) continue;
        const std::uint32_t index = driver_slot.index;
        std::tuple<typename Storage<std::remove_cv_t<Ts>>::Slot*...> slots{[&]() {
            if constexpr (I == Driver) {
                return &driver_slot;
            } else {
                return std::get<I>(storages)->slot(index);
            }
        }()...};
        if ((!std::get<I>(slots) || ...)) continue;
        bool pass = true;
        for (std::size_t k = 0; k < filter_count_ && pass; ++k) {
            const Filter& filter = filters_[k];
            StorageBase* other = world_->storage_by_id(filter.type);
            switch (filter.kind) {
                case FilterKind::with:
                    pass = other && other->contains(index);
                    break;
                case FilterKind::without:
                    pass = !other || !other->contains(index);
                    break;
                case FilterKind::changed: {
                    const ChangeTicks* t = other ? other->ticks(index) : nullptr;
                    pass = t && t->changed > since;
                    break;
                }
                case FilterKind::added: {
                    const ChangeTicks* t = other ? other->ticks(index) : nullptr;
                    pass = t && t->added > since;
                    break;
                }
            }
        }
        if (!pass) continue;
        if constexpr (Mark::value) {
            (
                [&] {
                    if constexpr (!std::is_const_v<Ts>) std::get<I>(slots)->ticks.changed = now;
                }(),
                ...);
        }
        const Entity entity{index, 1};
        if constexpr (std::is_invocable_v<F&, Entity, Ts&...>) {
            f(entity, *std::get<I>(slots)->value...);
        } else {
            f(*std::get<I>(slots)->value...);
        }
    }
}

template <class T>
const T* MessageReader<T>::next(World& world)
{
    const auto* messages = world.get_resource<const Messages<T>>();
    if (!messages) return nullptr;
    if (cursor_ < messages->oldest_id()) cursor_ = messages->oldest_id();
    if (cursor_ >= messages->next_id()) return nullptr;
    return messages->at(cursor_++);
}

template <class T>
std::size_t MessageReader<T>::unread(World& world) const
{
    const auto* messages = world.get_resource<const Messages<T>>();
    if (!messages) return 0;
    const std::uint64_t from = std::max(cursor_, messages->oldest_id());
    return static_cast<std::size_t>(messages->next_id() - from);
}

template <class T>
void MessageReader<T>::mark_all_read(World& world)
{
    if (const auto* messages = world.get_resource<const Messages<T>>()) cursor_ = messages->next_id();
}

template <class... Cs>
EntityCommands Commands::spawn(Cs&&... components)
{
    const Entity e = world_->reserve_entity();
    queue([e, ... cs = std::forward<Cs>(components)](World& w) mutable {
        w.make_alive(e);
        (w.insert(e, std::move(cs)), ...);
    });
    return EntityCommands(*this, e);
}

template <class T>
void Commands::insert(Entity entity, T&& component)
{
    queue([entity, c = std::forward<T>(component)](World& w) mutable {
        if (!w.is_alive(entity)) {
            detail::skipped_command("insert", entity, type_name<std::decay_t<T>>());
            return;
        }
        w.insert(entity, std::move(c));
    });
}

template <class T>
void Commands::remove(Entity entity)
{
    queue([entity](World& w) { w.remove<T>(entity); });
}

template <class T>
void Commands::insert_resource(T&& value)
{
    queue([v = std::forward<T>(value)](World& w) mutable { w.insert_resource(std::move(v)); });
}

template <class T>
void Commands::init_resource()
{
    queue([](World& w) { w.init_resource<T>(); });
}

template <class T>
void Commands::remove_resource()
{
    queue([](World& w) { w.remove_resource<T>(); });
}

template <class F>
void Commands::queue(F&& f)
{
    world_->push_command(std::make_unique<ClosureCommand<std::decay_t<F>>>(std::decay_t<F>(std::forward<F>(f))));
}

}  // namespace vask
