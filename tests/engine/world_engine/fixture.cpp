/*
 * Builds one made-up game that every test in the process shares, and starts an app on its scene
 * "we01" for each test. SetUp adds the resources the host reads, then fills SceneObjectList from
 * the entities the scene spawned, sorted by record index, which is what object() searches. add_box
 * appends to that first list, while add_character goes through the list's add(). Actors live apart
 * in the actor slot, so a row passed to add_character has to match the order in which
 * put_actor_list pushed the actors.
 */
#include "tests/engine/world_engine/fixture.hpp"

#include <algorithm>
#include <map>

#include "engine/core/components.hpp"
#include "engine/files/scene_texts.hpp"
#include "engine/screens/ui.hpp"

namespace vask::test {

namespace {

Vfs make_game()
{
    // Static, so the SceneGame lives on after the Vfs opened from it has been returned.
    static SceneGame game("world_engine");
    // The names differ only in case or not at all, to tell exact from case-blind lookup. The two
    // "crate" rectangles overlap from (120, 60) to (140, 70), where both have depth 10.
    game.scene("we01", {write_camera({.focal = 600}),
                        write_sprite(sprite_record("crate", 100, 50, 10, "box12", {100, 50, 140, 70})),
                        write_sprite(sprite_record("Crate", 300, 200, 10, "", {300, 200, 340, 220})),
                        write_anim(anim_record("wheel", 6)), write_spot(door_spot(200, 300, 260, 360)),
                        write_sprite(sprite_record("crate", 120, 60, 10, "", {120, 60, 160, 80}))});
    // There is no t02 between t01 and t03, which gives the animation tests a gap.
    std::vector<OmtWriterEntry> art = {
        solid_canvas_entry(1, "crate", 40, 20, 200, 0, 0), solid_canvas_entry(2, "Crate", 40, 20, 0, 200, 0),
        solid_canvas_entry(3, "sprite", 40, 20, 0, 0, 200), solid_canvas_entry(4, "t01", 8, 6, 9, 9, 9),
        solid_canvas_entry(5, "t03", 8, 6, 9, 9, 9)};
    for (uint32_t i = 1; i <= 6; ++i)
        art.push_back(solid_canvas_entry(10 + i, fmt::format("wheel{:02}", i), 10, 10, 50, 50, 50));
    game.art("we01", art);
    // The same name at another size, so a size query shows which archive answered.
    game.file("qj3.omt", write_omt({solid_canvas_entry(1, "crate", 90, 90, 1, 1, 1),
                                    solid_canvas_entry(2, "shared", 16, 8, 1, 1, 1)}));
    // "both" is in three banks with a different length in each, while "key3" in props.omt is much
    // longer, so it is still playing when a test triggers it twice.
    game.file("Sounds/we.omt",
              write_omt({{"Wave", 1, "scenesnd", silent_wav(50)}, {"Wave", 2, "both", silent_wav(30)}}));
    game.file("Sounds/bank1.omt", write_omt({{"Wave", 1, "one", silent_wav(50)}, {"Wave", 2, "both", silent_wav(10)}}));
    game.file("Sounds/bank2.omt", write_omt({{"Wave", 1, "two", silent_wav(50)}, {"Wave", 2, "both", silent_wav(20)}}));
    game.file("Sounds/props.omt", write_omt({{"Wave", 1, "key3", silent_wav(2000)}}));
    game.file("Sounds/interface.omt", write_omt({{"Wave", 1, "ifacesnd", silent_wav(50)}}));
    return game.open();
}

}  // namespace

const Vfs& world_engine_game()
{
    static const Vfs vfs = make_game();
    return vfs;
}

void WorldEngineTest::SetUp()
{
    app_ = play_scene(world_engine_game(), "we01");
    World& w = world();
    add_world_engine_resources(w);
    // What the logic runner and the interface keep beside them.
    w.init_resource<UiRequest>();
    w.init_resource<SceneTexts>();
    // The scene's objects in record order, as the logic runner lists them.
    std::vector<std::pair<size_t, Entity>> records;
    w.query<const RecordIndex>().each([&](Entity e, const RecordIndex& r) {
        if (w.has<SceneObject>(e) || w.has<Boxed3d>(e) || w.has<Character>(e)) records.emplace_back(r.index, e);
    });
    // Only the indices are compared; entities with equal indices keep their query order.
    std::stable_sort(records.begin(), records.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Entity> listed;
    for (const auto& r : records) listed.push_back(r.second);
    w.resource<SceneObjectList>().reset(std::move(listed));
}

ObjectId WorldEngineTest::object(std::string_view name, size_t nth)
{
    // nth counts down on exact matches only, because && stops before it for other names.
    // object("crate", 1) passes the first crate (1 becomes 0), skips "Crate" and returns the
    // second crate.
    for (Entity e : world().resource<const SceneObjectList>().scene_objects()) {
        const auto* o = world().find<const SceneObject>(e);
        if (o && o->name == name && nth-- == 0) return e.index;
    }
    ADD_FAILURE() << "no object " << name;
    return 0;
}

Entity WorldEngineTest::entity(ObjectId id)
{
    auto e = world().entity_at(id);
    // A dead id fails the test without stopping it; the caller then gets a default Entity.
    EXPECT_TRUE(e);
    return e.value_or(Entity{});
}

Entity WorldEngineTest::add_box(std::string tag, std::string name, std::optional<int16_t> number, uint8_t kind, float x,
                                float y)
{
    World& w = world();
    // The model takes a copy of the name, so this has to come before the name is moved into the
    // box.
    const Entity model = w.spawn(Character{.name = name}, SceneEntity{});
    const Entity shadow = w.spawn(SceneEntity{});
    Boxed3d box;
    box.tag = std::move(tag);
    box.name = std::move(name);
    box.model = model;
    box.shadow = shadow;
    box.item_number = number;
    box.width = 30;
    box.height = 40;
    box.kind = kind;
    const Entity e = w.spawn(std::move(box), Placement{.x = x, .y = y, .z = 3}, Transform{}, SceneEntity{});
    auto list = w.resource<SceneObjectList>().scene_objects();
    list.push_back(e);
    // The added entities are passed back in, so that replacing the first list does not lose them.
    w.resource<SceneObjectList>().reset(std::move(list), w.resource<SceneObjectList>().added());
    return e;
}

Entity WorldEngineTest::add_character(std::string name, std::optional<size_t> row, Placement place)
{
    World& w = world();
    const Entity e = w.spawn(Character{.name = std::move(name)}, place, SceneEntity{});
    // The row is an index into ActorWorld::actors. Without it the character has no actor behind
    // it.
    if (row) w.insert(e, ActorLink{*row});
    w.resource<SceneObjectList>().add(e);
    return e;
}

void WorldEngineTest::put_actor_list(std::vector<Actor> list, std::optional<size_t> player)
{
    ActorWorld w;
    for (Actor& a : list) push_actor(w, std::move(a));
    w.player = player;
    // Replaces the whole actor world, so references taken from an earlier actors() call must not
    // be used afterwards.
    slot().world = std::move(w);
}

ActorWorld& WorldEngineTest::actors()
{
    // A world must be in the slot before this is called; the expectation reports an empty slot but
    // does not return early.
    EXPECT_TRUE(slot().world);
    return *slot().world;
}

std::vector<std::string> WorldEngineTest::sounds()
{
    std::vector<std::string> out;
    world().query<const SoundName>().each([&](const SoundName& n) { out.push_back(n.name); });
    return out;
}

}  // namespace vask::test
