/*
 * Handles the calls a player actor reports, by visiting the variant inside each one. One visitor
 * writes a call as text, the other carries it out on the scene, its base and the host. Neither has
 * a catch-all case, so a new alternative in PlayerCall does not compile until both visitors treat
 * it.
 */
#include "logic/player_calls.hpp"

#include <fmt/format.h>

#include "logic/base.hpp"
#include "base/arith.hpp"

namespace vask {

namespace {

// Inherits the call operators of several lambdas, so that std::visit picks the one whose parameter
// matches the alternative held.
template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

// Colour 0 means bubbles, any other value sparkles. With sparkles of colour 2 running, a call with
// colour 0 changes nothing, not even the position, while one with colour 3 takes over colour and
// position and sets the time to 2000, even if more was left.
void start_emitter(SceneBase& b, const PlayerCall::Emitter& e)
{
    // Running sparkles are only redirected by another sparkle call, never turned into bubbles.
    if (b.effect_time != 0 && b.effect_colour != 0 && e.colour == 0) return;
    b.effect_colour = e.colour;
    b.effect_x = static_cast<float>(e.x);
    b.effect_y = static_cast<float>(e.y);
    b.effect_time = 2000;
    // Sparkles get a shorter life and a shorter interval than bubbles, and both values must be set
    // on each start because the previous run may have been of the other sort.
    if (e.colour != 0) {
        b.effect_life = 200;
        b.effect_interval = 5;
    } else {
        b.effect_life = 500;
        b.effect_interval = 50;
    }
}

}  // namespace

std::string player_call_trace(const PlayerCall& call)
{
    using C = PlayerCall;
    // Alternatives without fields give just their name. Doubled braces in the format strings print
    // as single ones, so a Helper reads like "Helper { addr: 5, args: [0.5, 2.5] }".
    return std::visit(
        Overloaded{
            [](const C::ClearMessages&) { return std::string("ClearMessages"); },
            [](const C::Score&) { return std::string("Score"); },
            [](const C::LoseLife&) { return std::string("LoseLife"); },
            [](const C::Win&) { return std::string("Win"); },
            [](const C::GameOver&) { return std::string("GameOver"); },
            [](const C::Emitter& e) {
                return fmt::format("Emitter {{ x: {}, y: {}, colour: {} }}", e.x, e.y, e.colour);
            },
            [](const C::PowerUp& p) { return fmt::format("PowerUp({})", p.kind); },
            [](const C::Collect& c) { return fmt::format("Collect({})", c.item); },
            [](const C::FloatScore& f) {
                return fmt::format("FloatScore {{ points: {}, x: {}, y: {} }}", f.points, f.x, f.y);
            },
            [](const C::SetIntro& s) { return fmt::format("SetIntro({})", s.seconds); },
            [](const C::SetRoundOver& s) { return fmt::format("SetRoundOver({})", s.value); },
            [](const C::SetCrossings& s) { return fmt::format("SetCrossings({})", s.value); },
            [](const C::SetField& s) { return fmt::format("SetField {{ offset: {}, value: {} }}", s.offset, s.value); },
            [](const C::Helper& h) {
                return fmt::format("Helper {{ addr: {}, args: [{}] }}", h.addr, fmt::join(h.args, ", "));
            },
            [](const C::BoxingHandshake&) { return std::string("BoxingHandshake"); },
        },
        call.value);
}

// Scoring, losing a life, winning and losing go through the scene's own methods, while the
// remaining applied calls change the base directly or through shared helpers. A false result means
// that nothing was touched, so the caller still has to deal with the call.
bool apply_player_call(SceneLogic& scene, EngineHost& host, const PlayerCall& call)
{
    using C = PlayerCall;
    return std::visit(Overloaded{
                          [&](const C::ClearMessages&) {
                              clear_messages(scene.base_mut());
                              return true;
                          },
                          [&](const C::Score&) {
                              scene.score_hit(host);
                              return true;
                          },
                          [&](const C::LoseLife&) {
                              scene.lose_life(host);
                              return true;
                          },
                          [&](const C::Win&) {
                              scene.on_win(host);
                              return true;
                          },
                          [&](const C::GameOver&) {
                              scene.on_lose(host);
                              return true;
                          },
                          [&](const C::Emitter& e) {
                              start_emitter(scene.base_mut(), e);
                              return true;
                          },
                          [&](const C::PowerUp& p) {
                              // A negative kind becomes a large number, -1 giving 65535.
                              // apply_powerup then ends the running powerup and starts none.
                              apply_powerup(scene.base_mut(), host, static_cast<uint16_t>(p.kind));
                              return true;
                          },
                          [&](const C::Collect& c) {
                              SceneBase& b = scene.base_mut();
                              // Each report counts, with no test for an item collected before. The
                              // sum wraps at the 16-bit limit.
                              b.collected = wrapping_add16(b.collected, 1);
                              // The HUD takes the name shown with the open popup from last_item,
                              // so this has to be set along with opening it.
                              b.last_item = c.item;
                              // True in the two collecting modes alone; in the other modes the
                              // popup is told false.
                              const bool owned = b.mode == SceneMode::Collecting || b.mode == SceneMode::CollectingBest;
                              host.show_item_popup(b.area, c.item, owned);
                              return true;
                          },
                          [&](const C::FloatScore& f) {
                              start_score_tally(scene.base_mut(), host, f.points, f.x, f.y);
                              return true;
                          },
                          [&](const C::SetIntro& s) {
                              // Any value other than 0 makes the HUD show the intro caption as
                              // long as no message is running.
                              scene.base_mut().intro_time = s.seconds;
                              return true;
                          },
                          [&](const C::SetRoundOver& s) {
                              scene.base_mut().round_over = s.value;
                              return true;
                          },
                          [&](const C::SetCrossings& s) {
                              scene.base_mut().crossings = s.value;
                              return true;
                          },
                          [](const C::SetField&) { return false; },
                          [](const C::Helper&) { return false; },
                          [](const C::BoxingHandshake&) { return false; },
                      },
                      call.value);
}

}  // namespace vask
