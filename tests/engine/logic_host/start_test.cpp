// Starting a scene's logic: text tables, object list, the factory's logic,
// and the actor world built from the scene's actor records.
#include <bit>
#include <cmath>
#include <cstring>

#include "engine/actors/actors.hpp"
#include "engine/chars/boxes.hpp"
#include "engine/chars/chars.hpp"
#include "engine/core/logic_components.hpp"
#include "engine/files/scene_texts.hpp"
#include "engine/world_engine/scene_objects.hpp"
#include "engine/world_engine/view.hpp"
#include "engine/world_engine/world_engine.hpp"
#include "logic/actors/robots/gbot.hpp"
#include "platform/log.hpp"
#include "tests/engine/logic_host/runner_fixture.hpp"
#include "tests/engine/support/model_fixture.hpp"
#include "tools/granny_builder.hpp"
#include "tools/qj3_writer.hpp"

namespace vask::test {
namespace {

// Sends the records through the writer and the parser, so the tests read a scene the way the game
// does. A parse error fails the test but still returns an empty SceneFile, so the missing value is
// not dereferenced.
SceneFile scene_of(const std::vector<RecordBytes>& records)
{
    auto parsed = parse_scene_file(write_scene(records));
    EXPECT_TRUE(parsed);
    return parsed ? std::move(*parsed) : SceneFile{};
}

// Overwrites four bytes of a finished record. memcpy checks no bounds, so at + 4 must lie within
// the record.
void put_f32(RecordBytes& bytes, size_t at, float v)
{
    std::memcpy(bytes.data() + at, &v, 4);
}

// Copies the characters alone, with no terminating zero; the bytes after them stay as the record
// writer left them. The text has to fit into the record.
void put_text(RecordBytes& bytes, size_t at, std::string_view text)
{
    std::memcpy(bytes.data() + at, text.data(), text.size());
}

TEST(SceneMode, is_the_camera_records_float_held_to_16_bits_and_truncated)
{
    // Values beyond the 16-bit range stop at its ends, so 40000 gives 32767, and NaN gives 0. The
    // fraction is cut towards zero: -1.5 becomes -1, not -2.
    const std::vector<std::pair<float, int16_t>> cases = {{1.0f, 1},           {40000.0f, 32767},  {-1.5f, -1},
                                                          {-40000.0f, -32768}, {std::nanf(""), 0}, {10.9f, 10}};
    for (const auto& [value, mode] : cases) {
        RecordBytes camr = write_camera({});
        put_f32(camr, 162, value);
        const SceneFile file = scene_of({camr});
        EXPECT_EQ(scene_mode_of(&file), mode) << value;
    }
    // A missing file and a file without records have no camera to ask, and both count as mode 0.
    EXPECT_EQ(scene_mode_of(nullptr), 0);
    const SceneFile empty;
    EXPECT_EQ(scene_mode_of(&empty), 0);
}

// A world with the resources the actor build reads.
World& actor_build_world(World& world, std::string name, SceneFile file, float w, float h)
{
    // The view starts at the top left; w and h are the background's size, which takes part in
    // choosing the scroll direction.
    world.insert_resource(CurrentScene{std::move(name), std::move(file), 0, 0, w, h});
    world.insert_resource(ActorWorldSlot{});
    world.insert_resource(PendingScroll{});
    world.insert_resource(SuspendedScene{});
    world.insert_resource(NamedValues{});
    return world;
}

TEST(ActorScroll, the_scroll_runs_along_the_longer_way_of_the_background_at_the_cameras_speed)
{
    struct Case {
        float w, h;
        uint16_t vertical_flag;
        int16_t direction;
    };
    // Direction 1 is vertical and 0 horizontal. A 640 x 960 background has room only vertically
    // and gives 1 even without the flag; 1280 x 960 has room both ways, so the flag decides; 1280
    // x 480 stays horizontal in spite of the flag. With no room at all the result is 0.
    const std::vector<Case> cases = {
        {640, 960, 0, 1}, {1280, 960, 0, 0}, {1280, 960, 1, 1}, {640, 480, 0, 0}, {1280, 480, 1, 0}};
    for (const Case& c : cases) {
        CameraSpec spec;
        spec.view_align_variant = c.vertical_flag;
        // The record keeps the speed as an integer with the bits of a float. Converting the value
        // instead of the bits would store 0.
        spec.value_202 = std::bit_cast<int32_t>(0.25f);
        World world;
        actor_build_world(world, "s", scene_of({write_camera(spec)}), c.w, c.h);
        // A leftover from an earlier scroll, which the build has to clear.
        world.resource<PendingScroll>().remaining = 7;
        EXPECT_FALSE(build_scene_actors(world));
        const PendingScroll& scroll = world.resource<const PendingScroll>();
        EXPECT_EQ(scroll.direction, c.direction) << c.w << " x " << c.h << " flag " << c.vertical_flag;
        EXPECT_EQ(scroll.speed, 0.25f);
        EXPECT_EQ(scroll.remaining, 0.0f);
        // Without actor records no actor world is made, but the slot still takes the scene's name.
        EXPECT_FALSE(world.resource<const ActorWorldSlot>().world);
        EXPECT_EQ(world.resource<const ActorWorldSlot>().scene, "s");
    }
}

// Provides model, animation and script files for two characters, and makers for the actor records
// that refer to them.
class ActorBuild : public ::testing::Test {
protected:
    static const Vfs& game()
    {
        static const Vfs vfs = [] {
            static SceneGame g("logic_actor_build");
            g.file("Models/People/glimp/glimp_model.omt", write_omt({{"3DMa", 1, "Blink", {1, 2, 3}}}));
            g.file("Models/People/glimp/glimp_walk.GR2",
                   build_granny_file(test::animation_node("walk", 1.5f, {{"root", {{0, 0, 0}}}}), false));
            // This file lies in glimp's folder under kim's name, so it must count for neither of
            // them.
            g.file("Models/People/glimp/kim_run.GR2",
                   build_granny_file(test::animation_node("run", 2.0f, {{"root", {{0, 0, 0}}}}), false));
            // The entry is called "eyes" and not "Blink", so kim must not become a blinker.
            g.file("Models/People/kim/kim_model.omt", write_omt({{"3DMa", 1, "eyes", {1}}}));
            g.file("Scripts/walkabout.qj3", write_script_lines({{"anim", "wave"}, {"idle", "2"}}));
            // This script must not load: the build reports it as not found, just like one without
            // a file.
            g.file("Scripts/broken.qj3", write_script_lines({{"walk", "1"}}));
            return g.open();
        }();
        return vfs;
    }
    static RecordBytes character(std::string name, std::string script)
    {
        CharRecord c;
        c.name = std::move(name);
        RecordBytes bytes = write_char(c);
        // The script name goes straight into the finished record, at byte 432.
        put_text(bytes, 432, script);
        return bytes;
    }
    static RecordBytes robot(std::string name, int16_t mode)
    {
        RecordBytes bytes = write_plain_record("GBOT", 23, name);
        // The mode is a 16-bit number at byte 112 of the record.
        std::memcpy(bytes.data() + 112, &mode, 2);
        return bytes;
    }
};

TEST_F(ActorBuild, loads_blinks_animation_lengths_and_scripts_once_per_character_and_links_the_shown_ones)
{
    World world;
    world.insert_resource(Vfs(game()));
    // The camera is record 0 but no actor, so each actor's row is one less than its record index:
    // "Glimp" is record 1 and row 0, "bot" record 3 and row 2. The mixed case of the names is part
    // of the test.
    actor_build_world(world, "dgbg01",
                      scene_of({write_camera({}), character("Glimp", "WalkAbout"), character("kim", "broken"),
                                robot("bot", 3), robot("bot2", 2), character("GLIMP", "nope")}),
                      640, 480);
    // Only the first character and the first robot have an entity on screen.
    auto character = [](std::string name) {
        Character c;
        c.name = std::move(name);
        return c;
    };
    const Entity shown = world.spawn(RecordIndex{1}, character("Glimp"));
    // The robot is shown by two entities, the box with the record index and this model, which the
    // box points to.
    const Entity box_model = world.spawn(character("bot"));
    Boxed3d boxed;
    boxed.tag = "GBOT";
    boxed.name = "bot";
    boxed.model = box_model;
    const Entity box = world.spawn(RecordIndex{3}, std::move(boxed));

    LogCapture log(LogLevel::debug);
    // The result is false here too, although five actors get built, so it does not tell whether
    // there is an actor world.
    EXPECT_FALSE(build_scene_actors(world));
    const auto& slot = world.resource<const ActorWorldSlot>();
    ASSERT_TRUE(slot.world);
    const ActorWorld& w = *slot.world;
    ASSERT_EQ(w.actors.size(), 5u);
    // Names are kept in lower case, so "Glimp" and "GLIMP" make a single entry.
    EXPECT_EQ(w.anims.blinkers, (std::set<std::string>{"glimp"}));
    EXPECT_EQ(anim_length(w.anims, "glimp", "walk"), (std::pair<bool, float>{true, 1.5f}));
    EXPECT_FALSE(anim_length(w.anims, "glimp", "run").first);
    EXPECT_FALSE(anim_length(w.anims, "kim", "run").first);
    ASSERT_TRUE(w.scripts.count("walkabout"));
    EXPECT_EQ(w.scripts.at("walkabout").size(), 2u);
    // Only the script that loaded is kept; the other two leave one message each.
    EXPECT_EQ(w.scripts.size(), 1u);
    EXPECT_EQ(log.count_text("actor script broken not found"), 1u);
    EXPECT_EQ(log.count_text("actor script nope not found"), 1u);
    EXPECT_EQ(log.count_text("dgbg01: 5 actors (player None)"), 1u);
    // In dgbg01 the standing robots only play their animations.
    EXPECT_EQ(w.actors[2].controller->type_id(), std::type_index(typeid(CharController)));
    // This robot has mode 2, not 3, and gets a controller of another type even in this scene.
    EXPECT_NE(w.actors[3].controller->type_id(), std::type_index(typeid(CharController)));

    // One entry for each row, in row order; an actor with nothing on screen has an empty Entity,
    // which keeps the indexes in step with the rows.
    EXPECT_EQ(slot.actor_entities, (std::vector<Entity>{shown, Entity{}, box, Entity{}, Entity{}}));
    EXPECT_EQ(world.get<const ActorLink>(shown).row, 0u);
    EXPECT_TRUE(world.has<ActorAnimated>(shown));
    EXPECT_EQ(world.get<const ActorLink>(box).row, 2u);
    // The row link belongs on the box and the animation mark on the model inside it.
    EXPECT_TRUE(world.has<ActorAnimated>(box_model));
    EXPECT_FALSE(world.has<ActorAnimated>(box));
}

TEST(ActorSetup, clears_the_scene_status_sets_the_robots_up_and_lets_actors_start_scripts_only_without_a_logic)
{
    World world;
    world.init_resource<ActorWorldSlot>();
    EXPECT_FALSE(with_actor_world_setup(world, true));  // no world
    for (const bool has_logic : {false, true}) {
        ActorWorld w;
        w.actors.push_back(new_actor(false, "CHAR", "a"));
        Actor bot = new_actor(true, "GBOT", "scurvybot");
        bot.controller = std::make_unique<GbotController>(0.1f, int16_t{10}, int16_t{0}, int16_t{0});
        w.actors.push_back(std::move(bot));
        // The status starts out as used, so a setup that left it alone would fail the checks
        // below.
        w.scene_state = SceneState{3.0f, 1.0f, 2, 4, 1, has_logic, true, true};
        world.resource<ActorWorldSlot>().world = std::move(w);
        EXPECT_TRUE(with_actor_world_setup(world, has_logic));
        const ActorWorld& set = *world.resource<const ActorWorldSlot>().world;
        EXPECT_EQ(set.scene_state.scripts_enabled, !has_logic);
        EXPECT_FALSE(set.scene_state.hold);
        // The flag and the counters are reset in both rounds; only scripts_enabled depends on
        // has_logic.
        EXPECT_FALSE(set.scene_state.start_pending);
        EXPECT_EQ(set.scene_state.lives, 0);
        EXPECT_EQ(set.scene_state.intro_time, 0.0f);
        EXPECT_TRUE(controller_as<GbotController>(set.actors[1].controller.get())->started);
    }
}

// ---- scene start through the game ----

class StartLogic : public LogicRunnerTest {};

TEST_F(StartLogic, a_scene_the_factory_does_not_know_runs_without_logic_but_with_its_texts)
{
    // SetUp has already played lr01, so the checks can begin at once.
    EXPECT_FALSE(scene_logic_present(world()));
    const auto& texts = world().resource<const SceneTexts>();
    EXPECT_EQ(texts.scene, (std::vector<std::string>{"first line", "second line"}));
    EXPECT_EQ(texts.generic, (std::vector<std::string>{"g0", "g1", "g2"}));
    WorldEngine host(world());
    EXPECT_EQ(host.scene_text(1), "second line");
    EXPECT_EQ(host.scene_text(7), "");
}

TEST_F(StartLogic, each_entry_of_a_game_scene_creates_a_fresh_logic_and_leaving_ends_it)
{
    LogCapture log(LogLevel::info);
    go_to("zrmga01");
    EXPECT_EQ(log.count_text("scene logic for zrmga01 (mode 0)"), 1u);
    // Good only until the next go_to, which ends this logic.
    const SceneLogic* first = world().resource<const SceneLogicSlot>().logic.get();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->base().area, 0);
    go_to("lr01");
    EXPECT_FALSE(scene_logic_present(world()));
    EXPECT_TRUE(world().resource<const SceneTexts>().scene.size() == 2u);
    go_to("zrmga01");
    // The second message proves a new logic. Comparing addresses would not, as freed memory can be
    // handed out again.
    EXPECT_EQ(log.count_text("scene logic for zrmga01 (mode 0)"), 2u);
    EXPECT_TRUE(scene_logic_present(world()));
    // zrmga01 has no text file, so the two lines of lr01 must be gone.
    EXPECT_TRUE(world().resource<const SceneTexts>().scene.empty());
}

TEST_F(StartLogic, the_logic_finds_the_scenes_objects_in_record_order)
{
    go_to("lr02");
    std::vector<size_t> records;
    for (Entity e : world().resource<const SceneObjectList>().scene_objects())
        records.push_back(world().get<const RecordIndex>(e).index);
    // An empty list would count as sorted, so it has to be ruled out first.
    ASSERT_FALSE(records.empty());
    EXPECT_TRUE(std::is_sorted(records.begin(), records.end()));
    EXPECT_TRUE(world().resource<const SceneObjectList>().added().empty());
    WorldEngine host(world());
    // Matches are counted from 0 in record order and case is ignored, so "lamp" is number 0 and
    // "Lamp" number 1.
    const auto lamp = host.find_object_nth("LAMP", 1);
    ASSERT_TRUE(lamp);
    EXPECT_EQ(world().get<const SceneObject>(*world().entity_at(*lamp)).name, "Lamp");
}

TEST_F(StartLogic, enter_runs_once_the_slot_holds_the_logic_and_leave_runs_before_the_scene_goes)
{
    // The logic goes straight into the slot, past the usual start of a scene, so no "enter" is
    // logged for it.
    install_logic();
    go_to("lr02");
    // The logic has left the slot by now; its calls are read from the log the fixture shares with
    // it.
    EXPECT_EQ(take_calls(), (std::vector<std::string>{"leave"}));
    EXPECT_FALSE(world().resource<const ClickTaken>().taken);
    EXPECT_EQ(world().resource<const PendingScroll>().remaining, 0.0f);
}

}  // namespace
}  // namespace vask::test
