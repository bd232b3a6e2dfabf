// Game variables, random numbers, progress, texts, flow steps and the named store.
#include <gtest/gtest.h>

#include "engine/core/flow_requests.hpp"
#include "engine/files/scene_texts.hpp"
#include "engine/screens/ui.hpp"
#include "engine/state/game_state.hpp"
#include "engine/world_engine/random.hpp"
#include "tests/engine/world_engine/fixture.hpp"

namespace vask::test {
namespace {

class GameData : public WorldEngineTest {
protected:
    GameState& state() { return world().resource<GameState>(); }
};

TEST_F(GameData, random_numbers_follow_the_game_sequence_from_seed_one)
{
    WorldEngine h = host();
    EXPECT_EQ(world().resource<const RandomSeed>().seed, 1u);
    EXPECT_EQ(h.host_random(), 41u);
    // The numbers fit seed = seed * 214013 + 2531011 with bits 16 to 30 as the result: from 1 the
    // seed becomes 2745024, which gives 41, and from 0 it becomes 2531011, which gives 38.
    world().resource<RandomSeed>().seed = 0;
    EXPECT_EQ(h.host_random(), 38u);
    EXPECT_EQ(world().resource<const RandomSeed>().seed, 2531011u);
    EXPECT_EQ(h.host_random(), 7719u);
}

TEST_F(GameData, variables_482_to_492_live_in_the_game_state_and_the_rest_in_the_map)
{
    WorldEngine h = host();
    state().option_values = {1, 0, 1, 1};
    state().user_slot = 4;
    state().vars = {{485, 9}, {492, 3}, {1000, 77}};
    struct Read {
        uint16_t id;
        uint16_t want;
    };
    // The even ids 482 to 488 read the four option values in order and 490 reads the user slot.
    // 485 and 492 come from vars, just like 1000, and an id that is not in the map reads as 0.
    for (const Read& r : {Read{482, 1}, Read{484, 0}, Read{485, 9}, Read{486, 1}, Read{488, 1}, Read{490, 4},
                          Read{491, 0}, Read{492, 3}, Read{1000, 77}, Read{1001, 0}}) {
        EXPECT_EQ(h.read_var(r.id), r.want) << r.id;
    }
    // An index stands for the id 482 + 2 * index, so 4 reaches 490 and 5 reaches 492.
    EXPECT_EQ(h.game_var(0), 1);  // Story
    EXPECT_EQ(h.game_var(1), 0);  // Music
    EXPECT_EQ(h.game_var(4), 4);  // the user slot
    EXPECT_EQ(h.game_var(5), 3);  // 492
    // 482 + 2 * 32527 is 65536, the first id that no longer fits 16 bits; from there on the answer
    // is 0.
    EXPECT_EQ(h.game_var(32527), 0);
    EXPECT_EQ(h.game_var(40000), 0);

    h.write_var(485, 7);  // the map, not the Music option
    h.write_var(484, 1);  // the Music option itself
    h.write_var(492, 70000);
    // Overwrites the 70000 just written to 492; -2 is kept as 65536 - 2 = 65534.
    h.set_last_result(-2);  // the same variable
    h.write_var(490, 2);
    EXPECT_EQ(state().vars[485], 7);
    EXPECT_EQ(state().option(GameOption::Music), 1);
    EXPECT_EQ(state().vars[492], 65534);
    EXPECT_EQ(state().user_slot, 2);
    // 70000 - 65536 = 4464 is what remains.
    h.write_var(492, 70000);
    EXPECT_EQ(h.read_var(492), 4464);  // truncated to 16 bits
}

TEST_F(GameData, texts_progress_and_flow_steps)
{
    WorldEngine h = host();
    // Replaces the empty texts from SetUp with two scene texts and one generic text. An index one
    // past either list gives an empty string.
    world().insert_resource(SceneTexts{{"s0", "s1"}, {"g0"}});
    EXPECT_EQ(h.scene_name(), "we01");
    EXPECT_EQ(h.scene_text(1), "s1");
    EXPECT_EQ(h.scene_text(2), "");
    EXPECT_EQ(h.generic_text(0), "g0");
    EXPECT_EQ(h.generic_text(1), "");
    EXPECT_TRUE(h.read_text_lines("Text\\nothing").empty());

    h.progress_mut().areas[1].item_flags[3] = 1;
    EXPECT_EQ(h.progress().areas[1].item_flags[3], 1);
    // Compares addresses: the host hands out the block inside GameState and not a copy, so logic
    // and saved state cannot drift apart.
    EXPECT_EQ(&h.progress(), &state().progress_block);

    MessageReader<FlowStep> reader;
    // Steps queued while the scene was starting are skipped, so the count of one below covers this
    // test's step alone.
    reader.mark_all_read(world());
    h.queue_flow_step("script trans6 we01");
    const auto steps = reader.read_all(world());
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0].text, "script trans6 we01");
}

TEST_F(GameData, dialog_and_popup_requests_stay_until_the_interface_clears_them)
{
    WorldEngine h = host();
    // A reference to the live resource: writing through it plays the part of the interface that
    // answers and closes.
    auto& ui = world().init_resource<UiRequest>();
    EXPECT_FALSE(h.dialog_open());
    h.show_dialog("first");
    // A second request replaces the first text; requests are not queued.
    h.show_dialog("Quit?");
    EXPECT_TRUE(h.dialog_open());
    EXPECT_EQ(ui.dialog_text, "Quit?");
    // The answer is read from scene_change, the field the interface fills.
    ui.scene_change = 1;
    EXPECT_EQ(h.dialog_answer(), 1);
    EXPECT_FALSE(h.item_popup_open());
    h.show_item_popup(2, 14, true);
    EXPECT_TRUE(h.item_popup_open());
    EXPECT_EQ(ui.item_popup, (std::tuple<int16_t, int16_t, uint8_t>{2, 14, 1}));
    ui.item_popup.reset();
    EXPECT_FALSE(h.item_popup_open());
}

// A type of its own beside LogicValue<int>, so that the cast below has two kinds of object to tell
// apart.
struct Marker final : LogicObject {
    int value = 0;
};

TEST_F(GameData, a_named_object_is_taken_out_once_and_recognised_by_its_type)
{
    WorldEngine h = host();
    h.store_named("dgmgc01", std::make_unique<LogicValue<int>>(1));
    auto m = std::make_unique<Marker>();
    m->value = 5;
    h.store_named("dgmgc01", std::move(m));  // replaces the first
    // Ownership passes to the caller and the entry is gone, so the second lookup gives null, just
    // as a name that was not stored does.
    auto got = h.lookup_named("dgmgc01");
    ASSERT_TRUE(got);
    // Asking for the wrong type gives null and leaves the object untouched.
    EXPECT_EQ(logic_object_as<LogicValue<int>>(got.get()), nullptr);
    ASSERT_NE(logic_object_as<Marker>(got.get()), nullptr);
    EXPECT_EQ(logic_object_as<Marker>(got.get())->value, 5);
    EXPECT_EQ(h.lookup_named("dgmgc01"), nullptr);
    EXPECT_EQ(h.lookup_named("never"), nullptr);
}

}  // namespace
}  // namespace vask::test
