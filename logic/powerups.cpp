// Powerups and the sparkle emitter.
#include <fmt/format.h>

#include <array>

#include "logic/base.hpp"
#include "base/arith.hpp"

namespace vask {

namespace {

// Indexed by powerup kind, so the order must match the cases in apply_powerup, from 0 for Slomo to
// 5 for Strong.
constexpr std::array<std::string_view, 6> kPickupSounds = {"slomopickup", "speedpickup", "1uppickup",
                                                           "ptspickup",   "stoppickup",  "strongpickup"};

// Reaches the robots listed at the moment of the call, hidden ones included. One that appears
// later keeps its own state.
void set_robots_frozen(EngineHost& host, bool frozen)
{
    for (const ObjectInfo& info : host.scene_objects())
        if (info.state_two) host.set_frozen(info.object, frozen);
}

// Gives the name without its final digit, which spawn_sparkle adds. Colours of 4 and above share
// the last stem.
std::string_view sparkle_stem(int16_t colour)
{
    if (colour <= 1) return "sparky";
    if (colour == 2) return "sparkr";
    if (colour == 3) return "sparkg";
    return "sparkb";
}

}  // namespace

void apply_powerup(SceneBase& b, EngineHost& host, uint16_t kind)
{
    // The old powerup must end before its kind is overwritten, or its frozen robots or player flag
    // would not be undone. This happens for an unknown kind too, which then starts nothing.
    if (b.powerup_time != 0) end_powerup(b, host);
    if (kind < kPickupSounds.size()) host.play_sound(kPickupSounds[kind], "powerups", false);

    switch (kind) {
        case 0:
            b.powerup_flash = true;
            b.powerup_time = 10.0f;
            // Without an effect_time this starts no emitter; one that is already running changes
            // to colour 1.
            b.effect_colour = 1;
            b.powerup = PowerupKind::Slomo;
            break;
        case 1:
            b.powerup_flash = true;
            b.powerup_time = 10.0f;
            b.effect_time = 10000;
            b.effect_colour = 2;
            b.powerup = PowerupKind::Speed;
            break;
        case 2:
            b.powerup_text = "1UP";
            b.powerup_time = 1.5f;
            // Must not be 0, or the HUD leaves out the floating 1UP text.
            b.powerup_anim = 1.0f;
            b.effect_colour = 1;
            b.powerup = PowerupKind::OneUp;
            break;
        case 3:
            // The 100 points appear at the emitter's last position, limited to the 16-bit range.
            start_score_tally(b, host, 100, saturating_cast<int16_t>(b.effect_x), saturating_cast<int16_t>(b.effect_y));
            b.powerup_time = 1.5f;
            b.effect_colour = 1;
            b.powerup = PowerupKind::Points;
            break;
        case 4:
            b.powerup_time = 10.0f;
            b.effect_time = 10000;
            b.effect_colour = 4;
            b.powerup = PowerupKind::Stop;
            b.powerup_flash = true;
            set_robots_frozen(host, true);
            break;
        case 5:
            b.powerup = PowerupKind::Strong;
            b.powerup_time = 15.0f;
            // The player's flag and powerup_flash have to change together, because end_powerup
            // toggles the flag back only when powerup_flash is set.
            host.toggle_player_flag();
            b.powerup_flash = true;
            b.powerup_anim = 0;
            b.effect_time = 15000;
            b.effect_colour = 2;
            break;
        default:
            break;
    }
}

void end_powerup(SceneBase& b, EngineHost& host)
{
    // The player's flag follows the flicker; leave it off.
    if (b.powerup == PowerupKind::Strong && b.powerup_flash) host.toggle_player_flag();
    // Cleared only after the flash test above has used its flag. The powerup field keeps the old
    // kind, so a zero powerup_time is what tells that none is running.
    b.powerup_time = 0;
    b.powerup_flash = false;
    b.alarm_played = false;
    host.stop_sound("poweralarm");
    if (b.powerup == PowerupKind::Stop) set_robots_frozen(host, false);
    const bool sparkles =
        b.powerup == PowerupKind::Speed || b.powerup == PowerupKind::Stop || b.powerup == PowerupKind::Strong;
    // Slomo, OneUp and Points set no effect_time of their own, so an emitter that runs beside them
    // is left to finish.
    if (sparkles && b.effect_time > 0) stop_sparkles(b, host);
}

void spawn_sparkle(SceneBase& b, EngineHost& host)
{
    size_t slot = 0;
    while (slot < kEffectSlots && b.effects[slot].used != 0) ++slot;
    // With all slots in use it returns before drawing a random number, so the random sequence does
    // not advance.
    if (slot == kEffectSlots) return;

    float cx = b.effect_x;
    float cy = b.effect_y;
    const bool running = b.powerup_time != 0;
    if (running && b.powerup == PowerupKind::Strong) {
        // Strong sparkles follow the player; without a screen position they fall back to the
        // emitter's point.
        if (const std::optional<LogicPoint> p = host.player_screen_pos()) {
            cx = p->x;
            cy = p->y;
        }
    } else if (running && (b.powerup == PowerupKind::Speed || b.powerup == PowerupKind::Stop)) {
        // These sparkle only while some robot is there to be affected.
        bool robot_shown = false;
        for (const ObjectInfo& info : host.scene_objects())
            if (info.state_two && !info.hidden) robot_shown = true;
        if (!robot_shown) return;
        // The original draws one number here that it never uses; later draws depend on it.
        host.host_random();
    }

    std::string name;
    float x = cx;
    float y = cy;
    if (b.effect_colour != 0) {
        // Each draw is its own statement, because their order decides which number goes where. The
        // sprite digit is 1 to 3, the quadrant 0 to 3 and both distances 10 to 34.
        const uint32_t n = host.host_random() % 3 + 1;
        const uint32_t q = host.host_random() % 4;
        const float dx = static_cast<float>(host.host_random() % 25 + 10);
        const float dy = static_cast<float>(host.host_random() % 25 + 10);
        name = fmt::format("{}{}", sparkle_stem(b.effect_colour), n);
        // With centre (100, 200), dx 12, dy 30 and quadrant 3, the sparkle lands at (88, 230), to
        // the left and below.
        x = (q == 0 || q == 2) ? cx + dx : cx - dx;
        y = (q == 0 || q == 3) ? cy + dy : cy - dy;
    } else {
        const uint32_t r1 = host.host_random();
        const uint32_t r2 = host.host_random();
        const uint32_t r3 = host.host_random();
        const uint32_t r4 = host.host_random();
        const uint32_t r5 = host.host_random();
        name = r1 % 3 == 1 ? "bubble2" : "bubble3";
        // Bubbles shift sideways only, by at most 19 plus 9. With r3 = 47 and r2 even, a is -7;
        // with r5 = 13 and r4 odd, c is 3, so x is cx - 4.
        int32_t a = static_cast<int32_t>(r3 % 20);
        if (r2 % 2 == 0) a = -a;
        int32_t c = static_cast<int32_t>(r5 % 10);
        if (r4 % 2 == 0) c = -c;
        x = cx + static_cast<float>(a + c);
    }

    const std::optional<ObjectId> sprite = host.spawn_sprite(name, x, y, 10199.0f);
    // If no sprite could be made, the slot is reset and the count stays as it was.
    b.effects[slot] = sprite ? EffectSlot{1, *sprite} : EffectSlot{};
    b.effect_age[slot] = 0;
    if (sprite) b.effect_count = wrapping_add16(b.effect_count, 1);
}

void stop_sparkles(SceneBase& b, EngineHost& host)
{
    b.effect_time = 0;
    for (size_t i = 0; i < kEffectSlots; ++i) {
        // The copy keeps the object id, which is still needed for the removal after the slot has
        // been cleared. A second call finds no used slot and removes nothing.
        const EffectSlot slot = b.effects[i];
        b.effects[i] = EffectSlot{};
        if (slot.used != 0) host.remove_object(slot.object);
        b.effect_age[i] = 0;
    }
    b.effect_count = 0;
    b.effect_spawn = 0;
}

}  // namespace vask
