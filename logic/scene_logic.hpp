// The interface every game scene implements, the state every scene embeds and
// the small types they share. The engine owns the current scene logic, drives
// it through these operations and passes an EngineHost to all of them except
// base, base_mut, motion_frozen, finished and message_offset.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "logic/engine_host.hpp"

namespace vask {

// How a scene records and presents its result. Any other value (including 0)
// gets none of the treatments; the engine also reads 10.
enum class SceneMode : uint16_t {
    None = 0,
    Lives = 1,           // story minigame with lives: life bonus, items open the area's puzzle
    Collecting = 2,      // owned items count at set-up; the collected count is saved
    CollectingBest = 3,  // as Collecting, and the best score is kept
    Rounds = 5,          // ends with the end dialog; a loss is recorded like a finish
};

enum class PowerupKind : uint16_t { Slomo = 0, Speed = 1, OneUp = 2, Points = 3, Stop = 4, Strong = 5 };

// A key or button event in the 640 x 480 logic space.
struct InputEvent {
    int32_t x = 0;
    int32_t y = 0;
    uint32_t kind = 0;  // kEnterKind for the Enter key, 0 otherwise
    uint32_t code = 0;  // key code; 0 for buttons

    bool operator==(const InputEvent&) const = default;
};
inline constexpr uint32_t kEnterKind = 3;
inline constexpr uint32_t kKeyEnter = 13;
inline constexpr uint32_t kKeySpace = 32;
inline constexpr uint32_t kKeyLeft = 6;
inline constexpr uint32_t kKeyRight = 7;
inline constexpr uint32_t kKeyUp = 8;
inline constexpr uint32_t kKeyDown = 9;

enum class HudAlign : uint8_t { Left = 0, Centre = 1, Right = 2 };

// One text of the HUD draw list. Empty or all-blank texts are not drawn.
struct HudDrawItem {
    std::string text;
    int32_t x = 0;  // not used when centred
    int32_t y = 0;  // top of the text; wrapped text grows upward from here
    int32_t depth = 10100;
    uint8_t highlight = 0;  // 1 picks the font's highlight glyph set
    HudAlign align = HudAlign::Left;

    bool operator==(const HudDrawItem&) const = default;
};

struct SceneTextLine {
    std::string text;
    int32_t y = 0;  // top of the line in logic pixels
    bool visible = false;
    bool flash = false;  // drawn highlighted in one phase of the blink

    bool operator==(const SceneTextLine&) const = default;
};

struct EffectSlot {
    uint32_t used = 0;  // 1 while the slot holds a sprite
    uint32_t object = 0;

    bool operator==(const EffectSlot&) const = default;
};

inline constexpr size_t kMessageLines = 5;
inline constexpr size_t kEffectSlots = 20;
inline constexpr int16_t kMaxScore = 32000;

// The state the shared scene services work on. Times are f32; "ms" and "s"
// mark the unit, which differs from field to field.
struct SceneBase {
    std::array<SceneTextLine, kMessageLines> lines{};
    std::string powerup_text;             // drawn at the effect centre while a 1up runs
    std::string float_text;               // "+{}" of the floating score
    std::vector<std::string> item_names;  // always 15 entries
    std::vector<uint16_t> item_slots;     // item index of each collectible slot of the scene
    std::optional<uint32_t> lives_icon;
    std::array<EffectSlot, kEffectSlots> effects{};
    std::optional<uint32_t> item_object;           // object revealed by the last collected item
    std::array<float, kEffectSlots> effect_age{};  // ms
    float message_time = 0;                        // ms; lines show while above 0
    float intro_time = 0;                          // s; input is blocked while not 0
    float effect_spawn = 0;                        // ms since the last sparkle
    float effect_time = 0;                         // ms left of the emitter
    float effect_x = 0;                            // emitter centre, logic pixels
    float effect_y = 0;
    float effect_life = 0;      // ms each effect sprite lives
    float effect_interval = 0;  // ms between spawns
    float powerup_time = 0;     // s left of the running powerup; 0 = none
    float powerup_anim = 0;     // s of flicker, or the 1up text's rise in pixels
    float float_time = 0;       // s left of the floating score
    float blink_time = 0;       // s left in this half of the 0.5 s blink
    float end_time = 0;         // s before the end dialog; 0 = none pending
    SceneMode mode = SceneMode::None;
    int16_t score = 0;
    int16_t streak = 0;
    int16_t crossings = 0;
    int16_t round = 0;
    int16_t area = 0;  // 0..4: zr, kf, bc, dg, cb
    int16_t game = 0;  // 0..6: mga, puza, mgb, triv, mgc, puzb, bg
    int16_t lives = 0;
    int16_t collected = 0;
    int16_t effect_count = 0;
    int16_t effect_colour = 0;                 // 0 bubbles, 1 sparky, 2 sparkr, 3 sparkg, 4 sparkb
    PowerupKind powerup = PowerupKind::Slomo;  // meaningful while powerup_time is not 0
    int16_t float_points = 0;
    int16_t float_x = 0;
    int16_t float_y = 0;
    int16_t tally_step = 0;
    int16_t pending_bonus = 0;
    int16_t last_item = -1;
    bool has_players = false;
    bool game_over = false;
    bool result_recorded = false;
    bool started = false;
    bool new_best = false;
    bool first_completion = false;
    bool show_score = false;
    bool show_lives = false;
    bool show_collected = false;
    bool powerup_flash = false;
    bool alarm_played = false;
    bool blink_phase = false;
    bool round_over = false;

    bool operator==(const SceneBase&) const = default;
};

// The state every scene constructor starts from: area and game set, 15 empty
// item names, blink at 0.5 s, no last item, everything else empty or zero.
SceneBase new_scene_base(int16_t area, int16_t game);

// A game scene's logic. Every operation but enter has a default body; the
// engine never calls an operation from inside another one of the same scene.
class SceneLogic {
public:
    SceneLogic() = default;
    SceneLogic(const SceneLogic&) = delete;
    SceneLogic& operator=(const SceneLogic&) = delete;
    virtual ~SceneLogic() = default;

    virtual const SceneBase& base() const = 0;
    virtual SceneBase& base_mut() = 0;
    // The view moved by whole logic pixels this frame.
    virtual void scroll_by(EngineHost& host, int32_t dx, int32_t dy);
    virtual void draw_hud(EngineHost& host, std::vector<HudDrawItem>& list);
    virtual void pointer_moved(EngineHost& host, int32_t x, int32_t y);
    virtual void button_down(EngineHost& host, const InputEvent& event);
    virtual void button_up(EngineHost& host, const InputEvent& event);
    virtual void enter(EngineHost& host) = 0;
    // The flow step "function"; an absent argument is -1.
    virtual void script_function(EngineHost& host, int32_t a, int32_t b);
    virtual bool condition(EngineHost& host, int32_t a, int32_t b);
    virtual void update(EngineHost& host, float dt_ms);
    virtual void anim_ended(EngineHost& host, std::string_view actor, std::string_view anim);
    virtual bool input_blocked(EngineHost& host);
    virtual bool motion_frozen() const;
    virtual void score_hit(EngineHost& host);
    virtual bool finished() const;
    virtual void lose_life(EngineHost& host);
    virtual void on_win(EngineHost& host);
    virtual void on_lose(EngineHost& host);
    virtual void finish(EngineHost& host, bool won);
    virtual void leave(EngineHost& host);
    virtual void resume_anims(EngineHost& host);
    virtual void layout_strip(EngineHost& host);
    virtual void scroll_done(EngineHost& host);
    virtual void restart(EngineHost& host);
    virtual void key_down(EngineHost& host, const InputEvent& event);
    virtual void key_up(EngineHost& host, const InputEvent& event);
    // Added to the y of every message line the HUD draws.
    virtual int32_t message_offset() const;
    virtual void good_reaction(EngineHost& host);
    virtual void bad_reaction(EngineHost& host);
    virtual void movie_finished(EngineHost& host);
    // The intro block ended or was cut short.
    virtual void intro_ended(EngineHost& host);
    virtual void restart_with_comment(EngineHost& host);
    virtual void quit_with_comment(EngineHost& host);
    virtual void talk_ended(EngineHost& host, std::string_view speaker);
    // The item popup has left the screen.
    virtual void dialog_result(EngineHost& host);
    virtual void cancel_drag(EngineHost& host);
    // 1 half-closed, 2 closed, 3 opened, 4 half-opened.
    virtual void on_transition(EngineHost& host, uint32_t code);
    virtual int32_t poll_bars_request(EngineHost& host);
    virtual void release_keys(EngineHost& host);
};

// A scene logic that embeds its SceneBase; scenes derive from this.
class BasicSceneLogic : public SceneLogic {
public:
    explicit BasicSceneLogic(SceneBase base) : base_(std::move(base)) {}
    const SceneBase& base() const override { return base_; }
    SceneBase& base_mut() override { return base_; }

protected:
    SceneBase base_;
};

}  // namespace vask
