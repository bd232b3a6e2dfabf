#include "engine/script/sounds.hpp"

#include <fmt/format.h>

#include <utility>

#include "base/utf8.hpp"
#include "engine/av/caption.hpp"
#include "engine/core/components.hpp"
#include "engine/core/hooks.hpp"
#include "engine/files/assets.hpp"
#include "engine/files/vfs.hpp"
#include "engine/state/game_state.hpp"
#include "platform/app.hpp"
#include "platform/audio.hpp"
#include "platform/log.hpp"

namespace vask {

namespace {

constexpr std::string_view kScriptSoundsLog = "vask::script";

// The scene's own bank: its name without the last two bytes ("zrbg01" ->
// "zrbg"), the whole name when the cut would split a character.
std::string default_bank(std::string_view scene)
{
    if (scene.size() <= 2) return {};
    const size_t cut = scene.size() - 2;
    const auto at_cut = static_cast<unsigned char>(scene[cut]);
    if ((at_cut & 0xC0) == 0x80) return std::string(scene);
    return std::string(scene.substr(0, cut));
}

}  // namespace

std::optional<Entity> play_named_sound(World& world, std::string_view name, std::optional<std::string_view> bank,
                                       std::optional<std::string_view> speaker)
{
    if (const auto* state = world.get_resource<const GameState>(); state && state->option(GameOption::Sound) == 0)
        return std::nullopt;
    const std::string& scene = world.resource<const CurrentScene>().name;
    const Vfs* found = world.get_resource<const Vfs>();
    if (!found) return std::nullopt;  // no game folder
    const Vfs& vfs = *found;
    OmtCache& cache = world.resource<OmtCache>();

    const std::string bank_name = bank && !bank->empty() ? std::string(*bank) : default_bank(scene);
    const std::string path = fmt::format("Sounds/{}.omt", bank_name);
    // The cache warns about an archive it cannot read; a bank that is not
    // there at all is only a sound the scene does without.
    const auto archive = vfs_exists(vfs, path) ? load_omt_cached(cache, vfs, path) : nullptr;
    SoundBytes bytes = archive ? load_wav_sound(*archive, name) : nullptr;
    if (!bytes) {
        log_debug(kScriptSoundsLog, "sound {} not in {}", name, path);
        return std::nullopt;
    }
    Handle<AudioSource> source = world.resource<Assets<AudioSource>>().add(AudioSource{*bytes});
    const Entity e =
        world.spawn(SceneEntity{}, SoundName{std::string(name)}, AudioPlayer{source}, PlaybackSettings::despawn());
    if (speaker && !speaker->empty()) start_speaker_talk(world, e, *speaker);
    return e;
}

void script_sound_hook(World& world, std::string_view name, std::string_view bank)
{
    (void)play_named_sound(world, name, bank, std::nullopt);
}

void sound_queue_system(World& world)
{
    std::vector<SoundChannel> channels = std::exchange(world.resource<SoundQueue>().channels, {});
    std::vector<SoundChannel> kept;
    for (SoundChannel& channel : channels) {
        if (world.is_alive(channel.playing)) {
            kept.push_back(std::move(channel));
            continue;
        }
        if (channel.queue.empty()) continue;
        QueuedSound next = std::move(channel.queue.front());
        channel.queue.pop_front();
        // A sound that cannot play leaves the ended one in place, so the next
        // in the queue is tried a frame later.
        if (auto e = play_named_sound(world, next.sound, next.character, next.set)) channel.playing = *e;
        kept.push_back(std::move(channel));
    }
    auto& now = world.resource<SoundQueue>().channels;
    for (SoundChannel& channel : kept) now.push_back(std::move(channel));
}

}  // namespace vask
