/*
 * Covers how actor worlds are loaded from raw scene bytes and how actors are looked up, changed
 * and driven. The helpers at the top build byte records, which the readers turn into actors and
 * walk maps; load_actors_from_scene puts these together and picks the player. The remaining tests
 * fill an ActorWorld by hand and check lookups, field writes, spin, controllers, events and
 * footsteps. A controller is taken out of its actor while its update runs, and one test is built
 * around that.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "logic/actors/grid.hpp"
#include "logic/actors/world.hpp"
#include "logic/actors/script.hpp"
#include "tests/logic/actors/support/actor_fixtures.hpp"

namespace vask {
namespace {

using test::add_char;

// A record of `size` zero bytes with its tag stored back to front.
std::vector<uint8_t> record(std::string_view tag, size_t size)
{
    std::vector<uint8_t> r(size, 0);
    // CHAR is stored as the bytes R, A, H, C. The tag needs at least four characters.
    for (size_t i = 0; i < 4; ++i) r[i] = static_cast<uint8_t>(tag[3 - i]);
    return r;
}
template <class T>
void put(std::vector<uint8_t>& r, size_t at, T v)
{
    // The type of v sets how many bytes are written, which is why callers spell out int16_t or
    // uint16_t. Copying bytes also works at offsets that are not aligned, such as a float at 38.
    // The caller must keep at + sizeof v within the record.
    std::memcpy(r.data() + at, &v, sizeof v);
}
void put_text(std::vector<uint8_t>& r, size_t at, std::string_view s)
{
    // Writes no terminator; the zero bytes already in the record end the text.
    std::memcpy(r.data() + at, s.data(), s.size());
}

SceneRecord scene_record(std::string_view tag, std::vector<uint8_t> bytes)
{
    SceneRecord rec;
    rec.bytes = std::move(bytes);
    std::memcpy(rec.tag.data(), tag.data(), 4);
    return rec;
}

std::vector<uint8_t> grid_record(float half, float size, float x0, float y0, float z0, std::vector<uint8_t> cells)
{
    // The header is 24 bytes and the cells follow, one byte each. A half of 1 means 2 by 2 cells,
    // a half of 20 means 40 by 40.
    auto r = record("GRID", 24);
    put(r, 4, half);
    put(r, 8, size);
    put(r, 12, x0);
    put(r, 16, y0);
    put(r, 20, z0);
    r.insert(r.end(), cells.begin(), cells.end());
    return r;
}

TEST(ReadCharRecord, reads_every_field_at_its_offset_and_keeps_defaults_past_a_short_end)
{
    auto r = record("CHAR", 528);
    put_text(r, 6, "Glimp");
    put(r, 38, 1.5f);
    put(r, 42, 2.5f);
    put(r, 46, -3.0f);
    // The heading keeps its low 14 bits: 0xc123 & 0x3fff = 0x0123.
    put(r, 50, uint16_t{0xc123});
    put(r, 52, 2.0f);
    put(r, 56, int16_t{1});
    put(r, 58, int16_t{0});
    put(r, 60, 33.0f);
    put_text(r, 64, "hello");
    put_text(r, 96, "flag_a");
    put_text(r, 128, "bye");
    put_text(r, 160, "second");
    put(r, 224, int16_t{7});
    put(r, 230, int16_t{-7});
    put(r, 232, int16_t{0});
    put_text(r, 362, "Zero");
    put(r, 394, int16_t{0});
    put_text(r, 396, "  hat ");
    put(r, 428, int16_t{4});
    put(r, 430, int16_t{9});
    put_text(r, 432, "glimpwalk");
    const Actor a = read_char_record(r);
    EXPECT_EQ(a.name, "Glimp");
    EXPECT_EQ(a.position, (Vec3{1.5f, 2.5f, -3.0f}));
    EXPECT_EQ(a.heading, 0x0123);
    EXPECT_FLOAT_EQ(a.scale, 2.0f);
    EXPECT_EQ(a.tracks_contacts, 1);
    EXPECT_EQ(a.uses_grid, 0);
    EXPECT_FLOAT_EQ(a.radius, 33.0f);
    EXPECT_EQ(a.click_line, "hello");
    EXPECT_EQ(a.line_condition, "flag_a");
    EXPECT_EQ(a.alt_line, "bye");
    EXPECT_EQ(a.second_name, "second");
    EXPECT_EQ(a.char_values, (std::array<int16_t, 4>{7, 0, 0, -7}));
    EXPECT_EQ(a.faces_player, 0);
    EXPECT_FALSE(a.visible) << "presence condition zero";
    EXPECT_EQ(a.blocks_grid, 0);
    EXPECT_EQ(a.outfit_model, "models\\people\\Glimp\\hat_model");
    EXPECT_EQ(a.approach_cell, (std::array<int16_t, 2>{4, 9}));
    EXPECT_EQ(a.script_name, "glimpwalk");
    EXPECT_FLOAT_EQ(a.walk_speed, 0.075f);
    EXPECT_EQ(a.record.size(), 528u);

    // Cut inside the radius: it and everything after keep their defaults.
    const Actor s = read_char_record(std::span(r).first(62));
    // The radius spans bytes 60 to 63, so 62 bytes hold just half of it.
    EXPECT_FLOAT_EQ(s.radius, 50.0f);
    EXPECT_EQ(s.blocks_grid, 1);
    EXPECT_EQ(s.faces_player, 1);
    EXPECT_TRUE(s.visible);
    // Cut text keeps the letters that are there, unlike a cut number: the name starts at 6, so 9
    // bytes leave three letters.
    EXPECT_EQ(read_char_record(std::span(r).first(9)).name, "Gli");
}

TEST(ReadTaggedRecord, reads_player_and_robot_layouts)
{
    auto r = record("KBOT", 124);
    put_text(r, 6, "bot");
    put(r, 38, 0.5f);
    put(r, 42, 100.0f);
    put(r, 46, 200.0f);
    put(r, 54, uint16_t{20000});
    put(r, 60, int16_t{64});
    put(r, 62, int16_t{32});
    put(r, 112, int16_t{2});
    put(r, 114, 0.25f);
    put(r, 122, uint16_t{77});
    Actor a = read_tagged_actor_record("KBOT", r);
    EXPECT_TRUE(a.walker);
    EXPECT_EQ(a.position, (Vec3{100.0f, 200.0f, 0.0f}));
    EXPECT_EQ(a.heading, 20000 & 0x3fff);
    EXPECT_EQ(a.sprite_size, (std::array<int16_t, 2>{64, 32}));
    EXPECT_EQ(a.mode, 2);
    EXPECT_EQ(a.robot_value, 77);
    EXPECT_TRUE(make_robot_controller(a));
    EXPECT_FLOAT_EQ(a.move_speed, 0.25f);
    EXPECT_FALSE(a.shadow);

    Actor p = read_tagged_actor_record("DGPL", record("DGPL", 114));
    make_player_controller(p);
    EXPECT_FLOAT_EQ(p.radius, 25.0f);
    EXPECT_EQ(new_actor(true, "ZRPL", "TamSel").moveto_speed, 0.125f);
}

TEST(LoadActors, takes_the_first_two_grids_and_picks_the_player_by_the_focus_rule)
{
    SceneFile scene;
    scene.name_66 = "steps";
    scene.name_98 = "runs";
    // Two by two cells. The fourth lands at 1 * 64 + 1, because the map's stride is 64 whatever
    // the grid's size.
    scene.records.push_back(scene_record("GRID", grid_record(1, 10, 5, 0, 6, {1, 0, 0, 1})));
    scene.records.push_back(scene_record("GRID", grid_record(20, 12, 0, 3, 0, {})));
    scene.records.push_back(scene_record("GRID", grid_record(4, 99, 0, 0, 0, {})));
    auto c1 = record("CHAR", 528);
    put_text(c1, 6, "absent");
    put(c1, 56, int16_t{1});
    // The spaces matter: loading compares the text as it is and shows the actor, while the player
    // search trims it and reads zero as false.
    put_text(c1, 362, " zero ");
    auto c2 = record("CHAR", 528);
    put_text(c2, 6, "quiet");
    scene.records.push_back(scene_record("CHAR", c1));
    scene.records.push_back(scene_record("CHAR", c2));
    scene.records.push_back(scene_record("ZRPL", record("ZRPL", 114)));
    scene.records.push_back(scene_record("LITE", record("LITE", 40)));

    ActorWorld w = load_actors_from_scene(scene, "zrbg01", AnimTable{});
    EXPECT_EQ(w.sound_bank, "zrbg");
    EXPECT_EQ(w.walk_sound, "steps");
    EXPECT_EQ(w.run_sound, "runs");
    EXPECT_FLOAT_EQ(w.walk_maps[0].half, 1);
    EXPECT_EQ(w.walk_maps[0].cells[0], 1);
    EXPECT_EQ(w.walk_maps[0].cells[1 * 64 + 1], 1);
    EXPECT_EQ(w.walk_maps[0].cells[1], 0);
    EXPECT_FLOAT_EQ(w.walk_maps[1].origin_y, 3);
    EXPECT_FLOAT_EQ(w.walk_maps[1].cell_size, 12);
    ASSERT_EQ(w.actors.size(), 3u);
    EXPECT_TRUE(w.actors[0].visible) << "the visibility test does not trim";
    EXPECT_EQ(w.player, 2u) << "the trimmed zero keeps the first character out; ZRPL is next";

    // The condition callback gets the text untrimmed; answering true puts the first character back
    // in the running.
    find_player_actor(w, [](std::string_view c) { return c == " zero "; });
    EXPECT_EQ(w.player, 0u);
    // Without a player tag and with the condition false, no candidate is left, and the old player
    // must be cleared.
    w.actors[2].tag = "CBOT";
    find_player_actor(w, [](std::string_view) { return false; });
    EXPECT_FALSE(w.player);
}

TEST(GridWalkMap, uses_only_the_grid_cells_and_merges_both_layers)
{
    WalkMap m = grid_walk_map_wide(grid_record(20, 10, 0, 0, 0, std::vector<uint8_t>(40 * 40, 1)));
    // Sets the last cell of the second layer, which begins at 4096: 4096 + 4032 + 63 = 8191.
    m.cells[4096 + 63 * 64 + 63] = 1;
    const CombinedMap c = grid_walk_map(m);
    EXPECT_EQ(c[39 * 64 + 39], 1);
    EXPECT_EQ(c[40 * 64 + 0], 0);
    EXPECT_EQ(c[63 * 64 + 63], 0) << "beyond the 40 cells of the grid everything is free";
}

TEST(ActorLookups, names_ignore_case_and_tags_do_not)
{
    ActorWorld w;
    add_char(w, "Mira");
    add_char(w, "mira");
    w.actors[1].tag = "char";
    EXPECT_EQ(find_actor_by_name(w, "MIRA"), (std::pair<bool, size_t>{true, 0}));
    // A failed search gives the actor count, 2, as the index, so the flag must be checked before
    // the index is used.
    EXPECT_EQ(find_actor_by_name(w, "bo"), (std::pair<bool, size_t>{false, 2}));
    EXPECT_EQ(find_nth_actor_by_name(w, "mira", 1), 1u);
    EXPECT_FALSE(find_nth_actor_by_name(w, "mira", 2));
    EXPECT_EQ(actor_indices_with_tag(w, "CHAR"), (std::vector<size_t>{0}));
}

TEST(SetActorField, writes_by_key_and_kind_and_converts_safely)
{
    ActorWorld w;
    const size_t c = add_char(w, "mira");
    const size_t z = test::add_walker(w, "ZRPL", "zed", {});
    const size_t g = test::add_walker(w, "GBOT", "gob", {});
    EXPECT_FALSE(set_actor_field(w, c, 1020, 3.0f));
    EXPECT_EQ(w.actors[c].mode, 0);
    EXPECT_TRUE(set_actor_field(w, z, 1020, 3.0f));
    EXPECT_EQ(w.actors[z].mode, 3);
    // 20000 - 16384 = 3616: a heading past the full circle wraps.
    EXPECT_TRUE(set_actor_field(w, c, 916, 20000.0f));
    EXPECT_EQ(w.actors[c].heading, 3616);
    // The value is far beyond an integer's range and has to be limited before it is converted, as
    // converting such a float directly is undefined in C++.
    EXPECT_TRUE(set_actor_field(w, c, 916, 1e30f));
    EXPECT_EQ(w.actors[c].heading, 16383);
    EXPECT_TRUE(set_actor_field(w, c, 1040, 1e9f));
    EXPECT_EQ(w.actors[c].char_turn, 32767);
    // NaN is not equal to zero, so a flag set from it counts as true.
    EXPECT_TRUE(set_actor_field(w, c, 1108, NAN));
    EXPECT_TRUE(w.actors[c].walking);
    EXPECT_FALSE(set_actor_field(w, z, 1688, 2.0f));
    EXPECT_TRUE(set_actor_field(w, g, 1688, 2.0f));
    EXPECT_FALSE(set_actor_field(w, c, 1234, 1.0f));
}

TEST(ActorSpin, turns_by_whole_steps_and_wraps)
{
    ActorWorld w;
    const size_t row = add_char(w, "mira");
    w.actors[row].heading = 16380;
    // Rates are steps per second: 1000 over 10 ms is 10 steps, so 16380 + 10 wraps to 6 and 0 - 10
    // wraps to 16374.
    set_actor_spin(w, row, 0, 1000, -1000);
    apply_actor_spin(w, row, 10.0f);
    EXPECT_EQ(w.actors[row].heading, 6);
    EXPECT_EQ(w.actors[row].spin_angles[1], 16374);
    set_actor_spin(w, row, NAN, 1e30f, 0);
    apply_actor_spin(w, row, 10.0f);  // must not overflow
}

// A controller that calls back into its own actor while it runs.
class Reentrant : public CharController {
public:
    // controller_as compares this id exactly, so asking for the base class CharController below
    // gives null even though Reentrant derives from it.
    std::type_index type_id() const override { return typeid(Reentrant); }
    void update(ActorWorld& w, EngineHost& host, size_t row, float) override
    {
        ++updates;
        start_actor_anim(w, host, row, "wave", 1);  // falls back to the default start meanwhile
        // Installing a controller here does not destroy this object in the middle of its own call,
        // because the caller holds it outside the actor during update.
        if (replace) set_actor_controller(w.actors[row], std::make_unique<CharController>());
    }
    void start_anim(ActorWorld&, EngineHost&, size_t, std::string_view, int32_t) override { ++own_starts; }
    float get_field(uint16_t key) const override { return key == 7 ? 1.5f : 0.0f; }
    int updates = 0, own_starts = 0;
    bool replace = false;
};

TEST(ControllerCalls, take_the_controller_out_and_put_it_back_unless_replaced)
{
    FakeHost host;
    ActorWorld w;
    w.anims = test::anims_for("mira", {{"idle1", 1.0f}, {"wave", 1.0f}});
    update_actors(w, host, 16.0f);  // an empty world is fine
    const size_t row = add_char(w, "mira");
    auto own = std::make_unique<Reentrant>();
    Reentrant* r = own.get();
    set_actor_controller(w.actors[row], std::move(own));

    update_actors(w, host, 16.0f);
    EXPECT_EQ(r->updates, 1);
    // Zero, because the controller was out of the actor during its update and could not receive
    // the start.
    EXPECT_EQ(r->own_starts, 0);
    EXPECT_TRUE(anim_is(w.actors[row].anim, "wave"));
    ASSERT_EQ(w.actors[row].controller.get(), r);
    EXPECT_EQ(controller_as<Reentrant>(w.actors[row].controller.get()), r);
    EXPECT_EQ(controller_as<CharController>(w.actors[row].controller.get()), nullptr);

    w.player = row;
    EXPECT_FLOAT_EQ(player_field(w, 7), 1.5f);
    start_actor_anim(w, host, row, "idle1", 0);
    EXPECT_EQ(r->own_starts, 1);

    r->replace = true;
    // The replacement stays in the actor and the old controller is not put back, so r must not be
    // used from here on.
    update_actors(w, host, 16.0f);
    EXPECT_NE(w.actors[row].controller.get(), nullptr);
    EXPECT_EQ(w.actors[row].controller->type_id(), std::type_index(typeid(CharController)));
    w.player.reset();
    EXPECT_FLOAT_EQ(player_field(w, 7), 0.0f);
}

TEST(ActorEvents, an_event_the_engine_awaits_does_not_resume_the_actor_script_until_the_wait_is_cleared)
{
    FakeHost host;
    ActorWorld w;
    w.anims = test::anims_for("mira", {{"idle1", 1.0f}, {"wave", 1.0f}});
    add_char(w, "a");
    add_char(w, "b");
    add_char(w, "c");
    const size_t row = add_char(w, "mira");
    w.actors[row].script_name = "s";
    add_actor_script(w, "S", {cmd::Anim{"wave", 1}, cmd::Show{"door"}});
    start_actor_script(w, host, row);
    ASSERT_TRUE(w.actors[row].script);
    ASSERT_EQ(w.actors[row].script->awaited, "anim");

    // The engine's own wait takes the event first: it still goes to the output, but the script
    // stays where it is.
    await_actor_event(w, row, "ANIM");
    post_actor_event(w, host, row, "anim");
    EXPECT_TRUE(w.actors[row].script) << "the event is the engine's";
    EXPECT_EQ(w.output.back().kind(), 42);

    post_actor_event(w, host, 2, "anim");  // another actor's event changes nothing here
    EXPECT_TRUE(w.actors[row].script);

    clear_awaited_event(w);
    // Once the wait is cleared, the same event in other letter case resumes the script.
    post_actor_event(w, host, row, "ANIM");
    EXPECT_FALSE(w.actors[row].script) << "resumed, handed Show to the engine and finished";
    EXPECT_EQ(w.output.back().kind(), 19);
}

TEST(Footsteps, switch_only_for_visible_characters_and_players)
{
    FakeHost host;
    ActorWorld w;
    w.walk_sound = "steps";
    w.sound_bank = "b";
    const size_t c = add_char(w, "mira");
    const size_t bot = test::add_walker(w, "KBOT", "bot", {});
    // The robot is refused for its kind, the character below for being hidden.
    switch_footsteps(w, host, bot, 1);
    EXPECT_TRUE(host.trace().empty());
    w.actors[c].hidden = true;
    switch_footsteps(w, host, c, 1);
    EXPECT_TRUE(host.trace().empty());
    w.actors[c].hidden = false;
    switch_footsteps(w, host, c, 2);
    EXPECT_EQ(host.trace(), (std::vector<std::string>{"stop_sound(steps)"})) << "no run sound to start";
}

}  // namespace
}  // namespace vask
