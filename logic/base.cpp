/*
 * Runs the parts that game scenes have in common on one SceneBase: scoring, message lines, timers,
 * keys and clicks, results and collectibles. Timers are fields that scene_base_update counts down,
 * with zero meaning idle; the message and effect clocks run in milliseconds, the others in
 * seconds. Points from start_score_tally stay pending while the frame step pays them out, and
 * flush_tally settles the rest before a score is announced or compared. Results and owned items go
 * into the host's progress record by area, and round_scene_on_win ties an item to each round won.
 */
#include "logic/base.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "base/arith.hpp"

namespace vask {

namespace {

// An area outside the tables uses the nearest valid one instead of reading past the end: -3
// becomes 0 and 9 becomes 4.
size_t clamp_area(int16_t area)
{
    return static_cast<size_t>(std::clamp<int16_t>(area, 0, kAreaCount - 1));
}
size_t clamp_game(int16_t game)
{
    return static_cast<size_t>(std::clamp<int16_t>(game, 0, kGameCount - 1));
}

// Entry i of each table below belongs to area i, so their orders must stay in step.
constexpr std::array<std::string_view, kAreaCount> kAreaCodes = {"zr", "kf", "bc", "dg", "cb"};
constexpr std::array<std::string_view, kAreaCount> kItemTags = {"PROP", "GEAR", "GADG", "BOOT", "PART"};
constexpr std::array<std::string_view, kAreaCount> kItemStems = {"prop", "gear", "gadget", "booty", "parts"};
constexpr std::array<std::string_view, kAreaCount> kItemTextFiles = {"text\\props", "text\\gear", "text\\gadgets",
                                                                     "text\\booty", "text\\parts"};
constexpr std::array<std::string_view, kAreaCount> kMgcIcons = {"porvicon", "glimpicon", "oskelicon", "vrillicon",
                                                                "tamsicon"};
constexpr std::array<std::string_view, kAreaCount> kBgIcons = {"qjicon", "glimpicon", "qjicon", "qjicon", "tamsicon"};

uint32_t text_index(size_t id)
{
    // An id too large for 32 bits becomes the highest index instead of wrapping round to some
    // other line's number.
    return saturate_int<uint32_t>(id);
}

bool mode_is(const SceneBase& b, std::initializer_list<SceneMode> modes)
{
    return std::find(modes.begin(), modes.end(), b.mode) != modes.end();
}

// Games whose best score is kept: the scored modes, and every picture puzzle.
bool keeps_best(const SceneBase& b)
{
    return mode_is(b, {SceneMode::Lives, SceneMode::CollectingBest, SceneMode::Rounds}) || b.game == 1;
}

}  // namespace

// ---- tables ----

std::string_view area_code(int16_t area)
{
    return kAreaCodes[clamp_area(area)];
}
std::string_view area_item_tag(int16_t area)
{
    return kItemTags[clamp_area(area)];
}
std::string_view area_item_stem(int16_t area)
{
    return kItemStems[clamp_area(area)];
}
std::string_view area_item_text_file(int16_t area)
{
    return kItemTextFiles[clamp_area(area)];
}

std::string_view hud_icon_name(int16_t game, int16_t area)
{
    if (game == 4) return kMgcIcons[clamp_area(area)];
    if (game == 6) return kBgIcons[clamp_area(area)];
    return "qjicon";
}

// ---- scores ----

int16_t add_score(int16_t score, int32_t points)
{
    // Summed wide and capped both ways, so no bonus can wrap a score negative.
    const int64_t sum = int64_t{score} + points;
    // With the cap at 32000, 31990 + 25 gives 32000, and 10 - 50 gives 0.
    return static_cast<int16_t>(std::clamp<int64_t>(sum, 0, kMaxScore));
}

void shooting_score_hit(SceneBase& b)
{
    b.score = add_score(b.score, 25);
    // A streak past the 16-bit range stays at its top instead of turning negative.
    b.streak = saturate_int<int16_t>(int32_t{b.streak} + 1);
    // The streak already includes this hit, so the fifth hit brings 25 + 25 points and the tenth
    // 25 + 50. A streak stuck at 32767 isn't a multiple of 5 and earns no further bonus.
    if (b.streak % 5 == 0) b.score = add_score(b.score, int32_t{b.streak} / 5 * 25);
}

// ---- message lines, announcements, tally ----

int32_t message_line_y(int32_t n, int32_t count)
{
    // Lines are 30 apart and the block is centred in a height of 492. Two lines land at 216 and
    // 246 and a single one at 231, the same heights that the announcements below write as plain
    // numbers.
    return ((492 - 30 * count) >> 1) + 30 * n - 30;
}

void hide_lines(SceneBase& b)
{
    for (SceneTextLine& line : b.lines) {
        line.visible = false;
        line.flash = false;
    }
}

void clear_messages(SceneBase& b)
{
    b.message_time = 0;
    hide_lines(b);
}

void set_text_line(SceneBase& b, EngineHost& host, size_t id, size_t n, int32_t count, float seconds)
{
    // The host is asked for the text before n is checked, so the call happens even when no line is
    // set.
    std::string text = host.scene_text(text_index(id));
    if (n >= kMessageLines) return;
    b.message_time = seconds * 1000.0f;
    b.lines[n] = SceneTextLine{std::move(text), message_line_y(static_cast<int32_t>(n), count), true, false};
}

void set_generic_text_line(SceneBase& b, EngineHost& host, size_t id, size_t n, int32_t count, float seconds,
                           bool flash)
{
    // Returns before message_time is touched, so a bad line number doesn't prolong the messages on
    // screen.
    if (n >= kMessageLines) return;
    b.message_time = seconds * 1000.0f;
    b.lines[n] =
        SceneTextLine{host.generic_text(text_index(id)), message_line_y(static_cast<int32_t>(n), count), true, flash};
}

void flush_tally(SceneBase& b)
{
    if (b.float_points == 0 || b.pending_bonus == 0) return;
    b.score = add_score(b.score, b.pending_bonus);
    // The frame step and scrolling need nonzero float_points, so this also stops the floating
    // text, whatever float_time still holds.
    b.float_points = 0;
    b.tally_step = 0;
    b.pending_bonus = 0;
}

void start_score_tally(SceneBase& b, EngineHost&, int16_t points, int16_t x, int16_t y)
{
    // A tally still running is paid out first; otherwise its remaining points would be lost when
    // pending_bonus is replaced.
    if (b.float_points != 0 && b.pending_bonus != 0) b.score = add_score(b.score, b.pending_bonus);
    b.tally_step = 0;
    // float_points marks the tally as running and keeps its value, while pending_bonus shrinks as
    // points reach the score.
    b.float_points = points;
    b.pending_bonus = points;
    b.float_x = x;
    b.float_y = y;
    b.float_text = fmt::format("+{}", points);
    b.float_time = 1.5f;
    b.tally_step = static_cast<int16_t>(std::max(points / 10, 1));
}

void show_end_message(SceneBase& b, EngineHost& host, int16_t number, bool cheer)
{
    flush_tally(b);
    if (number != 1 && cheer) {
        const uint32_t r = host.host_random() % 4;
        b.message_time = 4000;
        b.lines[1] = SceneTextLine{host.generic_text(24 + r), 216, true, false};
        b.lines[2] = SceneTextLine{fmt::format("{} {}", host.generic_text(22), number), 246, true, false};
        return;
    }
    // Round 1 comes here even when cheer is set.
    b.lines[1] = SceneTextLine{fmt::format("{} {}", host.generic_text(21), number), 231, true, false};
    b.message_time = 2500;
    // The first round of the picture puzzle and the B minigame starts with its pickups out of sight.
    if (number == 1 && (b.game == 1 || b.game == 2)) {
        for (const ObjectInfo& info : host.scene_objects())
            if (info.collectible && !info.hidden) host.set_object_hidden(info.object, true);
    }
}

// ---- base step, keys, dismissal ----

void open_end_dialog(EngineHost& host)
{
    host.show_dialog(host.generic_text(16));
    host.request_bars_close_half();
}

void scene_base_update(SceneLogic& scene, EngineHost& host, float dt)
{
    SceneBase& b = scene.base_mut();
    const float dt_s = dt / 1000.0f;

    // Floating score drifts up and left; its points tally into the score one per frame.
    if (b.float_time != 0 && b.float_points != 0) {
        // dt is in milliseconds here, so the text drifts 40 units a second on both axes.
        b.float_x = saturating_cast<int16_t>(static_cast<float>(b.float_x) - dt * 0.04f);
        b.float_y = saturating_cast<int16_t>(static_cast<float>(b.float_y) - dt * 0.04f);
        b.float_time -= dt_s;
        if (b.pending_bonus > 0) {
            // Capped one below the maximum before the 1 is added, so the score can't pass it.
            b.score = static_cast<int16_t>(std::min<int16_t>(b.score, kMaxScore - 1) + 1);
            --b.pending_bonus;
        }
        if (b.float_time <= 0) {
            // Whatever the one-per-frame payout hasn't reached is added at the end. At 60 frames a
            // second about 90 points flow in over 1.5 s, so a bonus of 120 gets its last 30 or so
            // here.
            b.score = add_score(b.score, b.pending_bonus);
            b.float_time = 0;
            b.float_points = 0;
            b.tally_step = 0;
            b.pending_bonus = 0;
        }
    }

    if (b.end_time != 0) {
        b.end_time -= dt_s;
        if (b.end_time <= 0) {
            // Message lines go first, so they don't stay up behind the dialog.
            if (b.message_time > 0) clear_messages(b);
            b.end_time = 0;
            // A script running now owns the screen; the dialog is dropped, not deferred.
            if (!host.script_running()) open_end_dialog(host);
        }
    }

    if (b.intro_time != 0) {
        b.intro_time -= dt_s;
        if (b.intro_time <= 0) {
            // Zeroed before the call, so a new intro time set by intro_ended would not be wiped.
            b.intro_time = 0;
            scene.intro_ended(host);
        }
    }

    // Any nonzero blink_time starts the blinking; from then on the phase flips every half second.
    if (b.blink_time != 0) {
        b.blink_time -= dt_s;
        if (b.blink_time <= 0) {
            b.blink_phase = !b.blink_phase;
            b.blink_time = 0.5f;
        }
    }

    // The powerup clock stands still during the intro block.
    if (b.intro_time == 0 && b.powerup_time > 0) {
        b.powerup_time -= dt_s;
        const float t = b.powerup_time;
        // The window is wide enough for many frames, so alarm_played holds the warning to one
        // sound.
        if (t > 1.5f && t < 3.0f && !b.alarm_played) {
            b.alarm_played = true;
            host.play_sound("poweralarm", "interface", true);
        }
        if (t <= 0) {
            // The kind is read before end_powerup, which gets the whole base to change, because
            // the life below depends on it.
            const PowerupKind kind = b.powerup;
            end_powerup(b, host);
            // Only a 1up that runs its full time gives the life.
            if (kind == PowerupKind::OneUp) b.lives = wrapping_add16(b.lives, 1);
        } else if (b.powerup == PowerupKind::OneUp || b.powerup == PowerupKind::Points) {
            b.powerup_anim += dt * 0.05f;
        } else {
            b.powerup_anim += dt_s;
            // For the other kinds powerup_anim counts seconds and flips the flash about three
            // times a second; above it is an animation position that only grows.
            if (b.powerup_anim >= 0.33f) {
                b.powerup_flash = !b.powerup_flash;
                b.powerup_anim = 0;
                if (b.powerup == PowerupKind::Strong) host.toggle_player_flag();
            }
        }
    }

    if (b.message_time > 0) {
        b.message_time -= dt;
        if (b.message_time <= 0) clear_messages(b);
    }

    if (b.effect_time != 0) {
        for (size_t i = 0; i < kEffectSlots; ++i) {
            if (b.effects[i].used == 0) continue;
            // Sprites age only while effect_time is nonzero. Expired slots are emptied before the
            // spawn below, so they are free again within the same frame.
            b.effect_age[i] += dt;
            if (b.effect_age[i] >= b.effect_life) {
                host.remove_object(b.effects[i].object);
                b.effects[i] = EffectSlot{};
                b.effect_age[i] = 0;
                b.effect_count = wrapping_sub16(b.effect_count, 1);
            }
        }
        b.effect_spawn += dt;
        b.effect_time -= dt;
        if (b.effect_time <= 0) {
            stop_sparkles(b, host);
        } else if (b.effect_spawn > b.effect_interval) {
            spawn_sparkle(b, host);
            b.effect_spawn = 0;
        }
    }
}

void scroll_scene_base(SceneBase& b, EngineHost& host, int32_t dx, int32_t dy)
{
    if (b.has_players) host.point_hook(static_cast<float>(dx), static_cast<float>(dy));
    if (b.effect_time != 0) {
        for (const EffectSlot& slot : b.effects)
            if (slot.used == 1) host.move_object_by(slot.object, static_cast<float>(dx), static_cast<float>(dy));
        b.effect_x += static_cast<float>(dx);
        b.effect_y += static_cast<float>(dy);
    }
    if (b.float_time != 0 && b.float_points != 0) {
        // Wrapping lets a scroll away and back by the same amount restore the exact position,
        // which a sum capped at the 16-bit limits would not.
        b.float_x = wrap16(int64_t{b.float_x} + dx);
        b.float_y = wrap16(int64_t{b.float_y} + dy);
    }
}

KeyStep scene_key_prelude(SceneLogic& scene, EngineHost& host, const InputEvent& event)
{
    SceneBase& b = scene.base_mut();
    // The checks run in this order and each uses up the key: the first press cuts the intro, and
    // only a press with no intro and no message showing can count as an action.
    if (b.intro_time != 0) {
        b.intro_time = 0;
        scene.intro_ended(host);
        // Comes after intro_ended, so lines which that call puts up are cleared as well.
        if (b.message_time > 0) clear_messages(b);
        return KeyStep::IntroCut;
    }
    if (b.message_time > 0) {
        clear_messages(b);
        return KeyStep::MessageCleared;
    }
    if (event.kind == kEnterKind || event.code == kKeySpace) return KeyStep::Action;
    return KeyStep::Ignored;
}

void scene_key_event(SceneLogic& scene, EngineHost& host, const InputEvent& event)
{
    if (scene_key_prelude(scene, host, event) != KeyStep::Action) return;
    host.player_action_key();
    // The prelude has already dealt with the intro and shown lines, so this mainly cuts short the
    // wait for the end dialog, or clears a message that the action key itself raised.
    dismiss_message(scene, host);
}

void dismiss_message(SceneLogic& scene, EngineHost& host)
{
    SceneBase& b = scene.base_mut();
    if (b.intro_time != 0) {
        b.intro_time = 0;
        scene.intro_ended(host);
        if (b.message_time > 0) clear_messages(b);
        return;
    }
    if (b.end_time != 0) {
        if (b.message_time > 0) clear_messages(b);
        // Zeroing the timer keeps scene_base_update from opening the dialog a second time. With a
        // script running the dialog is dropped here too.
        b.end_time = 0;
        if (host.script_running()) return;
        open_end_dialog(host);
        return;
    }
    // The closing messages of a finished game stay until the dialog.
    if (!scene.finished() && b.message_time > 0) clear_messages(b);
}

// ---- results ----

void record_game_result(SceneBase& b, EngineHost& host)
{
    const bool story = host.game_var(0) != 0;
    const bool script = host.script_running();
    const std::string name = host.scene_name();

    b.intro_time = 0;
    b.game_over = true;
    // Makes round_scene_on_win do nothing from here on.
    b.result_recorded = true;

    const size_t g = clamp_game(b.game);
    {
        AreaProgress& area = area_progress(host.progress_mut(), b.area);
        // The bg slot holds the area's completion, which only the hub sets.
        if (b.game != 6) {
            // Must be tested before the flag is set, as it is the only sign that the game had not
            // been completed before.
            if (area.completed[g] == 0) b.first_completion = true;
            area.completed[g] = 1;
        }
        if (b.mode == SceneMode::Lives) {
            // The bonus for lives left goes in before the best score is compared, so it counts
            // towards it: 3 lives add 150.
            b.score = add_score(b.score, 50 * int32_t{b.lives});
            area.collected_count[g] = b.collected;
        }
    }

    if (keeps_best(b)) {
        const int16_t best = area_progress(host.progress(), b.area).best_score[g];
        if (best < b.score) {
            // A first completion in story mode with no earlier best is stored below as the best
            // score but not announced, so new_best stays false.
            const bool quiet_first = best <= 0 && story && b.first_completion;
            if (!b.new_best && !quiet_first) {
                b.new_best = true;
                const bool muted = (b.mode == SceneMode::Lives && b.collected != 5) || (story && b.first_completion);
                if (!muted) host.play_sound("3ding", "score", false);
            }
            area_progress(host.progress_mut(), b.area).best_score[g] = b.score;
        }
    }

    if (b.mode == SceneMode::Rounds) {
        // The message lasts as long as the wait for the dialog: 3500 ms and 3.5 s. Without a new
        // best or a script there is nothing to wait for, and the dialog opens at once.
        if (b.new_best || script) {
            b.message_time = 3500;
            b.lines[1] = SceneTextLine{host.generic_text(15), b.area == 0 ? 216 : 231, true, true};
            b.end_time = 3.5f;
        } else {
            open_end_dialog(host);
        }
    }

    if (b.has_players) host.set_footsteps(0);

    if (b.mode == SceneMode::Lives) {
        // Outside the story the area's load script follows: area 1 queues "script trans3
        // kfload01". In the story five collected items lead on to a puzzle named after the first
        // two letters of the scene; with fewer, the end dialog comes after 4.5 s unless a script
        // is running.
        if (!story) {
            host.queue_flow_step(fmt::format("script trans3 {}load01", area_code(b.area)));
        } else if (b.collected == 5) {
            host.queue_flow_step(fmt::format("script trans2 {}{}", std::string_view(name).substr(0, 2),
                                             b.game == 0 ? "puzat01" : "puzbt01"));
        } else if (!script) {
            b.end_time = 4.5f;
            host.request_bars_close_half();
        }
    }
}

void check_high_score(SceneBase& b, EngineHost& host)
{
    // Pending points must be in the score before it is compared with the stored best.
    flush_tally(b);
    b.message_time = 10000;
    b.lines[1] = SceneTextLine{host.generic_text(28), 216, true, false};

    const size_t g = clamp_game(b.game);
    const AreaProgress& area = area_progress(host.progress(), b.area);
    const int16_t completed = area.completed[g];
    const int16_t best = area.best_score[g];
    const bool story = host.game_var(0) != 0;

    // Tested first, so a first completion in the story gets its own line even when the score would
    // also be a new best.
    if (story && (completed == 0 || b.first_completion)) {
        b.lines[2] = SceneTextLine{host.generic_text(23), 246, true, true};
    } else if (b.mode == SceneMode::CollectingBest && b.game != 1 && best < b.score) {
        b.lines[2] = SceneTextLine{host.generic_text(15), 246, true, true};
    } else if (b.game == 1 && best < b.score) {
        // The picture puzzle leaves its own second line.
    } else {
        b.lines[2] = SceneTextLine{host.generic_text(39), 246, true, false};
    }
}

void save_partial_result(const SceneBase& b, EngineHost& host)
{
    // setup_hud_icons sets started, so leaving a scene before that can't overwrite the saved count
    // with an unfilled one.
    if (!b.started) return;
    const size_t g = clamp_game(b.game);
    {
        AreaProgress& area = area_progress(host.progress_mut(), b.area);
        // The best score can only rise here, while the collected count below is replaced even by a
        // lower one.
        if (keeps_best(b)) area.best_score[g] = std::max(area.best_score[g], b.score);
        if (mode_is(b, {SceneMode::Lives, SceneMode::Collecting, SceneMode::CollectingBest}))
            area.collected_count[g] = b.collected;
    }
    host.save_progress();
}

// ---- collectibles ----

void setup_hud_icons(SceneBase& b, EngineHost& host)
{
    b.started = true;
    if (b.show_lives) {
        const std::string_view icon = hud_icon_name(b.game, b.area);
        const std::optional<CanvasSize> size = host.canvas_size(icon);
        // Puts the icon's right edge at 320: a width of 64 gives x = 256. If the size is unknown,
        // the left edge goes there.
        const float x = size ? 320.0f - static_cast<float>(size->width) : 320.0f;
        b.lives_icon = host.spawn_sprite(icon, x, 0.0f, 10000.0f);
    }
    if (b.mode == SceneMode::Collecting || b.mode == SceneMode::CollectingBest) {
        const std::vector<ObjectInfo> objects = host.scene_objects();
        const AreaProgress& area = area_progress(host.progress(), b.area);
        for (const ObjectInfo& info : objects) {
            if (!info.collectible || !info.number || *info.number > 14) continue;
            // Adds to the count already there, so a second call for the same scene would count the
            // owned items twice.
            if (area.item_flags[*info.number] != 0) b.collected = wrapping_add16(b.collected, 1);
        }
    }
    load_item_texts(b, host);
}

void collect_item(SceneBase& b, EngineHost& host, size_t slot)
{
    // Items are numbered 0 to 14; a slot holding anything else is ignored.
    if (slot >= b.item_slots.size() || b.item_slots[slot] > 14) return;
    const uint16_t item = b.item_slots[slot];
    // An owned item is neither counted nor shown again. Slot 0 still announces round 2, and slot 1
    // round 3.
    if (area_progress(host.progress(), b.area).item_flags[item] != 0) {
        b.item_object.reset();
        // An item owned already still moves the first two rounds on.
        if (slot <= 1) show_end_message(b, host, static_cast<int16_t>(slot + 2), true);
        return;
    }
    b.collected = wrapping_add16(b.collected, 1);
    b.last_item = static_cast<int16_t>(item);
    const bool owned = b.mode == SceneMode::Collecting || b.mode == SceneMode::CollectingBest;
    host.show_item_popup(b.area, static_cast<int16_t>(item), owned);
    area_progress(host.progress_mut(), b.area).item_flags[item] = 1;

    // Object names count from 1, so item 0 of area 0 is "prop1".
    b.item_object = host.find_object(fmt::format("{}{}", area_item_stem(b.area), item + 1));
    if (b.item_object) {
        host.set_object_hidden(*b.item_object, false);
        host.reveal_object(*b.item_object);
    }
}

uint32_t hide_collected_items(EngineHost& host, int16_t area)
{
    const std::string_view tag = area_item_tag(area);
    const std::vector<ObjectInfo> objects = host.scene_objects();
    // Held as a copy, so the host calls in the loop can't change the flags being read.
    const AreaProgress flags = area_progress(host.progress(), area);
    uint32_t hidden = 0;
    for (const ObjectInfo& info : objects) {
        if (info.tag != tag || !info.number || *info.number >= 15) continue;
        if (flags.item_flags[*info.number] == 0) continue;
        host.set_object_hidden(info.object, true);
        ++hidden;
    }
    // Counts each matching object, including those that were hidden before the call.
    return hidden;
}

void load_item_texts(SceneBase& b, EngineHost& host)
{
    const std::vector<std::string> lines = host.read_text_lines(area_item_text_file(b.area));
    // There is an entry for each item whatever the file holds: missing lines leave empty names and
    // surplus lines are dropped.
    b.item_names.assign(kAreaItemCount, std::string());
    for (size_t j = 0; j < b.item_names.size() && j < lines.size(); ++j) b.item_names[j] = lines[j];
}

void round_scene_on_win(SceneBase& b, EngineHost& host)
{
    if (b.result_recorded) return;
    // The slot is the round just won, so this must run before the round moves on. A negative round
    // uses slot 0.
    collect_item(b, host, static_cast<size_t>(std::max<int16_t>(b.round, 0)));
    b.round = wrapping_add16(b.round, 1);
    b.round_over = true;
}

}  // namespace vask
