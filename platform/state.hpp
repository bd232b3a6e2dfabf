#pragma once

// State machines over any enum. `State<S>` holds the current value; `NextState<S>` holds a request
// that the app carries out at its `StateTransition` point: OnExit(old), then OnEnter(new), with
// queued commands applied between. Requesting the current value runs exit and enter again.

#include <optional>
#include <utility>

namespace vask {

template <class S>
class State {
public:
    explicit State(S value) : value_(value) {}
    S get() const { return value_; }
    bool operator==(S other) const { return value_ == other; }

private:
    S value_;
};

template <class S>
class NextState {
public:
    // Replaces any earlier request of the same frame.
    void set(S value) { pending_ = value; }
    std::optional<S> pending() const { return pending_; }
    std::optional<S> take() { return std::exchange(pending_, std::nullopt); }
    void reset() { pending_.reset(); }

private:
    std::optional<S> pending_;
};

}  // namespace vask
