/*
 * Plays a quiz round of ten questions as a phase machine that update drives. Announce puts up a
 * message, Asking voices the question and counts down, and judge moves on to Result, where the
 * points are tallied into the score. show_result then hands out a prize, draws the next question
 * or ends the round as Lost or Won. Input only stores a choice and its points; nothing is judged
 * until the countdown reaches 0. enter has to run first, since it loads the questions and draws
 * the first one.
 */
#include "logic/scenes/trivia.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <limits>
#include <utility>

#include "base/arith.hpp"
#include "base/text.hpp"
#include "logic/base.hpp"
#include "logic/hud.hpp"
#include "logic/random_draw.hpp"

namespace vask {

namespace {

constexpr int16_t kQuestionsPerRound = 10;
constexpr int16_t kFirstPrizeScore = 250;
constexpr int16_t kWinScore = 500;
constexpr int16_t kCountdownStart = 11;
constexpr float kClockStart = 13.0f;  // s; the question voice holds it above 11
constexpr float kClockAfterVoice = 11.0f;
constexpr float kTallyStep = 0.02f;  // s per tallied point
constexpr int32_t kAnswerX = 25;
constexpr std::array<int32_t, 4> kAnswerY = {386, 409, 432, 455};  // each row is 18 pixels high
constexpr int32_t kDepth = 10100;

// trivia_config returns the row at the index of the matching name in kConfigNames, so both tables
// must keep the same order.
constexpr std::array<TriviaConfig, 5> kConfigs = {{
    {"zrtriv", "props", "porvriv", {13, 14}, 0},
    {"kftriv", "gear", "glimp", {11, 14}, 1},
    {"bctriv", "gadgets", "oskeltriv", {8, 9}, 2},
    {"dgtriv", "booty", "vrills", {13, 14}, 3},
    {"cbtriv", "parts", "tamsel", {7, 11}, 4},
}};
constexpr std::array<std::string_view, 5> kConfigNames = {"zrtriv01", "kftriv01", "bctriv01", "dgtriv01", "cbtriv01"};

constexpr std::array<std::string_view, 5> kHostBanks = {"porv", "glimp", "oskel", "vrills", "tamsel"};
// Indexed by area like kHostBanks. An empty entry makes trivia_host_act play a plain sound instead
// of a line spoken by an actor.
constexpr std::array<std::string_view, 5> kHostActors = {"porvtriv", "", "oskeltriv", "vrills", "tamsel"};

uint8_t trivia_lit(bool on)
{
    return on ? 1 : 0;
}

// Objects the scene lacks are passed over.
void show_object(EngineHost& host, std::string_view name)
{
    if (const std::optional<ObjectId> o = host.find_object(name))
        if (host.object_hidden(*o)) host.set_object_hidden(*o, false);
}

void hide_object_if_shown(EngineHost& host, std::string_view name)
{
    if (const std::optional<ObjectId> o = host.find_object(name))
        if (!host.object_hidden(*o)) host.set_object_hidden(*o, true);
}

void restart_named_anim(EngineHost& host, std::string_view name)
{
    if (const std::optional<ObjectId> o = host.find_object(name)) host.restart_anim(*o);
}

void char_anim(EngineHost& host, std::string_view object, std::string_view anim, float count)
{
    if (const std::optional<ObjectId> o = host.find_object(object)) host.play_char_anim(*o, anim, count);
}

// The answer row under a click: y 386-403, 409-426, 432-449, 455-472.
std::optional<int16_t> answer_row(int32_t y)
{
    // The rows are 23 pixels apart but 18 high, so a click in a gap, such as y 405, picks nothing.
    for (size_t i = 0; i < kAnswerY.size(); ++i)
        if (y >= kAnswerY[i] && y <= kAnswerY[i] + 17) return static_cast<int16_t>(i);
    return std::nullopt;
}

// The points come from the time left at the choice, so a faster answer earns a higher voice: 75
// points give "3right", and 40 or fewer give "1right".
std::string_view right_voice(int16_t points)
{
    if (points == 100) return "5right";
    if (points >= 81 && points <= 99) return "4right";
    if (points >= 61 && points <= 80) return "3right";
    if (points >= 41 && points <= 60) return "2right";
    return "1right";
}

std::string_view monkeys(int16_t points)
{
    if (points == 100) return "lotsofmonkeys";
    if (points >= 81 && points <= 99) return "afewmonkeys2";
    if (points >= 61 && points <= 80) return "afewmonkeys";
    return "onemonkey";
}

// The host's cheer after a right answer; draws one number in areas 0 to 3.
std::string_view host_cheer(EngineHost& host, int16_t area)
{
    static constexpr std::array<std::array<std::string_view, 3>, 4> kCheers = {{
        {"porvicgood01", "porvicgood02", "porviclaugh02"},
        {"glimpcomment1", "glimpcomment2", "glimpcomment7"},
        {"oskelyay", "oskellaugh2", "oskelcomment2"},
        {"vrillscomment5", "vrillscomment4", "vrillslaugh1"},
    }};
    if (area < 0 || area > 3) return "tamselcomment8";
    return kCheers[static_cast<size_t>(area)][host.host_random() % 3];
}

// The host's groan after a wrong answer.
std::string_view host_groan(EngineHost& host, int16_t area)
{
    // Areas 0 to 2 draw one random number; the others have a fixed line and draw none.
    switch (area) {
        case 0:
            return (host.host_random() & 1) == 0 ? "porvicbad02" : "porvicbad05";
        case 1: {
            static constexpr std::array<std::string_view, 3> kPain = {"glimppain2", "glimppain3", "glimppain4"};
            return kPain[host.host_random() % 3];
        }
        case 2:
            return (host.host_random() & 1) == 0 ? "oskelcomment5" : "oskelpain2";
        case 3:
            return "vrillscomment3";
        default:
            return "tamseloh";
    }
}

}  // namespace

std::optional<TriviaConfig> trivia_config(std::string_view scene_name)
{
    for (size_t i = 0; i < kConfigNames.size(); ++i)
        if (iequals(scene_name, kConfigNames[i])) return kConfigs[i];
    return std::nullopt;
}

void trivia_host_act(EngineHost& host, int16_t area, std::string_view sound)
{
    // The clamp keeps both table lookups in range: area -1 uses entry 0 and area 9 uses entry 4.
    const auto a = static_cast<size_t>(std::clamp<int16_t>(area, 0, 4));
    if (kHostActors[a].empty())
        host.play_sound(sound, kHostBanks[a], false);
    else
        host.say_line(sound, kHostBanks[a], kHostActors[a]);
}

void show_trivia_sign(EngineHost& host, int16_t old_sign, int16_t new_sign)
{
    // The old sign goes before the new one appears. A negative new_sign only hides, which is how
    // show_result clears the last sign.
    hide_object_if_shown(host, fmt::format("sign{}", old_sign));
    if (new_sign >= 0) show_object(host, fmt::format("sign{}", new_sign));
}

std::vector<std::array<std::string, 6>> collect_questions(const std::vector<std::string>& lines)
{
    // The integer division drops an incomplete last group: 20 lines make 3 groups, and the last 2
    // lines are ignored.
    std::vector<std::array<std::string, 6>> groups(lines.size() / 6);
    for (size_t i = 0; i < groups.size() * 6; ++i) groups[i / 6][i % 6] = lines[i];
    return groups;
}

// An unknown name gets a default TriviaConfig here; box_trivia_scene returns null for such a name
// before it constructs anything.
TriviaScene::TriviaScene(std::string_view name)
    : BasicSceneLogic(new_scene_base(trivia_config(name).value_or(TriviaConfig{}).area, 3))
{
    s_.lower_name = to_ascii_lower(name);
}

std::unique_ptr<SceneLogic> box_trivia_scene(std::string_view name)
{
    if (!trivia_config(name)) return nullptr;
    return std::make_unique<TriviaScene>(name);
}

std::unique_ptr<SceneLogic> new_trivia_logic(std::string_view name, int16_t, int16_t)
{
    return box_trivia_scene(name);
}

// ---- entering, choosing ----

void TriviaScene::enter(EngineHost& host)
{
    SceneBase& b = base_;
    // Entering a scene that has already started skips this block, so its questions keep their
    // times_asked counts and those answered right stay at the back of the draw.
    if (!b.started) {
        // Only the first two letters of the name choose the file: "kftriv01" reads
        // "text\kftrivia".
        const std::string file = fmt::format("text\\{}trivia", std::string_view(s_.lower_name).substr(0, 2));
        s_.questions = build_questions(collect_questions(host.read_text_lines(file)));
        if (const std::optional<TriviaConfig> config = trivia_config(s_.lower_name)) {
            host.load_sound_bank(config->prefix);
            host.load_sound_bank(config->item_kind);
            s_.host_name = std::string(config->host);
            b.area = config->area;
            b.item_slots = {config->prizes[0], config->prizes[1]};
        }
        host.load_sound_bank("triviabot");
        host.load_sound_bank("trivia");
        host.load_sound_bank("qj");
        b.game = 3;
    }

    s_.questions_done = 0;
    s_.phase = TriviaPhase::Announce;
    s_.first_question = true;
    s_.prizes_handled = 0;
    setup_hud_icons(b, host);

    if (const std::optional<ObjectId> bot = host.find_object("triviabot")) {
        for (std::string_view anim : {"ask", "yes", "no"}) host.load_char_anim(*bot, anim);
        const float zero[] = {0.0f};
        host.object_command(*bot, "field3b5", zero);
    }
    if (const std::optional<ObjectId> qj = host.find_object("qj"))
        for (std::string_view anim : {"win", "right", "wrong"}) host.load_char_anim(*qj, anim);
    if (const std::optional<ObjectId> quiz_host = host.find_object(s_.host_name))
        for (std::string_view anim : {"yes", "no", "cage"}) host.load_char_anim(*quiz_host, anim);

    host.say_line(host.host_random() % 2 == 1 ? "ready" : "ready2", "qj", "qj");
    // The first question is drawn before its announcement; later ones are drawn at the end of
    // show_result, so Asking never draws one itself.
    choose_question(host);
}

void TriviaScene::choose_question(EngineHost& host)
{
    // Without questions the clock still runs, so the round plays on to its end
    // instead of waiting in the first question forever.
    if (!s_.questions.empty()) {
        // Only questions asked the fewest times can be drawn: with counts 0, 0, 1 and 999 it is
        // one of the first two. A draw that yields nothing falls back to question 0.
        int16_t least = std::numeric_limits<int16_t>::max();
        for (const Question& q : s_.questions) least = std::min(least, q.times_asked);
        const auto n = static_cast<uint32_t>(s_.questions.size());
        const auto least_asked = [&](uint32_t i) { return s_.questions[i].times_asked <= least; };
        s_.current_question = draw_usable(host, n, least_asked).value_or(0);
    }
    s_.countdown = kCountdownStart;
    s_.answer_enabled = {true, true, true, true};
    // The clock starts above kClockAfterVoice because ask voices a question only while the clock
    // is over 11. If the voice fails, the clock runs from 13 and the first countdown step comes
    // after about two seconds.
    s_.answer_time = kClockStart;
    s_.question_voiced = false;
}

// ---- the frame ----

void TriviaScene::update(EngineHost& host, float dt)
{
    scene_base_update(*this, host, dt);
    SceneBase& b = base_;

    if (s_.phase == TriviaPhase::Result) {
        // The "+N" drifts up and to the left while its points count into the score.
        b.float_x = saturating_cast<int16_t>(static_cast<float>(b.float_x) - dt * 0.04f);
        b.float_y = saturating_cast<int16_t>(static_cast<float>(b.float_y) - dt * 0.04f);
        // While points remain, each frame ends here, so prizes and the next question wait for the
        // tally. This runs ahead of the message check below, so points count up even while a
        // message is on screen.
        if (s_.points != 0) {
            s_.tally_time += dt / 1000.0f;
            if (s_.tally_time > kTallyStep) {
                b.score = add_score(b.score, 1);
                // The time is reset rather than carried over, so at most one point counts per
                // frame. At 16 ms a frame the limit is passed every second frame, and 100 points
                // take about 3.2 seconds.
                s_.tally_time = 0;
                s_.points = wrapping_sub16(s_.points, 1);
            }
            return;
        }
    }

    if (b.round_over) {
        // A prize popup holds the round here. Once it closes, the prize object is hidden and the
        // phase returns to Result, so show_result runs again for the same question.
        if (host.item_popup_open()) return;
        if (const std::optional<ObjectId> prize = std::exchange(b.item_object, std::nullopt))
            host.set_object_hidden(*prize, true);
        b.round_over = false;
        s_.phase = TriviaPhase::Result;
    }

    // The phases below move only when no message, intro or bar request is in the way. That is how
    // the 3000 set in Announce delays the question.
    if (b.message_time > 0 || b.intro_time != 0 || host.bars_request_pending()) return;

    switch (s_.phase) {
        case TriviaPhase::Lost:
            // result_recorded lets the end dialog open only once, although Lost is visited again
            // on later frames.
            if (!b.result_recorded) {
                b.game_over = true;
                b.result_recorded = true;
                open_end_dialog(host);
            }
            break;
        case TriviaPhase::Announce:
            b.lines[1] = SceneTextLine{host.generic_text(s_.first_question ? 29 : 30), 231, true, false};
            s_.first_question = false;
            b.message_time = 3000;
            // -1 stands for no choice. Clearing it here keeps the previous question's answer from
            // being judged again.
            s_.selected_answer = -1;
            s_.phase = TriviaPhase::Asking;
            break;
        case TriviaPhase::Asking:
            ask(host, dt);
            break;
        case TriviaPhase::Result:
            show_result(host);
            break;
        case TriviaPhase::Won:
            break;
    }
}

void TriviaScene::ask(EngineHost& host, float dt)
{
    // A question voice that will not play is tried once, not every frame.
    if (!s_.question_reading && !s_.question_voiced && s_.answer_time > kClockAfterVoice) {
        s_.question_voiced = true;
        // Voice names count from 1, so question index 0 plays "question1".
        const size_t number = s_.current_question ? *s_.current_question + 1 : 1;
        const bool voiced =
            host.say_line(fmt::format("question{}", number), fmt::format("{}triv", area_code(base_.area)), "triviabot");
        // The clock stands still while this flag is set; talk_ended clears it when the triviabot
        // finishes speaking.
        if (voiced) s_.question_reading = true;
        char_anim(host, "triviabot", "ask", voiced ? 0.0f : 1.0f);
        host.play_sound("ask", "triviabot", false);
    }

    if (s_.answer_time < 0 || s_.question_reading) return;
    s_.answer_time -= dt / 1000.0f;
    // The countdown follows the clock down one step at a time: with countdown 10, nothing happens
    // at 10.3 seconds, and at 9.98 it becomes 9.
    if (s_.countdown <= 0 || s_.answer_time > static_cast<float>(s_.countdown)) return;

    // A second has passed.
    const int16_t old = s_.countdown;
    if (s_.current_question && !host.sound_playing("thinking")) {
        host.play_sound("thinking", "trivia", true);
        if (const std::optional<ObjectId> lights = host.find_object("lights1")) {
            if (host.object_hidden(*lights)) host.set_object_hidden(*lights, false);
            host.restart_anim(*lights);
        }
    }
    show_trivia_sign(host, old, static_cast<int16_t>(old - 1));
    s_.countdown = static_cast<int16_t>(old - 1);

    // A wrong answer disappears as the countdown reaches 6, 3 and 0, so with a valid key only the
    // correct one is left at the end. A dropped row that was already chosen stays chosen and is
    // still judged.
    if (old == 7 || old == 4 || old == 1) {
        const int16_t correct = correct_answer();
        bool droppable = false;
        for (int16_t r = 0; r < 4; ++r) droppable |= r != correct && s_.answer_enabled[static_cast<size_t>(r)];
        // The draw needs at least one wrong row still shown. Without this check its fallback of 0
        // could remove the correct answer.
        if (droppable) {
            const auto wrong_shown = [&](uint32_t r) {
                return static_cast<int16_t>(r) != correct && s_.answer_enabled[r];
            };
            s_.answer_enabled[draw_usable(host, 4, wrong_shown).value_or(0)] = false;
        }
        if (s_.countdown != 0) host.play_sound(fmt::format("sizzle{}", host.host_random() % 3 + 1), "trivia", false);
    }

    // Judging comes when the clock falls to 1 second, not 0, because the step from countdown 1 to
    // 0 happens there. The phase change in judge then stops further calls to ask.
    if (s_.countdown == 0) judge(host);
}

int16_t TriviaScene::correct_answer() const
{
    return s_.current_question ? s_.questions[*s_.current_question].answer : int16_t{-1};
}

void TriviaScene::judge(EngineHost& host)
{
    hide_object_if_shown(host, "lights1");
    host.stop_sound("thinking");
    s_.phase = TriviaPhase::Result;
    s_.questions_done = wrapping_add16(s_.questions_done, 1);

    // A key line naming no answer A-D makes every choice wrong, no choice included.
    bool right = s_.selected_answer == -1;
    if (s_.current_question) {
        const std::optional<size_t> answer = question_answer(s_.questions[*s_.current_question]);
        // Both sides must name a row: an unreadable key gives no answer, and a missing choice is
        // -1, which equals no row index.
        right = answer && s_.selected_answer == static_cast<int16_t>(*answer);
    }
    if (right) {
        // The draw takes the lowest count, so 999 holds this question back until no question with
        // a lower count is left.
        if (s_.current_question) s_.questions[*s_.current_question].times_asked = 999;
        right_steps(host);
    } else {
        // With no points the tally is skipped, and Result goes to show_result as soon as the
        // message is over.
        s_.points = 0;
        if (s_.current_question) {
            Question& q = s_.questions[*s_.current_question];
            q.times_asked = wrapping_add16(q.times_asked, 1);
        }
        wrong_steps(host);
    }
}

void TriviaScene::right_steps(EngineHost& host)
{
    SceneBase& b = base_;
    s_.right_count = wrapping_add16(s_.right_count, 1);
    s_.last_right = true;
    host.play_sound("3ding", "trivia", false);
    set_generic_text_line(b, host, 31, 1, 1, 3.5f, false);
    // The text is fixed before the tally counts s_.points down, so it shows the full award
    // throughout. The position is set anew because the previous drift moved it.
    b.float_text = fmt::format("+{}", s_.points);
    b.float_x = 250;
    b.float_y = 220;
    s_.tally_time = 0;
    host.play_sound(right_voice(s_.points), "trivia", false);
    if (b.area == 1) host.play_sound(monkeys(s_.points), "kftriv", false);
    restart_named_anim(host, "lights2");
    show_object(host, "right");

    // An even draw lets qj react, with one of 6 "qjgood" or 10 "qjlaugh" lines; an odd one gives
    // the reaction to the area's host. The triviabot says "yes" either way.
    if (host.host_random() % 2 == 0) {
        const std::string line = host.host_random() % 2 == 0 ? fmt::format("qjgood{}", host.host_random() % 6 + 1)
                                                             : fmt::format("qjlaugh{}", host.host_random() % 10 + 1);
        host.say_line(line, "qj", "qj");
        char_anim(host, "qj", b.area == 3 ? "right2" : "right", 2.0f);
    } else {
        if (const std::optional<ObjectId> quiz_host = host.find_object(s_.host_name)) {
            host.play_char_anim(*quiz_host, "yes", 1.0f);
            host.object_command(*quiz_host, "script_step_back", {});
        }
        trivia_host_act(host, b.area, host_cheer(host, b.area));
    }
    char_anim(host, "triviabot", "yes", 1.0f);
    host.say_line("yes", "triviabot", "triviabot");
}

void TriviaScene::wrong_steps(EngineHost& host)
{
    SceneBase& b = base_;
    s_.last_right = false;
    host.play_sound("buzz", "trivia", false);
    set_generic_text_line(b, host, 32, 1, 1, 3.5f, false);
    show_object(host, "wrong");
    restart_named_anim(host, "lights2");

    // The same split as in right_steps, with 9 "qjbad" lines for qj or a groan from the area's
    // host.
    if (host.host_random() % 2 == 0) {
        host.say_line(fmt::format("qjbad{}", host.host_random() % 9 + 1), "qj", "qj");
        char_anim(host, "qj", "wrong", 1.0f);
    } else {
        if (const std::optional<ObjectId> quiz_host = host.find_object(s_.host_name)) {
            host.play_char_anim(*quiz_host, "no", 1.0f);
            host.object_command(*quiz_host, "script_step_back", {});
        }
        trivia_host_act(host, b.area, host_groan(host, b.area));
    }
    char_anim(host, "triviabot", "no", 1.0f);
    host.say_line("no", "triviabot", "triviabot");
}

void TriviaScene::show_result(EngineHost& host)
{
    SceneBase& b = base_;
    hide_object_if_shown(host, "right");
    hide_object_if_shown(host, "wrong");
    show_trivia_sign(host, 0, -1);

    // The round counts its own prize goals: an item owned already opens no
    // popup and is not counted as collected, and must not be handed out again.
    const bool first = s_.prizes_handled == 0 && b.score >= kFirstPrizeScore;
    const bool second = s_.prizes_handled == 1 && b.score >= kWinScore;
    if (first || second) {
        const auto slot = static_cast<size_t>(s_.prizes_handled);
        s_.prizes_handled = static_cast<int16_t>(s_.prizes_handled + 1);
        b.round_over = true;
        collect_item(b, host, slot);
        // This Announce puts up no new question: round_over makes update wait for the popup and
        // then set Result again. The next pass checks the other goal before it ends the round or
        // draws a question.
        s_.phase = TriviaPhase::Announce;
        return;
    }

    // Prizes come first, so a goal reached on the tenth question is still paid out. A score that
    // began at 0 needs an average of 50 points over the ten questions to win.
    if (s_.questions_done >= kQuestionsPerRound) {
        if (b.score < kWinScore) {
            set_generic_text_line(b, host, 5, 1, 1, 3.5f, false);
            s_.phase = TriviaPhase::Lost;
            return;
        }
        char_anim(host, "qj", "win", 1.0f);
        if (const std::optional<ObjectId> quiz_host = host.find_object(s_.host_name))
            host.object_command(*quiz_host, "vt110", {});
        check_high_score(b, host);
        record_game_result(b, host);
        const std::string_view code = area_code(b.area);
        const bool story = host.game_var(0) != 0;
        // For the code "kf" this queues "script kftriv01 kfmgct01" in the story and "script
        // kftriv01 kfload01" otherwise. The Won phase then does nothing, so the step is queued
        // once.
        host.queue_flow_step(fmt::format("script {}triv01 {}{}", code, code, story ? "mgct01" : "load01"));
        s_.phase = TriviaPhase::Won;
        return;
    }

    s_.phase = TriviaPhase::Announce;
    choose_question(host);
}

// ---- input ----

bool TriviaScene::input_free(EngineHost& host) const
{
    // These are the conditions under which update lets the phases run, so an answer is accepted
    // only while the question is really being played.
    return base_.message_time <= 0 && base_.intro_time == 0 && !host.bars_request_pending();
}

void TriviaScene::choose_answer(EngineHost& host, int16_t answer)
{
    s_.selected_answer = answer;
    host.play_sound("clickselect", "interface", false);
    // 5.43 seconds left give 54 points, and anything from 10 seconds up gives 100. Changing the
    // answer later scores the smaller time left; the callers ignore a repeat of the same answer,
    // so it keeps its points.
    s_.points = std::min<int16_t>(saturating_cast<int16_t>(s_.answer_time * 10.0f), 100);
}

void TriviaScene::button_down(EngineHost& host, const InputEvent& event)
{
    if (s_.phase == TriviaPhase::Asking && input_free(host)) {
        // Answers open once the countdown reaches 10, the moment draw_hud starts to show them.
        if (event.x < 25 || event.x > 599 || s_.countdown > 10) return;
        const std::optional<int16_t> row = answer_row(event.y);
        if (!row || !s_.answer_enabled[static_cast<size_t>(*row)] || *row == s_.selected_answer) return;
        choose_answer(host, *row);
        return;
    }
    // The tally of a right answer runs to its end.
    if (s_.phase == TriviaPhase::Result && s_.points != 0) return;
    dismiss_message(*this, host);
}

void TriviaScene::key_down(EngineHost& host, const InputEvent& event)
{
    // Keys 1 to 4 match the numbers drawn before the answers and map to rows 0 to 3. The countdown
    // limit is the same as for clicks.
    if (s_.phase == TriviaPhase::Asking && input_free(host) && s_.countdown < kCountdownStart && event.code >= '1' &&
        event.code <= '4') {
        const auto answer = static_cast<int16_t>(event.code - '1');
        if (s_.answer_enabled[static_cast<size_t>(answer)] && answer != s_.selected_answer) choose_answer(host, answer);
    }
    if (scene_key_prelude(*this, host, event) != KeyStep::Action) return;
    host.player_action_key();
    // The position (-1, -1) lies left of the answer area, so an action key never picks an answer;
    // outside a question it dismisses a message, unless a tally is running.
    button_down(host, InputEvent{-1, -1, 0, 0});
}

void TriviaScene::talk_ended(EngineHost& host, std::string_view speaker)
{
    if (!iequals(speaker, "triviabot")) return;
    s_.question_reading = false;
    char_anim(host, "triviabot", "idle1", 0.0f);
    // The clock now equals the countdown of 11, so the next frame of ask steps to 10 and opens the
    // answers. Being no longer above 11, it also keeps the question from being voiced again.
    s_.answer_time = kClockAfterVoice;
}

// ---- the HUD ----

void TriviaScene::draw_hud(EngineHost& host, std::vector<HudDrawItem>& list)
{
    draw_scene_hud(*this, host, list);
    const SceneBase& b = base_;
    if (s_.phase == TriviaPhase::Result && s_.points != 0)
        list.push_back(HudDrawItem{b.float_text, b.float_x, b.float_y, kDepth, 0, HudAlign::Left});

    const bool asking = s_.phase == TriviaPhase::Asking;
    if (!s_.current_question || (!asking && s_.phase != TriviaPhase::Result)) return;
    if (asking && !input_free(host)) return;

    const Question& q = s_.questions[*s_.current_question];
    auto push_answer = [&](size_t i) {
        const bool chosen = s_.selected_answer == static_cast<int16_t>(i);
        // lines[0] is the question and lines[1] to lines[4] are its answers, hence the i + 1. The
        // chosen row is lit only in alternate blink phases.
        list.push_back(HudDrawItem{fmt::format("{}. {}", i + 1, q.lines[i + 1]), kAnswerX, kAnswerY[i], kDepth,
                                   trivia_lit(chosen && b.blink_phase), HudAlign::Left});
    };
    // A nonzero hook result suppresses the answers but not the question. While asking, the rows
    // still enabled are listed; in Result only the correct one is.
    if (host.question_hook(0, 0) == 0) {
        if (asking && s_.countdown <= 10) {
            for (size_t i = 0; i < 4; ++i)
                if (s_.answer_enabled[i]) push_answer(i);
        } else if (!asking) {
            if (const std::optional<size_t> answer = question_answer(q)) push_answer(*answer);
        }
    }
    list.push_back(HudDrawItem{q.lines[0], 5, 363, kDepth, 0, HudAlign::Left});
    if (asking && !host.script_running()) {
        std::string label = host.generic_text(19);
        // If the text is all whitespace, find_last_not_of returns npos, which plus 1 wraps to 0,
        // and the whole label is erased.
        label.erase(label.find_last_not_of(" \t\n\v\f\r") + 1);
        list.push_back(
            HudDrawItem{fmt::format("{} {} of 10", label, s_.questions_done + 1), 0, 5, 10501, 0, HudAlign::Centre});
    }
}

// ---- the rest ----

void TriviaScene::finish(EngineHost&, bool won)
{
    // This only sets the state as if the tenth question had been tallied. The next updates run
    // show_result, which gives the prizes and records a win, or starts the loss when the score is
    // 0.
    s_.points = 0;
    s_.questions_done = kQuestionsPerRound;
    base_.score = won ? kWinScore : 0;
    s_.phase = TriviaPhase::Result;
}

bool TriviaScene::finished() const
{
    // This turns true as soon as the tenth question is judged, before its tally, prizes and end
    // sequence have run.
    return s_.questions_done == kQuestionsPerRound;
}

int32_t TriviaScene::message_offset() const
{
    if (s_.phase == TriviaPhase::Announce) return 150;
    if (s_.phase == TriviaPhase::Won) return 100;
    return 50;
}

void TriviaScene::good_reaction(EngineHost& host)
{
    switch (base_.area) {
        case 0:
            host.play_sound("porvicgood07", "porv", false);
            break;
        case 1:
            // Only area 1 draws a number here, and bad_reaction picks from the same ten lines.
            host.play_sound(fmt::format("glimpcomment{}", host.host_random() % 10 + 1), "glimp", false);
            break;
        case 2:
            host.play_sound("oskelcomment9", "oskel", false);
            break;
        case 3:
            host.play_sound("vrillscomment5", "vrills", false);
            break;
        default:
            host.play_sound("tamselcomment8", "tamsel", false);
            break;
    }
}

void TriviaScene::bad_reaction(EngineHost& host)
{
    switch (base_.area) {
        case 0:
            host.play_sound("porvicbad05", "porv", false);
            break;
        case 1:
            host.play_sound(fmt::format("glimpcomment{}", host.host_random() % 10 + 1), "glimp", false);
            break;
        case 2:
            host.play_sound("oskelyay", "oskel", false);
            break;
        case 3:
            host.play_sound("vrillscomment9", "vrills", false);
            break;
        default:
            host.play_sound("tamseloh", "tamsel", false);
            break;
    }
}

}  // namespace vask
