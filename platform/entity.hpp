#pragma once

#include <fmt/format.h>

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace vask {

// An entity: an index plus a generation. Indices are never reused during a run, so the index alone
// names an entity for as long as the program lives (the game's object ids are these indices).
struct Entity {
    static constexpr std::uint32_t null_index = 0xFFFF'FFFFu;

    std::uint32_t index = null_index;
    std::uint32_t generation = 0;

    // The default value names no entity.
    constexpr bool is_null() const { return index == null_index; }

    friend constexpr bool operator==(Entity, Entity) = default;
    friend constexpr auto operator<=>(Entity, Entity) = default;
};

}  // namespace vask

template <>
struct std::hash<vask::Entity> {
    std::size_t operator()(vask::Entity e) const noexcept
    {
        return std::hash<std::uint64_t>{}((std::uint64_t{e.generation} << 32) | e.index);
    }
};

template <>
struct fmt::formatter<vask::Entity> : fmt::formatter<std::string_view> {
    template <class Context>
    auto format(vask::Entity e, Context& ctx) const
    {
        if (e.is_null()) return fmt::format_to(ctx.out(), "entity(none)");
        return fmt::format_to(ctx.out(), "{}v{}", e.index, e.generation);
    }
};
