#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <utility>

namespace vask {

// Double-buffered messages of one type. Each update drops the older buffer and makes the newer one
// older, so a message lives through two updates. Readers keep their own cursor (MessageReader).
// Appending never moves stored messages, so a reader may write more messages of the same type
// while holding one.
template <class T>
class Messages {
public:
    void write(T message)
    {
        newer_.push_back(std::move(message));
        ++next_id_;
    }

    void update()
    {
        older_.clear();
        std::swap(older_, newer_);
        older_start_ = newer_start_;
        newer_start_ = next_id_;
    }

    // Drops every stored message.
    void clear()
    {
        older_.clear();
        newer_.clear();
        older_start_ = newer_start_ = next_id_;
    }

    // Message ids count every message ever written; ids below oldest_id() are gone.
    std::uint64_t oldest_id() const { return older_start_; }
    std::uint64_t next_id() const { return next_id_; }
    std::size_t size() const { return older_.size() + newer_.size(); }
    bool empty() const { return size() == 0; }

    const T* at(std::uint64_t id) const
    {
        if (id < older_start_ || id >= next_id_) return nullptr;
        if (id < newer_start_) return &older_[static_cast<std::size_t>(id - older_start_)];
        return &newer_[static_cast<std::size_t>(id - newer_start_)];
    }

private:
    std::deque<T> older_;
    std::deque<T> newer_;
    std::uint64_t older_start_ = 0;
    std::uint64_t newer_start_ = 0;
    std::uint64_t next_id_ = 0;
};

}  // namespace vask
