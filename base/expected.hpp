// A value or an error, for readers that return their failures as values
// (C++20 has no std::expected). Errors are built explicitly with Unexpected so
// that a text error can never be mistaken for a value (const char* -> bool).
#pragma once

#include <type_traits>
#include <utility>
#include <variant>

namespace vask {

template <class E>
struct Unexpected {
    E error;
};
template <class E>
Unexpected(E) -> Unexpected<E>;

template <class T, class E>
class Expected {
    static_assert(!std::is_same_v<std::remove_cv_t<T>, std::remove_cv_t<E>>, "value and error types must differ");

public:
    Expected(const T& v) : v_(std::in_place_index<0>, v) {}
    Expected(T&& v) : v_(std::in_place_index<0>, std::move(v)) {}
    template <class G>
    requires std::is_constructible_v<E, G&&> Expected(Unexpected<G> u) : v_(std::in_place_index<1>, std::move(u.error))
    {
    }

    bool has_value() const { return v_.index() == 0; }
    explicit operator bool() const { return has_value(); }

    // Asking a failed result for its value (or a good one for its error) is a
    // programming error; std::get throws std::bad_variant_access in that case.
    T& value() & { return std::get<0>(v_); }
    const T& value() const& { return std::get<0>(v_); }
    T&& value() && { return std::get<0>(std::move(v_)); }
    const E& error() const& { return std::get<1>(v_); }
    E&& error() && { return std::get<1>(std::move(v_)); }

    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T&& operator*() && { return std::move(*this).value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    template <class U>
    T value_or(U&& fallback) const&
    {
        return has_value() ? value() : static_cast<T>(std::forward<U>(fallback));
    }

private:
    std::variant<T, E> v_;
};

// For operations that succeed with no value.
struct Ok {};

}  // namespace vask
