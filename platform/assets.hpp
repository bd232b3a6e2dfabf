// Asset store: one `Assets<T>` per asset kind, handed out as reference-counted
// handles. The last handle going away frees the asset; renderer and mixer
// caches notice by asking the store whether an id is still alive.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>

namespace vask {

// Unique across every asset kind; 0 is "no asset".
using AssetId = uint64_t;

namespace detail {
inline AssetId next_asset_id()
{
    static std::atomic<AssetId> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}
template <class T>
struct AssetSlot {
    AssetId id = 0;
    uint64_t version = 0;  // bumped by every mutable access
    T value;
};
}  // namespace detail

template <class T>
class Assets;

// Shared ownership of one asset. Handles compare by identity, not by content.
template <class T>
class Handle {
public:
    Handle() = default;
    AssetId id() const { return slot_ ? slot_->id : 0; }
    explicit operator bool() const { return slot_ != nullptr; }
    bool operator==(const Handle& o) const { return slot_ == o.slot_; }
    void reset() { slot_.reset(); }

private:
    friend class Assets<T>;
    explicit Handle(std::shared_ptr<detail::AssetSlot<T>> s) : slot_(std::move(s)) {}
    std::shared_ptr<detail::AssetSlot<T>> slot_;
};

template <class T>
class Assets {
public:
    Handle<T> add(T value)
    {
        auto slot = std::make_shared<detail::AssetSlot<T>>();
        slot->id = detail::next_asset_id();
        slot->value = std::move(value);
        prune_sometimes();
        live_[slot->id] = slot;
        return Handle<T>(std::move(slot));
    }

    // Nullable reads; a handle from another store still works (ids are global).
    const T* get(const Handle<T>& h) const { return h.slot_ ? &h.slot_->value : nullptr; }
    // Mutable access marks the asset changed (an image is uploaded again).
    T* get_mut(const Handle<T>& h)
    {
        if (!h.slot_) return nullptr;
        ++h.slot_->version;
        return &h.slot_->value;
    }

    // Lookups by id, for caches that must not keep the asset alive.
    std::shared_ptr<const T> lock(AssetId id) const
    {
        auto it = live_.find(id);
        if (it == live_.end()) return nullptr;
        auto s = it->second.lock();
        if (!s) return nullptr;
        return std::shared_ptr<const T>(s, &s->value);
    }
    const T* find(AssetId id) const
    {
        auto it = live_.find(id);
        if (it == live_.end()) return nullptr;
        auto s = it->second.lock();
        return s ? &s->value : nullptr;  // still owned by a handle elsewhere
    }
    uint64_t version(AssetId id) const
    {
        auto it = live_.find(id);
        if (it == live_.end()) return 0;
        auto s = it->second.lock();
        return s ? s->version : 0;
    }
    bool contains(AssetId id) const
    {
        auto it = live_.find(id);
        return it != live_.end() && !it->second.expired();
    }
    // Number of live assets.
    size_t len() const
    {
        size_t n = 0;
        for (const auto& [id, w] : live_) n += w.expired() ? 0 : 1;
        return n;
    }
    // Ids in the table, dead ones not yet forgotten included.
    size_t tracked() const { return live_.size(); }
    // A handle to an asset that is still alive, or an empty handle.
    Handle<T> handle(AssetId id) const
    {
        auto it = live_.find(id);
        if (it == live_.end()) return {};
        return Handle<T>(it->second.lock());
    }

private:
    // Forget dead ids now and then so the table does not grow without end:
    // after as many adds as there were live assets at the last pruning (at
    // least 64), so dead entries never outnumber live ones by much and the
    // cost per add stays constant. A dead entry still holds its slot's memory
    // (the slot and its count live in one block), though not what the value owned.
    void prune_sometimes()
    {
        if (++adds_since_prune_ < std::max<size_t>(64, live_after_prune_)) return;
        adds_since_prune_ = 0;
        std::erase_if(live_, [](const auto& kv) { return kv.second.expired(); });
        live_after_prune_ = live_.size();
    }

    std::unordered_map<AssetId, std::weak_ptr<detail::AssetSlot<T>>> live_;
    size_t adds_since_prune_ = 0;
    size_t live_after_prune_ = 0;
};

}  // namespace vask
