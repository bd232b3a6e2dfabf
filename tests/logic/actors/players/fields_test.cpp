// The numbered fields of the five player kinds, as scripts and scenes read
// and write them by key.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "logic/actors/players/dgpl.hpp"
#include "logic/actors/players/kelp.hpp"
#include "logic/actors/players/labp.hpp"
#include "logic/actors/players/play.hpp"
#include "logic/actors/players/zrpl.hpp"
#include "tests/logic/actors/players/support/player_fixtures.hpp"

namespace vask {
namespace {

using test::PlayerWorld;

// One write and the value the field must read back; the two differ where the field stores
// something narrower than a float.
struct Write {
    uint16_t key;
    float value;
    float reads;
};

// Every other key reads 0 and writes nothing, even inside the numbered range.
void expect_unknown_keys_ignored(Controller& c, std::initializer_list<uint16_t> known)
{
    // The snapshot lets the last loop catch an unknown key that spills into a real field.
    // Comparison is by plain equality, so a known field must not hold NaN when this is called.
    std::vector<float> before;
    for (uint16_t k : known) before.push_back(c.get_field(k));
    // 0 and 65535 are the two ends of the key type. Some of the others are real keys of one kind
    // and unknown to the rest: 1690 belongs to DGPL and 1716 to LABP, which is why known keys are
    // skipped below.
    for (uint16_t key : {0, 572, 1020, 1690, 1712, 1716, 1737, 65535}) {
        if (std::find(known.begin(), known.end(), key) != known.end()) continue;
        EXPECT_FALSE(c.set_field(key, 123.0f)) << key;
        EXPECT_EQ(c.get_field(key), 0.0f) << key;
    }
    size_t i = 0;
    for (uint16_t k : known) EXPECT_EQ(c.get_field(k), before[i++]) << "key " << k << " changed";
}

TEST(PlayFields, every_key_converts_as_its_field_stores_it)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Each row pins one conversion. Key 1022 wraps, so -5 reads 65536 - 5 = 65531, while 1704
    // clamps, so -5 reads 0 and 70000 reads 65535. Keys 1688 and 1696 saturate at the signed
    // 16-bit limits, and 1696 cuts toward zero, so -12.9 reads -12. Keys 1692 and 1700 keep their
    // fraction. NaN written to 1736 reads 0.
    const Write writes[] = {
        {1022, 5, 5},         {1022, -5, 65531},    {1058, 1, 1},           {1688, 40000, 32767},
        {1692, 2.75f, 2.75f}, {1696, 40000, 32767}, {1696, -40000, -32768}, {1696, 12.9f, 12},
        {1696, -12.9f, -12},  {1700, 0.5f, 0.5f},   {1704, -5, 0},          {1704, 70000, 65535},
        {1704, 29.7f, 29},    {1732, 3, 3},         {1734, -1, -1},         {1736, nan, 0},
    };
    PlayerWorld t("PLAY", 0, {0, 0, 0});
    Controller& c = *t.a().controller;
    for (const Write& wr : writes) {
        // Writes go in through the world by actor row and are read from the controller itself,
        // which also proves that the row leads to this controller.
        EXPECT_TRUE(set_actor_field(t.w, t.row, wr.key, wr.value)) << wr.key;
        EXPECT_EQ(c.get_field(wr.key), wr.reads) << wr.key << " <- " << wr.value;
    }
    expect_unknown_keys_ignored(c, {1022, 1058, 1688, 1692, 1696, 1700, 1704, 1732, 1734, 1736});
}

TEST(PlayFields, the_climbers_keys_1712_and_1716_read_zero_so_the_climbing_scene_never_freezes_its_scroll)
{
    PlayerWorld t("PLAY", 1, {0, 0, 0});
    // Every PLAY key gets a nonzero value first, so a 1712 or 1716 that aliased one of them would
    // read 7 instead of 0.
    for (uint16_t key : {1022, 1058, 1688, 1692, 1696, 1700, 1704, 1732, 1734, 1736})
        set_actor_field(t.w, t.row, key, 7);
    EXPECT_EQ(player_field(t.w, 1712), 0.0f);
    EXPECT_EQ(player_field(t.w, 1716), 0.0f);
}

TEST(DgplFields, settable_keys_convert_and_the_restart_keys_only_read)
{
    PlayerWorld t("DGPL", 0, {12.5f, 34.5f, 0});
    // Set after the controller was built, so key 1708 must still read the heading of 0 taken at
    // the start and not the actor's present one.
    t.a().heading = 4000;
    auto& d = t.kind<DgplController>();
    // Keys 1710 and 1711 act as flags: 0.5 and -1 both read 1, and only 0 reads 0. The numeric
    // keys saturate (70000 reads 32767) or cut toward zero (-2.5 reads -2), except 1696, which
    // keeps 0.25.
    const Write writes[] = {{1688, 3, 3},         {1690, 70000, 32767}, {1692, -2.5f, -2}, {1694, 4, 4},
                            {1696, 0.25f, 0.25f}, {1710, 0.5f, 1},      {1711, 0, 0},      {1711, -1, 1}};
    for (const Write& wr : writes) {
        EXPECT_TRUE(d.set_field(wr.key, wr.value)) << wr.key;
        EXPECT_EQ(d.get_field(wr.key), wr.reads) << wr.key << " <- " << wr.value;
    }
    // The refused writes use 1, a value none of the three keys holds, so the reads that follow
    // would show a write that got through despite returning false.
    for (uint16_t key : {1700, 1704, 1708}) EXPECT_FALSE(d.set_field(key, 1)) << key;
    EXPECT_EQ(d.get_field(1700), 12.5f);
    EXPECT_EQ(d.get_field(1704), 34.5f);
    EXPECT_EQ(d.get_field(1708), 0.0f) << "the heading as the record gave it";
    expect_unknown_keys_ignored(d, {1688, 1690, 1692, 1694, 1696, 1700, 1704, 1708, 1710, 1711});
}

// The kinds without a setter of their own: each field read back by its key.
TEST(PlayerFields, read_only_kinds_answer_their_fields_and_set_nothing)
{
    {
        // The start position is stored as signed 16-bit whole numbers: x -40000 saturates to
        // -32768 and y 123.9 is cut to 123.
        PlayerWorld t("ZRPL", 0, {-40000, 123.9f, 0});
        auto& z = t.kind<ZrplController>();
        EXPECT_EQ(z.get_field(1630), -32768.0f) << "the start saturated";
        EXPECT_EQ(z.get_field(1632), 123.0f);
        EXPECT_EQ(z.get_field(1694), 5.0f);
        EXPECT_EQ(z.get_field(1696), -1.0f);
        // Members are set directly because set_field refuses every key of this kind that is tried
        // here.
        z.is_hit = z.front_kill = z.in_crevice = z.slipping = true;
        z.scroll_carry = 0.25f;
        // 200 must come back as 200: key 1700 reports the stored number and does not reduce it to
        // 0 or 1.
        z.exposed_flag = 200;
        const std::pair<uint16_t, float> reads[] = {{1056, 1}, {1688, 0.25f}, {1692, 1},
                                                    {1698, 1}, {1699, 1},     {1700, 200}};
        for (auto [key, value] : reads) EXPECT_EQ(z.get_field(key), value) << key;
        EXPECT_EQ(z.get_field(1058), 0.0f) << "not a ZRPL key";
        expect_unknown_keys_ignored(z, {1056, 1630, 1632, 1688, 1692, 1694, 1696, 1698, 1699, 1700});
        EXPECT_FALSE(z.set_field(1056, 0));
    }
    {
        PlayerWorld t("KELP", 0, {0, 0, 0});
        auto& k = t.kind<KelpController>();
        EXPECT_EQ(k.get_field(1692), -1.0f);
        EXPECT_EQ(k.get_field(1748), 280.0f);
        EXPECT_EQ(k.get_field(1776), 6150.0f);
        k.crashed = k.climbing = true;
        k.screamed = 1;
        k.vine_index = 2;
        // Key 1752 reads this state as the number 3, so reordering the enumerators would change
        // what scripts see.
        k.vine_state = KelpController::kBitten;
        k.vines_caught = 26;
        k.swing_side = 1;
        const std::pair<uint16_t, float> reads[] = {{1056, 1}, {1058, 1},  {1694, 2}, {1750, 1},
                                                    {1752, 3}, {1764, 26}, {1772, 1}};
        for (auto [key, value] : reads) EXPECT_EQ(k.get_field(key), value) << key;
        expect_unknown_keys_ignored(k, {1056, 1058, 1692, 1694, 1748, 1750, 1752, 1764, 1772, 1776});
        EXPECT_FALSE(k.set_field(1748, 1));
    }
    {
        PlayerWorld t("LABP", 0, {10, 20, 0});
        auto& l = t.kind<LabpController>();
        EXPECT_EQ(l.get_field(1700), 10.0f);
        EXPECT_EQ(l.get_field(1704), 20.0f);
        EXPECT_EQ(l.get_field(1688), -1.0f);
        l.scene_flag = l.in_crevice = l.losing_balance = true;
        l.restart_point = 3;
        l.start_heading = 12288;
        const std::pair<uint16_t, float> reads[] = {{1058, 1}, {1696, 3}, {1708, 12288}, {1716, 1}, {1717, 1}};
        for (auto [key, value] : reads) EXPECT_EQ(l.get_field(key), value) << key;
        expect_unknown_keys_ignored(l, {1058, 1688, 1696, 1700, 1704, 1708, 1716, 1717});
        EXPECT_FALSE(l.set_field(1058, 0));
        EXPECT_EQ(labp_controller(t.w, t.row), &l);
        // A row without a LABP controller gives null, so callers have to test the result.
        EXPECT_EQ(labp_controller(t.w, 5), nullptr);
    }
}

TEST(PlayerFactory, builds_each_player_kind_with_its_actor_changes)
{
    struct Case {
        const char* tag;
        int16_t mode;
        bool shadow;
        float radius;
        bool feet_scrolled;
    };
    const Case cases[] = {{"PLAY", 0, false, 50, false}, {"KELP", 1, true, 50, false}, {"KELP", 2, false, 50, false},
                          {"ZRPL", 0, true, 50, false},  {"DGPL", 0, true, 25, false}, {"LABP", 0, true, 25, true}};
    for (const Case& c : cases) {
        Actor a = new_actor(true, c.tag, "qj");
        a.mode = c.mode;
        // Starting from the opposite of the expected value forces the factory to write the shadow
        // in every case; a value left alone would fail.
        a.shadow = !c.shadow;
        // The factory changes the actor it is given as well as returning the controller, and the
        // mode matters: KELP gets a shadow in mode 1 but loses it in mode 2.
        const auto controller = make_player_controller(a);
        ASSERT_NE(controller, nullptr) << c.tag;
        EXPECT_TRUE(controller->is_player());
        EXPECT_NE(player_hooks(*controller), nullptr);
        EXPECT_EQ(a.shadow, c.shadow) << c.tag << c.mode;
        EXPECT_EQ(a.radius, c.radius) << c.tag;
        EXPECT_EQ(a.feet_scrolled, c.feet_scrolled) << c.tag;
        EXPECT_EQ(controller->walk_anim_name(true), "run");
        EXPECT_EQ(controller->walk_anim_name(false), "walk");
    }
    // A tag that is no player kind gives null, not a default controller.
    Actor robot = new_actor(true, "KBOT", "bot");
    EXPECT_EQ(make_player_controller(robot), nullptr);
}

}  // namespace
}  // namespace vask
