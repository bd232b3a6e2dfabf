/*
 * Tests which wave plays on the two music channels, using archives written to a scratch folder and
 * read back through the virtual file system. A scene records its wanted names in MusicRequest, and
 * applying that request puts the music on channel B and the ambience on channel A as track
 * entities. The app is never updated here: the tests call the music functions directly or reach
 * them through set_option and the hooks. MusicChannels remembers a name and an entity handle per
 * channel, and both decide whether a later request restarts a track.
 */
#include "engine/av/music.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/core/components.hpp"
#include "engine/core/hooks.hpp"
#include "engine/files/vfs.hpp"
#include "engine/state/app_state.hpp"
#include "engine/state/condition.hpp"
#include "engine/state/game_state.hpp"
#include "engine/state/pause.hpp"
#include "engine/state/settings.hpp"
#include "platform/app.hpp"
#include "platform/audio.hpp"
#include "platform/log.hpp"
#include "tools/omt_writer.hpp"
#include "tools/wav_writer.hpp"

namespace vask {
namespace {

namespace fs = std::filesystem;

// Returns an empty folder, deleting what an earlier run left under the same name, so stale
// archives can't satisfy a lookup. VASK_TEST_TMP, when set, replaces the system's temporary
// folder.
fs::path scratch(std::string_view name)
{
    const char* tmp = std::getenv("VASK_TEST_TMP");
    fs::path dir = (tmp ? fs::path(tmp) : fs::temp_directory_path()) / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// 16 data bytes make 8 mono samples of 16 bits. The fill byte tells the waves apart by content;
// their sizes are equal.
std::vector<uint8_t> tiny_wav(uint8_t fill)
{
    return write_pcm_wav(1, 22050, 16, std::vector<uint8_t>(16, fill));
}

void write_file(const fs::path& path, const std::vector<uint8_t>& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TEST(MusicArchiveTest, archive_names_come_from_the_scene_name_cut_on_character_starts)
{
    struct Case {
        const char* scene;
        const char* area;
        const char* stem;
    };
    // The area is the first two bytes and the stem is the name without its last two, as in
    // "zrmga01" to "zr" and "zrmga". A cut that would fall inside a UTF-8 character is not made
    // and the whole name stays. The last row closes its literal before the 1 because a hex escape
    // would otherwise take that digit too.
    const Case cases[] = {
        {"zrmga01", "zr", "zrmga"},
        {"menu01", "me", "menu"},
        {"dgmgc02", "dg", "dgmgc"},
        {"abc", "ab", "a"},
        {"ab", "ab", ""},
        {"a", "a", ""},
        {"", "", ""},
        {"ab\xC3\xA9", "ab", "ab"},       // "abé": the cut lands on the é's first byte
        {"a\xC3\xA9", "a\xC3\xA9", "a"},  // "aé": the third byte is inside é, so no area cut
        {"zr\xC3\xA9", "zr", "zr"},
        {"zr\xC3\xA9"
         "1",
         "zr",
         "zr\xC3\xA9"
         "1"},  // "zré1": cutting two bytes would split é
    };
    for (const Case& c : cases) {
        EXPECT_EQ(music_area(c.scene), c.area) << c.scene;
        EXPECT_EQ(ambience_stem(c.scene), c.stem) << c.scene;
    }
    EXPECT_EQ(music_archive_path("zrmga01"), "Music/zr.omt");
    EXPECT_EQ(ambience_archive_path("zrmga01"), "Sounds/zrmga.omt");
    EXPECT_EQ(music_archive_path("menu01"), "Music/me.omt");
    EXPECT_EQ(ambience_archive_path("menu01"), "Sounds/menu.omt");
}

// A game folder with Music/zr.omt (Theme, Other, Shared) and Sounds/zrmga.omt
// (Bubbles), the scene zrmga01 current, Music and Sound on, state Playing.
class MusicTest : public ::testing::Test {
protected:
    // Rebuilds the folder for each test. CurrentScene must name zrmga01 before a request is
    // applied, since the archive paths are derived from it.
    MusicTest()
    {
        const fs::path root = scratch("music-game");
        write_file(root / "Music" / "zr.omt", write_omt({{"Wave", 1, "Theme", tiny_wav(1)},
                                                         {"Wave", 2, "Other", tiny_wav(2)},
                                                         {"Wave", 3, "Shared", tiny_wav(3)}}));
        write_file(root / "Sounds" / "zrmga.omt", write_omt({{"Wave", 1, "Bubbles", tiny_wav(4)}}));
        auto vfs = open_game_folder(root);
        EXPECT_TRUE(vfs);
        app.insert_resource(std::move(*vfs));
        app.init_state(AppState::Playing);
        app.init_resource<Assets<AudioSource>>();
        app.insert_resource(game_state_default());
        app.insert_resource(CurrentScene{});
        world().resource<CurrentScene>().name = "zrmga01";
        app.add_plugin<MusicPlugin>();
    }

    World& world() { return app.world(); }
    const MusicChannel& channel(TrackChannel c) { return world().resource<const MusicChannels>()[c]; }
    // The channel's name and whether a live track entity plays it.
    bool playing(TrackChannel c)
    {
        const MusicChannel& ch = channel(c);
        // A despawned track leaves its old handle in the channel, so having a handle is not enough
        // to count as playing.
        return ch.track_entity && world().is_alive(*ch.track_entity);
    }
    // Replaces both names at once and applies them immediately, the way a scene start does.
    void enter_scene(std::string ambience, std::string music)
    {
        world().resource<MusicRequest>() = MusicRequest{std::move(ambience), std::move(music)};
        apply_music_request(world());
    }
    size_t track_count() { return world().query<const MusicTrack>().count(); }

    App app;
};

TEST_F(MusicTest, the_plugin_fills_the_music_and_sound_hooks)
{
    const GameHooks hooks = game_hooks(world());
    EXPECT_EQ(hooks.music_on, &apply_music_request);
    EXPECT_EQ(hooks.music_off, &stop_all_music);
    EXPECT_EQ(hooks.sound_on, &keep_ambience);
}

TEST_F(MusicTest, a_scene_starts_its_music_on_b_then_its_ambience_on_a)
{
    LogCapture log(LogLevel::debug);
    enter_scene("Bubbles", "Theme");
    ASSERT_TRUE(playing(TrackChannel::B));
    ASSERT_TRUE(playing(TrackChannel::A));
    EXPECT_EQ(channel(TrackChannel::B).track_name, "Theme");
    EXPECT_EQ(channel(TrackChannel::A).track_name, "Bubbles");
    // B is started first. Nothing has been despawned in this fresh world, so the lower index
    // belongs to the entity spawned earlier.
    EXPECT_LT(channel(TrackChannel::B).track_entity->index, channel(TrackChannel::A).track_entity->index);
    EXPECT_TRUE(log.contains(LogLevel::info, "vask::music", "music B: Theme"));
    EXPECT_TRUE(log.contains(LogLevel::info, "vask::music", "music A: Bubbles"));

    // A looping track that outlives the scene and pauses with the world.
    const Entity track = *channel(TrackChannel::B).track_entity;
    EXPECT_TRUE(world().has<MusicTrack>(track));
    EXPECT_EQ(world().get<const PlaybackSettings>(track).mode, PlaybackMode::Loop);
    EXPECT_EQ(world().get<const PlaybackSettings>(track).volume, 1.0f);
    EXPECT_FALSE(world().get<const PlaybackSettings>(track).paused);
    EXPECT_FALSE(world().has<SceneEntity>(track));
    EXPECT_FALSE(world().has<KeepPlaying>(track));
    const auto& sources = world().resource<const Assets<AudioSource>>();
    const AudioSource* source = sources.get(world().get<const AudioPlayer>(track).source);
    ASSERT_TRUE(source);
    EXPECT_EQ(source->bytes.size(), tiny_wav(1).size());
}

TEST_F(MusicTest, ambience_falls_back_to_the_area_music_archive)
{
    enter_scene("Shared", "");
    // Shared is only in Music/zr.omt, so the ambience finds it after Sounds/zrmga.omt has no
    // match. The empty music name starts nothing on B.
    EXPECT_TRUE(playing(TrackChannel::A));
    EXPECT_FALSE(playing(TrackChannel::B));
    EXPECT_EQ(track_count(), 1u);
}

TEST_F(MusicTest, the_next_scene_keeps_a_track_of_the_same_name_and_replaces_another)
{
    enter_scene("Bubbles", "Theme");
    const Entity theme = *channel(TrackChannel::B).track_entity;
    const Entity bubbles = *channel(TrackChannel::A).track_entity;

    enter_scene("bubbles", "THEME");  // letter case differs: no restart
    EXPECT_EQ(channel(TrackChannel::B).track_entity, theme);
    EXPECT_EQ(channel(TrackChannel::A).track_entity, bubbles);
    // The channel keeps the spelling it started with, which shows that the second request did not
    // touch it.
    EXPECT_EQ(channel(TrackChannel::B).track_name, "Theme");

    enter_scene("  Bubbles\t", " Other ");  // names are trimmed when applied
    EXPECT_FALSE(world().is_alive(theme));
    EXPECT_EQ(channel(TrackChannel::B).track_name, "Other");
    EXPECT_EQ(channel(TrackChannel::A).track_entity, bubbles);
    EXPECT_EQ(track_count(), 2u);

    enter_scene("   ", "");  // blank names stop both channels
    EXPECT_EQ(track_count(), 0u);
    EXPECT_EQ(channel(TrackChannel::A).track_name, "");
    EXPECT_EQ(channel(TrackChannel::B).track_name, "");
    EXPECT_FALSE(channel(TrackChannel::A).track_entity);
}

TEST_F(MusicTest, the_logic_changes_and_stops_the_music)
{
    enter_scene("Bubbles", "Theme");
    // Records the name and switches channel B in the same call, with no separate apply.
    request_music(world(), "Other");
    EXPECT_EQ(world().resource<const MusicRequest>().music_name, "Other");
    EXPECT_EQ(channel(TrackChannel::B).track_name, "Other");
    EXPECT_TRUE(playing(TrackChannel::B));

    request_music(world(), "");
    EXPECT_FALSE(playing(TrackChannel::B));
    EXPECT_EQ(channel(TrackChannel::B).track_name, "");
    EXPECT_TRUE(playing(TrackChannel::A));

    request_music(world(), "Theme");
    // Unlike a request for an empty name, this silences B without touching MusicRequest, so the
    // wanted track can come back later.
    stop_music(world());
    EXPECT_FALSE(playing(TrackChannel::B));
    EXPECT_EQ(channel(TrackChannel::B).track_name, "");
    EXPECT_EQ(world().resource<const MusicRequest>().music_name, "Theme");  // kept for Music on
    EXPECT_TRUE(playing(TrackChannel::A));

    // Music off and on again brings the recorded track back.
    set_option(world(), 1, 0);
    // Option 1 is Music. Switching it off runs stop_all_music, which also ends the ambience on A;
    // switching it on applies the recorded request and so restarts both channels.
    EXPECT_EQ(track_count(), 0u);
    set_option(world(), 1, 1);
    EXPECT_TRUE(playing(TrackChannel::B));
    EXPECT_EQ(channel(TrackChannel::B).track_name, "Theme");
    EXPECT_TRUE(playing(TrackChannel::A));
}

TEST_F(MusicTest, a_missing_sound_leaves_the_channel_silent_and_is_not_searched_again)
{
    LogCapture log(LogLevel::debug);
    enter_scene("Nothing", "Nope");
    EXPECT_EQ(track_count(), 0u);
    // The channel takes the requested name even though no wave was found. The later request for
    // "nope" then matches it regardless of letter case, and no second search is logged.
    EXPECT_EQ(channel(TrackChannel::B).track_name, "Nope");
    EXPECT_EQ(channel(TrackChannel::A).track_name, "Nothing");
    EXPECT_EQ(log.count(LogLevel::debug, "vask::music", "music B: Nope not found for zrmga01"), 1u);
    EXPECT_EQ(log.count(LogLevel::debug, "vask::music", "music A: Nothing not found for zrmga01"), 1u);

    log.clear();
    enter_scene("Nothing", "nope");
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(track_count(), 0u);

    // A scene whose archives do not exist, and no game data at all.
    world().resource<CurrentScene>().name = "kfmga01";
    // Theme exists in Music/zr.omt, but kfmga01 leads to Music/kf.omt, which the fixture does not
    // write.
    request_music(world(), "Theme");
    EXPECT_FALSE(playing(TrackChannel::B));
    EXPECT_TRUE(log.contains(LogLevel::debug, "vask::music", "music B: Theme not found for kfmga01"));
    // With no Vfs in the world a request still records its name on the channel and simply stays
    // silent.
    world().remove_resource<Vfs>();
    world().resource<CurrentScene>().name = "zrmga01";
    request_music(world(), "Other");
    EXPECT_FALSE(playing(TrackChannel::B));
    EXPECT_EQ(channel(TrackChannel::B).track_name, "Other");
}

TEST_F(MusicTest, with_music_off_requests_are_recorded_but_nothing_plays)
{
    // Written straight into the game state, so no hook runs and only the stored option can hold
    // the requests back.
    world().resource<GameState>().option_values[1] = 0;
    enter_scene("Bubbles", "Theme");
    request_music(world(), "Other");
    EXPECT_EQ(track_count(), 0u);
    // The channel names stay empty while music is off. Had they been set, the later switch to on
    // could take the tracks for ones already handled.
    EXPECT_EQ(channel(TrackChannel::A).track_name, "");
    EXPECT_EQ(channel(TrackChannel::B).track_name, "");
    EXPECT_EQ(world().resource<const MusicRequest>().music_name, "Other");

    // Sound switched on restarts the ambience alone, whatever the Music option.
    set_option(world(), 3, 0);
    // Option 3 is Sound. It goes off first because only a change calls the hook, and sound_on is
    // keep_ambience, which touches channel A alone.
    set_option(world(), 3, 1);
    EXPECT_TRUE(playing(TrackChannel::A));
    EXPECT_FALSE(playing(TrackChannel::B));

    // Applying the request starts Other on B and keeps the Bubbles already running on A, which
    // gives two tracks.
    set_option(world(), 1, 1);
    EXPECT_TRUE(playing(TrackChannel::B));
    EXPECT_EQ(channel(TrackChannel::B).track_name, "Other");
    EXPECT_EQ(track_count(), 2u);
}

TEST_F(MusicTest, keep_ambience_restarts_only_a_dead_ambience_from_its_own_archive)
{
    enter_scene("Bubbles", "Theme");
    const Entity first = *channel(TrackChannel::A).track_entity;
    keep_ambience(world());
    EXPECT_EQ(channel(TrackChannel::A).track_entity, first);

    // Despawning behind the channel's back leaves a dead handle with the name unchanged.
    // keep_ambience must look at the entity, not the name, to notice that a restart is due.
    world().despawn(first);
    keep_ambience(world());
    ASSERT_TRUE(playing(TrackChannel::A));
    EXPECT_NE(*channel(TrackChannel::A).track_entity, first);

    // No fallback to the music archive here.
    enter_scene("Shared", "Theme");
    world().despawn(*channel(TrackChannel::A).track_entity);
    // The scene start found Shared through the music archive. keep_ambience searches only
    // Sounds/zrmga.omt, so the dead track is not replaced.
    keep_ambience(world());
    EXPECT_FALSE(playing(TrackChannel::A));

    world().resource<MusicRequest>().ambience_name = " ";
    keep_ambience(world());
    EXPECT_FALSE(playing(TrackChannel::A));
}

TEST_F(MusicTest, options_act_only_while_playing_and_on_a_change)
{
    enter_scene("Bubbles", "Theme");
    set_option(world(), 1, 1);  // no change
    const Entity theme = *channel(TrackChannel::B).track_entity;
    EXPECT_EQ(channel(TrackChannel::B).track_entity, theme);

    // Swaps the state resource directly instead of queueing a NextState, so the new state holds at
    // once without an update.
    world().insert_resource(State<AppState>(AppState::Launcher));
    set_option(world(), 1, 0);
    EXPECT_TRUE(world().is_alive(theme));  // stored, but no hook outside Playing
    EXPECT_EQ(world().resource<const GameState>().option(GameOption::Music), 0);
}

}  // namespace
}  // namespace vask
