#pragma once

// Per-type component storage and the type ids shared by components and resources. Included through
// platform/ecs.hpp; nothing here needs the world.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "platform/entity.hpp"

namespace vask {

// World tick: advanced once per system run; change marks record it.
using Tick = std::uint64_t;

namespace detail {

std::uint32_t next_type_id();
std::string demangle(const char* mangled);
[[noreturn]] void missing_resource(const std::string& type);
[[noreturn]] void missing_component(Entity entity, const std::string& type);
[[noreturn]] void dead_entity(const char* operation, Entity entity, const std::string& type);
[[noreturn]] void too_many_filters();
void unregistered_message(const std::string& type);
void skipped_command(const char* operation, Entity entity, const std::string& type);

}  // namespace detail

// A small dense id per type, shared by components and resources.
template <class T>
std::uint32_t type_id()
{
    static const std::uint32_t id = detail::next_type_id();
    return id;
}

// Readable name of a type for messages ("vask::Time<vask::Virtual>").
template <class T>
const std::string& type_name()
{
    static const std::string name = detail::demangle(typeid(T).name());
    return name;
}

// Maps entity indices to positions in a dense array (position + 1; 0 = absent). Paged so that a
// type held by a few entities of a long run costs little.
class SparseIndex {
public:
    std::uint32_t get(std::uint32_t index) const
    {
        const std::size_t page = index >> page_bits;
        if (page >= pages_.size() || !pages_[page]) return 0;
        return pages_[page][index & page_mask];
    }
    // A page whose last entry goes back to 0 is freed: entity indices are
    // never reused, so every scene's entities fill new pages, and the pages
    // of despawned ones would otherwise stay for the rest of the run.
    void set(std::uint32_t index, std::uint32_t value);
    // Pages held now.
    std::size_t pages() const
    {
        return static_cast<std::size_t>(
            std::count_if(pages_.begin(), pages_.end(), [](const auto& p) { return p != nullptr; }));
    }

private:
    static constexpr std::uint32_t page_bits = 10;
    static constexpr std::uint32_t page_mask = (1u << page_bits) - 1;
    std::vector<std::unique_ptr<std::uint32_t[]>> pages_;
    std::vector<std::uint16_t> used_;  // non-zero entries of each page
};

struct ChangeTicks {
    Tick added = 0;
    Tick changed = 0;
};

class StorageBase {
public:
    virtual ~StorageBase() = default;
    virtual bool remove(std::uint32_t index) = 0;
    virtual const ChangeTicks* ticks(std::uint32_t index) const = 0;
    bool contains(std::uint32_t index) const { return sparse_.get(index) != 0; }
    std::size_t size() const { return live_; }

protected:
    SparseIndex sparse_;
    std::size_t live_ = 0;
};

// Components of one type, kept in entity index order (= spawn order) for iteration. Removal leaves
// a hole and out-of-order inserts set a flag; both are tidied before the next iteration that is not
// nested inside another, so iterating stays valid while callbacks change the world.
template <class T>
class Storage final : public StorageBase {
public:
    struct Slot {
        std::uint32_t index;
        ChangeTicks ticks;
        std::unique_ptr<T> value;  // null = hole
    };

    Slot* slot(std::uint32_t index)
    {
        const std::uint32_t pos = sparse_.get(index);
        return pos ? &dense_[pos - 1] : nullptr;
    }
    T* find(std::uint32_t index)
    {
        Slot* s = slot(index);
        return s ? s->value.get() : nullptr;
    }
    const T* find(std::uint32_t index) const
    {
        const std::uint32_t pos = sparse_.get(index);
        return pos ? dense_[pos - 1].value.get() : nullptr;
    }
    const ChangeTicks* ticks(std::uint32_t index) const override
    {
        const std::uint32_t pos = sparse_.get(index);
        return pos ? &dense_[pos - 1].ticks : nullptr;
    }

    T& insert(std::uint32_t index, std::unique_ptr<T> value, Tick tick)
    {
        if (Slot* s = slot(index)) {
            std::unique_ptr<T> old = std::exchange(s->value, std::move(value));
            s->ticks = {tick, tick};
            return *s->value;
        }
        if (!dense_.empty() && dense_.back().index > index) unsorted_ = true;
        dense_.push_back(Slot{index, {tick, tick}, std::move(value)});
        sparse_.set(index, static_cast<std::uint32_t>(dense_.size()));
        ++live_;
        return *dense_.back().value;
    }

    bool remove(std::uint32_t index) override
    {
        std::unique_ptr<T> dying = detach(index);
        return dying != nullptr;
    }

    std::optional<T> take(std::uint32_t index)
    {
        std::unique_ptr<T> taken = detach(index);
        if (!taken) return std::nullopt;
        return std::optional<T>(std::move(*taken));
    }

    // Drops holes and restores index order; does nothing while an iteration is under way.
    void tidy()
    {
        if (iterating_ > 0 || (holes_ == 0 && !unsorted_)) return;
        std::erase_if(dense_, [](const Slot& s) { return !s.value; });
        if (unsorted_)
            std::sort(dense_.begin(), dense_.end(), [](const Slot& a, const Slot& b) { return a.index < b.index; });
        for (std::size_t i = 0; i < dense_.size(); ++i) sparse_.set(dense_[i].index, static_cast<std::uint32_t>(i + 1));
        holes_ = 0;
        unsorted_ = false;
    }

    std::size_t slot_count() const { return dense_.size(); }
    Slot& slot_at(std::size_t pos) { return dense_[pos]; }

    struct IterationGuard {
        explicit IterationGuard(Storage& s) : storage(s) { ++storage.iterating_; }
        ~IterationGuard() { --storage.iterating_; }
        IterationGuard(const IterationGuard&) = delete;
        IterationGuard& operator=(const IterationGuard&) = delete;
        Storage& storage;
    };

private:
    std::unique_ptr<T> detach(std::uint32_t index)
    {
        const std::uint32_t pos = sparse_.get(index);
        if (pos == 0) return nullptr;
        std::unique_ptr<T> value = std::move(dense_[pos - 1].value);
        sparse_.set(index, 0);
        --live_;
        ++holes_;
        if (holes_ > 64 && holes_ * 2 > dense_.size()) tidy();
        return value;
    }

    std::vector<Slot> dense_;
    std::size_t holes_ = 0;
    bool unsorted_ = false;
    int iterating_ = 0;
};

}  // namespace vask
