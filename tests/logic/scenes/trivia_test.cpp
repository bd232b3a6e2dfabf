/*
 * Plays the quiz on a recording host and compares its state, its HUD and the calls it made with
 * what is expected. Round holds the host, a scene and short ways into the scene's state; tests of
 * other areas or of many cases make further Rounds by hand. Most tests enter the scene, set the
 * phase, clock or score directly, and then step frames of 16 ms. Values in the host's random queue
 * decide the draws in the order they are made, so a test has to list them in that order.
 */
#include "logic/scenes/trivia.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>

#include "logic/factory.hpp"
#include "tests/logic/support/fake_host.hpp"
#include "tests/logic/support/test_scene.hpp"

namespace vask {
namespace {

using Trace = std::vector<std::string>;
using Items = std::vector<HudDrawItem>;
using Phase = TriviaPhase;

// n questions "q{i}" with answers "a{i}1".."a{i}4" and the given key line.
std::vector<std::string> question_file(size_t n, std::string key = "B")
{
    // Only the question line ends in a line break, which lets the tests see that it is stripped:
    // the file says "q0\r\n" and the built question says "q0".
    std::vector<std::string> lines;
    for (size_t i = 0; i < n; ++i) {
        lines.push_back(fmt::format("q{}\r\n", i));
        for (int a = 1; a <= 4; ++a) lines.push_back(fmt::format("a{}{}", i, a));
        lines.push_back(key);
    }
    return lines;
}

// Goes through build_questions, so the key line is read just as it is for a question loaded from a
// file.
Question question(std::string key)
{
    return build_questions({{"q", "w", "x", "y", "z", std::move(key)}}).at(0);
}

HudDrawItem left_item(std::string text, int32_t x, int32_t y, uint8_t highlight = 0)
{
    return HudDrawItem{std::move(text), x, y, 10100, highlight, HudAlign::Left};
}

// A trivia scene on a recording host with the quiz's objects; zr has twelve questions.
struct Round {
    explicit Round(std::string name = "zrtriv01") : scene(name)
    {
        // Gives every generic line a text of the form "g29", so a test can tell by number which
        // line was shown.
        host.number_generic_lines();
        host.scene = name;
        host.text_files["text\\zrtrivia"] = question_file(12);
        // The order matters: ids count up from 1, and expected traces name them as numbers. The
        // triviabot is 1, as in play_char_anim(1, ask, 0), and lights1 is 4, as in
        // restart_anim(4).
        for (const char* n : {"triviabot", "qj", "porvriv", "lights1", "lights2"}) host.add_object({.name = n});
        for (const char* n : {"right", "wrong"}) host.add_object({.name = n, .hidden = true});
        for (int i = 0; i <= 11; ++i) host.add_object({.name = fmt::format("sign{}", i), .hidden = true});
    }

    FakeHost host;
    TriviaScene scene;
    // Both references point into scene, so they have to be declared after it.
    SceneBase& b = scene.base_mut();
    TriviaState& s = scene.state_mut();

    void frames(int n, float dt = 16)
    {
        for (int i = 0; i < n; ++i) scene.update(host, dt);
    }
    // Steps frames until `done` holds; fails after `limit` frames.
    void until(const std::function<bool()>& done, int limit = 20000)
    {
        // The default limit of 20000 frames is 320 seconds of play. A failed ASSERT leaves only
        // this helper, so the test itself goes on after it.
        for (int i = 0; i < limit && !done(); ++i) scene.update(host, 16);
        ASSERT_TRUE(done()) << "still waiting after " << limit << " frames";
    }
    void click(int32_t x, int32_t y) { scene.button_down(host, InputEvent{x, y, 0, 0}); }
    // Placed at -1, -1, outside all answer rows, so a key that is also handled as a click cannot
    // choose an answer by its position.
    void key(uint32_t code, uint32_t kind = 0) { scene.key_down(host, InputEvent{-1, -1, kind, code}); }
    Items hud()
    {
        Items list;
        scene.draw_hud(host, list);
        return list;
    }
    // A question about to be judged at the next frame, answered with `choice`.
    void judge_next_frame(int16_t choice)
    {
        // The clock stands on its last tick: 16 ms take it from 1 to 0.984, the countdown reaches
        // 0 and the answer is judged in the same frame. That tick also drops a wrong answer, so
        // one random value is used up before the reaction draws its own.
        s.phase = Phase::Asking;
        s.countdown = 1;
        s.answer_time = 1.0f;
        s.selected_answer = choice;
        scene.update(host, 16);
        ASSERT_EQ(s.phase, Phase::Result);
    }
};

// Deriving from Round gives each TEST_F a new host and scene, already furnished with the objects
// but not yet entered.
struct Trivia : ::testing::Test, Round {};

TEST(TriviaSettings, five_scenes_by_their_whole_name_ignoring_ascii_case)
{
    struct Case {
        std::string_view name;
        std::optional<int16_t> area;
    };
    // The names one character short and one too long show that the whole name is compared, not
    // only its start.
    for (const Case& c : {Case{"zrtriv01", 0},
                          {"KFTRIV01", 1},
                          {"BcTriv01", 2},
                          {"dgtriv01", 3},
                          {"cbtriv01", 4},
                          {"cbtriv0", {}},
                          {"cbtriv011", {}},
                          {"zrmga01", {}},
                          {"", {}}}) {
        const std::optional<TriviaConfig> config = trivia_config(c.name);
        EXPECT_EQ(config ? std::optional<int16_t>(config->area) : std::nullopt, c.area) << c.name;
        const std::unique_ptr<SceneLogic> scene = open_scene_logic(c.name, 5);
        // For a name that opens no scene the pointer is null, and the cast of null gives null, so
        // this line needs no check of its own.
        EXPECT_EQ(dynamic_cast<TriviaScene*>(scene.get()) != nullptr, c.area.has_value()) << c.name;
        if (scene && c.area) {
            EXPECT_EQ(scene->base().area, *c.area);
            EXPECT_EQ(scene->base().game, 3);
        }
    }
    const TriviaConfig bc = *trivia_config("bctriv01");
    EXPECT_EQ(bc.prefix, "bctriv");
    EXPECT_EQ(bc.item_kind, "gadgets");
    EXPECT_EQ(bc.host, "oskeltriv");
    EXPECT_EQ(bc.prizes, (std::array<uint16_t, 2>{8, 9}));
    EXPECT_EQ(TriviaScene("KFTRIV01").state().lower_name, "kftriv01");
}

TEST(TriviaSettings, the_host_talks_with_an_actor_except_in_the_kf_area)
{
    FakeHost host;
    // Areas out of range fall to the nearest end: -2 speaks like area 0 and 9 like area 4. Area 1
    // is the one that plays a sound in place of a spoken line.
    for (int16_t area : {-2, 1, 2, 3, 9}) trivia_host_act(host, area, "line");
    EXPECT_EQ(host.trace(), (Trace{"say_line(line, porv, porvtriv)", "play_sound(line, glimp, false)",
                                   "say_line(line, oskel, oskeltriv)", "say_line(line, vrills, vrills)",
                                   "say_line(line, tamsel, tamsel)"}));
}

TEST(TriviaSettings, signs_switch_only_when_they_need_to)
{
    FakeHost host;
    const ObjectId s3 = host.add_object({.name = "sign3"});
    const ObjectId s2 = host.add_object({.name = "sign2", .hidden = true});
    show_trivia_sign(host, 3, 2);
    EXPECT_TRUE(host.object(s3)->hidden);
    EXPECT_FALSE(host.object(s2)->hidden);
    host.clear_calls();
    // Three calls, and just one change among them: the first finds both signs as wanted, the
    // second hides sign 2 and shows none in its place, and the third finds no object to switch.
    show_trivia_sign(host, 3, 2);  // already as wanted
    show_trivia_sign(host, 2, -1);
    show_trivia_sign(host, 7, 8);  // no such signs
    EXPECT_EQ(host.trace_of({"set_object_hidden"}), Trace{"set_object_hidden(" + std::to_string(s2) + ", true)"});
}

TEST(TriviaSettings, questions_come_in_complete_groups_of_six)
{
    EXPECT_EQ(collect_questions(question_file(10)).size(), 10u);
    std::vector<std::string> lines = question_file(11);
    // Leaves 62 lines, ten full groups of six and two lines over. The two are dropped, so no
    // question is built without its key.
    lines.resize(62);
    const std::vector<Question> qs = build_questions(collect_questions(lines));
    ASSERT_EQ(qs.size(), 10u);
    EXPECT_EQ(qs[0].lines[0], "q0");
    EXPECT_EQ(qs[9].lines[4], "a94");
    EXPECT_EQ(qs[9].answer, 1);
}

TEST_F(Trivia, entering_loads_once_greets_and_chooses_a_question)
{
    // The greeting takes the first draw and the question the second, which is why question 7 is
    // chosen.
    host.random_queue = {5, 7};
    scene.enter(host);
    EXPECT_EQ(host.sound_banks, (Trace{"zrtriv", "props", "triviabot", "trivia", "qj"}));
    EXPECT_EQ(s.questions.size(), 12u);
    EXPECT_EQ(s.host_name, "porvriv");
    EXPECT_EQ(b.item_slots, (std::vector<uint16_t>{13, 14}));
    EXPECT_TRUE(b.started);
    EXPECT_EQ(host.trace_of({"object_command", "say_line"}),
              (Trace{"object_command(1, field3b5, [0])", "say_line(ready, qj, qj)"}));
    EXPECT_EQ(host.count("load_char_anim"), 9u);
    EXPECT_EQ(s.current_question, 7u);
    // The clock starts two seconds above the countdown. While the countdown is still 11 no answer
    // is offered, which leaves time to hear the question.
    EXPECT_EQ(s.countdown, 11);
    EXPECT_EQ(s.answer_time, 13.0f);
    EXPECT_EQ(s.phase, Phase::Announce);
    EXPECT_EQ(scene.message_offset(), 150);

    // Both are changed first, so that the checks below show the second entry putting them back.
    s.questions_done = 4;
    s.phase = Phase::Result;
    host.clear_calls();
    scene.enter(host);  // a second entry starts the round over without loading again
    // The props text is read at each entry, the questions and the sound banks only at the first.
    EXPECT_EQ(host.trace_of({"read_text_lines"}), Trace{"read_text_lines(text\\props)"});
    EXPECT_EQ(host.count("load_sound_bank"), 0u);
    EXPECT_EQ(s.questions_done, 0);
    EXPECT_EQ(s.phase, Phase::Announce);
    EXPECT_TRUE(s.first_question);
}

TEST_F(Trivia, a_question_is_announced_read_counted_down_and_judged)
{
    // Question index 3 has the voice "question4", because the voices are numbered from 1.
    host.random_queue = {0, 3};  // greeting, question 4
    scene.enter(host);
    scene.update(host, 16);
    EXPECT_EQ(b.lines[1], (SceneTextLine{"g29", 231, true, false}));
    EXPECT_EQ(b.message_time, 3000.0f);
    EXPECT_EQ(s.phase, Phase::Asking);
    // The line stands at y 231, and the message offset moves it down by 50 while the question is
    // announced.
    EXPECT_EQ(hud()[0].y, 281);  // the announcement sits 50 pixels low

    host.clear_calls();
    // The announcement stays for 3000 ms, so the voice comes only after a good number of frames.
    until([&] { return host.count("say_line") > 0; });
    EXPECT_EQ(host.trace_without({"find_object", "bars_request_pending", "dialog_open", "dialog_answer",
                                  "item_popup_open", "generic_text", "progress"}),
              (Trace{"say_line(question4, zrtriv, triviabot)", "play_char_anim(1, ask, 0)",
                     "play_sound(ask, triviabot, false)"}));
    // That is 3.2 seconds, enough to move the clock by three ticks if it were running.
    frames(200);  // the clock waits for the voice
    EXPECT_EQ(s.answer_time, 13.0f);
    EXPECT_EQ(s.countdown, 11);
    EXPECT_EQ(hud(), (Items{left_item("q3", 5, 363), {"g19 1 of 10", 0, 5, 10501, 0, HudAlign::Centre}}));

    // Ends the wait for the voice: the clock drops from 13 to 11 at once. The name is matched
    // whatever its case.
    scene.talk_ended(host, "TRIVIABOT");
    EXPECT_EQ(s.answer_time, 11.0f);
    EXPECT_EQ(host.object_named("triviabot")->char_anim, "idle1");
    host.clear_calls();
    // Takes the clock from 11 to 10.984, just below the tick, so the countdown turns to 10, the
    // thinking music starts and the sign for 10 appears.
    scene.update(host, 16);
    EXPECT_EQ(s.countdown, 10);
    EXPECT_EQ(host.trace_of({"play_sound", "restart_anim"}),
              (Trace{"play_sound(thinking, trivia, true)", "restart_anim(4)"}));
    EXPECT_FALSE(host.object_named("sign10")->hidden);

    // The second row starts at y 386 + 23 = 409, so 410 lies just inside it.
    click(100, 410);  // answer 2, at once: full points
    EXPECT_EQ(s.selected_answer, 1);
    EXPECT_EQ(s.points, 100);

    // Wrong answers drop at the ticks from 7, 4 and 1, with a sizzle but for the last.
    host.clear_calls();
    // The right answer, index 1, is never dropped, so after three ticks it is the only one left.
    until([&] { return s.phase == Phase::Result; });
    EXPECT_EQ(s.answer_enabled, (std::array<bool, 4>{false, true, false, false}));
    EXPECT_EQ(std::count_if(host.calls.begin(), host.calls.end(),
                            [](const HostCall& c) { return c.args.starts_with("sizzle"); }),
              2);
    EXPECT_EQ(s.questions_done, 1);
    // A count of 999 marks a question answered right, which puts it behind all those with a lower
    // count when the next one is drawn.
    EXPECT_EQ(s.questions[3].times_asked, 999);
    EXPECT_EQ(b.lines[1].text, "g31");
    EXPECT_EQ(b.float_text, "+100");
    EXPECT_FALSE(host.sound_playing("thinking"));
    EXPECT_TRUE(host.object_named("lights1")->hidden);
    EXPECT_FALSE(host.object_named("right")->hidden);
    // Looked up by name and not compared as a whole list, since the frames since the click also
    // played other sounds.
    const Trace sounds = host.trace_of({"play_sound"});
    EXPECT_NE(std::find(sounds.begin(), sounds.end(), "play_sound(3ding, trivia, false)"), sounds.end());
    EXPECT_NE(std::find(sounds.begin(), sounds.end(), "play_sound(5right, trivia, false)"), sounds.end());

    // The points count into the score, one every 20 ms; the "+100" drifts up and left meanwhile.
    EXPECT_EQ(hud()[1], left_item("+100", 250, 220));
    // Four frames of 25 ms count 4 points, not 100 / 20 = 5: each of these frames adds one point,
    // and the text moves one pixel left and one up with it.
    frames(4, 25);
    EXPECT_EQ(b.score, 4);
    EXPECT_EQ(b.float_x, 246);
    EXPECT_EQ(b.float_y, 216);
    // The result stays until the points are all in the score, so the next question cannot begin in
    // the middle of the count.
    until([&] { return s.points == 0; });
    EXPECT_EQ(b.score, 100);
    EXPECT_EQ(s.phase, Phase::Result);

    // The result message over, the next question is announced.
    until([&] { return s.phase != Phase::Result; });
    EXPECT_TRUE(host.object_named("right")->hidden);
    scene.update(host, 16);
    EXPECT_EQ(b.lines[1].text, "g30");
}

TEST_F(Trivia, points_fall_with_the_clock_and_follow_the_last_choice)
{
    scene.enter(host);
    s.phase = Phase::Asking;
    struct Case {
        float clock;
        int16_t countdown;
        int16_t answer;
        int16_t points;
    };
    // The points are ten times the seconds left, without the fraction and at most 100: 10.99 gives
    // 100, 4.95 gives 49 and 1.05 gives 10. The second and third rows are the same, so the third
    // click repeats a choice.
    for (const Case& c : {Case{10.99f, 10, 0, 100}, {4.95f, 5, 2, 49}, {4.95f, 5, 2, 49}, {1.05f, 1, 3, 10}}) {
        host.clear_calls();
        s.answer_time = c.clock;
        s.countdown = c.countdown;
        // A value no choice can produce, so it shows whether the click worked out the points
        // again.
        s.points = -7;  // a repeated choice leaves everything as it is
        const int16_t before = s.selected_answer;
        // The rows are 23 pixels apart from y 386, so answer 3 is clicked at 455, the top line of
        // its row.
        click(300, 386 + 23 * c.answer);
        EXPECT_EQ(s.selected_answer, c.answer);
        EXPECT_EQ(s.points, before == c.answer ? -7 : c.points) << c.clock;
        EXPECT_EQ(host.count("play_sound"), before == c.answer ? 0u : 1u);
    }
}

TEST_F(Trivia, clicks_and_keys_choose_only_offered_answers_inside_the_rows)
{
    scene.enter(host);
    struct Case {
        int32_t x, y;
        int16_t countdown;
        std::array<bool, 4> enabled;
        int16_t chosen;
    };
    const std::array<bool, 4> all{true, true, true, true};
    // A row is 18 pixels high and takes x from 25 to 599. The first covers y 386 to 403, the next
    // starts at 409, and 404 to 408 between them chooses nothing. The last two cases click inside
    // a row: one while the countdown is still 11, the other on an answer that has dropped out.
    for (const Case& c : {Case{25, 386, 10, all, 0},
                          {599, 403, 10, all, 0},
                          {24, 390, 10, all, -1},
                          {600, 390, 10, all, -1},
                          {100, 404, 10, all, -1},
                          {100, 408, 10, all, -1},
                          {100, 409, 10, all, 1},
                          {100, 449, 10, all, 2},
                          {100, 472, 10, all, 3},
                          {100, 473, 10, all, -1},
                          {100, 390, 11, all, -1},
                          {100, 440, 3, {1, 1, 0, 1}, -1}}) {
        s.phase = Phase::Asking;
        // Reset for each case, so a refused click shows as -1 and not as the choice of the case
        // before.
        s.selected_answer = -1;
        s.countdown = c.countdown;
        s.answer_enabled = c.enabled;
        s.answer_time = 5;
        click(c.x, c.y);
        EXPECT_EQ(s.selected_answer, c.chosen) << c.x << "," << c.y << " countdown " << c.countdown;
    }

    // Keys follow the same rules as clicks: '3' names the dropped answer, '5' names none, and '1'
    // comes while the countdown is 11, so none of them changes the choice.
    s.answer_enabled = {true, true, false, true};
    s.countdown = 10;
    s.selected_answer = -1;
    key('3');
    EXPECT_EQ(s.selected_answer, -1);
    key('4');
    EXPECT_EQ(s.selected_answer, 3);
    key('5');
    EXPECT_EQ(s.selected_answer, 3);
    s.countdown = 11;
    key('1');
    EXPECT_EQ(s.selected_answer, 3);

    // While a message is up the first click or key only takes it away.
    b.message_time = 500;
    b.lines[1].visible = true;
    // At 8 the answers are offered, so it is the message alone that keeps the key '1' from
    // choosing.
    s.countdown = 8;
    key('1');
    EXPECT_EQ(s.selected_answer, 3);
    EXPECT_EQ(b.message_time, 0.0f);
    EXPECT_FALSE(b.lines[1].visible);

    // Enter presses the action key, then clicks nowhere.
    host.clear_calls();
    key(13, kEnterKind);
    EXPECT_EQ(host.player_operations, 1u);
    EXPECT_EQ(s.selected_answer, 3);
}

TEST_F(Trivia, a_running_tally_keeps_its_message_up)
{
    scene.enter(host);
    s.phase = Phase::Result;
    // Points still waiting to be counted are what holds the message: with 30 left the click is
    // ignored, with 0 the same click takes the message away.
    s.points = 30;
    b.message_time = 2000;
    b.lines[1].visible = true;
    click(300, 300);
    EXPECT_EQ(b.message_time, 2000.0f);
    s.points = 0;
    click(300, 300);
    EXPECT_EQ(b.message_time, 0.0f);
}

TEST_F(Trivia, right_answers_speak_by_their_points_and_area)
{
    struct Case {
        const char* scene;
        int16_t points;
        Trace sounds;
    };
    // The points fall into bands, each tested at an edge: 100 gives 5right, 81 to 99 give 4right,
    // 61 to 80 give 3right, 41 to 60 give 2right and the rest 1right. The kf area adds a monkey
    // sound, which changes at 100, between 61 and 99, and at 60.
    for (const Case& c : {Case{"zrtriv01", 100, {"3ding", "5right"}},
                          {"zrtriv01", 81, {"3ding", "4right"}},
                          {"zrtriv01", 80, {"3ding", "3right"}},
                          {"zrtriv01", 41, {"3ding", "2right"}},
                          {"zrtriv01", 40, {"3ding", "1right"}},
                          {"kftriv01", 100, {"3ding", "5right", "lotsofmonkeys"}},
                          {"kftriv01", 99, {"3ding", "4right", "afewmonkeys2"}},
                          {"kftriv01", 61, {"3ding", "3right", "afewmonkeys"}},
                          {"kftriv01", 60, {"3ding", "2right", "onemonkey"}},
                          {"kftriv01", 0, {"3ding", "1right", "onemonkey"}}}) {
        Round t(c.scene);
        t.scene.enter(t.host);
        // Replaced after enter, which would load the file's questions over it. With a single
        // question, index 0 is certain and its key is known.
        t.s.questions = {question("B")};
        t.s.current_question = 0;
        t.s.points = c.points;
        t.host.clear_calls();
        t.judge_next_frame(1);
        Trace sounds;
        for (const HostCall& call : t.host.calls) {
            // The sound's name is the part of the arguments before the first comma.
            const std::string name = call.args.substr(0, call.args.find(','));
            // Keeps the sounds from the quiz's own banks. The reactions come from the banks of the
            // characters, and the thinking music is left out below because it does not depend on
            // the points.
            const bool round_sound =
                call.args.find(", trivia,") != std::string::npos || call.args.find(", kftriv,") != std::string::npos;
            if (call.name == "play_sound" && round_sound && name != "thinking") sounds.push_back(name);
        }
        EXPECT_EQ(sounds, c.sounds) << c.scene << " " << c.points;
        EXPECT_EQ(t.b.float_text, fmt::format("+{}", c.points));
    }
}

TEST_F(Trivia, reactions_come_from_qj_or_the_areas_host_and_end_with_the_quiz_master)
{
    struct Case {
        const char* scene;
        bool right;
        // After the dropped answer comes the choice of speaker, 0 for qj and 1 for the area's
        // host, and then the line. A right answer with qj takes one more draw, between qjgood and
        // qjlaugh: 0, 0, 1, 3 ends at qjlaugh4. A host with a single line draws no line at all, so
        // those rows stop after two.
        std::deque<uint32_t> draws;  // the dropped answer's, then the reaction's
        const char* line;
    };
    const Case cases[] = {
        {"zrtriv01", true, {0, 0, 0, 4}, "say_line(qjgood5, qj, qj)"},
        {"dgtriv01", true, {0, 0, 1, 3}, "say_line(qjlaugh4, qj, qj)"},
        {"zrtriv01", true, {0, 1, 2}, "say_line(porviclaugh02, porv, porvtriv)"},
        {"kftriv01", true, {0, 1, 1}, "play_sound(glimpcomment2, glimp, false)"},
        {"cbtriv01", true, {0, 1}, "say_line(tamselcomment8, tamsel, tamsel)"},
        {"bctriv01", false, {0, 0, 8}, "say_line(qjbad9, qj, qj)"},
        {"zrtriv01", false, {0, 1, 1}, "say_line(porvicbad05, porv, porvtriv)"},
        {"kftriv01", false, {0, 1, 2}, "play_sound(glimppain4, glimp, false)"},
        {"bctriv01", false, {0, 1, 0}, "say_line(oskelcomment5, oskel, oskeltriv)"},
        {"dgtriv01", false, {0, 1}, "say_line(vrillscomment3, vrills, vrills)"},
    };
    for (const Case& c : cases) {
        Round t(c.scene);
        t.scene.enter(t.host);
        t.s.current_question = 0;
        t.s.questions = {question("B")};
        t.host.random_queue = c.draws;
        t.host.clear_calls();
        // Answer 1 is right for the key "B" and 2 is wrong. The first draw drops answer 0 in both
        // cases, so the chosen one is still there when it is judged.
        t.judge_next_frame(c.right ? 1 : 2);
        Trace lines;
        for (const HostCall& call : t.host.calls) {
            const bool round_sound =
                call.args.find(", trivia,") != std::string::npos || call.args.find(", kftriv,") != std::string::npos;
            // The kf host reacts with play_sound and not say_line, so sounds outside the quiz's
            // banks have to be kept as well.
            if (call.name == "say_line" || (call.name == "play_sound" && !round_sound)) lines.push_back(call.text());
        }
        const std::string bot = c.right ? "say_line(yes, triviabot, triviabot)" : "say_line(no, triviabot, triviabot)";
        EXPECT_EQ(lines, (Trace{c.line, bot})) << c.scene << (c.right ? " right" : " wrong");
        // Values left over would mean that fewer draws were made than the row lists, and that its
        // line came out by chance.
        EXPECT_TRUE(t.host.random_queue.empty()) << c.scene;
    }
}

TEST_F(Trivia, a_key_line_naming_no_answer_makes_every_choice_wrong_and_shows_no_answer)
{
    struct Case {
        std::string key;
        std::optional<int16_t> right;
    };
    // The letter counts in either case, and a line break after it is ignored. "E" lies one past
    // the last answer, while "@" comes just before "A" and would work out to -1, the value for no
    // choice made.
    for (const Case& c : {Case{"a", 0}, {"b", 1}, {"B", 1}, {"D\r\n", 3}, {"E", {}}, {"", {}}, {"@", {}}}) {
        // Starts at -1, so that a round without any choice is judged too, and must not pass as
        // right for a key that names no answer.
        for (int16_t choice = -1; choice < 4; ++choice) {
            Round t;
            t.scene.enter(t.host);
            t.s.questions = {question(c.key)};
            t.s.current_question = 0;
            t.judge_next_frame(choice);
            // An empty optional equals no number, so for a key without an answer the comparison is
            // false for all five choices.
            EXPECT_EQ(t.s.last_right, c.right == choice) << "key '" << c.key << "' choice " << choice;
            EXPECT_EQ(t.s.questions[0].times_asked, c.right == choice ? 999 : 1);
        }
        Round t;
        t.scene.enter(t.host);
        t.s.questions = {question(c.key)};
        t.s.current_question = 0;
        t.s.phase = Phase::Result;
        // With a key that names no answer, choice 0 is still selected, to show that a selected
        // answer alone does not bring a row onto the result screen.
        t.s.selected_answer = c.right.value_or(0);
        t.b.blink_phase = true;
        Items expected;
        if (c.right) {
            const auto r = static_cast<size_t>(*c.right);
            expected.push_back(left_item(fmt::format("{}. {}", r + 1, t.s.questions[0].lines[r + 1]), 25,
                                         386 + 23 * static_cast<int32_t>(r), 1));
        }
        expected.push_back(left_item("q", 5, 363));
        EXPECT_EQ(t.hud(), expected) << "key '" << c.key << "'";
    }
}

TEST_F(Trivia, the_asking_hud_shows_the_offered_answers_the_question_and_the_count)
{
    scene.enter(host);
    s.current_question = 2;
    s.phase = Phase::Asking;
    s.countdown = 11;
    // Two questions done make this the third, and the tab at the end of the generic line does not
    // show in "Question 3 of 10".
    s.questions_done = 2;
    host.generic_lines[19] = "Question \t";
    EXPECT_EQ(hud(), (Items{left_item("q2", 5, 363), {"Question 3 of 10", 0, 5, 10501, 0, HudAlign::Centre}}));

    s.countdown = 6;
    // A dropped answer leaves its row empty and the others stay where they are: answer 3 is still
    // drawn at y 386 + 2 * 23 = 432.
    s.answer_enabled = {true, false, true, true};
    s.selected_answer = 2;
    // The selected answer is highlighted only in this half of the blinking.
    b.blink_phase = true;
    const Items answers{left_item("1. a21", 25, 386), left_item("3. a23", 25, 432, 1), left_item("4. a24", 25, 455)};
    Items expected = answers;
    expected.push_back(left_item("q2", 5, 363));
    expected.push_back({"Question 3 of 10", 0, 5, 10501, 0, HudAlign::Centre});
    EXPECT_EQ(hud(), expected);

    // While a script runs, the answers and the count disappear and the question alone stays.
    host.script_is_running = true;
    host.question_answer = 1;
    EXPECT_EQ(hud(), Items{left_item("q2", 5, 363)});

    // Pending bars empty the HUD altogether, and so does having no current question, tried just
    // after this.
    host.bars_pending = true;
    EXPECT_TRUE(hud().empty());
    host.bars_pending = false;
    s.current_question.reset();
    EXPECT_TRUE(hud().empty());
}

TEST_F(Trivia, the_least_asked_questions_come_first)
{
    scene.enter(host);
    // Five questions, so a drawn value counts modulo 5. The values 0, 1, 2 and 4 name questions
    // asked more often and are drawn again; 8 names question 3, the one with the lowest count.
    s.questions = std::vector<Question>(5, question("A"));
    for (Question& q : s.questions) q.times_asked = 999;
    s.questions[3].times_asked = 1;
    s.phase = Phase::Result;
    s.questions_done = 1;
    // Marks both prizes as dealt with, so the result goes straight on to the next question.
    s.prizes_handled = 2;
    host.random_queue = {0, 1, 2, 4, 8, 0};
    scene.update(host, 16);
    EXPECT_EQ(s.current_question, 3u);
    // The final 0 is still in the queue, so drawing stopped as soon as a question was accepted.
    EXPECT_EQ(host.random_queue, std::deque<uint32_t>{0});
    EXPECT_EQ(s.phase, Phase::Announce);

    // With all counts equal again, every question is among the least asked and the first value
    // drawn is taken.
    for (Question& q : s.questions) q.times_asked = 999;
    s.phase = Phase::Result;
    host.random_queue = {2};
    scene.update(host, 16);
    EXPECT_EQ(s.current_question, 2u);
}

TEST_F(Trivia, prizes_at_250_and_500_each_wait_for_their_popup)
{
    // The object's name counts from 1 and the item slot from 0, so prop14 belongs to slot 13.
    const ObjectId prop14 = host.add_object({.name = "prop14", .hidden = true});
    scene.enter(host);
    s.phase = Phase::Result;
    // Fewer than ten, so the round goes on after each result and does not end by its number of
    // questions.
    s.questions_done = 4;
    b.score = 249;
    scene.update(host, 16);
    EXPECT_EQ(s.phase, Phase::Announce);  // no prize yet: the next question
    EXPECT_TRUE(host.popups.empty());

    s.phase = Phase::Result;
    b.score = 250;
    scene.update(host, 16);
    EXPECT_EQ(host.popups, (std::vector<FakeHost::Popup>{{0, 13, false}}));
    EXPECT_EQ(host.progress_block.areas[0].item_flags[13], 1);
    EXPECT_FALSE(host.object(prop14)->hidden);
    EXPECT_TRUE(b.round_over);

    // The round waits as long as the popup is open, here for 50 frames, and goes on in the first
    // frame after it closes.
    host.item_popup_is_open = true;
    frames(50);
    EXPECT_TRUE(b.round_over);
    host.item_popup_is_open = false;
    scene.update(host, 16);
    EXPECT_FALSE(b.round_over);
    EXPECT_TRUE(host.object(prop14)->hidden);
    EXPECT_EQ(b.item_object, std::nullopt);
    EXPECT_EQ(s.phase, Phase::Announce);  // back in the result, then on to the next question

    s.phase = Phase::Result;
    // One point short of the second prize. The first is not given again, although 499 is above 250
    // as well.
    b.score = 499;
    scene.update(host, 16);
    EXPECT_EQ(host.popups.size(), 1u);
    s.phase = Phase::Result;
    b.score = 500;
    scene.update(host, 16);
    EXPECT_EQ(host.popups.back(), (FakeHost::Popup{0, 14, false}));
    EXPECT_EQ(s.prizes_handled, 2);
    EXPECT_EQ(b.collected, 2);
}

TEST_F(Trivia, a_replayed_round_with_both_prizes_owned_praises_each_once_and_plays_on)
{
    // Both items are owned before the round, so reaching 250 and 500 brings a message for each in
    // place of a popup, and nothing is added to the collected count.
    host.progress_block.areas[0].item_flags[13] = 1;
    host.progress_block.areas[0].item_flags[14] = 1;
    scene.enter(host);
    s.phase = Phase::Result;
    s.questions_done = 10;
    // Above both limits at once, so the two prizes are handled one after the other before the
    // tenth question counts as the end.
    b.score = 600;
    until([&] { return s.phase == Phase::Won; });
    EXPECT_TRUE(host.popups.empty());
    EXPECT_EQ(std::count_if(host.calls.begin(), host.calls.end(),
                            [](const HostCall& c) { return c.text() == "generic_text(22)"; }),
              2);  // "round 2" and "round 3" praise, once each
    EXPECT_EQ(b.collected, 0);
    EXPECT_EQ(host.flow_steps, Trace{"script zrtriv01 zrload01"});
}

TEST_F(Trivia, ten_questions_below_500_lose_and_ask_to_play_again)
{
    Round t("cbtriv01");
    t.scene.enter(t.host);
    t.s.phase = Phase::Result;
    t.s.questions_done = 10;
    // The first prize is marked as dealt with because 499 is past its 250 points; only the missing
    // 500 decides the round.
    t.s.prizes_handled = 1;
    t.b.score = 499;
    t.scene.update(t.host, 16);
    EXPECT_EQ(t.s.phase, Phase::Lost);
    EXPECT_EQ(t.b.lines[1], (SceneTextLine{"g5", 231, true, false}));
    EXPECT_TRUE(t.host.dialogs.empty());
    // The question whether to play again waits for the losing message to run out. The following
    // 100 frames show that it is asked only once.
    t.until([&] { return !t.host.dialogs.empty(); });
    EXPECT_EQ(t.host.dialogs, Trace{"g16"});
    EXPECT_TRUE(t.host.bars_half_requested);
    EXPECT_TRUE(t.b.game_over && t.b.result_recorded);
    t.frames(100);
    EXPECT_EQ(t.host.dialogs.size(), 1u);

    t.host.clear_calls();
    t.scene.quit_with_comment(t.host);
    EXPECT_EQ(t.host.trace(),
              (Trace{"play_sound(tamseloh, tamsel, false)", "queue_flow_step(script trans5 cbload01)"}));
    t.host.clear_calls();
    t.scene.restart_with_comment(t.host);
    EXPECT_EQ(t.host.trace(), (Trace{"play_sound(tamselcomment8, tamsel, false)", "scene_name()",
                                     "queue_flow_step(script trans6 cbtriv01)"}));
}

TEST_F(Trivia, ten_questions_with_500_win_and_go_on_by_the_story_option)
{
    struct Case {
        const char* scene;
        bool story;
        const char* step;
    };
    for (const Case& c :
         {Case{"zrtriv01", false, "script zrtriv01 zrload01"}, {"bctriv01", true, "script bctriv01 bcmgct01"}}) {
        Round t(c.scene);
        t.host.set_story(c.story);
        // The bc area's host is an object of another name than the one Round provides, so it is
        // added before the scene is entered.
        t.host.add_object({.name = "oskeltriv"});
        t.scene.enter(t.host);
        t.b.mode = SceneMode::Rounds;
        t.s.phase = Phase::Result;
        t.s.questions_done = 10;
        t.s.prizes_handled = 2;
        t.b.score = 500;
        t.host.clear_calls();
        // The win is recorded and the next script queued in this one frame, without waiting for a
        // message. The 400 frames at the end make sure that it is not queued a second time.
        t.scene.update(t.host, 16);
        EXPECT_EQ(t.s.phase, Phase::Won);
        EXPECT_EQ(t.host.flow_steps, Trace{c.step});
        EXPECT_EQ(t.host.object_named("qj")->char_anim, "win");
        EXPECT_EQ(t.host.count("object_command"), 1u);
        EXPECT_TRUE(t.b.result_recorded);
        // Index 3 is the quiz's game number, the same that scene->base().game reports.
        EXPECT_EQ(t.host.progress_block.areas[t.b.area].best_score[3], 500);
        EXPECT_EQ(t.scene.message_offset(), 100);
        t.frames(400);
        EXPECT_EQ(t.host.flow_steps.size(), 1u);
    }
}

TEST_F(Trivia, finish_jumps_to_the_end_of_the_round)
{
    scene.enter(host);
    // A round finished as won still passes through the prizes, which is why both popups turn up
    // before it ends.
    scene.finish(host, true);
    EXPECT_TRUE(scene.finished());
    until([&] { return s.phase == Phase::Won; });
    EXPECT_EQ(host.popups.size(), 2u);

    Round lost;
    lost.scene.enter(lost.host);
    // A score above the first prize's 250, to show that finishing as lost sets it back to 0 and
    // gives no prize.
    lost.b.score = 320;
    lost.scene.finish(lost.host, false);
    lost.until([&] { return lost.s.phase == Phase::Lost; });
    EXPECT_TRUE(lost.host.popups.empty());
    EXPECT_EQ(lost.b.score, 0);
}

TEST_F(Trivia, a_question_voice_that_will_not_play_is_tried_once_per_question)
{
    host.say_line_starts = false;
    scene.enter(host);
    until([&] { return s.phase == Phase::Asking; });
    b.message_time = 0;
    host.clear_calls();
    // These frames make 2.08 seconds and take the clock from 13 to 10.92. It has to run down by
    // itself, since a voice that never started cannot report its end.
    frames(130);  // just over two seconds: the clock runs from 13 to 11
    EXPECT_EQ(s.countdown, 10);
    EXPECT_EQ(host.trace_of({"say_line"}),
              Trace{fmt::format("say_line(question{}, zrtriv, triviabot)", *s.current_question + 1)});
    EXPECT_EQ(host.trace_of({"play_char_anim"}), Trace{"play_char_anim(1, ask, 1)"});
    EXPECT_EQ(std::count_if(host.calls.begin(), host.calls.end(),
                            [](const HostCall& c) { return c.text() == "play_sound(ask, triviabot, false)"; }),
              1);

    // Waits for the second question to be asked and then counts afresh, so the one call found
    // belongs to that question.
    until([&] { return s.phase == Phase::Asking && s.questions_done == 1; });
    host.clear_calls();
    frames(400);
    EXPECT_EQ(host.count("say_line"), 1u);  // the next question tries again
}

TEST_F(Trivia, without_questions_the_round_still_runs_to_its_end)
{
    // Cleared before enter, which then finds no file and leaves the list of questions empty.
    host.text_files.clear();
    host.say_line_starts = false;
    scene.enter(host);
    EXPECT_TRUE(s.questions.empty());
    // At 6 the tick from 7 has passed, so one answer has dropped out even without a question to
    // take the right one from.
    until([&] { return s.countdown == 6; });
    EXPECT_EQ(host.trace_of({"say_line"}).back(), "say_line(question1, zrtriv, triviabot)");
    EXPECT_EQ(std::count(s.answer_enabled.begin(), s.answer_enabled.end(), true), 3);
    EXPECT_FALSE(host.sound_playing("thinking"));  // no question, no thinking music
    EXPECT_TRUE(hud().empty());

    // The limit is raised to 200000 frames, because all ten questions are played out in full with
    // nobody answering.
    until([&] { return s.phase == Phase::Lost && !host.dialogs.empty(); }, 200000);
    EXPECT_EQ(s.questions_done, 10);
    EXPECT_EQ(b.score, 0);
}

TEST_F(Trivia, the_tally_stops_at_the_score_cap)
{
    scene.enter(host);
    s.phase = Phase::Result;
    s.prizes_handled = 2;
    // With all 100 points added the score would be 32090. The points are still counted down to 0,
    // so the result comes to its end although the score has stopped rising.
    b.score = 31990;
    s.points = 100;
    until([&] { return s.points == 0; });
    EXPECT_EQ(b.score, kMaxScore);
}

TEST_F(Trivia, the_shared_scene_operations_stay_as_every_scene_has_them)
{
    scene.enter(host);
    host.clear_calls();
    scene.restart(host);
    EXPECT_EQ(host.flow_steps, Trace{"script trans6 zrtriv01"});
    b.lives = 1;
    scene.lose_life(host);
    EXPECT_EQ(b.lives, 0);
    EXPECT_FALSE(scene.finished());  // the round ends by its questions, not by lives
    EXPECT_FALSE(scene.input_blocked(host));
    // The smallest rest of a message is enough to block input.
    b.message_time = 0.1f;
    EXPECT_TRUE(scene.input_blocked(host));
}

}  // namespace
}  // namespace vask
