/*
 * Keeps the table of animation lengths and runs the actors' animation clocks. play_actor_anim
 * looks a length up, passes it to set_anim and may switch the footstep sounds; tick_actor_idle
 * then advances the clocks and tells the Controller when a counted animation runs out. Clocks and
 * lengths are in seconds, ticks arrive in milliseconds, and a loop count of 0 means endless.
 * Talking has its own clock and fades beside the main animation.
 */
#include "logic/actors/world.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/arith.hpp"
#include "base/text.hpp"
#include "logic/actors/char.hpp"
#include "logic/actors/grid.hpp"
#include "logic/actors/script.hpp"
#include "logic/actors/walker.hpp"
#include "logic/actors/world_internal.hpp"

namespace vask {

namespace {

// Both parts are lowercased, so lookups ignore ASCII case: "Tamsel" with "Walk" gives
// "tamsel_walk".
std::string anim_key(std::string_view character, std::string_view anim)
{
    std::string key = to_ascii_lower(character);
    key += '_';
    key += to_ascii_lower(anim);
    return key;
}

// 1 and 2 select the sound in footstep_switch; 0, for other names, leaves both stopped.
uint8_t gait_of(std::string_view name)
{
    for (std::string_view g : {"walk", "rotate", "carrywalk"})
        if (iequals(name, g)) return 1;
    for (std::string_view g : {"run", "run2", "flagwalk"})
        if (iequals(name, g)) return 2;
    return 0;
}

}  // namespace

void footstep_switch(ActorWorld& w, EngineHost& host, uint8_t gait)
{
    // Both sounds stop before one starts, so a change of gait never leaves the two overlapping.
    if (!w.walk_sound.empty()) host.stop_sound(w.walk_sound);
    if (!w.run_sound.empty()) host.stop_sound(w.run_sound);
    if (gait == 1 && !w.walk_sound.empty()) host.play_sound(w.walk_sound, w.sound_bank, true);
    if (gait == 2 && !w.run_sound.empty()) host.play_sound(w.run_sound, w.sound_bank, true);
}


std::optional<float> add_anim_length(AnimTable& t, std::string_view character, std::string_view anim, float length)
{
    // try_emplace leaves an existing entry alone, so its old length can be returned after the
    // overwrite.
    auto [it, inserted] = t.lengths.try_emplace(anim_key(character, anim), length);
    if (inserted) return std::nullopt;
    const float old = it->second;
    it->second = length;
    return old;
}

std::pair<bool, float> anim_length(const AnimTable& t, std::string_view character, std::string_view anim)
{
    if (auto it = t.lengths.find(anim_key(character, anim)); it != t.lengths.end()) return {true, it->second};
    // With all_exist set, an unlisted animation counts as found and gets default_length.
    return {t.all_exist, t.default_length};
}

void mark_anim_name(AnimTable& t, std::string_view name, bool on)
{
    if (on)
        t.blinkers.insert(to_ascii_lower(name));
    else
        t.blinkers.erase(to_ascii_lower(name));
}

bool anim_name_marked(const AnimTable& t, std::string_view name)
{
    return t.blinkers.count(to_ascii_lower(name)) != 0;
}

void set_anim(AnimState& s, std::string_view name, int32_t loops, float length)
{
    if (s.current) {
        // Time left is loops * length - elapsed: 2 loops of 1.5 s at 3.0 s leave 0, so that
        // animation is dropped instead of blended from.
        const bool played_out = s.loops != 0 && static_cast<float>(s.loops) * s.length - s.elapsed <= 0;
        if (!played_out) {
            s.previous = std::move(s.current);
            s.previous_loops = s.loops;
            s.previous_elapsed = s.elapsed;
            s.previous_length = s.length;
            s.previous_ended = s.ended;
            s.blend_elapsed = 0;
            s.blend_time = std::max(s.blend_setting, 0.0001f);
        }
    }
    s.current = std::string(name);
    s.loops = loops;
    s.elapsed = 0;
    s.length = length;
    s.ended = false;
}

void advance_anim_state(AnimState& s, float dt)
{
    if (s.current) s.elapsed += dt;
    if (s.previous) {
        s.previous_elapsed += dt;
        s.blend_elapsed += dt;
        if (s.blend_elapsed >= s.blend_time) s.previous.reset();
    }
    if (s.talk_state != 2) s.talk_elapsed += dt;
    for (TalkFade& f : s.talk_fades) {
        f.elapsed += dt;
        if (f.kind == 1) f.fade_elapsed += dt;
    }
    std::erase_if(s.talk_fades, [](const TalkFade& f) { return !(f.kind == 1 && f.fade_elapsed < 0.1f); });
}

float anim_blend_factor(const AnimState& s)
{
    if (!s.current) return 0.0f;
    if (!s.previous) return 1.0f;
    // The ramp is a fixed 0.1 s on the new animation's clock, so 0.05 s gives 0.5.
    return std::min(s.elapsed / 0.1f, 1.0f);
}

bool anim_is(const AnimState& s, std::string_view name)
{
    return s.current && iequals(*s.current, name);
}

float talk_weight(const TalkFade& f)
{
    // Kind 1 falls from the weight reached when talking stopped: 0.4 becomes 0.2 after 0.05 s.
    const float v = f.kind == 1 ? (1.0f - f.fade_elapsed / 0.1f) * f.weight : f.elapsed / 0.1f;
    return std::clamp(v, 0.0f, 1.0f);
}

void play_actor_anim(ActorWorld& w, EngineHost& host, size_t row, std::string_view requested, int32_t loops,
                     bool footsteps_char_only)
{
    Actor& a = w.actors[row];
    std::string name(requested);
    if (iequals(name, "run") && iequals(a.outfit, "outfitpi")) {
        // Returning here keeps a repeated "run" request from restarting run2.
        if (anim_is(a.anim, "run2")) return;
        name = "run2";
    }
    if (a.anim_locked) return;
    const auto [found, length] = anim_length(w.anims, a.name, name);
    if (!found) return;
    set_anim(a.anim, name, loops, length);
    if (a.active && !a.hidden && (!footsteps_char_only || a.tag == "CHAR")) footstep_switch(w, host, gait_of(name));
}

void tick_actor_idle(ActorWorld& w, EngineHost& host, size_t row, float dt_ms, Controller& kind)
{
    if (w.actors[row].suspended || !w.actors[row].active) return;
    const float s = dt_ms * 0.001f;
    apply_actor_spin(w, row, dt_ms);
    tick_actor_blink(w, host, row, dt_ms);
    {
        Actor& a = w.actors[row];
        // The timer grows only while idle1 is current, so it pauses while a variant plays.
        if (!a.script && !w.idle_variety_off && !host.script_running() && a.idle_count >= 2 &&
            anim_is(a.anim, "idle1")) {
            a.idle_timer += s;
            if (a.idle_timer > a.next_idle) {
                a.idle_timer = 0;
                a.next_idle = static_cast<float>(host.host_random() % 8) + a.idle_base;
                std::string variant = "idle2";
                // Two idles give idle2; with three, an odd roll gives idle3; with more, an odd
                // roll leads to a second one between idle4 and idle3.
                if (a.idle_count >= 3 && host.host_random() % 2 == 1)
                    variant = a.idle_count == 3 ? "idle3" : (host.host_random() % 2 == 1 ? "idle4" : "idle3");
                kind.start_anim(w, host, row, variant, 1);
                const Actor& b = w.actors[row];
                if (b.idle_voice)
                    host.say_line(variant, b.name, b.name);
                else
                    host.play_sound(variant, b.name, false);
            }
        }
    }
    // Fetched again because the controller was handed the whole world, and an older reference
    // would dangle if the actors vector had grown.
    Actor& a = w.actors[row];
    advance_anim_state(a.anim, s);
    const AnimState& st = a.anim;
    // The end is reported blend_setting seconds early: one loop of 2 s with a setting of 0.25 ends
    // at 1.75 s.
    if (st.current && st.loops != 0 && !st.ended &&
        st.blend_setting >= static_cast<float>(st.loops) * st.length - st.elapsed) {
        // Set before the call so each set_anim reports at most one end. The name is copied because
        // starting another animation inside anim_ended would replace st.current.
        a.anim.ended = true;
        const std::string name = *st.current;
        kind.anim_ended(w, host, row, name);
    }
}

// talk_state 2 means silent. Switching on while already talking leaves the clock running and just
// returns whether a "talk" animation is found.
bool set_actor_talking(ActorWorld& w, size_t row, bool on)
{
    Actor& a = w.actors[row];
    AnimState& s = a.anim;
    if (on) {
        const auto [found, length] = anim_length(w.anims, a.name, "talk");
        if (found && s.talk_state == 2) {
            s.talk_state = 0;
            s.talk_elapsed = 0;
            s.talk_length = length;
        }
        return found;
    }
    if (s.talk_state == 2) return false;
    s.talk_state = 2;
    s.talk_fades.push_back({1, std::clamp(s.talk_elapsed / 0.1f, 0.0f, 1.0f), 0.0f, s.talk_elapsed, s.talk_length});
    return true;
}

void object_anim(ActorWorld& w, EngineHost& host, size_t row, std::string_view name)
{
    if (auto& sc = w.actors[row].script) {
        // Steps pc back once: if the script already awaits "anim", a repeated call leaves pc where
        // it is.
        if (!(sc->awaited && iequals(*sc->awaited, "anim")) && sc->pc > 0) --sc->pc;
        sc->awaited = "anim";
    }
    start_actor_anim(w, host, row, name, 1);
    Actor& a = w.actors[row];
    a.char_turn = 0;
    a.char_turn_target = 0;
    a.walking = false;
}

}  // namespace vask
