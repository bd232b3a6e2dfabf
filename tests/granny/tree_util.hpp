// In-memory value trees for extraction tests.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "granny/value.hpp"

namespace vask::test {

inline GrannyValue obj(std::vector<std::pair<std::string, GrannyValue>> fields)
{
    auto o = std::make_shared<GrannyObject>();
    for (auto& [name, value] : fields) {
        o->fields.push_back({std::make_shared<const std::string>(name), std::move(value)});
    }
    GrannyValue v;
    v.v = GrannyValue::ObjectPtr(std::move(o));
    return v;
}

inline GrannyValue arr(std::vector<GrannyValue> items)
{
    GrannyValue v;
    v.v = std::move(items);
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
inline GrannyValue str(std::string s)
{
    return GrannyValue{std::move(s)};
}

inline GrannyValue reals(std::vector<float> fs)
{
    std::vector<GrannyValue> items;
    for (float f : fs) items.push_back(real(f));
    return arr(std::move(items));
}

}  // namespace vask::test
