/*
 * Exercises the reference-counted asset store and the images kept in it. An asset lives as long as
 * some handle to it does, and its id then finds nothing. Versions reveal whether an asset was
 * opened for writing.
 */
#include "platform/assets.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/image_asset.hpp"

namespace vask {
namespace {

TEST(Assets, the_last_handle_frees_the_asset_and_handles_compare_by_identity)
{
    Assets<std::string> store;
    Handle<std::string> a = store.add("x");
    Handle<std::string> same = a;
    Handle<std::string> other = store.add("x");
    EXPECT_EQ(a, same);
    EXPECT_FALSE(a == other);
    EXPECT_NE(a.id(), other.id());
    const AssetId id = a.id();
    EXPECT_EQ(store.len(), 2u);
    a.reset();
    EXPECT_TRUE(store.contains(id));
    same.reset();
    EXPECT_FALSE(store.contains(id));
    EXPECT_EQ(store.find(id), nullptr);
    EXPECT_FALSE(store.handle(id));
    EXPECT_EQ(store.len(), 1u);
    EXPECT_EQ(*store.get(other), "x");
}

// A game that loads scene after scene makes and drops assets for as long as
// it runs: the table forgets the dead ones, whatever number stays alive.
TEST(Assets, dead_ids_are_forgotten_while_assets_come_and_go)
{
    for (const size_t kept : {0u, 10u, 500u}) {
        Assets<std::string> store;
        std::vector<Handle<std::string>> alive;
        for (size_t i = 0; i < kept; ++i) alive.push_back(store.add("kept"));
        // The returned handle dies at the end of the statement, so each asset is freed at once.
        for (int i = 0; i < 20000; ++i) (void)store.add("dropped at once");
        EXPECT_EQ(store.len(), kept);
        // The bound is 128 for 0 or 10 kept assets and 1000 for 500, far below the 20,000 ids
        // handed out.
        EXPECT_LE(store.tracked(), 2 * std::max<size_t>(kept, 64)) << kept;
    }
}

TEST(Assets, mutable_access_marks_a_change)
{
    Assets<Image> images;
    Handle<Image> h = images.add(Image::from_rgba(RgbaImage(2, 2)));
    const uint64_t v0 = images.version(h.id());
    (void)images.get(h);
    EXPECT_EQ(images.version(h.id()), v0);
    // Asking for mutable access raises the version; the read above did not.
    images.get_mut(h)->levels[0][0] = 9;
    EXPECT_GT(images.version(h.id()), v0);
}

TEST(Images, mip_chains_must_halve_each_level)
{
    Image img = Image::from_rgba(RgbaImage(5, 3));
    EXPECT_TRUE(img.well_formed());
    // Sizes are halved rounding down, at four bytes per pixel: 5x3, 2x1, 1x1. Nothing may follow
    // 1x1.
    img.levels.push_back(std::vector<uint8_t>(2 * 1 * 4));
    img.levels.push_back(std::vector<uint8_t>(1 * 1 * 4));
    EXPECT_TRUE(img.well_formed());
    img.levels.push_back(std::vector<uint8_t>(2 * 4));
    EXPECT_FALSE(img.well_formed());
    EXPECT_FALSE(Image::from_pixels(4, 4, std::vector<uint8_t>(10)).well_formed());
    EXPECT_TRUE(Image::new_render_target(8, 8).well_formed());
}

}  // namespace
}  // namespace vask
