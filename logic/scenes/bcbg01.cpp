/*
 * Runs a memory game: a dancer shows a sequence of squares and the player clicks them in the same
 * order. The phase goes from ready to showing to repeating; a complete repeat leads to a new
 * sequence, and a wrong click leads to the missed phase, which costs a life and shows the same
 * squares again. update times the cues and leaves the ready and missed phases, button_down judges
 * clicks, and anim_ended moves on when a dance move is over. Their shared state is the phase, the
 * sequence with its length, and the positions show_pos and player_pos.
 */
#include "logic/scenes/bcbg01.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "base/arith.hpp"
#include "base/text.hpp"
#include "logic/base.hpp"
#include "logic/random_draw.hpp"

namespace vask {

namespace {

// Plays of each square's dance move, by square index, used for the first and last cue of a
// showing; index 5 dances three times. Cues in between pass 0.
constexpr std::array<int16_t, kDanceSquares> kRepeatCounts = {1, 2, 2, 2, 1, 3, 2, 2, 1, 2, 1, 2};
constexpr std::array<int16_t, 6> kFixedSequence = {9, 10, 8, 1, 5, 0};
// Each row holds three steps, each an index into one side's lights. The row 4, 5, 4 shows the
// "all" light, then nothing, then the "all" light again.
constexpr std::array<std::array<uint16_t, 3>, 5> kLightPatterns = {{
    {0, 1, 2},
    {2, 1, 0},
    {1, 3, 1},
    {3, 1, 3},
    {4, 5, 4},
}};
// One past the last light name, so show_light has to test for it before it indexes kLights.
constexpr uint16_t kNoLight = 5;
constexpr std::array<std::array<std::string_view, 5>, 2> kLights = {{
    {"rightyellow", "rightwhite", "rightorange", "right2", "rightall"},
    {"leftwhite", "leftyellow", "leftorange", "left2", "leftall"},
}};

std::string square_name(int16_t i)
{
    // Squares count from 0 in the sequence but from 1 in object, tone and dance names: index 9 is
    // "square10".
    return fmt::format("square{}", i + 1);
}

// x <= px < x + w and y <= py < y + h, the rectangle in whole pixels.
bool inside(const ObjectRect& r, int32_t px, int32_t py)
{
    const int32_t x = saturating_cast<int32_t>(r.x);
    const int32_t y = saturating_cast<int32_t>(r.y);
    const int32_t w = saturating_cast<int32_t>(r.width);
    const int32_t h = saturating_cast<int32_t>(r.height);
    // The sums are made in 64 bits because a saturated x and width can together exceed the int32_t
    // range.
    return px >= x && int64_t{px} < int64_t{x} + w && py >= y && int64_t{py} < int64_t{y} + h;
}

void set_hidden_if_needed(EngineHost& host, std::optional<ObjectId> object, bool hidden)
{
    if (object && host.object_hidden(*object) != hidden) host.set_object_hidden(*object, hidden);
}

}  // namespace

DanceGame::DanceGame() : BasicSceneLogic(new_scene_base(2, 6)) {}

std::unique_ptr<SceneLogic> new_bcbg01_scene(std::string_view, int16_t, int16_t)
{
    return std::make_unique<DanceGame>();
}

int32_t DanceGame::message_offset() const
{
    // A new level's two-line cheer sits higher than the one-line prompts.
    return base_.round > 0 && s_.intro_pending ? 200 : 220;
}

void DanceGame::enter(EngineHost& host)
{
    SceneBase& b = base_;
    s_.intro_pending = true;
    show_end_message(b, host, 1, false);
    b.round = 0;
    b.lives = 5;
    b.show_lives = true;
    // The loading and HUD set-up run only while the scene is not marked as started; the rest of
    // enter resets the game on each call.
    if (!b.started) {
        if (const std::optional<ObjectId> dancer = host.find_object("qjdance")) {
            const float scale[] = {0.4f};
            host.object_command(*dancer, "field3a0", scale);
            for (int n = 1; n <= static_cast<int>(kDanceSquares); ++n)
                host.load_char_anim(*dancer, fmt::format("dance{}", n));
        }
        b.show_score = true;
        b.area = 2;
        b.game = 6;
        host.load_sound_bank("bcbg");
        host.load_sound_bank("qj");
        host.load_sound_bank("oskelclari");
        setup_hud_icons(b, host);
    }
    s_.hover = -1;
    s_.phase = kDanceReady;
    s_.show_pos = 0;
    s_.seq_length = 1;
    s_.player_pos = 0;
    s_.cue_time = 0;
    s_.cue_interval = 1.0f;
    s_.fixed_sequence = false;
    s_.sequence[0] = static_cast<int16_t>(host.host_random() % kDanceSquares);
    // Both draws are made every time: the first picks the opening square, and one time in ten the
    // second replaces it with the fixed sequence.
    if (host.host_random() % 10 == 0) {
        s_.fixed_sequence = true;
        s_.sequence[0] = kFixedSequence[0];
    }
}

// ---- lights ----

void DanceGame::show_light(EngineHost& host)
{
    const uint16_t index = s_.light_steps[static_cast<size_t>(s_.light_step)];
    // Dropping the old handle first means a dark step or a missing object leaves nothing for
    // lights to hide later.
    s_.light.reset();
    if (index == kNoLight) return;
    s_.light = host.find_object(kLights[static_cast<size_t>(s_.light_side & 1)][index]);
    if (s_.light) host.set_object_hidden(*s_.light, false);
}

void DanceGame::lights(EngineHost& host, float dt)
{
    // One timer serves both waits: 2.5 s between patterns, then 0.5 s for each of the three steps,
    // 1.5 s in all.
    s_.light_time += dt / 1000.0f;
    if (!s_.light_active) {
        if (s_.light_time < 2.5f) return;
        s_.light_pattern = static_cast<int16_t>(host.host_random() % kLightPatterns.size());
        s_.light_side = static_cast<int16_t>(host.host_random() & 1);
        s_.light_active = true;
        s_.light_time = 0;
        s_.light_step = 0;
        s_.light_steps = kLightPatterns[static_cast<size_t>(s_.light_pattern)];
        show_light(host);
        return;
    }
    if (s_.light_time < 0.5f) return;
    // The old light must be hidden before show_light replaces its handle, or it would stay lit.
    if (s_.light) host.set_object_hidden(*s_.light, true);
    s_.light_step = static_cast<int16_t>(s_.light_step + 1);
    s_.light_time = 0;
    if (s_.light_step >= 3) {
        s_.light_active = false;
        s_.light.reset();
        return;
    }
    show_light(host);
}

// ---- cues ----

void DanceGame::show_cue(EngineHost& host, int16_t i)
{
    // Kept so that next_cue, start_next_sequence or the next click can hide the square again.
    s_.shown_square = host.find_object(square_name(i));
    if (s_.shown_square) host.set_object_hidden(*s_.shown_square, false);
    host.play_sound(fmt::format("tone{}", i + 1), "bcbg", false);
}

// A finished showing leaves show_pos equal to seq_length, so player_pos equal to show_pos marks
// the completing click. button_down therefore has to advance player_pos before it calls this, or
// the praise would not come.
void DanceGame::play_dance_move(EngineHost& host, int16_t n, int16_t count)
{
    const std::optional<ObjectId> dancer = host.find_object("qjdance");
    if (dancer) host.play_char_anim(*dancer, fmt::format("Dance{}", n), static_cast<float>(count));
    // The whole sequence repeated: a word of praise, unless the dancer is still talking.
    if (s_.phase != kDanceRepeating || s_.player_pos != s_.show_pos) return;
    if (dancer && host.is_talking(*dancer)) return;
    if (n == 1)
        host.play_voice("qjaroundtown", "qj");
    else
        host.play_voice(fmt::format("qjgood{}", host.host_random() % 6 + 1), "qj");
}

void DanceGame::hide_shown_square(EngineHost& host)
{
    set_hidden_if_needed(host, s_.shown_square, true);
}

void DanceGame::next_cue(EngineHost& host)
{
    s_.show_pos = static_cast<int16_t>(s_.show_pos + 1);
    // Set afresh, so when a dance move ends a cue early the next cue still gets its full interval.
    s_.cue_time = s_.cue_interval;
    hide_shown_square(host);
    // With three cues, update shows position 0, two calls show positions 1 and 2, and the third
    // call reaches 3 and hands over to the player.
    if (s_.show_pos >= s_.seq_length) {
        s_.phase = kDanceRepeating;
        s_.player_pos = 0;
        set_text_line(base_, host, 1, 1, 1, 2.5f);
        return;
    }
    const int16_t i = s_.sequence[static_cast<size_t>(s_.show_pos)];
    show_cue(host, i);
    const bool last = s_.show_pos == s_.seq_length - 1;
    play_dance_move(host, static_cast<int16_t>(i + 1), last ? kRepeatCounts[static_cast<size_t>(i)] : int16_t{0});
}

void DanceGame::start_next_sequence(EngineHost& host)
{
    SceneBase& b = base_;
    hide_shown_square(host);
    s_.player_pos = 0;
    s_.show_pos = 0;
    // At kDanceMaxCues the length stays as it is, and only the last square is chosen anew.
    if (s_.seq_length < kDanceMaxCues) s_.seq_length = static_cast<int16_t>(s_.seq_length + 1);
    const size_t k = static_cast<size_t>(s_.seq_length - 1);

    // The fixed sequence covers the first six cues; from the seventh on the squares are drawn even
    // when it is in use.
    if (s_.seq_length <= 6 && s_.fixed_sequence) {
        s_.sequence[k] = kFixedSequence[k];
    } else {
        // Never the same square twice in a row.
        const int16_t before = s_.sequence[k - 1];
        const auto other = [&](uint32_t v) { return static_cast<int16_t>(v) != before; };
        s_.sequence[k] = static_cast<int16_t>(draw_usable(host, kDanceSquares, other).value_or(0));
    }

    // A new level starts at lengths 5, 9, 13 and so on, after 4, 8 or 12 cues were repeated. The
    // first one makes round 1, shortens the cue interval from 1.0 to 0.9 s and shows end message
    // 2.
    if (k % 4 != 0) {
        set_text_line(b, host, 0, 1, 1, 2.5f);
    } else {
        host.play_sound("cheer", "bcbg", false);
        b.round = wrapping_add16(b.round, 1);
        s_.cue_interval -= 0.1f;
        show_end_message(b, host, static_cast<int16_t>(b.round + 1), true);
        // Makes update put up the prompt before the first cue, and tells message_offset to use the
        // higher place for the cheer.
        s_.intro_pending = true;
        // Rounds 1 to 5 ask for disco2 to disco6, and later rounds leave the music alone. The old
        // track stops even when game variable 1 is not 1 and no new one is requested.
        if (b.round <= 5) {
            host.stop_music_track();
            if (host.game_var(1) == 1) host.request_music_track(fmt::format("disco{}", b.round + 1));
        }
    }
    s_.phase = kDanceReady;
}

// ---- the frame ----

void DanceGame::hover_step(EngineHost& host)
{
    const PointerPos p = host.cursor_pos();
    int16_t h = -1;
    for (int16_t i = 0; i < static_cast<int16_t>(kDanceSquares); ++i) {
        const std::optional<ObjectId> square = host.find_object(square_name(i));
        if (!square) continue;
        const std::optional<ObjectRect> r = host.object_bounds(*square);
        if (!r || !inside(*r, p.x, p.y)) continue;
        // The square just clicked right stays unlit under the pointer.
        const bool last_clicked = s_.player_pos >= 1 && s_.sequence[static_cast<size_t>(s_.player_pos - 1)] == i;
        h = last_clicked ? int16_t{-1} : i;
        break;
    }
    // Objects are touched only when the hover changes, and the old highlight is hidden before the
    // index that names it is overwritten.
    if (h == s_.hover) return;
    if (s_.hover >= 0) set_hidden_if_needed(host, host.find_object(fmt::format("over{}", s_.hover + 1)), true);
    s_.hover = h;
    if (h >= 0) set_hidden_if_needed(host, host.find_object(fmt::format("over{}", h + 1)), false);
}

void DanceGame::update(EngineHost& host, float dt)
{
    scene_base_update(*this, host, dt);
    lights(host, dt);
    SceneBase& b = base_;

    if (s_.phase == kDanceShowing) {
        s_.cue_time -= dt / 1000.0f;
        if (s_.cue_time <= 0) next_cue(host);
    }
    if (s_.phase == kDanceRepeating && s_.player_pos < s_.seq_length) hover_step(host);

    // The lights, cue timer and hover above run even during a message; only leaving the ready and
    // missed phases waits for the message, the intro and the bars.
    if (b.message_time > 0 || b.intro_time != 0 || host.bars_request_pending()) return;

    if (s_.phase == kDanceReady) {
        // The first pass puts up the prompt and returns; the cues begin on a later frame that gets
        // past the test above.
        if (s_.intro_pending) {
            s_.intro_pending = false;
            set_text_line(b, host, 0, 1, 1, 2.5f);
            return;
        }
        s_.phase = kDanceShowing;
        const int16_t i = s_.sequence[static_cast<size_t>(s_.show_pos)];
        show_cue(host, i);
        play_dance_move(host, static_cast<int16_t>(i + 1), kRepeatCounts[static_cast<size_t>(i)]);
        s_.cue_time = s_.cue_interval;
    } else if (s_.phase == kDanceMissed && !b.game_over) {
        // The life is taken here and not at the wrong click, so it goes only once nothing holds up
        // the game any more.
        b.lives = wrapping_sub16(b.lives, 1);
        if (b.lives == 0) {
            if (!b.result_recorded) record_game_result(b, host);
        } else {
            // The same sequence is shown again.
            s_.player_pos = 0;
            s_.phase = kDanceReady;
            s_.show_pos = 0;
            set_text_line(b, host, 3, 1, 1, 2.5f);
        }
    }
}

// ---- input ----

void DanceGame::button_down(EngineHost& host, const InputEvent& event)
{
    dismiss_message(*this, host);
    // After the completing click player_pos equals seq_length, and further clicks are ignored
    // until anim_ended starts the next sequence.
    if (s_.phase != kDanceRepeating || s_.player_pos >= s_.seq_length) return;

    // Only the expected square is tested, so a click on another square, or beside them all, is a
    // miss. So is a click when the expected square or its bounds cannot be found.
    const int16_t i = s_.sequence[static_cast<size_t>(s_.player_pos)];
    const std::optional<ObjectId> square = host.find_object(square_name(i));
    if (s_.shown_square && (!square || *s_.shown_square != *square)) host.set_object_hidden(*s_.shown_square, true);
    s_.shown_square = square;
    if (s_.hover >= 0) set_hidden_if_needed(host, host.find_object(fmt::format("over{}", s_.hover + 1)), true);
    // With no hover recorded, the next hover_step works it out afresh against the new player_pos.
    s_.hover = -1;

    const std::optional<ObjectRect> r = square ? host.object_bounds(*square) : std::nullopt;
    if (r && inside(*r, event.x, event.y)) {
        host.set_object_hidden(*square, false);
        host.play_sound(fmt::format("tone{}", i + 1), "bcbg", false);
        s_.player_pos = static_cast<int16_t>(s_.player_pos + 1);
        // The click that completes the sequence dances its move once: the end of
        // that move starts the next sequence. The others dance on until replaced.
        const bool completes = s_.player_pos == s_.seq_length;
        play_dance_move(host, static_cast<int16_t>(i + 1), completes ? int16_t{1} : int16_t{0});
        // The clicks of a four-cue sequence give 25, 25, 25 and 100; in a five-cue sequence each
        // gives 25.
        const bool closes_fourth = s_.seq_length % 4 == 0 && completes;
        start_score_tally(base_, host, closes_fourth ? 100 : 25, saturating_cast<int16_t>(r->x),
                          saturating_cast<int16_t>(r->y));
        return;
    }

    if (const std::optional<ObjectId> dancer = host.find_object("qjdance")) host.play_char_anim(*dancer, "idle1", 0.0f);
    set_text_line(base_, host, 2, 1, 1, 2.5f);
    s_.phase = kDanceMissed;
    host.play_sound("buzz", "bcbg", false);
    host.play_voice(fmt::format("qjbad{}", host.host_random() % 9 + 1), "qj");
}

void DanceGame::key_down(EngineHost& host, const InputEvent& event)
{
    const char c = static_cast<char>(event.code);
    // The limit of 128 is needed because the cast to char drops the high bits: code 0x165 would
    // otherwise pass for 'e'.
    if (event.code < 128 && (ascii_lower(c) == 'e' || ascii_lower(c) == 'c')) {
        // Typing "ce" makes the game show its fixed opening sequence.
        const uint16_t keys = host.last_two_keys();
        // The low byte holds the older key, so "c" followed by "e" arrives as 0x6563.
        const char older = ascii_lower(static_cast<char>(keys & 0xff));
        const char newer = ascii_lower(static_cast<char>(keys >> 8));
        if (older == 'c' && newer == 'e') {
            s_.fixed_sequence = true;
            // Only the cues in use are replaced: at length 3 these become 9, 10 and 8, and
            // start_next_sequence adds the others as the sequence grows.
            const size_t n = static_cast<size_t>(std::min<int16_t>(s_.seq_length, 6));
            std::copy_n(kFixedSequence.begin(), n, s_.sequence.begin());
        }
        return;
    }
    if (scene_key_prelude(*this, host, event) != KeyStep::Action) return;
    host.player_action_key();
    // The key acts as a click at (-1, -1), so during the repeat it is a miss unless the expected
    // square's rectangle covers that point.
    button_down(host, InputEvent{-1, -1, event.kind, event.code});
}

// ---- the dancer's reports ----

void DanceGame::anim_ended(EngineHost& host, std::string_view actor, std::string_view event)
{
    // Case is ignored because the moves are loaded as "dance1" but played as "Dance1". Reports of
    // the "idle1" animation are passed over.
    if (!iequals(actor, "qjdance") || !istarts_with(event, "dance")) return;
    // A move that ends while the repeat is incomplete has no effect, so a cue's late report cannot
    // skip the player's turn.
    if (s_.phase == kDanceShowing)
        next_cue(host);  // the cue ends early with its dance move
    else if (s_.phase == kDanceRepeating && s_.player_pos == s_.seq_length)
        start_next_sequence(host);
}

}  // namespace vask
