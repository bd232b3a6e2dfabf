// The trivia round of the five areas: a robot quiz master reads ten questions
// aloud, the player picks one of four answers while a ten-second countdown
// drops the wrong ones, and fast right answers earn up to 100 points. 250 and
// 500 points win the area's two trivia prizes; 500 after ten questions wins
// the round.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "logic/actors/queries.hpp"
#include "logic/engine_host.hpp"
#include "logic/scene_logic.hpp"

namespace vask {

// What differs between the five trivia scenes.
struct TriviaConfig {
    std::string_view prefix;           // sound bank of the area's question voices
    std::string_view item_kind;        // sound bank of the area's collectibles
    std::string_view host;             // object name of the area's quiz host
    std::array<uint16_t, 2> prizes{};  // item indices awarded at 250 and at 500 points
    int16_t area = 0;
};

// The settings of a trivia scene (name compared without ASCII case, whole);
// none for any other name.
std::optional<TriviaConfig> trivia_config(std::string_view scene_name);

// The area's quiz host says `sound`: with a talking actor where the area has
// one, as a plain sound in the kf area, which has none. Area clamped to 0..4.
void trivia_host_act(EngineHost& host, int16_t area, std::string_view sound);

// Hides "sign{old}" when shown, then, when new_sign is 0 or more, shows
// "sign{new_sign}" when hidden.
void show_trivia_sign(EngineHost& host, int16_t old_sign, int16_t new_sign);

// The question file's lines in complete groups of six; a short last group is dropped.
std::vector<std::array<std::string, 6>> collect_questions(const std::vector<std::string>& lines);

enum class TriviaPhase : int16_t { Announce = 0, Asking = 1, Result = 2, Won = 3, Lost = 99 };

struct TriviaState {
    std::optional<size_t> current_question;
    std::string lower_name;
    std::string host_name;  // the area's quiz host object; empty without settings
    std::vector<Question> questions;
    std::array<bool, 4> answer_enabled{true, true, true, true};
    float answer_time = 0;  // s on the answer clock, counting down
    float tally_time = 0;   // s toward the next tallied point
    int16_t right_count = 0;
    TriviaPhase phase = TriviaPhase::Announce;
    int16_t selected_answer = -1;  // 0..3, -1 none
    int16_t countdown = 0;         // whole seconds shown on the sign
    int16_t points = 0;            // of the chosen answer, then still to tally
    int16_t questions_done = 0;
    int16_t prizes_handled = 0;  // prize goals met in this round, owned items included
    bool last_right = false;
    bool first_question = true;
    bool question_reading = false;  // the quiz master's voice is on
    bool question_voiced = false;   // the voice was tried for the current question
};

class TriviaScene final : public BasicSceneLogic {
public:
    // The area comes from the name's settings (0 without), game 3.
    explicit TriviaScene(std::string_view name);

    const TriviaState& state() const { return s_; }
    TriviaState& state_mut() { return s_; }

    void enter(EngineHost& host) override;
    void update(EngineHost& host, float dt_ms) override;
    void draw_hud(EngineHost& host, std::vector<HudDrawItem>& list) override;
    void button_down(EngineHost& host, const InputEvent& event) override;
    void key_down(EngineHost& host, const InputEvent& event) override;
    void talk_ended(EngineHost& host, std::string_view speaker) override;
    void finish(EngineHost& host, bool won) override;
    bool finished() const override;
    int32_t message_offset() const override;
    void good_reaction(EngineHost& host) override;
    void bad_reaction(EngineHost& host) override;

private:
    void choose_question(EngineHost& host);
    void choose_answer(EngineHost& host, int16_t answer);
    void ask(EngineHost& host, float dt_ms);
    void judge(EngineHost& host);
    void right_steps(EngineHost& host);
    void wrong_steps(EngineHost& host);
    void show_result(EngineHost& host);
    bool input_free(EngineHost& host) const;
    int16_t correct_answer() const;

    TriviaState s_;
};

// The trivia scene of a trivia name; null for any other name.
std::unique_ptr<SceneLogic> box_trivia_scene(std::string_view name);
// The scene factory's builder: the settings, not the table, give area and game.
std::unique_ptr<SceneLogic> new_trivia_logic(std::string_view name, int16_t area, int16_t game);

}  // namespace vask
