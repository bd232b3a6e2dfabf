/*
 * Plays a pair-matching scene on a fake engine host and checks dealing, click areas, judging
 * times, scoring and the ending. The fixture gives the host hidden face objects, enters the scene
 * and runs out the opening announcement, so a test starts on a dealt board. Tests then act as
 * player and engine: they send clicks and keys, advance time in frames and answer the bars request
 * between two stages. Where a test writes the round by hand, it must deal again, because holes and
 * faces belong to the stage dealt last.
 */
#include "logic/scenes/zrpuza01.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>

#include "logic/factory.hpp"
#include "tests/logic/support/fake_host.hpp"

namespace vask {
namespace {

using Trace = std::vector<std::string>;

// Stage 0 has rows of three, two and three points, so a column table and a row table cannot
// describe it. Hole (i, j) takes entry 2 * i + j: hole (1, 1) is entry 3, the point (295, 276).
constexpr std::array<int32_t, 8> kStage0X = {254, 339, 424, 295, 381, 254, 339, 424};
constexpr std::array<int32_t, 8> kStage0Y = {175, 175, 175, 276, 276, 381, 381, 381};
constexpr std::array<int32_t, 4> kColumnX = {207, 291, 377, 461};
constexpr std::array<int32_t, 4> kRowY = {130, 231, 335, 439};

struct PuzzleCell {
    size_t i = 0, j = 0;
};

// The centre of the lower edge of hole (i, j) in stage `round`.
std::pair<int32_t, int32_t> layout_point(int16_t round, PuzzleCell c)
{
    if (round <= 0) return {kStage0X[2 * c.i + c.j], kStage0Y[2 * c.i + c.j]};
    // Stage 1 has three rows, each 50 lower than the same row of stage 2: hole (1, 1) is at (291,
    // 281) in stage 1 and at (291, 231) in stage 2.
    return {kColumnX[c.i], kRowY[c.j] + (round == 1 ? 50 : 0)};
}

struct Memory {
    FakeHost host;
    MemoryGame scene;

    Memory()
    {
        host.number_generic_lines();
        // The set keeps a face that several stages share from being added again, which would leave
        // more than two objects of that name.
        std::set<std::string_view> faces;
        for (int16_t stage = 0; stage < 3; ++stage)
            for (const std::string_view f : memory_faces(stage)) faces.insert(f);
        for (const std::string_view f : faces)
            for (int copy = 0; copy < 2; ++copy)
                host.add_object({.name = std::string(f), .hidden = true, .bounds = ObjectRect{0, 0, 61, 70}});
        scene.enter(host);
        run(2600);  // the stage announcement
    }

    SceneBase& b() { return scene.base_mut(); }
    const MemoryState& s() { return scene.state(); }

    void run(float ms, float frame = 16)
    {
        // Time moves in whole frames and rounds up: run(2600) makes 163 updates of 16 ms, 2608 ms
        // in all. Checks just below a limit therefore use multiples of the frame, such as 1984.
        for (float t = 0; t < ms; t += frame) scene.update(host, frame);
    }
    void click(int32_t x, int32_t y) { scene.button_down(host, InputEvent{x, y, 0, 0}); }
    void click(PuzzleCell c)
    {
        const auto [x, y] = layout_point(b().round, c);
        click(x, y - 10);
    }
    // The two shown holes of every face still on the board.
    std::map<int16_t, std::vector<PuzzleCell>> pairs()
    {
        // The map is ordered by face index, so begin() is the lowest face still on the board. The
        // round is clamped because it reaches 3 after the last stage, while j has at most four
        // values.
        std::map<int16_t, std::vector<PuzzleCell>> out;
        const auto rows = static_cast<size_t>(std::clamp<int16_t>(b().round, 0, 2) + 2);
        for (size_t i = 0; i < 4; ++i)
            for (size_t j = 0; j < rows; ++j)
                if (s().holes[i][j] && !host.object(*s().holes[i][j])->hidden) out[s().faces[i][j]].push_back({i, j});
        return out;
    }
    void find_pair(PuzzleCell a, PuzzleCell c)
    {
        click(a);
        click(c);
        // This passes the two seconds before judging; the 700 ms after it cover the fade of 15
        // levels at 40 ms, 600 ms.
        run(2100);
        run(700);
    }
    // The runner's part once the scene asks for closed bars.
    void close_bars()
    {
        ASSERT_EQ(host.bars_value, 1);
        // Nothing in the fake host completes a request, and a pending one blocks input. It is
        // cleared here as done, and again after the transition in case the scene asked for the
        // bars anew.
        host.bars_pending = false;
        scene.on_transition(host, 2);
        host.bars_pending = false;
        run(2600);
    }
};

TEST(MemoryGame, the_factory_builds_it_for_its_scene)
{
    std::unique_ptr<SceneLogic> scene = create_scene_logic("zrpuza01");
    ASSERT_NE(dynamic_cast<MemoryGame*>(scene.get()), nullptr);
    EXPECT_EQ(scene->base().area, 0);
    EXPECT_EQ(scene->base().game, 1);
}

TEST(MemoryGame, each_stage_lays_every_face_twice_on_its_points)
{
    for (const int16_t stage : {0, 1, 2}) {
        Memory m;
        m.b().round = stage;
        m.host.clear_calls();
        m.scene.deal_stage(m.host);

        const size_t rows = static_cast<size_t>(stage) + 2;
        std::map<int16_t, std::set<ObjectId>> holes_of_face;
        for (size_t i = 0; i < 4; ++i) {
            for (size_t j = 0; j < rows; ++j) {
                const std::optional<ObjectId> hole = m.s().holes[i][j];
                ASSERT_TRUE(hole);
                const FakeObject& o = *m.host.object(*hole);
                EXPECT_EQ(o.name, memory_faces(stage)[static_cast<size_t>(m.s().faces[i][j])]);
                // Ids are collected instead of counted, so a size of 2 proves that two different
                // objects carry the face, not one object used in two holes.
                holes_of_face[m.s().faces[i][j]].insert(*hole);
                const auto [x, y] = layout_point(stage, {i, j});
                // Centred on the point by the truncated half width, standing on it.
                EXPECT_EQ(o.bounds->x, static_cast<float>(x - 30)) << stage << " " << i << j;
                EXPECT_EQ(o.bounds->y, static_cast<float>(y - 70));
                EXPECT_EQ(o.z, stage == 0 ? 15.0f : 0.0f);
                EXPECT_FALSE(o.hidden);
            }
        }
        EXPECT_EQ(holes_of_face.size(), memory_faces(stage).size());
        for (const auto& [face, holes] : holes_of_face) EXPECT_EQ(holes.size(), 2u) << stage << " face " << face;
    }
}

// The cases lie on both sides of the box's edges: dx from -38 to 37 and dy from -76 to -1 hit, so
// the left and top edges belong to the box and the right and lower ones do not. In stage 0 the
// tested hole is at (295, 276), so x 257 to 332 and y 200 to 275 hit.
TEST(MemoryGame, a_hole_answers_clicks_inside_its_box_above_the_layout_point)
{
    struct Case {
        int16_t stage;
        int32_t dx, dy;  // from the layout point
        bool hit;
    };
    for (const Case& c : {
             Case{0, -38, -76, true},
             {0, 37, -1, true},
             {0, 38, -10, false},
             {0, 0, 0, false},
             {0, 0, -77, false},
             {1, 0, -76, true},  // stage 1: from 26 above the row line ...
             {1, 0, -1, true},   // ... to 50 below it
             {1, 0, 0, false},
             {2, -39, -10, false},
             {2, -38, -76, true},
             {2, 0, -77, false},
         }) {
        Memory m;
        if (c.stage > 0) {
            m.b().round = c.stage;
            m.scene.deal_stage(m.host);
        }
        const PuzzleCell cell{1, 1};
        const auto [x, y] = layout_point(c.stage, cell);
        m.click(x + c.dx, y + c.dy);
        const std::string what = fmt::format("stage {} ({}, {})", c.stage, c.dx, c.dy);
        EXPECT_EQ(m.s().pick_state, c.hit ? PickState::One : PickState::None) << what;
        if (c.hit) {
            EXPECT_EQ(m.s().pick_column[0], 1) << what;
            EXPECT_EQ(m.s().pick_row[0], 1) << what;
        }
    }
}

TEST(MemoryGame, a_failed_pair_is_judged_after_two_seconds_and_closes_after_one_and_a_half)
{
    Memory m;
    m.b().round = 2;
    m.scene.deal_stage(m.host);
    const auto pairs = m.pairs();
    const PuzzleCell a = pairs.at(0)[0], other = pairs.at(1)[0];
    const ObjectId first = *m.s().holes[a.i][a.j];
    const ObjectId second = *m.s().holes[other.i][other.j];

    m.host.clear_calls();
    m.host.random_queue = {1};
    m.click(a);
    // The trace keeps call order, so the animation mode has to be set before the restart. The
    // expected depth is formatted from an integer and matches because fmt prints a whole float
    // such as 20 without a fraction.
    EXPECT_EQ(m.host.trace_of({"play_sound", "set_anim_mode", "restart_anim", "set_object_z"}),
              (Trace{"play_sound(manhole01, zrpuza, false)", "play_sound(pickqj, memory, false)",
                     fmt::format("set_anim_mode({}, false, true)", first), fmt::format("restart_anim({})", first),
                     fmt::format("set_object_z({}, {})", first, 10 + 10 * a.j)}));
    m.click(a);  // the open hole is not its own pair
    EXPECT_EQ(m.s().pick_state, PickState::One);
    m.click(other);
    EXPECT_EQ(m.s().pick_state, PickState::Judging);
    EXPECT_EQ(m.host.object(second)->z, static_cast<float>(10 + 1 + 10 * other.j));

    m.host.clear_calls();
    m.click(pairs.at(2)[0]);  // the pause only dismisses
    EXPECT_EQ(m.host.count("restart_anim"), 0u);
    m.run(1984);
    EXPECT_EQ(m.s().pick_state, PickState::Judging);
    m.run(32);
    ASSERT_EQ(m.s().pick_state, PickState::Closing);
    EXPECT_EQ(m.s().misses, 1);
    EXPECT_EQ(m.host.trace_of({"play_sound", "set_anim_mode", "restart_anim"}),
              (Trace{"play_sound(nomatch, zrpuza, false)", fmt::format("set_anim_mode({}, true, false)", first),
                     fmt::format("restart_anim({})", first), fmt::format("set_anim_mode({}, true, false)", second),
                     fmt::format("restart_anim({})", second)}));

    // Judging came in one of the last two frames, so at most 16 ms of closing have passed. With
    // 1472 more that is 1488, still under 1500; the next 48 go past it.
    m.run(1472);
    EXPECT_EQ(m.s().pick_state, PickState::Closing);
    m.run(48);
    EXPECT_EQ(m.s().pick_state, PickState::None);
    // Stage 3's holes go back to -15, not to the 0 they were laid out with.
    EXPECT_EQ(m.host.object(first)->z, -15.0f);
    EXPECT_EQ(m.host.object(second)->z, -15.0f);
}

TEST(MemoryGame, a_pair_fades_out_over_fifteen_levels_and_scores_a_bonus_shrinking_with_misses)
{
    // The bonus is 100 less 10 for each miss, but at least 10: 0 misses give 100, 5 give 50, 9
    // give 10, and 10, 40 and 32767, the largest int16_t, stay at 10.
    for (const int16_t misses : {0, 1, 5, 9, 10, 40, 32767}) {
        Memory m;
        m.scene.state_mut().misses = misses;
        const auto pairs = m.pairs();
        const PuzzleCell a = pairs.begin()->second[0], c = pairs.begin()->second[1];
        const ObjectId first = *m.s().holes[a.i][a.j];
        m.click(a);
        m.click(c);
        m.run(1984);
        EXPECT_FALSE(m.s().match_showing);
        while (!m.s().match_showing) m.run(16);
        // The clock restarted, so the levels below count from the match.
        m.scene.state_mut().fade_clock = 0;
        EXPECT_TRUE(m.scene.input_blocked(m.host));
        const int16_t bonus = static_cast<int16_t>(std::max(100 - 10 * std::min<int32_t>(misses, 10), 10));
        EXPECT_EQ(m.b().float_points, bonus) << misses;
        EXPECT_EQ(m.s().misses, 0);

        m.host.clear_calls();
        // Frames of 8 ms divide a 40 ms level evenly. 592 ms are 14 levels and 32 ms over, and one
        // more frame completes the fifteenth at 600, which hides the hole.
        m.run(592, 8);  // one level every 40 ms: 14 levels in 592 ms
        EXPECT_EQ(m.host.object(first)->fade_level, 14u);
        EXPECT_FALSE(m.host.object(first)->hidden);
        m.run(8, 8);
        EXPECT_TRUE(m.host.object(first)->hidden);
        EXPECT_FALSE(m.host.object(first)->faded);
        EXPECT_EQ(m.s().pairs_found, 1);
        EXPECT_EQ(m.s().pick_state, PickState::None);
        EXPECT_FALSE(m.s().match_showing);
        // The bonus waits in float_points first, so the score is checked after giving it time to
        // arrive there.
        m.run(1600);
        EXPECT_EQ(m.b().score, bonus) << misses;
    }
}

TEST(MemoryGame, three_stages_award_three_items_and_end_in_the_story_or_the_load_scene)
{
    for (const bool story : {false, true}) {
        Memory m;
        m.host.set_story(story);
        for (int16_t stage = 0; stage < 3; ++stage) {
            ASSERT_EQ(m.b().round, stage);
            // pairs() runs once, before the first click, so the loop walks a snapshot of the stage
            // while find_pair() hides holes on the real board.
            for (const auto& [face, cells] : m.pairs()) m.find_pair(cells[0], cells[1]);
            EXPECT_EQ(m.b().round, stage + 1);
            ASSERT_EQ(m.host.popups.size(), static_cast<size_t>(stage + 1));
            EXPECT_EQ(m.host.popups.back().item, 10 + stage);
            if (stage < 2) {
                m.close_bars();
                EXPECT_EQ(m.b().lines[1].text, fmt::format("g21 {}", stage + 2));
            }
        }
        EXPECT_TRUE(m.scene.finished());
        EXPECT_TRUE(m.b().result_recorded);
        EXPECT_EQ(m.host.flow_steps, (Trace{story ? "script trans2 zrtrivt01" : "script trans3 zrload01"}));
        m.run(1600);
        // No pair was missed, so each of the 4 + 6 + 8 = 18 pairs brings the full 100.
        EXPECT_EQ(m.b().score, 18 * 100);
    }
}

TEST(MemoryGame, keys_and_clicks_first_take_messages_away)
{
    Memory m;
    m.b().intro_time = 2;
    m.b().message_time = 500;
    const InputEvent space{0, 0, 0, kKeySpace};
    m.scene.key_down(m.host, space);
    EXPECT_EQ(m.b().intro_time, 0);
    EXPECT_EQ(m.b().message_time, 0);
    EXPECT_EQ(m.host.player_operations, 0u);

    m.scene.key_down(m.host, space);
    EXPECT_EQ(m.host.player_operations, 1u);
    EXPECT_EQ(m.s().pick_state, PickState::None);  // (-1, -1) opens no hole

    // With the bars moving a click only dismisses.
    m.host.bars_pending = true;
    EXPECT_TRUE(m.scene.input_blocked(m.host));
    m.click(PuzzleCell{0, 0});
    EXPECT_EQ(m.s().pick_state, PickState::None);
}

TEST(MemoryGame, random_play_always_ends_the_game_with_the_score_in_range)
{
    for (const uint32_t seed : {1u, 7u, 99u}) {
        Memory m;
        // The fixture has already entered the scene by now, so this seed affects the draws that
        // follow, not those made on entering.
        m.host.random_seed = seed;
        std::mt19937 pick(seed);
        int16_t last_score = 0;
        for (int step = 0; step < 200000 && !m.scene.finished(); ++step) {
            if (pick() % 3 == 0) {
                const auto rows = static_cast<size_t>(std::clamp<int16_t>(m.b().round, 0, 2) + 2);
                m.click(PuzzleCell{pick() % 4, pick() % rows});
            } else {
                m.scene.update(m.host, static_cast<float>(pick() % 120));
            }
            if (m.host.bars_pending) {
                // The value is read before on_transition(), which may request the bars again and
                // overwrite it.
                const bool closing = m.host.bars_value == 1;
                m.host.bars_pending = false;
                if (closing) m.scene.on_transition(m.host, 2);
                m.host.bars_value = 0;
                m.host.bars_pending = false;
            }
            ASSERT_GE(m.b().score, last_score);
            ASSERT_LE(m.b().score, kMaxScore);
            ASSERT_LE(m.s().pairs_found, 2 * std::clamp<int16_t>(m.b().round, 0, 2) + 4);
            last_score = m.b().score;
        }
        EXPECT_TRUE(m.scene.finished()) << seed;
        EXPECT_EQ(m.host.popups.size(), 3u);
        EXPECT_EQ(m.host.flow_steps, (Trace{"script trans3 zrload01"}));
    }
}

}  // namespace
}  // namespace vask
