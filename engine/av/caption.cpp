/*
 * Keeps at most one caption active in CaptionState and makes the sprites on the overlay layer
 * follow it. start_caption fills the state but draws nothing; update_captions compares the state
 * with ShownCaption and rebuilds the sprites when they differ. A finished voice in SpeakerSounds
 * or the countdown leads to end_caption. Both of those systems run ahead of update_captions, so
 * the pictures of a caption they end go in the same frame.
 */
#include "engine/av/caption.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "base/text.hpp"
#include "base/utf8.hpp"
#include "engine/av/art.hpp"
#include "engine/av/caption_font.hpp"
#include "engine/av/transition.hpp"
#include "engine/core/components.hpp"
#include "engine/core/frame_order.hpp"
#include "engine/core/hooks.hpp"
#include "engine/core/script_status.hpp"
#include "engine/files/vfs.hpp"
#include "engine/state/app_state.hpp"
#include "engine/state/game_state.hpp"
#include "platform/app.hpp"
#include "platform/render.hpp"
#include "platform/time.hpp"

namespace vask {

namespace {

// Only a counted caption's speaker talks through its scene object; a voiced
// one talks through start_speaker_talk for as long as its voice plays.
void tell_speaker_talking(World& world, std::string_view speaker, bool on)
{
    if (speaker.empty()) return;
    if (const auto talking = game_hooks(world).speaker_talking) talking(world, speaker, on);
}

void despawn_caption_sprites(World& world)
{
    for (Entity e : world.query<const CaptionSprite>().entities()) world.despawn(e);
}

// Wraps the text again, but places the lines with the count recorded by start_caption. A line
// without a glyph to draw gets no sprite.
void spawn_caption_lines(World& world, const ShownCaption::Shown& wanted)
{
    load_caption_font(world);
    const GameFont& font = world.resource<const GameFont>();
    const int32_t set = 2 * int32_t{wanted.style};
    auto placed =
        place_caption_text(font, wrap_caption_text(font, wanted.text), static_cast<int16_t>(wanted.line_count));
    for (const PlacedCaptionLine& line : placed) {
        auto drawn = render_caption_line(font, line, set);
        if (!drawn) continue;
        const auto w = static_cast<float>(drawn->canvas.width), h = static_cast<float>(drawn->canvas.height);
        // Line positions are top-left corners with y down, while the sprite is placed by its
        // centre with y up: a 200 x 20 picture at (220, 440) is centred at (320, -450).
        const glm::vec3 centre(static_cast<float>(drawn->x) + w / 2.0f, -(static_cast<float>(drawn->y) + h / 2.0f),
                               kCaptionDepth);
        Sprite sprite;
        sprite.image = world.resource<Assets<Image>>().add(pixels_to_image(std::move(drawn->canvas)));
        world.spawn(SceneEntity{}, CaptionSprite{}, std::move(sprite), Transform::from_translation(centre),
                    RenderLayers::layer(kOverlayLayer));
    }
}

}  // namespace

uint8_t caption_style(std::string_view speaker)
{
    return speaker.size() >= 2 && istarts_with(speaker, "QJ") ? 0 : 1;
}

float counted_caption_seconds(std::string_view text)
{
    uint64_t chars = 0;
    for (size_t i = 0; i < text.size(); i += decode_utf8_at(text, i).size) ++chars;
    // The division is done before the conversion to float: 59 characters give 2 s, 75 give 3 s and
    // 100 give 5 s.
    return std::max(static_cast<float>(chars / 20), 2.0f);
}

void start_caption(World& world, uint32_t line, std::string_view text, bool counted, std::string_view speaker)
{
    // Wrapping measures glyphs, so the font has to be read before the line count is taken.
    load_caption_font(world);
    const size_t lines = wrap_caption_text(world.resource<const GameFont>(), text).size();

    auto& state = world.resource<CaptionState>();
    state.line = line;
    state.active = true;
    state.text = std::string(text);
    state.line_count = static_cast<uint16_t>(lines);  // at most five
    state.style = caption_style(speaker);
    // With the speaker cleared, end_caption later passes an empty name and tell_speaker_talking
    // does nothing.
    if (!counted) {
        state.speaker.clear();
        return;
    }
    state.speaker = std::string(speaker);
    state.remaining = counted_caption_seconds(text);
    const std::string who = state.speaker;
    tell_speaker_talking(world, who, true);
}

void end_caption(World& world, bool signal)
{
    auto& state = world.resource<CaptionState>();
    if (!state.active) return;
    const std::string speaker = state.speaker;
    // Cleared before the hook and the signal, so a call back into end_caption from either returns
    // at once, and a caption they start is not wiped afterwards.
    state.active = false;
    state.remaining = 0.0f;
    tell_speaker_talking(world, speaker, false);
    if (signal) (void)signal_script(world, "caption");
}

bool caption_active(const World& world)
{
    return world.resource<const CaptionState>().active;
}

void start_speaker_talk(World& world, Entity sound, std::string_view speaker)
{
    if (speaker.empty()) return;
    if (const auto talk = game_hooks(world).voice_talk) talk(world, sound, speaker);
    world.resource<SpeakerSounds>().sounds.emplace_back(sound, std::string(speaker));
}

void end_caption_on_voice_end(World& world)
{
    auto& list = world.resource<SpeakerSounds>().sounds;
    std::vector<std::pair<Entity, std::string>> kept;
    size_t ended = 0;
    for (auto& entry : list) {
        if (world.is_alive(entry.first))
            kept.push_back(std::move(entry));
        else
            ++ended;
    }
    // The shortened list is stored before any caption ends: the signal below can lead to
    // start_speaker_talk, and an entry added before this assignment would be lost.
    list = std::move(kept);
    // Whichever caption a finished voice was played for, it ends the active one.
    for (size_t i = 0; i < ended; ++i) {
        if (caption_active(world)) end_caption(world, true);
    }
}

void count_down_caption(World& world)
{
    auto& state = world.resource<CaptionState>();
    // The exact comparison with 0 holds because a counted caption starts at 2 s or more, and one
    // that reaches 0 is ended below in the same call.
    if (!state.active || state.remaining == 0.0f) return;
    // A stalled frame counts as 0.1 s so it cannot swallow a caption.
    const float step = std::min(world.resource<const Time<Virtual>>().delta_secs(), 0.1f);
    state.remaining -= step;
    if (state.remaining <= 0.0f) end_caption(world, true);
}

void update_captions(World& world)
{
    const CaptionState& state = world.resource<const CaptionState>();
    const auto* game = world.get_resource<const GameState>();
    const bool captions_on = !game || game->option(GameOption::Captions) != 0;
    std::optional<ShownCaption::Shown> wanted;
    // Turning the option off leaves this empty, which differs from what was drawn and removes the
    // sprites, while the countdown goes on unseen.
    if (state.active && captions_on) wanted = ShownCaption::Shown{state.text, state.style, state.line_count};

    auto& shown = world.resource<ShownCaption>().shown;
    // An empty caption leaves no picture behind and is laid out again next frame.
    if (wanted == shown && (!wanted || world.query<const CaptionSprite>().count() > 0)) return;
    despawn_caption_sprites(world);
    shown = wanted;
    if (wanted) spawn_caption_lines(world, *wanted);
}

void reset_captions(World& world)
{
    // ShownCaption stays as it is: if a caption was drawn, the next update_captions sees that none
    // is wanted and removes its sprites.
    world.resource<CaptionState>() = CaptionState{};
    world.resource<SpeakerSounds>().sounds.clear();
}

void CaptionPlugin::build(App& app) const
{
    app.init_resource<CaptionState>();
    app.init_resource<SpeakerSounds>();
    app.init_resource<GameFont>();
    app.init_resource<ShownCaption>();
    app.add_systems(OnEnter(AppState::Playing), system("reset_captions", reset_captions));
    // The signal of a caption ended here comes before the scripts run in this frame; a caption
    // started within the script set is drawn in the next frame.
    app.add_systems(Update,
                    chain(system("end_caption_on_voice_end", end_caption_on_voice_end),
                          system("count_down_caption", count_down_caption), system("update_captions", update_captions))
                        .before(frame::kScriptSet)
                        .run_if(in_state(AppState::Playing)));
}

}  // namespace vask
