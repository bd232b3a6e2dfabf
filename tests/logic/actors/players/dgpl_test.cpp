/*
 * Plays the DGPL player through its scenes: mode 0 for swipes and flags, 2 for coins, 3 for rowing
 * and 10 for boxing. A test sets up an Arena in one mode, places robots and objects around the
 * player's fixed start, gives a key, a click or a pointer target and steps frames. Effects are
 * read in two places, the controller's own fields and the calls queued for the scene in w.output.
 * That queue is not emptied by reading it, so tests clear it where just the later calls matter.
 */
#include "logic/actors/players/dgpl.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "logic/actors/players/services.hpp"
#include "logic/actors/robots/gbot.hpp"
#include "tests/logic/actors/players/support/player_fixtures.hpp"

namespace vask {
namespace {

using test::call_names;
using test::count_calls;
using test::PlayerWorld;

// Answers the address of the latest Helper call, passing over other kinds of call, and 0 when
// there has been none.
uint32_t player_calls_last_addr(const ActorWorld& w)
{
    uint32_t addr = 0;
    for (const PlayerCall& c : test::player_calls(w))
        if (const auto* h = std::get_if<PlayerCall::Helper>(&c.value)) addr = h->addr;
    return addr;
}

// A player at (100, 100), centre (175, 175), facing -x: 25 ahead is (150, 175).
struct Arena : PlayerWorld {
    explicit Arena(int16_t mode = 0) : PlayerWorld("DGPL", mode, {100, 100, 0}) {}
    DgplController& dgpl() { return kind<DgplController>(); }
    // A GBOT 100 x 100 (radius 50: reach 40 in the flag game) with its centre at (cx, cy).
    size_t robot(float cx, float cy, std::string_view name = "bot")
    {
        // Robots are placed by their corner, so half of the 100 x 100 size comes off the wanted
        // centre.
        const size_t r = add_robot("GBOT", {cx - 50, cy - 50, 0}, {100, 100}, name);
        w.actors[r].mode = 2;
        w.actors[r].controller = std::make_unique<GbotController>(0.03f, 2, 0, 0);
        return r;
    }
};

TEST(DgplSwipe, a_swipe_hits_the_first_robot_ahead_or_anywhere_on_the_ring_around_him)
{
    struct Case {
        float cx, cy;
        bool frozen, hidden, off_screen;
        bool hit;
    };
    // Reach 40 decides these cases. The robot at x 240 is 65 from his centre and 25 past the ring,
    // which puts the ring 40 out. Straight below him it lies at y 215, so a robot at 250 is 35
    // away and hit, while one at 260 is 45 away and missed.
    const Case cases[] = {
        {150, 210, false, false, false, true},   // 35 from the point ahead
        {175, 250, false, false, false, true},   // behind the ring's bottom: found by the sweep
        {240, 175, false, false, false, true},   // behind him, 25 past the ring
        {175, 260, false, false, false, false},  // beyond the ring's reach
        {150, 210, true, false, false, false},  {150, 210, false, true, false, false},
        {150, 210, false, false, true, false},
    };
    for (const Case& c : cases) {
        Arena t;
        const size_t r = t.robot(c.cx, c.cy);
        t.w.actors[r].frozen = c.frozen;
        t.w.actors[r].hidden = c.hidden;
        // Shifts the view rather than the robot: the distance is the same as in the first case,
        // and being out of view is all that protects it.
        if (c.off_screen) t.w.scroll = {-400, 0};
        press_player_action_key(t.w, t.host);
        EXPECT_EQ(t.dgpl().attack_kind, 2);
        EXPECT_EQ(t.anim(), "attack02");
        EXPECT_EQ(t.dgpl().player.voice.substr(0, 6), "qjyell");
        // The swipe ends in two stages: attack_timer runs out first, when the hit is judged, and
        // attack_kind returns to 0 later together with the idle animation.
        t.until([&] { return t.dgpl().attack_timer == 0; });
        const Actor& g = t.w.actors[r];
        EXPECT_EQ(g.anim.current == "death", c.hit) << c.cx << "," << c.cy;
        if (!c.hit) {
            EXPECT_TRUE(call_names(t.w).empty());
            continue;
        }
        EXPECT_TRUE(g.frozen);
        // A struck robot is out of play: frozen, moved to depth 1000 and given a recovery of 5.
        // The score floats up from its corner, not from its centre.
        EXPECT_EQ(g.position.z, 1000.0f);
        EXPECT_EQ(controller_as<GbotController>(g.controller.get())->recovery, 5.0f);
        const std::string score = "FloatScore { points: 50, x: " + std::to_string(int(c.cx - 50)) +
                                  ", y: " + std::to_string(int(c.cy - 50)) + " }";
        EXPECT_EQ(call_names(t.w), (std::vector<std::string>{score}));
        t.until([&] { return t.dgpl().attack_kind == 0; });
        EXPECT_EQ(t.anim(), "idle1");
    }
}

TEST(DgplSwipe, no_swipe_while_carrying_a_flag_or_frozen_and_the_enter_key_swipes_only_without_an_intro)
{
    Arena t;
    // A carried flag rules the swipe out, so the key press must leave attack_kind at 0.
    t.dgpl().flag = 2;
    press_player_action_key(t.w, t.host);
    EXPECT_EQ(t.dgpl().attack_kind, 0);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float intro;
        InputEvent key;
        bool swipes;
    };
    // Enter swipes just when intro_time is exactly 0. The NaN case pins this down: a test for
    // "greater than 0" would take NaN for no intro and let the swipe through.
    const Case cases[] = {{2.5f, {0, 0, kEnterKind, 0}, false},
                          {nan, {0, 0, kEnterKind, 0}, false},
                          {0, {0, 0, 0, kKeySpace}, true},
                          {0, {0, 0, kEnterKind, 0}, true},
                          {0, {0, 0, 0, 'a'}, false}};
    for (const Case& c : cases) {
        Arena k;
        k.w.scene_state.intro_time = c.intro;
        k.dgpl().key_action(k.w, k.host, k.row, c.key);
        EXPECT_EQ(k.dgpl().attack_kind != 0, c.swipes) << c.intro << " " << c.key.code;
    }
}

TEST(DgplBoxing, a_punch_lands_from_170_pixels_and_misses_beyond)
{
    for (float gap : {170.0f, 171.0f}) {
        Arena t(10);
        // The 50 offsets the centring in robot(), so the robot's x ends up at 100 + gap and the
        // gap is measured from the player's x to the robot's.
        t.robot(100 + gap + 50, 175, "scurvybot");
        player_click_at(t.w, t.host, InputEvent{300, 200, 0, 0});
        EXPECT_EQ(t.anim(), "boxing");
        EXPECT_EQ(t.dgpl().attack_kind, 1);
        t.until([&] { return t.dgpl().attack_kind == 0; });
        // Hit and miss are told apart by which helper is called; a gap of exactly 170 still lands.
        const uint32_t helper = gap <= 170 ? 0x432A80 : 0x432CE0;
        EXPECT_EQ(call_names(t.w),
                  (std::vector<std::string>{"Helper { addr: " + std::to_string(helper) + ", args: [] }"}));
    }
}

TEST(DgplBoxing, the_approach_stops_125_short_of_the_opponent_who_when_down_may_only_be_left_to_250)
{
    Arena t(10);
    const size_t opponent = t.robot(550, 175, "scurvybot");  // x 500
    t.dgpl().player.target_x = 639;
    t.frames(300);
    // The pointer at 639 would draw him past the opponent, but he is held at 500 - 125 = 375.
    EXPECT_EQ(t.a().position.x, 375.0f);

    t.w.actors[opponent].frozen = true;
    t.frames(50);
    EXPECT_EQ(t.a().position.x, 375.0f) << "no advance on a fallen opponent";
    t.dgpl().player.target_x = 0;
    // With the opponent down he can still back away, though just until the gap reaches 250. The
    // pointer at 0 would take him further, and the last step may overshoot by less than 10.
    t.frames(300);
    EXPECT_GE(500 - t.a().position.x, 250.0f);
    EXPECT_LT(500 - t.a().position.x, 260.0f) << "stands once 250 away";
    player_click_at(t.w, t.host, InputEvent{0, 0, 0, 0});
    EXPECT_EQ(t.dgpl().attack_kind, 0) << "no punches at a fallen opponent";
}

TEST(DgplRowing, rows_toward_the_pointer_from_2_pixels_away_within_the_banks)
{
    Arena t(3);
    // His middle is at 175, and a pointer 1 pixel off is within the dead zone; without one he
    // would twitch from side to side around the pointer.
    t.dgpl().player.target_x = 176;  // 1 from his middle
    t.frames(1);
    EXPECT_EQ(t.a().position.x, 100.0f);
    EXPECT_EQ(t.anim(), "idle1");
    t.dgpl().player.target_x = 400;
    t.frames(1);
    EXPECT_EQ(t.a().position.x, 118.0f);  // 225 x 0.005 x 16
    EXPECT_EQ(t.anim(), "rowr");
    EXPECT_TRUE(t.host.sound_playing("row1"));
    EXPECT_TRUE(t.dgpl().rowing_sound);
    // The pointer is far outside the bank, so x is held at exactly -50, which is why the wait can
    // compare for equality. Once he can get no further he goes idle and the rowing loop stops,
    // although the pointer is still away from him.
    t.dgpl().player.target_x = -500;
    t.until([&] { return t.a().position.x == -50; });
    EXPECT_EQ(t.anim(), "idle1");
    EXPECT_FALSE(t.host.sound_playing("row1"));
    EXPECT_FALSE(t.dgpl().rowing_sound);
}

// ---- the flag game --------------------------------------------------------------------------

struct FlagField : Arena {
    ObjectId base, home;
    FlagField()
    {
        base = object("LADD", 140, 160, 20, 30, "base");  // holds the point ahead (150, 175)
        // The tests below show how these fields are used: 746 holds the flag a base gives, 748 the
        // flag a home slot takes, and 744 turns to 1 once the slot is filled.
        host.object(base)->fields = {{744, 0}, {746, 3}, {748, 0}};
        home = object("LADD", 400, 160, 20, 30, "home");
        host.object(home)->fields = {{744, 0}, {746, 0}, {748, 3}};
    }
    void move_to(float x) { a().position.x = x; }
};

TEST(DgplFlags, a_base_gives_its_flag_once_per_visit_and_the_home_slot_takes_it_back)
{
    FlagField t;
    // Five frames over the base still yield one call: at_base blocks a second one until he has
    // moved off.
    t.frames(5);
    EXPECT_EQ(t.dgpl().flag, 3);
    EXPECT_TRUE(t.dgpl().at_base);
    EXPECT_EQ(call_names(t.w),
              (std::vector<std::string>{"Helper { addr: 4404272, args: [" + std::to_string(t.base) + ", 3] }"}));
    EXPECT_EQ(t.anim(), "flagidle");

    // The point ahead is now at x 250, clear of the base's 140 to 160. Without this frame away
    // from it, coming back would not count as a new visit.
    t.move_to(200);  // nothing ahead: the base rearms
    t.frames(1);
    EXPECT_TRUE(t.dgpl().rearm);
    t.move_to(100);
    t.frames(1);
    EXPECT_EQ(count_calls<PlayerCall::Helper>(t.w), 2u);
    EXPECT_EQ(player_calls_last_addr(t.w), 0x433210u) << "carrying, the flag is exchanged";

    t.move_to(360);  // the home slot's box holds the point ahead (410, 175)
    t.frames(1);
    EXPECT_EQ(t.dgpl().flag, 0);
    EXPECT_EQ(t.host.object(t.home)->fields[744], 1);
    EXPECT_EQ(t.anim(), "idle1");
    t.dgpl().flag = 3;
    // Field 744 is already 1, so the slot ignores the flag put in his hand here.
    t.frames(1);
    EXPECT_EQ(t.dgpl().flag, 3) << "a filled home slot takes nothing more";
}

TEST(DgplFlags, a_lost_life_drops_the_carried_flag_and_restarts_at_the_start)
{
    FlagField t;
    t.frames(1);
    ASSERT_EQ(t.dgpl().flag, 3);
    // Moved off both the start and the base, so that the return to the start shows and no base
    // hands him a flag in the meantime.
    t.a().position = {300, 300, 0};
    start_actor_anim(t.w, t.host, t.row, "death", 1);
    t.w.output.clear();
    t.until([&] { return t.w.scene_state.lives == 2; });
    // The order matters: the life goes first, then the helper is told which flag was dropped, then
    // the intro is set again. The 3 is the flag he held, so it must be read before it is cleared.
    EXPECT_EQ(call_names(t.w),
              (std::vector<std::string>{"LoseLife", "Helper { addr: 4404992, args: [3] }", "SetIntro(2.5)"}));
    EXPECT_EQ(t.a().position, (Vec3{100, 100, 0}));
    // The pointer moves to his middle, 100 + 75 both ways; left where it was, it would draw him
    // away from the start at once.
    EXPECT_EQ(t.host.cursor, (PointerPos{175, 175}));
    EXPECT_EQ(t.anim(), "idle1");
}

// ---- the coin game ----------------------------------------------------------------------------

TEST(DgplCoins, a_coin_is_carried_to_a_drop_and_items_are_collected_even_off_screen)
{
    Arena t(2);
    const ObjectId coin = t.object("BOOT", 160, 160, 30, 30, "coin", 15);
    t.frames(1);
    EXPECT_TRUE(t.host.object(coin)->hidden);
    EXPECT_EQ(t.dgpl().coins, 1);
    EXPECT_EQ(t.anim(), "carryidle");
    EXPECT_EQ(call_names(t.w), (std::vector<std::string>{"Helper { addr: 4407808, args: [] }"}));

    const ObjectId other = t.object("BOOT", 170, 170, 10, 10, "coin2", 20);
    // He already holds a coin, so the second one stays visible even though he stands on it.
    t.frames(1);
    EXPECT_FALSE(t.host.object(other)->hidden) << "one coin at a time";

    const ObjectId drop = t.object("LADD", 140, 160, 20, 30, "drop");
    t.frames(1);
    EXPECT_EQ(t.dgpl().coins, 0);
    // The helper gets the number of coins dropped and the object that took them.
    EXPECT_EQ(call_names(t.w).back(), "Helper { addr: 4407872, args: [1, " + std::to_string(drop) + "] }");
    EXPECT_EQ(t.anim(), "idle1");

    t.w.scroll = {-1000, 0};                      // everything off screen
    t.object("BOOT", 165, 165, 10, 10, "plain");  // no number: item 0
    // His hands are empty again, so this coin would be picked up in the next frame and add a call
    // of its own.
    t.host.object(other)->hidden = true;
    t.w.output.clear();
    t.frames(1);
    // The emitter sits at the item's middle in screen terms: 165 + 5 = 170, less the 1000 of
    // scroll, gives -830. The item is collected though it is out of view.
    EXPECT_EQ(call_names(t.w), (std::vector<std::string>{"Emitter { x: -830, y: 170, colour: 0 }", "Collect(0)"}));
}

TEST(DgplCoins, a_coin_the_scene_gave_always_drops_with_kaching)
{
    for (uint32_t draw : {0u, 1u}) {
        Arena t(2);
        t.object("LADD", 140, 160, 20, 30, "drop");
        t.dgpl().coins = 2;
        // The first queued number is the draw that settles the sound. With coins at 2 it makes no
        // difference, while with coins at 1 a draw of 0 gives coindump and 1 gives kaching.
        t.host.random_queue = {draw, 0};
        t.frames(1);
        EXPECT_EQ(t.host.trace_of({"play_sound"}).at(0).substr(0, 18), "play_sound(kaching") << draw;
        Arena own(2);
        own.object("LADD", 140, 160, 20, 30, "drop");
        own.dgpl().coins = 1;
        own.host.random_queue = {draw, 0};
        own.frames(1);
        EXPECT_EQ(own.host.trace_of({"play_sound"}).at(0).substr(0, 11 + (draw ? 7 : 8)),
                  draw ? "play_sound(kaching" : "play_sound(coindump");
    }
}

TEST(DgplCoins, walking_into_a_robot_asks_once_for_the_boxing_scene_and_turns_to_face_it)
{
    Arena t(2);
    // The point ahead, x 150, is 40 from the robot's centre and so within the reach of 60: they
    // touch in the first frame.
    const size_t r = t.robot(110, 175);  // centre 65 left of his: reach 60 from the point ahead
    t.a().walker_walking = true;
    t.a().waypoint = {0, 175, 0};
    t.frames(1);
    EXPECT_EQ(t.host.flow_steps, (std::vector<std::string>{"script trans5 dgmgc02"}));
    EXPECT_EQ(call_names(t.w), (std::vector<std::string>{"SetField { offset: 2164, value: " + std::to_string(r) + " }",
                                                         "BoxingHandshake"}));
    EXPECT_EQ(t.a().position, (Vec3{100, 100, 0})) << "the step is taken back";
    EXPECT_FALSE(t.a().walker_walking);
    EXPECT_EQ(t.a().walker_turn, 0) << "he already faces it";
    // He is set walking into the same robot again; the scene must not be asked for a second time
    // while the first request stands.
    t.a().walker_walking = true;
    t.frames(5);
    EXPECT_EQ(t.host.flow_steps.size(), 1u);
}

// ---- animations ----------------------------------------------------------------------------

TEST(DgplAnims, carrying_replaces_the_idle_and_walking_animations)
{
    struct Case {
        int16_t mode, coins, flag;
        const char* requested;
        const char* plays;
    };
    // The replacement depends on what he holds first and on the mode second. A coin outranks a
    // flag, as the case with both shows, and with empty hands run becomes run2 in mode 0 but stays
    // run in mode 2.
    const Case cases[] = {{2, 1, 0, "idle1", "carryidle"}, {2, 1, 0, "run", "carrywalk"},
                          {0, 0, 2, "rotate", "flagwalk"}, {0, 0, 2, "idle1", "flagidle"},
                          {0, 0, 0, "run", "run2"},        {2, 0, 0, "run", "run"},
                          {0, 1, 2, "walk", "carrywalk"},  {0, 0, 0, "wave", "wave"}};
    for (const Case& c : cases) {
        Arena t(c.mode);
        t.dgpl().coins = c.coins;
        t.dgpl().flag = c.flag;
        start_actor_anim(t.w, t.host, t.row, c.requested, 0);
        EXPECT_EQ(t.anim(), c.plays) << c.requested;
    }
    Arena t(0);
    t.dgpl().flag = 1;
    start_actor_anim(t.w, t.host, t.row, "walk", 0);
    advance_actor_anim(t.w, t.row, 0.5f);
    // Walk and run both turn into flagwalk here, so the comparison must be made after the
    // replacement; comparing the requested names would restart the loop.
    start_actor_anim(t.w, t.host, t.row, "run", 0);
    EXPECT_EQ(t.a().anim.elapsed, 0.5f) << "the replacement already plays: not restarted";
    t.a().frozen = true;
    start_actor_anim(t.w, t.host, t.row, "wave", 0);
    EXPECT_EQ(t.anim(), "flagwalk") << "a frozen player starts nothing";
}

TEST(DgplWalk, without_a_scene_logic_he_walks_as_a_plain_walker)
{
    Arena t;
    setup_players(t.w, t.host, false);
    t.a().walker_walking = true;
    // The waypoint is level with his feet, so the whole step goes into x: 0.8 a frame, 8 over ten
    // frames, from 100 to 92.
    t.a().waypoint = {0, 215, 0};  // straight ahead of his feet
    t.frames(10);
    EXPECT_EQ(t.a().position.x, 92.0f) << "0.05 x 16 a frame";
    EXPECT_EQ(t.a().position.z, 0.0f) << "the plain walk leaves the depth alone";
}

}  // namespace
}  // namespace vask
