// Every draw that waits for a free value (a slot, a square, a card not yet
// dealt) gives up on a random source that keeps repeating a refused value: it
// takes the smallest free value after a bounded number of draws, so no frame
// hangs. Each row drives one scene or controller to its draws with such a
// source; every place that calls draw_usable or draw_untaken has its row.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "logic/actors/players/kelp.hpp"
#include "logic/actors/players/player.hpp"
#include "logic/actors/world.hpp"
#include "logic/base.hpp"
#include "logic/random_draw.hpp"
#include "logic/scenes/bcbg01.hpp"
#include "logic/scenes/bcmgb01.hpp"
#include "logic/scenes/bcpuza01.hpp"
#include "logic/scenes/cbmgc01.hpp"
#include "logic/scenes/cbpuzb01.hpp"
#include "logic/scenes/dgbg01.hpp"
#include "logic/scenes/kfbg01.hpp"
#include "logic/scenes/kfpuzb01.hpp"
#include "logic/scenes/trivia.hpp"
#include "logic/scenes/zrbg01.hpp"
#include "logic/scenes/zrmga01.hpp"
#include "logic/scenes/zrmgc01.hpp"
#include "logic/scenes/zrpuza01.hpp"
#include "tests/logic/actors/players/support/player_fixtures.hpp"
#include "tests/logic/scenes/lasso_fixture.hpp"
#include "tests/logic/scenes/zrmg_fixture.hpp"
#include "tests/logic/support/fake_host.hpp"

namespace vask {
namespace stuck_random {

// More repeats than any row's bounded draws take: a draw that does not give up
// runs through all of them into the host's own generator.
constexpr size_t kRepeats = 60000;

// A scene or controller brought up to its draws.
struct Drive {
    // Not owned. Rows that ignore the host they are given point this into a world of their own,
    // which lives only as long as the shared pointers captured by step and check.
    FakeHost* host = nullptr;             // the host it draws from
    // Queued only after build has returned, so setting the scene up still uses ordinary draws. A
    // row may rely on the first draw accepting this value and the later ones refusing it as
    // already taken.
    uint32_t stuck = 0;                   // the value the source repeats, refused where it is drawn
    // Multiplied by kMaxRedraws to give the fewest draws the step may take, so a row that counts
    // two places here fails if just one of them runs into the refused value.
    int refusals = 0;                     // draws that must give up on it in `step`
    // Runs once, after the source has been made to repeat. Whatever it needs has to be captured by
    // shared pointer or by value, because the locals of build are gone by then.
    std::function<void()> step;           // reaches the draws
    std::function<void()> check = [] {};  // the smallest free value was taken
};

// One row of the table: what names it in a failure trace, and build sets its scene up just short
// of the draws. Build is a function and not a finished Drive, so that each row is set up on the
// fresh host the test makes for it.
struct Site {
    const char* what;
    std::function<Drive(FakeHost&)> build;
};

// Makes six lines for each question: the question, its four answers and the key letter. Twelve
// questions give 72 lines, and "B" makes the second answer, index 1, the right one in all of them.
std::vector<std::string> question_lines(size_t n)
{
    std::vector<std::string> lines;
    for (size_t i = 0; i < n; ++i) {
        lines.push_back(fmt::format("q{}", i));
        for (int a = 1; a <= 4; ++a) lines.push_back(fmt::format("a{}{}", i, a));
        lines.push_back("B");
    }
    return lines;
}

// Enters the quiz once with twelve questions loaded. The text file has to be on the host before
// enter, which reads it; a later enter starts the round over but keeps the loaded questions and
// their times_asked.
std::shared_ptr<TriviaScene> quiz(FakeHost& host)
{
    host.number_generic_lines();
    host.scene = "zrtriv01";
    host.text_files["text\\zrtrivia"] = question_lines(12);
    auto scene = std::make_shared<TriviaScene>("zrtriv01");
    scene->enter(host);
    return scene;
}

// The alley entered with the player below the start line and four robots off
// the board, the opening pause over and neither timer due.
struct Alley : test::ZrWorld {
    Alley() : ZrWorld({200, 420, 0})
    {
        host.canvases["can01"] = CanvasSize{40, 40};
        for (size_t n = 0; n < 4; ++n) {
            // Kept as an index and looked up through actor() at each use, so nothing here holds on
            // to an actor's address while more robots are being added.
            robots[n] = robot("alleybot", {0, -1000, 0});
            actor(robots[n]).active = false;
            actor(robots[n]).visible = false;
        }
        scene.base_mut().mode = SceneMode::Lives;
        scene.enter(host);
        scene.base_mut().intro_time = 0;
        // An interval of 1e9 puts both the wave and the can out of reach, so a row chooses which
        // one happens by setting that one's clock and interval back to 0.
        scene.state_mut().wave_interval = scene.state_mut().can_interval = 1e9f;
    }
    // Puts robot n into slot n and makes its actor active, visible and not hidden at the given
    // place. Slot and actor are set together, so that the scene sees the same robot as taken in
    // its slot and as standing on the board.
    Actor& walking(size_t n, float x, float y)
    {
        scene.state_mut().robot_slots[n] = robots[n];
        Actor& a = actor(robots[n]);
        a.active = a.visible = true;
        a.hidden = false;
        a.position = {x, y, 0};
        return a;
    }
    SodaAlley scene;
    std::array<size_t, 4> robots{};
};

// Built on the first call and shared afterwards. The rows hold only functions without captures, so
// no scene state is kept in the table between uses.
const std::vector<Site>& sites()
{
    static const std::vector<Site> table = {
        {"trivia: the next question among the least asked",
         [](FakeHost& host) {
             // Question 11 is left as the only one with a count below 999. The repeated 0 names
             // question 0, which is not among the least asked, so the draw gives up and has to end
             // on 11. The counts survive the second enter because the questions are not loaded
             // again.
             auto scene = quiz(host);
             // Every question but the last was answered right.
             for (size_t i = 0; i + 1 < 12; ++i) scene->state_mut().questions[i].times_asked = 999;
             return Drive{&host, 0, 1, [&host, scene] { scene->enter(host); },
                          [scene] { EXPECT_EQ(scene->state().current_question, 11u); }};
         }},
        {"trivia: a wrong answer dropping out at the tick from 7",
         [](FakeHost& host) {
             // The clock stands exactly on the tick: one frame of 16 ms takes it from 7 to 6.984,
             // the countdown goes to 6 and a wrong answer has to drop. The repeated 1 is the right
             // answer, so the smallest that may drop is 0.
             auto scene = quiz(host);
             TriviaState& s = scene->state_mut();
             scene->base_mut().message_time = 0;
             s.phase = TriviaPhase::Asking;
             s.question_voiced = false;
             s.countdown = 7;
             s.answer_time = 7.0f;
             // Key "B": answer 1 (from 0) is right and never drops.
             return Drive{&host, 1, 1, [&host, scene] { scene->update(host, 16); },
                          [scene] {
                              EXPECT_EQ(scene->state().countdown, 6);
                              EXPECT_EQ(scene->state().answer_enabled, (std::array<bool, 4>{false, true, true, true}));
                          }};
         }},
        {"bcmgb01: a rock slot not already falling",
         [](FakeHost& host) {
             // Slots 0 and 1 are both falling, so the smallest free slot is 2. With only slot 0
             // taken, the result would not show whether the search passes over a second taken
             // slot.
             host.scene = "bcmgb01";
             host.add_object(
                 {.name = "qj", .tag = "CHAR", .state_one = true, .bounds = ObjectRect{200, 300, 100, 150}});
             auto scene = std::make_shared<FallingRocksGame>();
             scene->enter(host);
             ClimbState& s = scene->state_mut();
             for (size_t k : {0, 1}) {
                 s.rocks[k].sprite = host.add_object({.name = "rock", .listed = false, .sprite = true});
                 s.rocks[k].falling = true;
                 // Far above the climber, whose rectangle starts at y 300, so neither rock can
                 // reach it or free its slot during the step.
                 s.rocks[k].y = -1000;
             }
             // The clock already stands at its interval, so the rock is due in a frame of 0 ms and
             // nothing else has time to move.
             s.rock_clock = s.rock_interval;
             return Drive{&host, 0, 1, [&host, scene] { scene->update(host, 0); },
                          [scene] { EXPECT_TRUE(scene->state().rocks[2].falling); }};
         }},
        {"dgbg01: a fish not already up, launched from another side than the last",
         [](FakeHost& host) {
             // Two different draws refuse the same 1 here: fish 1 is already jumping, and side 1
             // was used for the launch before. Both fall back to 0, which is why the row counts
             // two refusals.
             host.scene = "dgbg01";
             host.add_object({.name = "rowboat", .bounds = ObjectRect{200, 400, 100, 40}});
             for (int n = 0; n < 4; ++n) host.add_object({.name = "fish01", .bounds = ObjectRect{0, 0, 30, 20}});
             auto scene = std::make_shared<RowboatGame>();
             scene->enter(host);
             clear_messages(scene->base_mut());
             scene->base_mut().intro_time = 0;
             RowboatState& s = scene->state_mut();
             s.play_state = 1;
             s.fish[1].active = true;
             s.fish[1].state = kFishJumping;
             s.last_side = 1;
             // Time and interval are equal, so a launch is due at once in a frame of 0 ms.
             s.spawn_interval = 1;
             s.spawn_time = 1;
             return Drive{&host, 1, 2, [&host, scene] { scene->update(host, 0); },
                          [scene] {
                              EXPECT_TRUE(scene->state().fish[0].active);
                              EXPECT_EQ(scene->state().last_side, 0);
                          }};
         }},
        {"bcbg01: a square other than the one before",
         [](FakeHost& host) {
             // The sequence holds three squares and the player has repeated all of them, so the
             // end of the dance animation makes it grow by one. The last square is 5, the repeated
             // 5 is refused, and the new entry at index 3 becomes 0.
             host.scene = "bcbg01";
             auto scene = std::make_shared<DanceGame>();
             scene->enter(host);
             DanceState& s = scene->state_mut();
             // With a fixed sequence the next square would not be drawn at random, and the row
             // would never reach its draw.
             s.fixed_sequence = false;
             s.phase = kDanceRepeating;
             s.seq_length = 3;
             s.sequence[2] = 5;
             s.player_pos = 3;
             return Drive{&host, 5, 1, [&host, scene] { scene->anim_ended(host, "qjdance", "dance1"); },
                          [scene] { EXPECT_EQ(scene->state().sequence[3], 0); }};
         }},
        {"bcpuza01: each column's first stone",
         [](FakeHost& host) {
             // The columns take 5, 6, 7, 8 and 9 as their first stones: the smallest allowed is 5,
             // and each column passes over those the columns before it took. Column 2, for
             // example, gets 7.
             auto scene = std::make_shared<ChimesPuzzle>();
             // Stone 0 is never a column's first: every column gives up on it.
             return Drive{&host, 0, 5, [&host, scene] { scene->enter(host); },
                          [scene] {
                              for (size_t k = 0; k < kChimeColumns; ++k)
                                  EXPECT_EQ(scene->state().cells[chime_cell(k, 0)], static_cast<int16_t>(5 + k)) << k;
                          }};
         }},
        {"cbpuzb01: the parts not yet dealt",
         [](FakeHost& host) {
             // The first of the fifteen parts accepts 7, and the other fourteen refuse it as
             // dealt. Sorting a copy of the deal leaves the order out of the check: what counts is
             // that each number from 0 to 14 was dealt exactly once.
             auto scene = std::make_shared<PartsPuzzle>();
             return Drive{&host, 7, 14, [&host, scene] { scene->enter(host); },
                          [scene] {
                              std::array<int16_t, 15> parts = scene->state().part_numbers;
                              std::sort(parts.begin(), parts.end());
                              for (int16_t i = 0; i < 15; ++i) EXPECT_EQ(parts[static_cast<size_t>(i)], i);
                          }};
         }},
        {"kfpuzb01: the pieces and the outfits not yet dealt",
         [](FakeHost& host) {
             // The sum keeps the two deals apart: 14 refusals come from the pieces and 4 from the
             // outfits. As each outfit takes the smallest one left, their order comes out as 0 to
             // 4.
             auto scene = std::make_shared<DressingPuzzle>();
             // 5 is outfit 0, which always comes first: all four other outfits give up on it.
             return Drive{&host, 5, 14 + 4, [&host, scene] { scene->enter(host); },
                          [scene] {
                              EXPECT_EQ(scene->state().outfit_order, (std::array<int16_t, 5>{0, 1, 2, 3, 4}));
                          }};
         }},
        {"zrpuza01: a face not yet laid twice",
         [](FakeHost& host) {
             // Face 0 is accepted twice, then refused for the six remaining holes, which take the
             // smallest face with a copy left: 1, 1, 2, 2, 3, 3. The stage is dealt directly,
             // without entering the scene.
             auto scene = std::make_shared<MemoryGame>();
             // Stage 0: four faces in eight holes; face 0 fills the first two.
             return Drive{&host, 0, 6, [&host, scene] { scene->deal_stage(host); },
                          [scene] {
                              for (size_t i = 0; i < 4; ++i)
                                  for (size_t j = 0; j < 2; ++j)
                                      EXPECT_EQ(scene->state().faces[i][j], static_cast<int16_t>(i)) << i << j;
                          }};
         }},
        {"kfbg01: the obstacles' anchor and a clear cell for the dish",
         [](FakeHost& host) {
             // The row has to finish level 1 first, because the draws it wants come when the next
             // level is built. Both dishes_eaten and dish_cell are set by hand, so that a single
             // frame eats the last dish and ends the level.
             host.scene = "kfbg01";
             host.add_object({.name = "glimp", .bounds = ObjectRect{0, 0, 82, 40}, .position = LogicPos3{0, 0, 7}});
             const ObjectId dish = host.add_object({.name = "dish", .bounds = ObjectRect{0, 0, 19, 19}});
             auto scene = std::make_shared<TrailGame>();
             scene->base_mut().mode = SceneMode::Rounds;
             scene->enter(host);
             clear_messages(scene->base_mut());
             scene->update(host, 16);
             // The level's last dish, under the glimp.
             scene->state_mut().dishes_eaten = 24;
             // The dereference relies on the glimp's centre lying on the board, where
             // trail_cell_at has a cell to return.
             scene->state_mut().dish_cell = *trail_cell_at(scene->centre_x(), scene->centre_y());
             scene->update(host, 16);
             // Checks the setup itself: had the round not gone up, the step would build no
             // obstacles, and the failure would look like one of the draws.
             EXPECT_EQ(scene->base().round, 2);
             clear_messages(scene->base_mut());
             // 0: across, then anchor 0, outside the level's range, and cell 0, on the edge.
             return Drive{&host, 0, 2, [&host, scene] { scene->update(host, 16); },
                          [&host, scene, dish] {
                              // The piece in pool slot 1 stands three columns to the right of the
                              // anchor. With the anchor in column 5, its x is 70 + 19 * 8 = 222.
                              const TrailState& s = scene->state();
                              EXPECT_EQ(s.built_level, 2);
                              // The smallest anchor in columns 5 to 11 from 130: 135, column 5.
                              EXPECT_EQ(host.object(s.obstacle_pool[1].object)->bounds->x, 70.0f + 19 * (5 + 3));
                              EXPECT_NE(s.dish_cell, 0);
                              EXPECT_FALSE(host.object(dish)->hidden);
                          }};
         }},
        {"zrbg01: a standing pin for the servo's wobble",
         [](FakeHost& host) {
             // Pin 0 is down and the other nine stand, so the repeated 0 is refused and the wobble
             // goes to pin 1.
             host.scene = "zrbg01";
             std::vector<ObjectId> robots;
             for (int n = 0; n < 10; ++n) robots.push_back(host.add_object({.name = "robot"}));
             auto scene = std::make_shared<BowlingScene>();
             scene->base_mut().mode = SceneMode::Rounds;
             scene->enter(host);
             BowlingState& s = scene->state_mut();
             s.phase = kBowlAiming;
             s.standing.fill(1);
             s.standing[0] = 0;
             s.servo_time = 0;
             // Short enough for a single frame of 16 ms to outlast it, so the wobble is due in the
             // step.
             s.servo_interval = 0.001f;
             // Drops the calls made while entering, so that the trace read by the check holds the
             // restarts of this one step.
             host.clear_calls();
             return Drive{&host, 0, 1, [&host, scene] { scene->update(host, 16); },
                          [&host, scene] {
                              // An ASSERT, since the next statement dereferences the pin and must
                              // not run without one.
                              ASSERT_TRUE(scene->state().pins[1]);
                              EXPECT_EQ(
                                  host.trace_of({"restart_anim"}),
                                  std::vector<std::string>{fmt::format("restart_anim({})", *scene->state().pins[1])});
                          }};
         }},
        {"zrmga01: a robot pair for each lane not taken by another",
         [](FakeHost& host) {
             // The fixture serves only to build the robots. Its actor world is moved into the
             // row's host, and the emptied fixture ends with build.
             auto world = std::make_shared<test::ZrWorld>(Vec3{300, 400, 0});
             for (const auto& [name, count] :
                  {std::pair{"boatbot01", 4}, std::pair{"boatbot02", 4}, std::pair{"boatbot03", 2}})
                 for (int n = 0; n < count; ++n) world->robot(name, {0, 0, 0}, {100, 60});
             host.world = std::move(world->host.world);
             auto scene = std::make_shared<BoatCrossing>();
             // The first lane accepts pair 0, and the other three refuse it and take 1, 2 and 3,
             // so four lanes make three refusals.
             return Drive{&host, 0, 3, [&host, scene] { scene->layout_boat_lanes(host); },
                          [scene] {
                              EXPECT_EQ(scene->state().lane_pairs, (std::array<int16_t, 4>{0, 1, 2, 3}));
                          }};
         }},
        {"zrmgc01: a robot not yet walking for each of the wave's three",
         [](FakeHost&) {
             // Robot 0 is already walking, and the wave sends three more. Each of the three draws
             // refuses 0 and takes the smallest robot still off the board, so robots 1, 2 and 3
             // all have to be active afterwards.
             auto alley = std::make_shared<Alley>();
             alley->walking(0, 100, 100);
             SodaAlleyState& s = alley->scene.state_mut();
             s.phase = 1;
             // Clock and interval both at 0 make the wave due even in a frame of 0 ms.
             s.wave_clock = s.wave_interval = 0;
             return Drive{&alley->host, 0, 3, [alley] { alley->scene.update(alley->host, 0); },
                          [alley] {
                              for (size_t n = 1; n < 4; ++n) EXPECT_TRUE(alley->actor(alley->robots[n]).active) << n;
                          }};
         }},
        {"zrmgc01: a can slot not rolling, started clear of a walking robot",
         [](FakeHost&) {
             auto alley = std::make_shared<Alley>();
             // Its inner span, 140 to 210, holds the right edge of a can started at 125.
             alley->walking(0, 100, 100);
             // Two draws give up. Slot 0 is rolling, so slot 1 is taken. The repeated 0 as a start
             // means x 125, and a can 40 wide would reach to 165, inside the robot's span of 140
             // to 210, so the can starts at 210 with its left edge clear.
             SodaAlleyState& s = alley->scene.state_mut();
             s.phase = 2;
             s.cans[0].sprite = alley->host.add_object({.name = "can", .sprite = true});
             s.cans[0].on = true;
             s.can_clock = s.can_interval = 0;
             return Drive{&alley->host, 0, 2, [alley] { alley->scene.update(alley->host, 0); },
                          [alley] {
                              const SodaAlleyState& s = alley->scene.state();
                              EXPECT_TRUE(s.cans[1].on);
                              EXPECT_EQ(s.cans[1].x, 210.0f);
                          }};
         }},
        {"cbmgc01: a robot waiting to be sent",
         [](FakeHost& host) {
             // The indices are copied out before the world they refer to is moved into the host.
             // They stay valid there, because the actors keep their places.
             test::LassoActors made = test::lasso_actors();
             const std::vector<size_t> bots = made.bots;
             host.world = std::move(made.world);
             host.add_object({.name = "rope1", .tag = "ROPE", .bounds = ObjectRect{20, 20, 20, 20}});
             host.cursor = {100, 100};
             auto scene = std::make_shared<LassoGame>();
             scene->enter(host);
             scene->base_mut().intro_time = 0;
             scene->update(host, 16);
             EXPECT_EQ(scene->state().phase, LassoPhase::Ready);
             // All but the last robot are in play.
             for (size_t i = 0; i + 1 < bots.size(); ++i) {
                 Actor& a = host.world->actors[bots[i]];
                 a.active = a.visible = true;
                 a.position = {0, 0, 0};
             }
             // Less than one frame of 16 ms, so the release falls due in the step. The repeated 0
             // names the first robot, which is in play, and the last robot is the only one left to
             // send.
             scene->state_mut().release_time = 0.01f;
             const size_t last = bots.back();
             return Drive{&host, 0, 1, [&host, scene] { scene->update(host, 16); },
                          [&host, last] { EXPECT_TRUE(host.world->actors[last].active); }};
         }},
        {"kelp: a new swing rate for the vine behind, and a cheer other than the last",
         [](FakeHost&) {
             // Two draws have to refuse 1 in the same catch: the new rate for the vine behind, and
             // the cheer. Both fall back to index 0, which for the rate means 15 frames a second
             // in place of 20.
             auto t = std::make_shared<test::PlayerWorld>("KELP", 0, Vec3{0, 0, 0});
             std::vector<ObjectId> vines;
             for (float x : {600.0f, 502.0f, 1400.0f}) {
                 const ObjectId id = t->object("2DOB", x, 0, 20, 300, "vine");
                 t->host.object(id)->anim_frame = 14;
                 t->host.object(id)->anim_rate = 20;  // one of the three swing rates
                 vines.push_back(id);
             }
             t->frames(1);
             auto& kelp = t->kind<KelpController>();
             kelp.vines_caught = 1;  // the catch is the second: the vine behind moves on, and he cheers
             kelp.last_cheer = 1;
             // The jump starts here with ordinary draws, and the catch comes later, within the
             // step, once the source repeats.
             press_player_action_key(t->w, t->host);
             // 1 is the rate of 20 frames a second and the last cheer.
             return Drive{
                 &t->host, 1, 2,
                 [t] { t->until([&] { return t->kind<KelpController>().vine_state != KelpController::kFlying; }); },
                 [t, vines] {
                     EXPECT_EQ(t->kind<KelpController>().vines_caught, 2);
                     EXPECT_EQ(t->host.object(vines[2])->anim_rate, 15.0f);
                     EXPECT_EQ(t->kind<KelpController>().last_cheer, 0);
                 }};
         }},
    };
    return table;
}

// Runs each row in the same order: build, fill the queue, count the draws of the step, check the
// value taken. One test goes through the whole table, and the trace names the row that failed.
TEST(StuckRandomSource, every_draw_for_a_free_value_gives_up_and_takes_the_smallest)
{
    for (const Site& site : sites()) {
        SCOPED_TRACE(site.what);
        // Declared ahead of the Drive, so it outlives the closures in d that refer to it.
        FakeHost own;
        const Drive d = site.build(own);
        FakeHost& host = *d.host;
        // Replaces whatever build left in the queue. Each draw takes one entry, and the host's own
        // generator is used again only once all are gone.
        host.random_queue.assign(kRepeats, d.stuck);
        // Taken after build, so the draws of the setup are not counted.
        const uint32_t before = host.random_draws;
        d.step();
        // A lower bound, not an exact count, since accepted draws and unrelated ones add to the
        // total. A row with three refusals needs at least 3 * kMaxRedraws.
        EXPECT_GE(host.random_draws - before, static_cast<uint32_t>(d.refusals * kMaxRedraws))
            << "fewer draws gave up than the row expects";
        // An endless redraw would not hang the test: it would use up the queue and then get a
        // usable value from the generator. The empty queue is what gives it away.
        EXPECT_FALSE(host.random_queue.empty()) << "a draw went on past its limit";
        d.check();
    }
}

}  // namespace stuck_random
}  // namespace vask
