// Logic sounds: where a name is looked for, voices, stopping, banks, volume,
// and the Sound option.
#include "engine/world_engine/sounds.hpp"

#include <gtest/gtest.h>

#include "engine/core/components.hpp"
#include "engine/state/game_state.hpp"
#include "platform/audio.hpp"
#include "tests/engine/world_engine/fixture.hpp"

namespace vask::test {
namespace {

class Sounds : public WorldEngineTest {
protected:
    // The duration in ms of the one sound entity named `name` (the banks' "both" differ by it).
    int ms_of(std::string_view name)
    {
        int ms = -1;
        world().query<const SoundName, const AudioPlayer>().each([&](const SoundName& n, const AudioPlayer& p) {
            if (n.name != name) return;
            const auto* source = world().resource<const Assets<AudioSource>>().get(p.source);
            ms = source ? static_cast<int>((source->bytes.size() - 44) / 44) : -1;
        });
        return ms;
    }
    void clear_sounds()
    {
        for (Entity e : world().query<const SoundName>().entities()) world().despawn(e);
    }
};

TEST_F(Sounds, a_name_is_looked_for_in_the_bank_then_the_loaded_banks_the_scene_bank_and_the_interface)
{
    WorldEngine h = host();
    h.load_sound_bank("bank2");
    h.load_sound_bank("bank1");
    struct Case {
        const char* bank;
        const char* name;
        int ms;  // -1: not found
    };
    const Case cases[] = {
        {"bank1", "both", 10},        // the requested bank first
        {"nothing", "both", 20},      // then the loaded banks in load order
        {"nothing", "one", 50},       // a later loaded bank
        {"nothing", "scenesnd", 50},  // the scene's own bank ("we01" -> "we")
        {"nothing", "ifacesnd", 50},  // the interface sounds
        {"bank1", "BOTH", 10},        // entry names ignore case
        {"nothing", "absent", -1},
    };
    for (const Case& c : cases) {
        clear_sounds();
        LogCapture log(LogLevel::debug);
        h.play_sound(c.name, c.bank, false);
        EXPECT_EQ(ms_of(c.name), c.ms) << c.bank << "/" << c.name;
        if (c.ms < 0) {
            EXPECT_TRUE(log.contains(LogLevel::debug, "vask::world_engine",
                                     fmt::format("logic sound {}/{} not found", c.bank, c.name)));
        }
    }
}

TEST_F(Sounds, voices_replace_each_other_and_stop_only_by_their_full_name)
{
    WorldEngine h = host();
    h.play_voice("one", "bank1");
    h.play_voice("two", "bank2");
    h.play_sound("two", "bank2", true);
    EXPECT_EQ(sounds(), (std::vector<std::string>{"voice:two", "two"}));
    EXPECT_TRUE(h.sound_playing("voice:two"));
    EXPECT_FALSE(h.sound_playing("Two"));  // names are exact
    const Entity loop = world().query<const SoundName>().entities().back();
    EXPECT_EQ(world().get<const PlaybackSettings>(loop).mode, PlaybackMode::Loop);

    h.stop_sound("two");
    EXPECT_EQ(sounds(), (std::vector<std::string>{"voice:two"}));
    h.stop_sound("voice:two");
    EXPECT_TRUE(sounds().empty());

    // A voice that cannot play still silences the one before it.
    h.play_voice("one", "bank1");
    h.play_voice("absent", "bank1");
    EXPECT_TRUE(sounds().empty());
}

TEST_F(Sounds, with_the_sound_option_off_nothing_plays)
{
    WorldEngine h = host();
    h.play_voice("one", "bank1");
    write_game_var(world().resource<GameState>(), kVarFirstOption + 6, 0);
    h.play_sound("one", "bank1", true);
    h.play_voice("two", "bank2");
    EXPECT_FALSE(h.say_line("one", "bank1", "qj"));
    const Entity box = add_box("PROP", "key3", 2, 0);
    h.reveal_object(box.index);
    EXPECT_TRUE(sounds().empty());
    EXPECT_EQ(play_logic_sound(world(), "one", "bank1", false), std::nullopt);
}

TEST_F(Sounds, banks_load_once_and_volumes_are_clamped)
{
    WorldEngine h = host();
    LogCapture log(LogLevel::debug);
    h.load_sound_bank("props");
    h.load_sound_bank("Props");
    h.load_sound_bank("nothing");
    EXPECT_EQ(world().resource<const SoundBankCache>().banks, std::vector<std::string>{"props"});
    EXPECT_TRUE(log.contains(LogLevel::debug, "vask::world_engine", "sound bank nothing not found"));

    h.play_sound("one", "bank1", true);
    const Entity e = world().query<const SoundName>().entities().back();
    h.set_sound_volume("one", 300);
    EXPECT_EQ(world().get<const PlaybackSettings>(e).volume, 1.0f);  // before playback starts
    h.set_sound_volume("one", -5);
    EXPECT_EQ(world().get<const PlaybackSettings>(e).volume, 0.0f);
    step(*app_);  // playback starts: the sink takes the volume
    h.set_sound_volume("one", 51);
    ASSERT_TRUE(world().has<AudioSink>(e));
    EXPECT_FLOAT_EQ(world().get<const AudioSink>(e).volume(), 0.2f);
    h.set_sound_volume("nobody", 10);
}

}  // namespace
}  // namespace vask::test
