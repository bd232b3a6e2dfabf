// The slot table as a whole: WorldEngine builds every operation itself (only
// the four hooks keep the interface's empty body), and every operation is
// callable on a playing scene with an id that names no object.
#include <gtest/gtest.h>

#include <tuple>
#include <type_traits>

#include "tests/engine/world_engine/fixture.hpp"

namespace vask::test {
namespace {

// Checks the slot table by expanding the same list of slots twice with different macros. The first
// expansion builds a constexpr table that records which class declares each member; the second
// calls each member on a live scene with default arguments. Together they show that the operations
// are implemented and that a call with id 0 leaves the listed objects as they were.
template <class M>
struct member_of;
template <class C, class M>
struct member_of<M C::*> {
    using type = C;
};
// An inherited member keeps its base class in the type of &WorldEngine::name, so this is false
// unless WorldEngine declares the member itself.
template <auto Member>
constexpr bool declared_by_world_engine = std::is_same_v<typename member_of<decltype(Member)>::type, WorldEngine>;

struct SlotOwner {
    std::string_view name;
    bool hook;
    bool own;
};

constexpr SlotOwner kSlotOwners[] = {
#define VASK_HOST_SLOT(slot, result, name, params, args) {#name, false, declared_by_world_engine<&WorldEngine::name>},
#define VASK_HOST_HOOK(slot, result, name, params, args) {#name, true, declared_by_world_engine<&WorldEngine::name>},
#include "logic/engine_host_slots.def"
#undef VASK_HOST_SLOT
#undef VASK_HOST_HOOK
};
static_assert(std::size(kSlotOwners) == kEngineHostSlotCount);

TEST(WorldEngineSlots, every_operation_is_built_and_only_the_hooks_keep_the_empty_body)
{
    // Names are collected first so that one failure lists every offending slot.
    std::vector<std::string_view> inherited, hooks_overridden;
    for (const SlotOwner& s : kSlotOwners) {
        if (!s.hook && !s.own) inherited.push_back(s.name);
        if (s.hook && s.own) hooks_overridden.push_back(s.name);
    }
    EXPECT_TRUE(inherited.empty()) << "not built by WorldEngine: " << fmt::format("{}", fmt::join(inherited, ", "));
    EXPECT_TRUE(hooks_overridden.empty()) << fmt::format("{}", fmt::join(hooks_overridden, ", "));
}

// Default arguments of an operation's parameter list.
template <class F>
struct defaults;
// A slot's parenthesised parameter list written after void forms a function type, from which A is
// deduced. Decay drops const and references, so the tuple owns its values, and {} makes numbers 0
// and flags false.
template <class R, class... A>
struct defaults<R(A...)> {
    static std::tuple<std::decay_t<A>...> make() { return {}; }
};

class AllSlots : public WorldEngineTest {};

TEST_F(AllSlots, every_operation_answers_an_unlisted_id_with_its_empty_value)
{
    // Index 0 is some entity of the app, never a listed object.
    ASSERT_FALSE(world().resource<const SceneObjectList>().find(0));
    put_actors(std::nullopt, new_actor(false, "CHAR", "qj"));
    WorldEngine h = host();
    const auto before = h.scene_objects();
    std::vector<std::optional<ObjectRect>> bounds_before;
    // Kept in the order of before, so both can be compared by index after the calls.
    for (const ObjectInfo& i : before) bounds_before.push_back(h.object_bounds(i.object));

#define VASK_HOST_SLOT(slot, result, name, params, args)                            \
    {                                                                               \
        auto call_args = defaults<void params>::make();                             \
        std::apply([&](auto&&... a) { (void)h.name(std::move(a)...); }, call_args); \
    }
// Hooks are called in the same way, through their inherited bodies.
#define VASK_HOST_HOOK VASK_HOST_SLOT
#include "logic/engine_host_slots.def"
#undef VASK_HOST_SLOT
#undef VASK_HOST_HOOK

    EXPECT_EQ(h.scene_objects(), before);
    for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(h.object_bounds(before[i].object), bounds_before[i]);
    EXPECT_FALSE(h.object_bounds(0));
    EXPECT_FALSE(h.object_hidden(0));
    EXPECT_EQ(h.object_name(0), "");
    EXPECT_EQ(h.get_object_field(0, 1), 0);
    EXPECT_EQ(h.char_anim_name(0), std::nullopt);
    EXPECT_EQ(h.question_hook(1, 2), 0);
}

}  // namespace
}  // namespace vask::test
