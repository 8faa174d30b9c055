// The game's effects and music on the recording output, in a folder laid out like the
// game's own: "data/sfx/..." and "data/*.ogg".
#include "present/sound.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "core/ostrel.h"
#include "platform/ol.h"
#include "present/draw.h"
#include "sound_fixtures.h"
#include "testdir.h"

namespace {

// Only the no-device test opens a real output; offer it no backend at all.
const bool kNoBackends = setenv("ALSOFT_DRIVERS", "none", 1) == 0;

// Relative to the working directory, like the effects below. play_song() tells tracks apart by
// such a path.
const char* const kTitle = "data/title.ogg";
const char* const kVictory = "data/victory.ogg";

// The position in this list is the index play_sound() takes, counted from 0: index 4 is 05_click.
// There are 22 files, so 21 is the last valid index.
void write_effects() {
    std::filesystem::create_directories("data/sfx");
    const char* const files[] = {"01_antiair", "02_autogun", "03_bombs", "04_chopper", "05_click", "06_engine",
                                 "07_explosion", "08_jet", "09_march", "10_mdtankfire", "11_missile",
                                 "12_seaboat", "13_tank", "14_tankfire", "15_tiledown", "16_torpedo",
                                 "17_unitdown", "18_explode2", "19_win", "20_defeat", "21_teleport",
                                 "22_shothit1"};
    for (const char* f : files) sndtest::write_wav(std::string("data/sfx/") + f + ".wav", 1, 16, 8000, 800);
}

// Runs the sound code on the recording output, so tests read back what was played, stopped or
// released as a list of events. Every test starts with all files in place, effects at 40 and music
// at 50.
class GameSound : public ::testing::Test {
protected:
    void SetUp() override {
        write_effects();
        sndtest::write_ogg(kTitle, 1, 22050, 6615);  // 300 ms
        sndtest::write_ogg(kVictory, 1, 22050, 4410);
        // Comes after the files are written, because starting also loads the effects from disk.
        start(40, 50);
    }
    void TearDown() override {
        // Has to run while global.sound is still true: with the flag off, shutdown_sound() returns
        // without releasing anything.
        shutdown_sound();
        global.sound = false;
    }

    // Brings the sound up the way the game does. The volumes are set first because init_sound()
    // applies them, and the recording output is asked for only around that call. Clearing the
    // events at the end hides those of loading, so tests count only their own. A failed assertion
    // leaves this helper, not the test that called it.
    void start(int sfx, int music) {
        global.volume = sfx;
        global.music_volume = music;
        snd_use_recording_output(true);
        global.sound = init_sound();
        snd_use_recording_output(false);
        ASSERT_TRUE(global.sound);
        load_sounds();
        snd_recording_clear(fmodmain);
    }
    std::vector<snd_event> events(snd_event_kind kind) {
        std::vector<snd_event> out;
        for (const snd_event& e : snd_recording_events(fmodmain))
            if (e.kind == kind) out.push_back(e);
        return out;
    }
    float group_volume() {
        // Starts at a value no volume can have, so a read that fails can't pass for a real result.
        float v = -1;
        snd_group_get_volume(fmodmain, sound_effects, &v);
        return v;
    }
    float music_volume() {
        float v = -1;
        snd_channel_get_volume(fmodmain, music_channel, &v);
        return v;
    }

    // A member, so it exists before SetUp() writes the files and goes only after TearDown() has
    // shut the sound down.
    TempDir dir;
};

TEST_F(GameSound, SetUpAppliesBothVolumesAndLoadsEveryEffect) {
    EXPECT_FLOAT_EQ(group_volume(), 0.4f);
    ASSERT_EQ(soundeffects.size(), 22u);
    // An id of 0 means no sound, so this shows that each of the files was loaded.
    for (const snd_sound& s : soundeffects) EXPECT_NE(s.id, 0u);
    EXPECT_EQ(read_file("ostdebug.txt"), "  Loading sound effects...\n    ...done\n");
}

TEST_F(GameSound, EffectsPlayInTheEffectsGroupAndMusicOnItsOwn) {
    play_sound(4);
    play_song(kTitle);
    const auto plays = events(SND_EV_PLAY);
    // Stops here if a play is missing, before the entries are indexed. Group id 0 below means no
    // group, which keeps the music clear of the effects volume.
    ASSERT_EQ(plays.size(), 2u);
    EXPECT_EQ(plays[0].path, "data/sfx/05_click.wav");
    EXPECT_EQ(plays[0].group.id, sound_effects.id);
    EXPECT_FALSE(plays[0].stream);
    EXPECT_EQ(plays[1].path, kTitle);
    EXPECT_EQ(plays[1].group.id, 0u);
    EXPECT_TRUE(plays[1].stream && plays[1].looping);
    EXPECT_EQ(plays[1].channel.id, music_channel.id);
    EXPECT_FLOAT_EQ(music_volume(), 0.5f);  // 50 is half, not silence
}

TEST_F(GameSound, PlaySongKeepsTheCurrentTrackAndSwitchesToAnother) {
    play_song(kTitle);
    // The track is 300 ms long, so it wraps round more than three times without an END event. The
    // second play_song() finds it current and leaves it running.
    snd_recording_advance(fmodmain, 1000);  // well past its length: it loops
    play_song(kTitle);
    EXPECT_TRUE(snd_channel_is_playing(fmodmain, music_channel));
    EXPECT_EQ(events(SND_EV_PLAY).size(), 1u);
    EXPECT_TRUE(events(SND_EV_STOP).empty());
    EXPECT_TRUE(events(SND_EV_END).empty());

    play_song(kVictory);
    // Switching stops the old track, releases it and starts the new one, which takes over the
    // music volume already set.
    const auto stops = events(SND_EV_STOP), releases = events(SND_EV_RELEASE), plays = events(SND_EV_PLAY);
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_EQ(stops[0].path, kTitle);
    ASSERT_EQ(releases.size(), 1u);
    EXPECT_EQ(releases[0].path, kTitle);
    ASSERT_EQ(plays.size(), 2u);
    EXPECT_EQ(plays[1].path, kVictory);
    EXPECT_FLOAT_EQ(music_volume(), 0.5f);
}

TEST_F(GameSound, EnsureMusicRestartsAnEndedTrackButNotAStoppedOne) {
    play_song(kTitle);
    ensure_music_is_playing();
    EXPECT_EQ(events(SND_EV_PLAY).size(), 1u);

    // Stops the channel behind the back of the music code, so no deliberate stop is noted and
    // ensure_music_is_playing() starts the track again.
    snd_channel_stop(fmodmain, music_channel);  // the track ended under us
    update_sound();
    ensure_music_is_playing();
    auto plays = events(SND_EV_PLAY);
    ASSERT_EQ(plays.size(), 2u);
    EXPECT_EQ(plays[1].path, kTitle);
    EXPECT_TRUE(snd_channel_is_playing(fmodmain, music_channel));
    EXPECT_FLOAT_EQ(music_volume(), 0.5f);

    // This stop is remembered, so the ticks that follow don't bring the music back and the count
    // stays at 2.
    stop_music();
    EXPECT_FALSE(snd_channel_is_playing(fmodmain, music_channel));
    for (int tick = 0; tick < 3; ++tick) ensure_music_is_playing();
    EXPECT_EQ(events(SND_EV_PLAY).size(), 2u);

    // Asking for the same track again does not restart it, but lifts the stop.
    play_song(kTitle);
    EXPECT_EQ(events(SND_EV_PLAY).size(), 2u);
    // With the stop lifted, the next tick finds the current track silent and plays it, which is
    // the third play.
    ensure_music_is_playing();
    EXPECT_EQ(events(SND_EV_PLAY).size(), 3u);
}

TEST_F(GameSound, VolumesGoToTheirOwnTarget) {
    play_song(kTitle);
    struct Case {
        int percent, stored;
        float heard;
    };
    // Values outside 0 to 100 are stored as 0 and not clamped to the nearer end, so 150 gives
    // silence just as -5 does.
    const Case cases[] = {{50, 50, 0.5f}, {1, 1, 0.01f}, {99, 99, 0.99f}, {100, 100, 1.0f}, {0, 0, 0.0f},
                          {150, 0, 0.0f}, {-5, 0, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.percent);
        // Both volumes go back to distinct values before each change, so a setting that reaches
        // the wrong target shows up in the other reading.
        set_sfx_volume(20);
        set_music_volume(30);
        set_sfx_volume(c.percent);
        EXPECT_EQ(global.volume, c.stored);
        EXPECT_FLOAT_EQ(group_volume(), c.heard);
        EXPECT_FLOAT_EQ(music_volume(), 0.3f);

        set_sfx_volume(20);
        set_music_volume(c.percent);
        EXPECT_EQ(global.music_volume, c.stored);
        EXPECT_FLOAT_EQ(music_volume(), c.heard);
        EXPECT_FLOAT_EQ(group_volume(), 0.2f);
    }
}

TEST_F(GameSound, NoEffectIndexAndSoundOffDoNothing) {
    // -1 and 22 lie just outside the valid range 0 to 21, the others far outside it.
    for (int i : {-1, 22, 1000, -1000}) play_sound(i);
    EXPECT_TRUE(snd_recording_events(fmodmain).empty());

    // Leaves a deliberate stop in place while the sound is still on, so the check below can tell
    // that play_song() lifted it with the sound off.
    play_song(kTitle);
    stop_music();
    snd_recording_clear(fmodmain);
    global.sound = false;
    play_sound(4);
    play_song(kVictory);
    stop_music();
    shutdown_sound();
    EXPECT_FALSE(music_deliberately_stopped);  // play_song still lifts the stop
    // With the flag off even shutdown_sound() leaves the system standing.
    EXPECT_NE(fmodmain, nullptr);
    EXPECT_TRUE(snd_recording_events(fmodmain).empty());
    // Turned on again so that TearDown() really shuts the system down.
    global.sound = true;
}

TEST_F(GameSound, MissingOrBadFilesAreHarmless) {
    // The effects are read once at start, so the sound is taken down, the files are changed and
    // everything is loaded again.
    shutdown_sound();
    std::filesystem::remove("data/sfx/05_click.wav");
    write_file("data/sfx/06_engine.wav", "RIFF, but not really");
    start(50, 50);
    play_sound(4);
    play_sound(5);
    play_sound(6);
    auto plays = events(SND_EV_PLAY);
    // The missing file 4 and the unreadable file 5 keep their places in the list, so index 6 is
    // still 07_explosion and is the only one that plays.
    ASSERT_EQ(plays.size(), 1u);
    EXPECT_EQ(plays[0].path, "data/sfx/07_explosion.wav");

    play_song("data/missing.ogg");
    // A track that can't be opened isn't started by later ticks either, and setting the music
    // volume without a channel does no harm.
    for (int tick = 0; tick < 3; ++tick) {
        update_sound();
        ensure_music_is_playing();
    }
    set_music_volume(70);
    EXPECT_EQ(events(SND_EV_PLAY).size(), 1u);
    const auto creates = events(SND_EV_CREATE);
    ASSERT_FALSE(creates.empty());
    EXPECT_EQ(creates.back().result, SND_ERR_FILE_NOT_FOUND);

    play_song(kTitle);  // the next good track plays as usual
    EXPECT_EQ(events(SND_EV_PLAY).back().path, kTitle);
}

TEST_F(GameSound, ShutdownQuietsAndReleasesEverything) {
    play_song(kTitle);
    play_sound(0);
    // Leaves both a current track and a deliberate stop behind, the two things the fresh start
    // below must not remember.
    stop_music();
    // Empties the log, so the comparison sees only the lines written by the shutdown.
    write_file("ostdebug.txt", "");
    shutdown_sound();
    EXPECT_EQ(read_file("ostdebug.txt"), "Unloading sound...\nDone\n");
    // Shutting down sets both stored volumes to 0, so whoever starts the sound again has to set
    // them first, as start() does.
    EXPECT_EQ(global.volume, 0);
    EXPECT_EQ(global.music_volume, 0);
    EXPECT_EQ(fmodmain, nullptr);
    EXPECT_TRUE(soundeffects.empty());
    EXPECT_EQ(musicfile.id, 0u);
    EXPECT_EQ(music_channel.id, 0u);

    // A fresh start knows nothing of the old track and its stop.
    start(50, 50);
    play_song(kTitle);
    // Had the old path been kept, play_song() would take the track for the current one and no play
    // would be recorded.
    EXPECT_EQ(events(SND_EV_PLAY).size(), 1u);
}

// Uses no fixture and doesn't ask for the recording output, so init_sound() tries a real device
// and finds no backend. The calls that follow are the ones the game goes on making without sound:
// they must do nothing, and nothing is written to the log.
TEST(GameSoundNoDevice, SetUpFailsAndTheGameRunsSilent) {
    ASSERT_TRUE(kNoBackends);
    TempDir dir;
    EXPECT_FALSE(init_sound());
    EXPECT_EQ(fmodmain, nullptr);
    global.sound = false;
    play_sound(4);
    play_song(kTitle);
    update_sound();
    ensure_music_is_playing();
    set_music_volume(50);
    shutdown_sound();
    EXPECT_EQ(read_file("ostdebug.txt"), "");
}

}  // namespace
