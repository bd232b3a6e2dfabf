// An engine host for the logic benchmarks that answers every operation with its
// empty value, so a benchmark times the logic and nothing of the engine.
#pragma once

#include <type_traits>
#include <utility>

#include "logic/actors/world.hpp"
#include "logic/engine_host.hpp"

namespace vask::bench {

template <class T>
T quiet_answer()
{
    if constexpr (std::is_reference_v<T>) {
        static std::remove_cvref_t<T> value;
        return value;
    } else if constexpr (!std::is_void_v<T>) {
        return T();
    }
}

class QuietHost : public EngineHost {
public:
#define VASK_HOST_SLOT(slot, result, name, params, args) \
    result name params override                          \
    {                                                    \
        (void)std::forward_as_tuple args;                \
        return quiet_answer<result>();                   \
    }
#define VASK_HOST_HOOK VASK_HOST_SLOT
#include "logic/engine_host_slots.def"
#undef VASK_HOST_SLOT
#undef VASK_HOST_HOOK
};

}  // namespace vask::bench
