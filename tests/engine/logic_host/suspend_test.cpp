// A scene whose logic stores an entry under its own name is kept while
// another scene plays and comes back as it was left: the coin game and the
// boxing fight, dgmgc01 -> dgmgc02 -> dgmgc01.
#include "engine/actors/actors.hpp"
#include "engine/world_engine/scene_objects.hpp"
#include "engine/world_engine/world_engine.hpp"
#include "platform/log.hpp"
#include "tests/engine/logic_host/runner_fixture.hpp"

namespace vask::test {
namespace {

const Vfs& suspend_game()
{
    static const Vfs vfs = [] {
        static SceneGame game("logic_suspend");
        SpriteRecord coin;
        coin.header.name = "coin";
        coin.header.x = 40;
        coin.header.y = 50;
        coin.header.z = 7;
        SpriteRecord pot = coin;
        pot.header.name = "pot";
        pot.header.x = 200;
        CharRecord glimp;
        glimp.name = "glimp";
        glimp.x = 5;
        game.scene("dgmgc01", {write_camera({}), write_sprite(coin), write_char(glimp), write_sprite(pot)});
        game.scene("dgmgc02", {write_camera({}), write_char(glimp)});
        game.scene("lr03", {write_camera({})});
        for (const char* scene : {"dgmgc01", "dgmgc02", "lr03"})
            game.art(scene,
                     {solid_canvas_entry(1, "coin", 8, 8, 200, 200, 0), solid_canvas_entry(2, "pot", 8, 8, 0, 0, 9),
                      solid_canvas_entry(3, "spark", 4, 4, 9, 0, 0)});
        return game.open();
    }();
    return vfs;
}

class SuspendScene : public ::testing::Test {
protected:
    void SetUp() override { app_ = play_scene(suspend_game(), "dgmgc01"); }
    World& world() { return app_->world(); }
    void go_to(const std::string& name)
    {
        send_step(*app_, "scene " + name);
        for (int i = 0; i < 30; ++i) {
            step(*app_);
            const auto& scene = world().resource<const CurrentScene>();
            if (scene.name == name && scene.scene_file && app_state(*app_) == AppState::Playing) {
                step(*app_);
                return;
            }
        }
        FAIL() << "did not reach " << name;
    }
    // What the scene's logic does at leave to come back later.
    void ask_to_come_back(const std::string& name)
    {
        world().resource<NamedValues>().values[name] = std::make_unique<LogicValue<int>>(1);
    }
    Entity spawn_spark()
    {
        WorldEngine host(world());
        const auto id = host.spawn_sprite("spark", 300, 20, 50);
        EXPECT_TRUE(id);
        return *world().entity_at(*id);
    }
    Actor& glimp() { return world().resource<ActorWorldSlot>().world->actors.at(0); }

    std::unique_ptr<App> app_;
};

TEST_F(SuspendScene, the_coin_game_comes_back_as_it_was_left_after_the_fight)
{
    ASSERT_TRUE(world().resource<const ActorWorldSlot>().world);
    glimp().position.x = 123;
    const Entity coin = *object_named(world(), "coin");
    const Entity pot = *object_named(world(), "pot");
    world().get<SceneObject>(coin).rect = {60, 70, 68, 78};
    world().get<SceneObject>(coin).depth = 3;
    world().insert(pot, Visibility::Hidden);
    world().insert(pot, ObjFields{{{740, static_cast<int32_t>(coin.index)}, {5, 9}}});
    const Entity spark = spawn_spark();
    world().insert(spark, Visibility::Visible);
    ask_to_come_back("dgmgc01");

    LogCapture log(LogLevel::info);
    go_to("dgmgc02");
    EXPECT_TRUE(log.contains(LogLevel::info, "vask::actors", "dgmgc01: suspended ("));
    ASSERT_TRUE(world().is_alive(spark));
    EXPECT_FALSE(world().has<SceneEntity>(spark));
    EXPECT_EQ(world().get<const Visibility>(spark), Visibility::Hidden);
    EXPECT_EQ(glimp().position.x, 5.0f);  // dgmgc02's own world

    // The fight's end hands the coin game's entry back, then goes there.
    ask_to_come_back("dgmgc01");
    go_to("dgmgc01");
    EXPECT_TRUE(log.contains(LogLevel::info, "vask::actors", "dgmgc01: resuming the suspended scene"));
    EXPECT_EQ(glimp().position.x, 123.0f);
    const Entity coin2 = *object_named(world(), "coin");
    const Entity pot2 = *object_named(world(), "pot");
    EXPECT_NE(coin2, coin);
    EXPECT_EQ(world().get<const SceneObject>(coin2).rect, (Rect4{60, 70, 68, 78}));
    // The coin game restacks its flat objects by their lower edge as it comes back.
    EXPECT_EQ(world().get<const SceneObject>(coin2).depth, -78.0f);
    EXPECT_FLOAT_EQ(world().get<const Transform>(coin2).translation.x, 64.0f);
    EXPECT_EQ(world().get<const Visibility>(pot2), Visibility::Hidden);
    EXPECT_EQ(world().get<const Visibility>(coin2), Visibility::Inherited);
    // The link to the coin follows it to its new entity.
    EXPECT_EQ(world().get<const ObjFields>(pot2).values.at(740), static_cast<int32_t>(coin2.index));
    EXPECT_EQ(world().get<const ObjFields>(pot2).values.at(5), 9);
    // The spark is back in the scene, listed for the logic, as visible as before.
    EXPECT_TRUE(world().has<SceneEntity>(spark));
    EXPECT_EQ(world().get<const Visibility>(spark), Visibility::Visible);
    EXPECT_TRUE(object_entity(world(), spark.index));
    EXPECT_FALSE(world().resource<const SuspendedScene>().world);
}

TEST_F(SuspendScene, without_its_entry_the_scene_is_built_afresh_and_its_sprites_go)
{
    const Entity spark = spawn_spark();
    glimp().position.x = 99;
    ask_to_come_back("dgmgc01");
    // Not through dgmgc02: the boxing scene's logic takes the coin game's entry.
    go_to("lr03");
    world().resource<NamedValues>().values.clear();
    go_to("dgmgc01");
    EXPECT_FALSE(world().is_alive(spark));
    EXPECT_EQ(glimp().position.x, 5.0f);
}

// The fight left for another scene before its end takes the coin game with it:
// a later visit builds the coin game afresh, its old sprites gone.
TEST_F(SuspendScene, a_fight_left_for_another_scene_brings_no_old_coin_game_back)
{
    const Entity spark = spawn_spark();
    glimp().position.x = 99;
    ask_to_come_back("dgmgc01");
    go_to("dgmgc02");
    go_to("lr03");
    EXPECT_FALSE(world().resource<const NamedValues>().values.contains("dgmgc01"));
    go_to("dgmgc01");
    EXPECT_FALSE(world().is_alive(spark));
    EXPECT_EQ(glimp().position.x, 5.0f);
}

TEST_F(SuspendScene, a_second_suspension_releases_the_first_scene_and_its_sprites)
{
    const Entity first = spawn_spark();
    ask_to_come_back("dgmgc01");
    go_to("dgmgc02");
    const Entity second = spawn_spark();
    ask_to_come_back("dgmgc02");
    go_to("lr03");
    EXPECT_FALSE(world().is_alive(first));
    ASSERT_TRUE(world().is_alive(second));
    EXPECT_EQ(world().resource<const SuspendedScene>().scene, "dgmgc02");
}

TEST_F(SuspendScene, a_scene_that_asks_for_nothing_is_discarded)
{
    const Entity spark = spawn_spark();
    go_to("dgmgc02");
    EXPECT_FALSE(world().is_alive(spark));
    EXPECT_FALSE(world().resource<const SuspendedScene>().world);
}

}  // namespace
}  // namespace vask::test
