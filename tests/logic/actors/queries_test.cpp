/*
 * Checks the small helpers that actor code shares: splitting the output queue, finding objects and
 * actors by rectangle, parsing quiz questions and picking a random voice. Each test feeds one
 * helper hand-made input and concentrates on the edges, such as rectangles that just touch,
 * answers outside the choices and a count of zero. The helpers do not depend on each other here,
 * except that question_answer reads what build_questions made.
 */
#include "logic/actors/queries.hpp"

#include <gtest/gtest.h>

#include "tests/logic/actors/support/actor_fixtures.hpp"

namespace vask {
namespace {

// Ended animations (41), player calls (47) and robot calls (46) go to the scene; commands, events,
// arrivals and approaches stay. Both halves keep the queue's order, which is why the scene list
// reads 41, 47, 46 and is not sorted.
TEST(SplitSceneOutputs, hands_the_scene_its_entries_and_keeps_the_rest_in_order)
{
    std::vector<ActorOutput> q;
    q.push_back({ActorOutput::Command{cmd::Show{"a"}, 0}});
    q.push_back({ActorOutput::AnimEnded{"mira", "wave", 1}});
    q.push_back({ActorOutput::ActorEvent{"walk", 1}});
    q.push_back({ActorOutput::Player{2, PlayerCall{PlayerCall::Score{}}}});
    q.push_back({ActorOutput::Arrived{1, WalkTarget::of_object(3)}});
    q.push_back({ActorOutput::Robot{4, RobotCall{RobotCall::FishCaught{1, 2}}}});
    q.push_back({ActorOutput::ApproachStarted{5}});
    auto kinds = [](const std::vector<ActorOutput>& v) {
        std::vector<int> k;
        for (const auto& o : v) k.push_back(o.kind());
        return k;
    };
    // Has to come before the split, which takes the queue by move.
    EXPECT_EQ(kinds(q), (std::vector<int>{19, 41, 42, 47, 43, 46, 44}));
    const SplitOutputs s = split_scene_outputs(std::move(q));
    EXPECT_EQ(kinds(s.scene), (std::vector<int>{41, 47, 46}));
    EXPECT_EQ(kinds(s.rest), (std::vector<int>{19, 42, 43, 44}));

    std::vector<ActorOutput> only_commands;
    only_commands.push_back({ActorOutput::Command{cmd::Loop{}, 0}});
    only_commands.push_back({ActorOutput::Command{cmd::Event{"x", {}}, 1}});
    const SplitOutputs c = split_scene_outputs(only_commands);
    // A command reports the kind of the command it carries (Show 19, Loop 33, Event 40), and a
    // queue of commands alone leaves the scene's half empty.
    EXPECT_TRUE(c.scene.empty());
    EXPECT_EQ(kinds(c.rest), (std::vector<int>{33, 40}));
}

TEST(FirstObjectWithin, needs_the_box_to_hold_it_across_and_overlap_it_down)
{
    // The order is left, top, right, bottom. Across, the object must lie within 0 to 50, and
    // meeting those sides is allowed; down, it must truly overlap 100 to 200, so ending at 100 or
    // starting at 200 misses.
    const ObjectBox box{0, 100, 50, 200};
    auto entry = [](ObjectId id, ObjectBox r) { return ObjectEntry{ObjectInfo{"o", "LADD", {}, id}, r}; };
    struct Case {
        const char* what;
        ObjectBox rect;
        bool hit;
    } const cases[] = {
        {"inside", {10, 120, 40, 150}, true},
        {"wider than the box", {-1, 120, 40, 150}, false},
        {"touching the lower edge", {10, 200, 40, 250}, false},
        {"ending at the top edge", {10, 50, 40, 100}, false},
        {"overlapping the top", {10, 50, 40, 101}, true},
    };
    for (const Case& c : cases) EXPECT_EQ(first_object_within({entry(1, c.rect)}, box).has_value(), c.hit) << c.what;
    // Entry 1 sticks out on the left. Entries 2 and 3 have the same rectangle, so the answer 2
    // shows that the earlier entry wins.
    const auto first =
        first_object_within({entry(1, {-5, 0, 0, 0}), entry(2, {0, 150, 50, 160}), entry(3, {0, 150, 50, 160})}, box);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->info.object, 2u);
    EXPECT_EQ(object_rects({entry(7, {1, 2, 3, 4})}), (std::vector<RectEntry>{{7, {1, 2, 3, 4}}}));
}

TEST(FirstActorTouching, skips_actors_off_screen_and_tests_the_inner_rectangle)
{
    ActorWorld w;
    const size_t off = test::add_walker(w, "KBOT", "a", {700, 100, 0});
    const size_t half_left = test::add_walker(w, "KBOT", "b", {-100, 100, 0});
    for (size_t r : {off, half_left}) w.actors[r].sprite_size = {150, 150};
    // b covers x -100..50; its inner rectangle is -66..16 across and 172..245 down.
    const ObjectBox box{0, 200, 10, 210};
    EXPECT_EQ(first_actor_touching({off, half_left}, w, box, 0, 0), half_left);
    // b's right edge is at 50, so a scroll of -51 puts it at -1, just outside the screen.
    EXPECT_FALSE(first_actor_touching({off, half_left}, w, box, -51, 0)) << "scrolled fully off the left";
    // The box starts at 16, exactly where the inner rectangle ends: touching is not enough.
    EXPECT_FALSE(first_actor_touching({half_left}, w, ObjectBox{16, 200, 30, 210}, 0, 0));
}

TEST(BuildQuestions, trims_line_ends_and_reads_the_answer_letter_which_every_user_checks)
{
    const std::vector<std::array<std::string, 6>> src = {
        {"Who?\r\n", "one\n", "two", "three\r", "four", "b\r\n"},
        {"Q", "1", "2", "3", "4", ""},
        {"Q", "1", "2", "3", "4", "Z"},
        {"Q", "1", "2", "3", "4", "d"},
        {"Q", "1", "2", "3", "4", "\r\n"},  // the answer line keeps its line end: '\r' - 'A'
    };
    // The answer is the letter's distance from 'A' in either case, stored without a range check:
    // 'b' gives 1, 'Z' gives 25, an empty line gives 0 - 65 = -65. question_answer then accepts
    // just the four choices, 0 to 3.
    const auto q = build_questions(src);
    ASSERT_EQ(q.size(), 5u);
    EXPECT_EQ(q[0].lines, (std::array<std::string, 5>{"Who?", "one", "two", "three", "four"}));
    EXPECT_EQ(q[0].answer, 1);
    EXPECT_EQ(q[1].answer, -65);
    EXPECT_EQ(q[2].answer, 25);
    EXPECT_EQ(q[4].answer, '\r' - 'A');
    EXPECT_FALSE(question_answer(q[4]));
    EXPECT_EQ(question_answer(q[0]), 1u);
    EXPECT_EQ(question_answer(q[3]), 3u);
    EXPECT_FALSE(question_answer(q[1])) << "an empty answer line names no answer";
    EXPECT_FALSE(question_answer(q[2])) << "a letter past D names no answer";
}

TEST(PlayRandomVariant, names_a_variant_from_one_to_count_and_plays_nothing_for_no_variants)
{
    FakeHost host;
    std::string voice = "old";
    // A draw counts from zero and the names from one, so 13 becomes variant 14 and 0 becomes
    // variant 1.
    host.random_queue = {13, 0};
    ASSERT_TRUE(play_random_variant(voice, host, "qjpain", 14, "qj"));
    EXPECT_EQ(voice, "qjpain14");
    ASSERT_TRUE(play_random_variant(voice, host, "qjgood", 1, "qj"));
    EXPECT_EQ(voice, "qjgood1");
    // Empties the log of the two plays above, so the trace check covers the refused counts alone.
    // A refusal also leaves the voice name as it was.
    host.clear_calls();
    for (int32_t count : {0, -3}) EXPECT_FALSE(play_random_variant(voice, host, "qjlaugh", count, "qj"));
    EXPECT_EQ(voice, "qjgood1");
    EXPECT_TRUE(host.trace().empty()) << "no draw and no sound";
}

}  // namespace
}  // namespace vask
