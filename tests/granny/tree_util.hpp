// In-memory value trees for extraction tests. Their values live in one arena for the whole test run.
#pragma once

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "granny/value.hpp"

namespace vask::test {

// The arena is a function-local static, built on the first call and shared by the helpers below.
// Nothing here resets it, so values made by one test stay readable until the program ends.
inline GrannyArena& tree_arena()
{
    static GrannyArena arena;
    return arena;
}

// Field names are copied into the arena, so the caller's strings may go away afterwards. The value
// then holds a pointer to the arena's object, which means copies of it share that one object. Its
// location is left at the default, since no file stands behind it.
inline GrannyValue obj(std::vector<std::pair<std::string, GrannyValue>> fields)
{
    const std::span<GrannyField> made = tree_arena().make<GrannyField>(fields.size());
    for (size_t i = 0; i < fields.size(); ++i) made[i] = {tree_arena().copy_text(fields[i].first), fields[i].second};
    GrannyObject& o = tree_arena().make<GrannyObject>(1)[0];
    o.fields = made;
    GrannyValue v;
    v.v = static_cast<const GrannyObject*>(&o);
    return v;
}

inline GrannyValue arr(std::vector<GrannyValue> items)
{
    const std::span<GrannyValue> made = tree_arena().make<GrannyValue>(items.size());
    std::copy(items.begin(), items.end(), made.begin());
    GrannyValue v;
    v.v = GrannyValue::Array(made);
    return v;
}

inline GrannyValue real(float f)
{
    return GrannyValue{f};
}
inline GrannyValue integer(int64_t i)
{
    return GrannyValue{i};
}
inline GrannyValue str(std::string_view s)
{
    return GrannyValue{tree_arena().copy_text(s)};
}

inline GrannyValue reals(std::vector<float> fs)
{
    std::vector<GrannyValue> items;
    for (float f : fs) items.push_back(real(f));
    return arr(std::move(items));
}

}  // namespace vask::test
