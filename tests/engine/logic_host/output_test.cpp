/*
 * Checks how a scene logic's HUD list becomes text sprites on the overlay, and how sprites placed
 * by a logic follow the view. The fixture fills a bare world with a font of fixed glyph sizes and
 * puts a RecordingLogic into the scene slot. The HUD tests set that logic's hud, call
 * apply_logic_output and read the sprites back as top-left pixel positions. No app or frame loop
 * runs, so the world changes only through these direct calls.
 */
#include "engine/logic_host/output.hpp"

#include <gtest/gtest.h>

#include "engine/core/components.hpp"
#include "engine/core/logic_components.hpp"
#include "engine/files/font.hpp"
#include "engine/logic_host/logic_slot.hpp"
#include "platform/app.hpp"
#include "platform/render.hpp"
#include "platform/transform.hpp"
#include "tests/engine/logic_host/runner_fixture.hpp"

namespace vask {
namespace {

// Every letter 10 x 12 pixels in every set (spaces are 5 wide).
GameFont block_letters()
{
    GameFont font;
    // Indexes 0 to 3 must exist: a highlighted line further down is drawn from set 3.
    font.sets.resize(4);
    for (GlyphSet& set : font.sets) {
        for (char c = 'a'; c <= 'z'; ++c)
            set.glyphs[static_cast<char32_t>(c)] = Glyph{std::vector<uint8_t>(10 * 12 * 4, 255), 10, 12};
        set.height = 12;
    }
    return font;
}

class HudOutput : public ::testing::Test {
protected:
    void SetUp() override
    {
        world_.insert_resource(block_letters());
        world_.insert_resource(Assets<Image>{});
        world_.insert_resource(HudCache{});
        world_.insert_resource(HudTextImages{});
        world_.insert_resource(CurrentScene{});
        auto logic = std::make_unique<test::RecordingLogic>(std::make_shared<std::vector<std::string>>());
        // Taken before the move, because the slot owns the logic from then on; the pointer is good
        // only while the slot holds it.
        logic_ = logic.get();
        put_scene_logic(world_, std::move(logic));
    }
    // (left, top, z) of each HUD line sprite, in spawn order.
    std::vector<std::array<float, 3>> lines()
    {
        std::vector<std::array<float, 3>> out;
        // Sprites are centred on their translation and y points up. A 20 x 12 image at (20, -106)
        // therefore has its left edge at 10 and its top at 100.
        world_.query<const HudText, const Transform, const Sprite>().each(
            [&](const HudText&, const Transform& t, const Sprite& s) {
                const Image* img = world_.resource<const Assets<Image>>().get(s.image);
                const float w = static_cast<float>(img->width), h = static_cast<float>(img->height);
                out.push_back({t.translation.x - w * 0.5f, -t.translation.y - h * 0.5f, t.translation.z});
            });
        return out;
    }
    std::vector<Entity> hud_entities() { return world_.query<const HudText>().entities(); }

    World world_;
    test::RecordingLogic* logic_ = nullptr;
};

TEST_F(HudOutput, places_each_line_by_its_alignment_on_the_overlay)
{
    logic_->hud = {
        HudDrawItem{"ab", 10, 100, 10100, 0, HudAlign::Left}, HudDrawItem{"abcd", 999, 50, 9999, 0, HudAlign::Centre},
        HudDrawItem{"abc", 630, 0, -5, 0, HudAlign::Right}, HudDrawItem{"   ", 0, 0, 10100, 0, HudAlign::Left}};
    apply_logic_output(world_);
    const auto got = lines();
    // Four items give three lines: the one made of spaces alone gets no sprite.
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0][0], 10.0f);
    EXPECT_EQ(got[0][1], 100.0f);
    // Depth 10100 comes out at 810.1, while 9999 and -5 both end at 800 below it.
    EXPECT_FLOAT_EQ(got[0][2], 810.1f);
    // A centred line takes no notice of its own x, here 999.
    EXPECT_EQ(got[1][0], 300.0f);  // (640 - 40) / 2
    EXPECT_EQ(got[1][2], 800.0f);
    EXPECT_EQ(got[2][0], 600.0f);  // ends at 630
    EXPECT_EQ(got[2][2], 800.0f);
    for (Entity e : hud_entities()) {
        EXPECT_TRUE(world_.has<SceneEntity>(e));
        EXPECT_EQ(world_.get<const RenderLayers>(e), RenderLayers::layer(31));
    }
}

TEST_F(HudOutput, a_long_text_wraps_upward_from_its_last_line)
{
    std::string text;
    for (int i = 0; i < 12; ++i) text += "abcdefgh ";  // 12 x 85 pixels
    logic_->hud = {HudDrawItem{text, 0, 400, 10100, 0, HudAlign::Left}};
    apply_logic_output(world_);
    const auto got = lines();
    // The 1020 pixels do not fit the 640 of the screen, so the text breaks once.
    ASSERT_EQ(got.size(), 2u);
    // The item's y of 400 belongs to the last line; the one before it stands 28 pixels higher.
    EXPECT_EQ(got[0][1], 372.0f);
    EXPECT_EQ(got[1][1], 400.0f);
}

TEST_F(HudOutput, an_unchanged_list_keeps_its_sprites_and_a_change_rebuilds_from_cached_images)
{
    logic_->hud = {HudDrawItem{"ab", 10, 10, 10100, 0, HudAlign::Left},
                   HudDrawItem{"cd", 10, 40, 10100, 0, HudAlign::Left}};
    apply_logic_output(world_);
    const std::vector<Entity> first = hud_entities();
    apply_logic_output(world_);
    // Comparing the entities, not their number, shows that nothing was despawned and spawned
    // again.
    EXPECT_EQ(hud_entities(), first);
    EXPECT_EQ(world_.resource<const HudTextImages>().images.size(), 2u);

    logic_->hud[1].highlight = 1;
    apply_logic_output(world_);
    EXPECT_NE(hud_entities(), first);
    EXPECT_EQ(hud_entities().size(), 2u);
    // The count grows by one, not two: the unchanged "ab" is found in the cache.
    EXPECT_EQ(world_.resource<const HudTextImages>().images.size(), 3u);  // "cd" once more, in set 3

    logic_->hud.clear();
    apply_logic_output(world_);
    EXPECT_TRUE(hud_entities().empty());
}

TEST(LogicSprites, stay_fixed_on_the_screen_while_the_view_scrolls)
{
    World world;
    world.insert_resource(CurrentScene{"s", std::nullopt, 100, 0, 1280, 480});
    const Entity e = world.spawn(ScreenPos{10, 20}, LogicSprite{64, 32}, Transform::from_xyz(0, 0, 7));
    place_logic_sprites(world);
    const Transform& t = world.get<const Transform>(e);
    // Left 10 plus half of 64 plus the view's 100 is 142; top 20 plus half of 32, negated, is -36.
    // The depth of 7 is kept.
    EXPECT_EQ(t.translation, glm::vec3(142, -36, 7));
}

}  // namespace
}  // namespace vask
