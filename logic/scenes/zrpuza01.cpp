/*
 * Runs a pair-matching game on a grid of four columns and two to four rows of holes. deal_stage
 * draws the faces and positions the scene objects, button_down opens holes and moves pick_state
 * forward, and update counts pause_time down and then judges or closes the open pair. A match is
 * faded out by fade_pair, which also counts it towards the stage's total; a miss passes through
 * Closing back to None. Once the base reports the round over, update waits for messages and popups
 * to go before it ends the stage. The next stage is dealt while the bars are closed.
 */
#include "logic/scenes/zrpuza01.hpp"

#include <algorithm>

#include "base/arith.hpp"
#include "logic/base.hpp"
#include "logic/random_draw.hpp"
#include "logic/scenes/shared.hpp"

namespace vask {

namespace {

// The order matters, because MemoryState::faces stores indices into these lists. Each name is also
// the name of scene objects, of which deal_stage asks for copy 0 and copy 1.
constexpr std::array<std::string_view, 4> kStage0Faces = {"asshole", "drivhole", "tarhole", "trivhole"};
constexpr std::array<std::string_view, 6> kStage1Faces = {"QJmanhole", "oskelhole", "tamshole",
                                                          "Porvhole",  "vrillhole", "moxhole"};
// Eight names are the largest set that deal_stage can count in its uses array. A list must hold
// half as many names as its stage has holes, here 8 for 16.
constexpr std::array<std::string_view, 8> kStage2Faces = {"QJmanhole", "oskelhole",  "tamshole", "Porvhole",
                                                          "tank",      "stalagmite", "scurvy",   "pirate"};

struct FaceEntry {
    std::string_view face;
    FaceSounds sounds;
};
constexpr std::array<FaceEntry, 16> kFaceSounds = {{
    {"QJmanhole", {"pickqj", "qj"}},
    {"oskelhole", {"pickoskel", "oskel"}},
    {"glimphole", {"pickglimp", "glimp"}},
    {"jellyhole", {"pickjellyfish", "jellyfish"}},
    {"Porvhole", {"pickporv", "porvic"}},
    {"vrillhole", {"pickvrills", "vrills"}},
    {"moxhole", {"pickmoxlet", "moxlet"}},
    {"tamshole", {"picktamsel", "tamsel"}},
    {"tank", {"picktankbot", "tankbot"}},
    {"stalagmite", {"pickstalagbot", "stalagbot"}},
    {"scurvy", {"pickscurvybot", "scurvybot"}},
    {"pirate", {"pickpiratebot", "piratebot"}},
    {"drivhole", {"picklightbot", "lightbot"}},
    {"tarhole", {"pickdarkbot", "darkbot"}},
    {"trivhole", {"picktriviabot", "triviabot"}},
    {"asshole", {"pickbigbot", "bigbot"}},
}};

// Stage 0 has eight slots in lines of three, two and three: slot 2 x column + row.
constexpr std::array<int32_t, 8> kStage0X = {254, 339, 424, 295, 381, 254, 339, 424};
constexpr std::array<int32_t, 8> kStage0Y = {175, 175, 175, 276, 276, 381, 381, 381};
// Stages 1 and 2 share this grid. Stage 1 uses the first three rows, which the 50 pixel shift puts
// at 180, 281 and 385.
constexpr std::array<int32_t, 4> kColumnX = {207, 291, 377, 461};
constexpr std::array<int32_t, 4> kRowY = {130, 231, 335, 439};

// The clickable box depends on the layout point, not on the object's rectangle. It is 76 pixels
// wide and high, less than the smallest gap between columns (84) or rows (101), so a click can
// fall into one hole at most.
constexpr int32_t kHitHalfWidth = 38;
constexpr int32_t kHitHeight = 76;
constexpr float kJudgePause = 2.0f;  // s both holes stay open before they are judged
constexpr float kClosePause = 1.5f;  // s a failed pair takes to close
// At one step per 10 units of fade_clock and 0.25 units per ms, step 15 is reached 600 ms after
// the match.
constexpr int16_t kLastFadeStep = 15;

int16_t clamped_stage(int16_t round)
{
    return std::clamp<int16_t>(round, 0, 2);
}

// Gives 2, 3 or 4 rows, so four columns hold 8, 12 or 16 holes.
int32_t rows_of(int16_t stage)
{
    return clamped_stage(stage) + 2;
}

// The centre of the lower edge of hole (column, row). Stage 0 (and below) uses
// its own slots; stage 1 sits 50 pixels lower than stage 2.
struct LayoutPoint {
    int32_t x = 0, y = 0;
};
LayoutPoint layout_point(int16_t round, size_t column, size_t row)
{
    if (round <= 0) {
        // Hole (1, 1) is slot 3, at 295, 276. The last one, (3, 1), is slot 7, so a row above 1
        // must not be passed for stage 0.
        const size_t k = 2 * column + row;
        return {kStage0X[k], kStage0Y[k]};
    }
    return {kColumnX[column], kRowY[row] + (round == 1 ? 50 : 0)};
}

}  // namespace

std::optional<FaceSounds> memory_face_sounds(std::string_view face)
{
    for (const FaceEntry& e : kFaceSounds)
        if (e.face == face) return e.sounds;
    return std::nullopt;
}

std::span<const std::string_view> memory_faces(int16_t stage)
{
    switch (clamped_stage(stage)) {
        case 0:
            return kStage0Faces;
        case 1:
            return kStage1Faces;
        default:
            return kStage2Faces;
    }
}

MemoryGame::MemoryGame() : BasicSceneLogic(new_scene_base(0, 1)) {}

// Passes over a pick outside the 4 x 4 grid and a hole without an object, so callers need no
// checks of their own.
template <class F>
void MemoryGame::for_picked(F&& f) const
{
    for (size_t p = 0; p < 2; ++p) {
        const int16_t c = s_.pick_column[p], r = s_.pick_row[p];
        if (c < 0 || c > 3 || r < 0 || r > 3) continue;
        if (const std::optional<ObjectId> hole = s_.holes[static_cast<size_t>(c)][static_cast<size_t>(r)]) f(*hole);
    }
}

void MemoryGame::deal_stage(EngineHost& host)
{
    const int16_t stage = clamped_stage(base_.round);
    const std::span<const std::string_view> faces = memory_faces(stage);
    const auto n = static_cast<uint32_t>(faces.size());
    // How often each face has been dealt. The count caps a face at two holes and also picks which
    // of its two objects goes into the hole.
    std::array<int, 8> uses{};
    for (size_t i = 0; i < 4; ++i) {
        for (size_t j = 0; j < static_cast<size_t>(rows_of(stage)); ++j) {
            // Every face is drawn exactly twice over the 2n holes, so a face is always left.
            const uint32_t f = draw_usable(host, n, [&](uint32_t v) { return uses[v] < 2; }).value_or(0);
            // Must be read before the increment: the first hole with a face gets object 0 of that
            // name, the second gets object 1.
            const auto copy = static_cast<uint32_t>(uses[f]);
            ++uses[f];
            s_.holes[i][j] = host.find_object_nth(faces[f], copy);
            s_.faces[i][j] = static_cast<int16_t>(f);

            const std::optional<ObjectId> hole = s_.holes[i][j];
            if (!hole) continue;
            // Without a rectangle the size counts as zero and the object's corner lands on the
            // layout point itself. With one of 80 by 90, hole (0, 0) of stage 0 puts the corner at
            // 254 - 40 = 214, 175 - 90 = 85.
            const ObjectRect r = host.object_bounds(*hole).value_or(ObjectRect{});
            const LayoutPoint p = layout_point(stage, i, j);
            const int32_t half_width = saturating_cast<int32_t>(r.width) / 2;
            host.set_object_pos(*hole, static_cast<float>(p.x - half_width),
                                static_cast<float>(p.y - saturating_cast<int32_t>(r.height)));
            host.set_object_z(*hole, stage == 0 ? 15.0f : 0.0f);
            host.set_object_hidden(*hole, false);
        }
    }
    s_.pairs_found = 0;
}

void MemoryGame::enter(EngineHost& host)
{
    deal_stage(host);
    base_.show_score = true;
    base_.area = 0;
    base_.game = 1;
    s_.pairs_found = 0;
    setup_hud_icons(base_, host);
    s_.misses = 0;
    host.load_sound_bank("props");
    host.load_sound_bank("zrpuza");
    host.load_sound_bank("memory");
    // The number is the stage counted from one, as in next_stage_behind_bars, which passes round +
    // 1.
    show_end_message(base_, host, 1, false);
    base_.item_slots = {10, 11, 12};
}

// Opens the closed hole under the click. While a pair is being judged, closed or faded, or a
// message, popup or intro is up, the click only goes to dismiss_message.
void MemoryGame::button_down(EngineHost& host, const InputEvent& event)
{
    SceneBase& b = base_;
    if (s_.pick_state == PickState::Judging || s_.pick_state == PickState::Closing || s_.pause_time > 0 ||
        s_.match_showing || host.item_popup_open() || b.message_time > 0 || b.intro_time != 0) {
        dismiss_message(*this, host);
        return;
    }
    // Read before dismiss_message, so that whatever the dismissal does to the request cannot
    // change how this click is treated.
    const bool bars = host.bars_request_pending();
    dismiss_message(*this, host);
    if (bars) return;

    const int16_t stage = clamped_stage(b.round);
    for (size_t i = 0; i < 4; ++i) {
        for (size_t j = 0; j < static_cast<size_t>(rows_of(stage)); ++j) {
            // The hole already open cannot be its own pair.
            if (s_.pick_state == PickState::One && s_.pick_column[0] == static_cast<int16_t>(i) &&
                s_.pick_row[0] == static_cast<int16_t>(j))
                continue;
            const LayoutPoint p = layout_point(b.round, i, j);
            // The left and upper edges belong to the box, the right and lower ones do not. Hole
            // (0, 0) of stage 2 takes x from 169 to 244 and y from 54 to 129.
            if (event.x < p.x - kHitHalfWidth || event.x >= p.x + kHitHalfWidth) continue;
            if (event.y < p.y - kHitHeight || event.y >= p.y) continue;
            const std::optional<ObjectId> hole = s_.holes[i][j];
            // Pairs already found keep their entries in the grid; being hidden is what stops them
            // from being opened again.
            if (!hole || host.object_hidden(*hole)) continue;

            host.play_sound(host.host_random() % 2 == 0 ? "manhole02" : "manhole01", "zrpuza", false);
            const std::span<const std::string_view> faces = memory_faces(stage);
            const auto face = static_cast<size_t>(s_.faces[i][j]);
            if (face < faces.size())
                if (const std::optional<FaceSounds> sounds = memory_face_sounds(faces[face]))
                    host.play_sound(sounds->open, "memory", false);
            host.set_anim_mode(*hole, false, true);
            host.restart_anim(*hole);
            // The second pick overwrites the first, so judge_pair starts the score tally at the
            // hole opened last.
            if (const std::optional<ObjectRect> r = host.object_bounds(*hole)) {
                b.effect_x = r->x;
                b.effect_y = r->y + r->height * 0.5f;
            } else {
                b.effect_x = 0;
                b.effect_y = 0;
            }
            // Only None (0) or One (1) can get this far, so the state's value doubles as the index
            // of the pick to fill, and one more is the next state.
            const auto picked = static_cast<int32_t>(s_.pick_state);
            // Lower rows and the second pick get larger depths. The second pick in row 2 of stage
            // 1 gets 10 + 1 + 20 = 31.
            const int32_t depth = (b.round <= 0 ? 25 : 10) + picked + 10 * static_cast<int32_t>(j);
            host.set_object_z(*hole, static_cast<float>(depth));

            s_.pick_column[static_cast<size_t>(picked)] = static_cast<int16_t>(i);
            s_.pick_row[static_cast<size_t>(picked)] = static_cast<int16_t>(j);
            s_.pick_state = static_cast<PickState>(picked + 1);
            if (s_.pick_state == PickState::Judging) s_.pause_time = kJudgePause;
            return;
        }
    }
}

void MemoryGame::key_down(EngineHost& host, const InputEvent& event)
{
    if (scene_key_prelude(*this, host, event) != KeyStep::Action) return;
    host.player_action_key();
    // The point (-1, -1) lies outside every hole's box, so the action key can dismiss a message
    // but never opens a hole.
    button_down(host, InputEvent{-1, -1, event.kind, event.code});
}

// Called by update when the judging pause runs out. After a match pick_state stays at Judging
// until fade_pair has finished, which keeps further clicks out.
void MemoryGame::judge_pair(EngineHost& host)
{
    SceneBase& b = base_;
    const auto face_at = [&](size_t p) {
        // The clamp only keeps the lookup inside the grid; for_picked skips such a pick instead.
        const auto c = static_cast<size_t>(std::clamp<int16_t>(s_.pick_column[p], 0, 3));
        const auto r = static_cast<size_t>(std::clamp<int16_t>(s_.pick_row[p], 0, 3));
        return s_.faces[c][r];
    };
    const int16_t face = face_at(0);
    if (face == face_at(1)) {
        host.play_sound("match", "zrpuza", false);
        const std::span<const std::string_view> faces = memory_faces(b.round);
        if (face >= 0 && static_cast<size_t>(face) < faces.size())
            if (const std::optional<FaceSounds> sounds = memory_face_sounds(faces[static_cast<size_t>(face)]))
                host.play_sound(sounds->match, "memory", false);
        s_.match_showing = true;
        s_.fade_step = 0;
        s_.fade_clock = 0;
        // No misses give 100, three give 70, and nine or more give 10. The sum is done in 32 bits,
        // so a large miss count cannot wrap.
        int32_t bonus = 100 - 10 * int32_t{s_.misses};
        if (bonus < 11) bonus = 10;
        start_score_tally(b, host, static_cast<int16_t>(bonus), saturating_cast<int16_t>(b.effect_x),
                          saturating_cast<int16_t>(b.effect_y));
        s_.misses = 0;
        return;
    }
    s_.misses = saturate_int<int16_t>(int32_t{s_.misses} + 1);
    host.play_sound("nomatch", "zrpuza", false);
    s_.pause_time = kClosePause;
    s_.pick_state = PickState::Closing;
    for_picked([&](ObjectId hole) {
        host.set_anim_mode(hole, true, false);
        host.restart_anim(hole);
    });
}

// Turns elapsed time into fade levels and applies each level in turn, so a slow frame skips none.
// A first frame of 100 ms brings the clock to 25, and levels 1 and 2 are both set.
void MemoryGame::fade_pair(EngineHost& host, float dt_ms)
{
    SceneBase& b = base_;
    s_.fade_clock += dt_ms * 0.25f;
    const int16_t target = saturating_cast<int16_t>(std::clamp(s_.fade_clock, -32768.0f, 32767.0f)) / 10;
    while (s_.fade_step < target) {
        ++s_.fade_step;
        for_picked([&](ObjectId hole) { host.set_object_fade(hole, true, static_cast<uint32_t>(s_.fade_step)); });
    }
    if (s_.fade_step < kLastFadeStep) return;

    // Stages 1 and 2 share faces and so may share objects. deal_stage only moves and unhides them,
    // which is why fade and animation have to be reset here.
    for_picked([&](ObjectId hole) {
        host.set_object_hidden(hole, true);
        host.set_anim_mode(hole, false, true);
        host.set_object_fade(hole, false, 0);
        host.stop_anim(hole);
    });
    s_.pairs_found = wrapping_add16(s_.pairs_found, 1);
    s_.match_showing = false;
    s_.fade_step = 0;
    s_.pick_state = PickState::None;
    s_.pause_time = 0;
    s_.fade_clock = 0;
    // Comes to 4, 6 and 8 for rounds 0 to 2, the number of faces in each stage.
    if (s_.pairs_found == 2 * b.round + 4) round_scene_on_win(b, host);
}

void MemoryGame::update(EngineHost& host, float dt_ms)
{
    scene_base_update(*this, host, dt_ms);
    SceneBase& b = base_;

    if (s_.pause_time > 0) {
        s_.pause_time -= dt_ms * 0.001f;
        if (s_.pause_time <= 0) {
            if (s_.pick_state == PickState::Closing) {
                s_.pick_state = PickState::None;
                s_.pause_time = 0;
                // Replaces the raised depth of the open holes with 15, 0 or -15 for rounds 0, 1
                // and 2.
                const int16_t depth = wrapping_sub16(15, wrapping_mul16(15, b.round));
                for_picked([&](ObjectId hole) { host.set_object_z(hole, static_cast<float>(depth)); });
            } else if (s_.pick_state == PickState::Judging) {
                judge_pair(host);
            }
        }
    }

    // Runs after the judging above, so a match found in this update already fades by this frame's
    // time.
    if (s_.match_showing) fade_pair(host, dt_ms);

    if (b.round_over && !s_.match_showing && b.message_time <= 0 && b.intro_time == 0 && !host.bars_request_pending() &&
        !host.item_popup_open())
        finish_puzzle_stage(b, host, "zrtrivt01", "zrload01");
}

bool MemoryGame::input_blocked(EngineHost& host)
{
    return s_.match_showing || SceneLogic::input_blocked(host);
}

bool MemoryGame::finished() const
{
    return level_three_finished(base_);
}

void MemoryGame::on_win(EngineHost& host)
{
    round_scene_on_win(base_, host);
}

void MemoryGame::finish(EngineHost& host, bool won)
{
    puzzle_finish(*this, host, won);
}

// base_.round must already be the new stage's, since the deal and the message both use it. Dealing
// comes before the request to open the bars, so the new holes are in place by then.
void MemoryGame::next_stage_behind_bars(EngineHost& host)
{
    deal_stage(host);
    host.request_bars_open();
    show_end_message(base_, host, wrapping_add16(base_.round, 1), false);
}

void MemoryGame::on_transition(EngineHost& host, uint32_t code)
{
    if (code == 2) next_stage_behind_bars(host);
}

// Acts on request 2 just as on_transition acts on code 2, and hands the request on to the caller
// unchanged.
int32_t MemoryGame::poll_bars_request(EngineHost& host)
{
    const int32_t request = host.bars_request();
    if (request == 2) next_stage_behind_bars(host);
    return request;
}

std::unique_ptr<SceneLogic> new_zrpuza01_scene(std::string_view, int16_t, int16_t)
{
    return std::make_unique<MemoryGame>();
}

}  // namespace vask
