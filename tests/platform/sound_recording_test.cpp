// The sound layer through its recording output: what was played, where, how loud, and
// when it ended, on a clock the tests move by hand.
#include "platform/snd.h"
#include "sound_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <sys/stat.h>

using sndtest::length_ms;

namespace {

// Reads a whole file into memory. A file that can't be opened gives an empty vector, the same as
// an empty file, so a caller can't tell the two apart.
std::vector<std::uint8_t> read_all(const std::string& path) {
    std::vector<std::uint8_t> b;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        // An int, not a char: EOF has to stay distinct from the byte 0xFF, which would otherwise
        // be able to end the read early.
        int c;
        while ((c = std::fgetc(f)) != EOF) b.push_back(std::uint8_t(c));
        std::fclose(f);
    }
    return b;
}

// Gives each test its own recording system with 32 channels, two groups and a folder for its
// files. Time stands still unless a test calls snd_recording_advance, so a sound started here
// can't run out while a test is checking it.
class Recording : public ::testing::Test {
protected:
    void SetUp() override {
        // The switch is read when a system is created, not when it is initialised, so it goes back
        // off right after the create. Left on, it would turn systems that later tests create for
        // the real output into recording ones.
        snd_use_recording_output(true);
        ASSERT_EQ(snd_system_create(&sys), SND_OK);
        snd_use_recording_output(false);
        // The test for busy channels counts on exactly 32: one stream and 31 effects fill them.
        ASSERT_EQ(snd_system_init(sys, 32), SND_OK);
        ASSERT_EQ(snd_group_create(sys, &effects), SND_OK);
        ASSERT_EQ(snd_group_create(sys, &music), SND_OK);
    }
    void TearDown() override { snd_system_release(sys); }

    // A failed load is reported but doesn't end the test; the caller then goes on with whatever
    // handle the create left in s.
    snd_sound load(const std::string& path, unsigned flags) {
        snd_sound s{};
        EXPECT_EQ(snd_sound_create(sys, path.c_str(), flags, &s), SND_OK) << path;
        return s;
    }
    // 250 ms effect at 8 kHz.
    snd_sound effect(const std::string& name = "click.wav") {
        // 2000 frames at 8000 Hz make 250 ms. Several tests advance the clock by exactly this much
        // to end the effect, so changing either number changes them too.
        sndtest::write_wav(dir.path(name), 1, 16, 8000, 2000);
        return load(dir.path(name), SND_SAMPLE);
    }
    // 300 ms of music at 22.05 kHz.
    snd_sound song(unsigned flags, const std::string& name = "song.ogg") {
        sndtest::write_ogg(dir.path(name), 1, 22050, 6615);
        return load(dir.path(name), flags);
    }
    snd_channel play(snd_sound s, snd_group g) {
        snd_channel ch{};
        EXPECT_EQ(snd_play(sys, s, g, &ch), SND_OK);
        return ch;
    }
    // Picks the events of one kind out of the log, oldest first. The result is a copy taken at the
    // time of the call: it doesn't grow as more happens, so tests call this again after each step
    // they check.
    std::vector<snd_event> events(snd_event_kind kind) {
        std::vector<snd_event> out;
        for (const snd_event& e : snd_recording_events(sys))
            if (e.kind == kind) out.push_back(e);
        return out;
    }

    sndtest::TempDir dir;
    snd_system* sys = nullptr;
    snd_group effects{}, music{};
};

TEST_F(Recording, EffectPlaysUntilItsEndOrUntilStopped) {
    const snd_sound click = effect();
    unsigned len = 0;
    ASSERT_EQ(snd_sound_get_length(sys, click, &len), SND_OK);
    EXPECT_EQ(len, 250u);

    const snd_channel ch = play(click, effects);
    EXPECT_TRUE(snd_channel_is_playing(sys, ch));
    auto plays = events(SND_EV_PLAY);
    ASSERT_EQ(plays.size(), 1u);
    EXPECT_EQ(plays[0].path, dir.path("click.wav"));
    EXPECT_EQ(plays[0].sound.id, click.id);
    EXPECT_EQ(plays[0].channel.id, ch.id);
    // The index names one of the 32 channels and is used again by later plays, whereas channel.id
    // is the handle of this one play.
    EXPECT_GE(plays[0].channel_index, 0);
    EXPECT_LT(plays[0].channel_index, 32);
    EXPECT_EQ(plays[0].group.id, effects.id);
    EXPECT_FALSE(plays[0].looping);
    EXPECT_FALSE(plays[0].stream);
    EXPECT_EQ(plays[0].volume, 1.0f);

    // Checks the end to the millisecond: at 249 of 250 ms the effect still plays, and one more
    // ends it, without a call to snd_system_update in between.
    ASSERT_EQ(snd_recording_advance(sys, 249), SND_OK);
    EXPECT_TRUE(snd_channel_is_playing(sys, ch));
    unsigned pos = 0;
    EXPECT_EQ(snd_channel_get_position(sys, ch, &pos), SND_OK);
    EXPECT_EQ(pos, 249u);
    ASSERT_EQ(snd_recording_advance(sys, 1), SND_OK);
    EXPECT_FALSE(snd_channel_is_playing(sys, ch));
    auto ends = events(SND_EV_END);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].channel.id, ch.id);
    EXPECT_EQ(ends[0].time_ms, 250u);
    // A sound that ended by itself takes its channel handle with it, so a stop that comes late
    // gets an error and adds no stop event.
    EXPECT_EQ(snd_channel_stop(sys, ch), SND_ERR_INVALID_HANDLE);

    // The same sound played again gets a new handle. Ending it by hand logs a stop, not an end,
    // and the time is still 250 because the clock hasn't moved since the first play finished.
    const snd_channel again = play(click, effects);
    EXPECT_NE(again.id, ch.id);
    EXPECT_EQ(snd_channel_stop(sys, again), SND_OK);
    EXPECT_FALSE(snd_channel_is_playing(sys, again));
    EXPECT_EQ(snd_channel_stop(sys, again), SND_ERR_INVALID_HANDLE);
    auto stops = events(SND_EV_STOP);
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_EQ(stops[0].channel.id, again.id);
    EXPECT_EQ(stops[0].time_ms, 250u);
    EXPECT_EQ(snd_system_update(sys), SND_OK);
}

TEST_F(Recording, LengthsAreTheDecodedLengthsOfTheFiles) {
    // One file to write and how to load it. Zero bits marks an Ogg file, as the loop below picks
    // the writer by that field.
    struct Case {
        const char* name;
        int channels, bits, rate;
        long frames;
        unsigned flags;
    };
    const Case cases[] = {
        {"mono8.wav", 1, 8, 11025, 1000, SND_SAMPLE},
        {"stereo16.wav", 2, 16, 22050, 22050, SND_STREAM},
        {"stereo16-loop.wav", 2, 16, 44100, 333, SND_SAMPLE | SND_LOOP},
        {"mono.ogg", 1, 0, 22050, 5000, SND_SAMPLE},
        {"stereo.ogg", 2, 0, 44100, 44100, SND_STREAM | SND_LOOP},
        {"stereo-sample.ogg", 2, 0, 44100, 12345, SND_SAMPLE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.bits) sndtest::write_wav(dir.path(c.name), c.channels, c.bits, c.rate, std::uint32_t(c.frames));
        else sndtest::write_ogg(dir.path(c.name), c.channels, c.rate, c.frames);
        const snd_sound s = load(dir.path(c.name), c.flags);
        unsigned len = 0;
        ASSERT_EQ(snd_sound_get_length(sys, s, &len), SND_OK);
        // The length must be rounded up for the checks below to hold. 1000 frames at 11025 Hz last
        // 90.7 ms: at 90 ms the sound still plays and at 91 it is over. Cut down to 90, the length
        // would be reached with the sound still playing.
        EXPECT_EQ(len, length_ms(std::uint64_t(c.frames), c.rate));
        const snd_channel ch = play(s, {});
        // The log keeps the plays of earlier cases too, so the last one is the play just made.
        EXPECT_EQ(events(SND_EV_PLAY).back().looping, (c.flags & SND_LOOP) != 0);
        EXPECT_EQ(events(SND_EV_PLAY).back().stream, (c.flags & SND_STREAM) != 0);
        snd_recording_advance(sys, len - 1);
        EXPECT_TRUE(snd_channel_is_playing(sys, ch));
        snd_recording_advance(sys, 1);
        // At its full length a plain sound has stopped, while a looping one has gone back to its
        // start and plays on.
        EXPECT_EQ(snd_channel_is_playing(sys, ch), (c.flags & SND_LOOP) != 0);
        // Frees the channel of a looping case. For the others the handle is already dead and the
        // error is of no interest, so the result isn't checked.
        snd_channel_stop(sys, ch);
    }
}

TEST_F(Recording, LoopingStreamGoesOnUntilStopped) {
    const snd_sound s = song(SND_STREAM | SND_LOOP);
    const snd_channel ch = play(s, music);
    for (int i = 0; i < 10; ++i) {
        snd_recording_advance(sys, 1000);
        snd_system_update(sys);
        ASSERT_TRUE(snd_channel_is_playing(sys, ch));
    }
    unsigned pos = 0;
    ASSERT_EQ(snd_channel_get_position(sys, ch, &pos), SND_OK);
    // The position counts from the start of the current round. 10000 ms are 220500 frames; 33
    // rounds of 6615 take 218295 of them, and the 2205 left over are 100 ms.
    EXPECT_EQ(pos, unsigned(std::uint64_t(10000) * 22050 / 1000 % 6615 * 1000 / 22050));
    // Coming round again is neither an end nor a new play: after more than 33 rounds the log still
    // holds the single play event.
    EXPECT_TRUE(events(SND_EV_END).empty());
    EXPECT_EQ(events(SND_EV_PLAY).size(), 1u);
    EXPECT_TRUE(events(SND_EV_PLAY)[0].looping);
    EXPECT_EQ(events(SND_EV_PLAY)[0].group.id, music.id);

    EXPECT_EQ(snd_channel_stop(sys, ch), SND_OK);
    EXPECT_FALSE(snd_channel_is_playing(sys, ch));
    ASSERT_EQ(events(SND_EV_STOP).size(), 1u);
    EXPECT_EQ(events(SND_EV_STOP)[0].time_ms, 10000u);
}

TEST_F(Recording, FinishedStreamCanBePlayedAgainAndAPlayingOneRestarts) {
    const snd_sound s = song(SND_STREAM);
    const snd_channel first = play(s, {});
    snd_recording_advance(sys, 300);
    EXPECT_FALSE(snd_channel_is_playing(sys, first));
    ASSERT_EQ(events(SND_EV_END).size(), 1u);

    const snd_channel second = play(s, {});
    EXPECT_TRUE(snd_channel_is_playing(sys, second));
    EXPECT_FALSE(snd_channel_is_playing(sys, first));
    // Moves the second play off its start, so that the position of 0 checked below can only come
    // from starting over.
    snd_recording_advance(sys, 100);

    // One stream, one channel: playing it again starts it over on a new channel.
    const snd_channel third = play(s, {});
    EXPECT_FALSE(snd_channel_is_playing(sys, second));
    EXPECT_TRUE(snd_channel_is_playing(sys, third));
    // Starts at 1 so that a call which fails and writes nothing can't pass for a position of 0.
    unsigned pos = 1;
    snd_channel_get_position(sys, third, &pos);
    EXPECT_EQ(pos, 0u);
    // Only the second play was cut off. The first had ended by itself and logged an end, and the
    // third is still running.
    ASSERT_EQ(events(SND_EV_STOP).size(), 1u);
    EXPECT_EQ(events(SND_EV_STOP)[0].channel.id, second.id);
    EXPECT_EQ(events(SND_EV_PLAY).size(), 3u);
}

TEST_F(Recording, GroupAndChannelVolumes) {
    const snd_channel fx = play(effect(), effects);
    // An empty group handle is allowed when playing: the sound then belongs to no created group,
    // and its events carry group id 0.
    const snd_channel tune = play(song(SND_STREAM | SND_LOOP), {});

    ASSERT_EQ(snd_group_set_volume(sys, effects, 0.5f), SND_OK);
    auto gv = events(SND_EV_GROUP_VOLUME);
    ASSERT_EQ(gv.size(), 1u);
    EXPECT_EQ(gv[0].group.id, effects.id);
    EXPECT_EQ(gv[0].volume, 0.5f);
    float v = 0;
    // Turning down one group leaves the other at its starting volume of 1.
    ASSERT_EQ(snd_group_get_volume(sys, music, &v), SND_OK);
    EXPECT_EQ(v, 1.0f);

    ASSERT_EQ(snd_channel_set_volume(sys, tune, 0.25f), SND_OK);
    auto cv = events(SND_EV_CHANNEL_VOLUME);
    ASSERT_EQ(cv.size(), 1u);
    EXPECT_EQ(cv[0].channel.id, tune.id);
    EXPECT_EQ(cv[0].group.id, 0u);
    EXPECT_EQ(cv[0].volume, 0.25f);
    EXPECT_TRUE(cv[0].stream);
    // A channel reports its own volume, not the product with its group's: the effects group is at
    // 0.5 by now, yet this channel still reads 1.
    ASSERT_EQ(snd_channel_get_volume(sys, fx, &v), SND_OK);
    EXPECT_EQ(v, 1.0f);

    // Volumes are held to the range 0 to 1, and a NaN counts as silence. Values inside the range
    // come back exactly as given, so the checks compare without a tolerance.
    const struct {
        float in, stored;
    } clamps[] = {{1.5f, 1.0f}, {-0.25f, 0.0f}, {std::nanf(""), 0.0f}, {0.3f, 0.3f}};
    for (const auto& c : clamps) {
        SCOPED_TRACE(c.in);
        snd_group_set_volume(sys, music, c.in);
        snd_group_get_volume(sys, music, &v);
        EXPECT_EQ(v, c.stored);
        snd_channel_set_volume(sys, fx, c.in);
        snd_channel_get_volume(sys, fx, &v);
        EXPECT_EQ(v, c.stored);
    }
}

TEST_F(Recording, NullAndStaleHandlesAreHarmless) {
    const snd_sound click = effect();
    const snd_channel played = play(click, effects);
    // Starts with a value that isn't null, so that the check for 0 below shows that a refused play
    // clears the handle it was given.
    snd_channel ch{12345};
    unsigned u = 0;
    float v = 0;

    // Null handles, and ids that were never handed out.
    for (std::uint32_t id : {0u, 0x7FFF0009u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(snd_play(sys, snd_sound{id}, effects, &ch), SND_ERR_INVALID_HANDLE);
        EXPECT_EQ(ch.id, 0u);
        EXPECT_EQ(snd_sound_get_length(sys, snd_sound{id}, &u), SND_ERR_INVALID_HANDLE);
        EXPECT_EQ(snd_sound_release(sys, snd_sound{id}), SND_ERR_INVALID_HANDLE);
        EXPECT_FALSE(snd_channel_is_playing(sys, snd_channel{id}));
        EXPECT_EQ(snd_channel_stop(sys, snd_channel{id}), SND_ERR_INVALID_HANDLE);
        EXPECT_EQ(snd_channel_set_volume(sys, snd_channel{id}, 0.5f), SND_ERR_INVALID_HANDLE);
        EXPECT_EQ(snd_channel_get_position(sys, snd_channel{id}, &u), SND_ERR_INVALID_HANDLE);
        EXPECT_EQ(snd_group_set_volume(sys, snd_group{id}, 0.5f), SND_ERR_INVALID_HANDLE);
        // Group id 0 is left out because playing without a group is allowed. Setting the volume of
        // group 0 is refused all the same, as the check above shows.
        if (id != 0) {
            EXPECT_EQ(snd_play(sys, click, snd_group{id}, nullptr), SND_ERR_INVALID_HANDLE);
        }
    }
    // The refused plays left no trace in the log: the one play event is that of the effect started
    // at the top, which still runs.
    EXPECT_EQ(events(SND_EV_PLAY).size(), 1u);
    EXPECT_TRUE(snd_channel_is_playing(sys, played));

    // A released sound: its channel stops, its handle stays dead when the slot is reused.
    ASSERT_EQ(snd_sound_release(sys, click), SND_OK);
    EXPECT_FALSE(snd_channel_is_playing(sys, played));
    const auto all = snd_recording_events(sys);
    ASSERT_GE(all.size(), 2u);
    // Releasing a sound that is playing first stops its channel and then logs the release, in that
    // order.
    EXPECT_EQ(all[all.size() - 2].kind, SND_EV_STOP);
    EXPECT_EQ(all.back().kind, SND_EV_RELEASE);
    EXPECT_EQ(snd_sound_release(sys, click), SND_ERR_INVALID_HANDLE);
    const snd_sound other = effect("other.wav");
    // The new sound must not get the old id back. Otherwise the stale handle used in the next two
    // checks would reach a sound it was never given for.
    EXPECT_NE(other.id, click.id);
    EXPECT_EQ(snd_play(sys, click, effects, nullptr), SND_ERR_INVALID_HANDLE);
    EXPECT_EQ(snd_sound_get_length(sys, click, &u), SND_ERR_INVALID_HANDLE);

    // A finished channel: its handle stays dead when the channel is used again.
    const snd_channel a = play(other, effects);
    snd_recording_advance(sys, 250);
    const snd_channel b = play(other, effects);
    EXPECT_FALSE(snd_channel_is_playing(sys, a));
    EXPECT_EQ(snd_channel_set_volume(sys, a, 0.1f), SND_ERR_INVALID_HANDLE);
    EXPECT_EQ(snd_channel_stop(sys, a), SND_ERR_INVALID_HANDLE);
    // The attempt to set 0.1 through the dead handle didn't reach the new play, which starts at
    // full volume whatever was done to earlier ones.
    ASSERT_EQ(snd_channel_get_volume(sys, b, &v), SND_OK);
    EXPECT_EQ(v, 1.0f);
    EXPECT_TRUE(snd_channel_is_playing(sys, b));

    // No system at all.
    EXPECT_EQ(snd_play(nullptr, other, effects, &ch), SND_ERR_INVALID_HANDLE);
    EXPECT_FALSE(snd_channel_is_playing(nullptr, b));
    EXPECT_EQ(snd_system_update(nullptr), SND_ERR_INVALID_HANDLE);
    EXPECT_EQ(snd_system_release(nullptr), SND_ERR_INVALID_HANDLE);
    EXPECT_TRUE(snd_recording_events(nullptr).empty());
}

// The stream is the oldest sound of all but must survive: with one stream and 31 effects on 32
// channels, the next effect takes over from the first effect. All of them start at time 0, so
// their age has to come from the order of the plays and not from the clock.
TEST_F(Recording, WhenEveryChannelIsBusyTheOldestEffectGivesWay) {
    const snd_channel tune = play(song(SND_STREAM | SND_LOOP), {});
    const snd_sound click = effect();
    std::vector<snd_channel> fx;
    for (int i = 0; i < 31; ++i) fx.push_back(play(click, effects));
    const snd_channel extra = play(click, effects);
    EXPECT_TRUE(snd_channel_is_playing(sys, tune));
    EXPECT_TRUE(snd_channel_is_playing(sys, extra));
    EXPECT_FALSE(snd_channel_is_playing(sys, fx[0]));
    for (std::size_t i = 1; i < fx.size(); ++i) EXPECT_TRUE(snd_channel_is_playing(sys, fx[i]));
    ASSERT_EQ(events(SND_EV_STOP).size(), 1u);
    // The channel that gave way is logged as a stop, so a test can see which sound was cut off.
    EXPECT_EQ(events(SND_EV_STOP)[0].channel.id, fx[0].id);
}

TEST_F(Recording, MalformedFilesAreRefused) {
    // Writes a 16-bit number with its low byte first, as WAV files store them. The edits below use
    // this to overwrite single header fields.
    auto set16 = [](std::vector<std::uint8_t>& b, std::size_t at, unsigned v) {
        b[at] = std::uint8_t(v);
        b[at + 1] = std::uint8_t(v >> 8);
    };
    auto set32 = [&](std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
        set16(b, at, v & 0xFFFF);
        set16(b, at + 2, v >> 16);
    };
    // Copies just the four letters, without the terminating zero, which would spill into the field
    // after the tag.
    auto tag = [](std::vector<std::uint8_t>& b, std::size_t at, const char* t) { std::memcpy(&b[at], t, 4); };
    using Bytes = std::vector<std::uint8_t>;
    // Offsets in the plain file: 4 RIFF size, 8 "WAVE", 12 "fmt ", 16 its size, 20 format tag,
    // 22 channels, 24 rate, 28 byte rate, 32 block align, 34 bits, 36 "data", 40 its size, 44 samples.
    const struct Case {
        const char* name;
        std::function<void(Bytes&)> edit;
        // SND_ERR_FILE_BAD stands for a damaged file and SND_ERR_FORMAT for a kind that isn't
        // supported. The order of the checks matters: the edits to three channels and to 24 bits
        // leave the block align as it was, so the format has to be judged before the block align
        // and byte rate are.
        snd_result expect;
    } cases[] = {
        {"plain", [](Bytes&) {}, SND_OK},
        {"trailing bytes after the RIFF chunk", [](Bytes& b) { b.resize(b.size() + 5, 0); }, SND_OK},
        {"odd-sized chunk before data, padded",
         [&](Bytes& b) {
             // The chunk gives its size as 3, but a pad byte follows to reach an even offset. A
             // reader that skips only 3 bytes would look for "data" one byte too early.
             const Bytes extra = {'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0};
             b.insert(b.begin() + 36, extra.begin(), extra.end());
             // The RIFF size leaves out its own 8-byte header. With 12 bytes added to the 244 of
             // the plain file it becomes 256 - 8 = 248.
             set32(b, 4, std::uint32_t(b.size() - 8));
         },
         SND_OK},
        {"empty file", [](Bytes& b) { b.clear(); }, SND_ERR_FILE_BAD},
        {"cut inside the header", [](Bytes& b) { b.resize(30); }, SND_ERR_FILE_BAD},
        {"cut inside the samples", [](Bytes& b) { b.resize(b.size() - 10); }, SND_ERR_FILE_BAD},
        {"RIFF size past the end", [&](Bytes& b) { set32(b, 4, std::uint32_t(b.size())); }, SND_ERR_FILE_BAD},
        {"RIFF size too small", [&](Bytes& b) { set32(b, 4, 2); }, SND_ERR_FILE_BAD},
        {"not WAVE", [&](Bytes& b) { tag(b, 8, "AVI "); }, SND_ERR_FILE_BAD},
        {"fmt chunk too short", [&](Bytes& b) { set32(b, 16, 12); }, SND_ERR_FILE_BAD},
        {"fmt chunk past the end", [&](Bytes& b) { set32(b, 16, 0xFFFFFFF0u); }, SND_ERR_FILE_BAD},
        {"no channels", [&](Bytes& b) { set16(b, 22, 0); }, SND_ERR_FILE_BAD},
        {"no sample rate", [&](Bytes& b) { set32(b, 24, 0); }, SND_ERR_FILE_BAD},
        {"no bits", [&](Bytes& b) { set16(b, 34, 0); }, SND_ERR_FILE_BAD},
        {"block align wrong", [&](Bytes& b) { set16(b, 32, 4); }, SND_ERR_FILE_BAD},
        {"byte rate wrong", [&](Bytes& b) { set32(b, 28, 1); }, SND_ERR_FILE_BAD},
        {"data size past the end", [&](Bytes& b) { set32(b, 40, 0xFFFFFFF0u); }, SND_ERR_FILE_BAD},
        {"data not whole frames", [&](Bytes& b) { set32(b, 40, 199); }, SND_ERR_FILE_BAD},
        {"no samples", [&](Bytes& b) { set32(b, 40, 0); }, SND_ERR_FILE_BAD},
        {"no data chunk", [&](Bytes& b) { tag(b, 36, "junk"); }, SND_ERR_FILE_BAD},
        {"no fmt chunk before data", [&](Bytes& b) { tag(b, 12, "junk"); }, SND_ERR_FILE_BAD},
        {"three channels", [&](Bytes& b) { set16(b, 22, 3); }, SND_ERR_FORMAT},
        {"24-bit samples", [&](Bytes& b) { set16(b, 34, 24); }, SND_ERR_FORMAT},
        {"float samples", [&](Bytes& b) { set16(b, 20, 3); }, SND_ERR_FORMAT},
        {"not a sound file", [](Bytes& b) { b.assign({'h', 'e', 'l', 'l', 'o', '\n'}); }, SND_ERR_FORMAT},
        {"Ogg magic, then no Vorbis",
         [](Bytes& b) {
             b.assign(200, 0);
             std::memcpy(b.data(), "OggS", 4);
         },
         SND_ERR_FILE_BAD},
        {"Vorbis cut inside its headers",
         [&](Bytes& b) {
             // Drops the WAV bytes it was handed and starts from a complete Ogg file, so the cut
             // is the only thing wrong with it.
             sndtest::write_ogg(dir.path("whole.ogg"), 1, 22050, 2000);
             b = read_all(dir.path("whole.ogg"));
             b.resize(100);
         },
         SND_ERR_FILE_BAD},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case edits a fresh copy: 44 bytes of header and 100 mono frames of 2 bytes, 244 in
        // all. That is why a data size of 199 isn't whole frames, a block align of 4 is wrong and
        // a RIFF size of 244 reaches 8 bytes past the end.
        Bytes bytes = sndtest::wav_bytes(1, 16, 8000, 100);
        c.edit(bytes);
        // The Ogg cases get a .wav name as well. They are still expected to fail as damaged files
        // and not as an unknown format, so it is the content that decides how a file is read.
        const std::string path = dir.path("bad" + std::to_string(n++) + ".wav");
        sndtest::write_file(path, bytes);
        // Samples and streams must give the same verdict at creation; a damaged stream may not
        // wait until it is played to fail.
        for (unsigned flags : {unsigned(SND_SAMPLE), unsigned(SND_STREAM | SND_LOOP)}) {
            // A handle that isn't null beforehand, so the id check shows that a failed create sets
            // it to 0.
            snd_sound s{77};
            EXPECT_EQ(snd_sound_create(sys, path.c_str(), flags, &s), c.expect);
            EXPECT_EQ(c.expect == SND_OK, s.id != 0);
            // A create is logged whether it works or not, with its path and result.
            const snd_event last = snd_recording_events(sys).back();
            EXPECT_EQ(last.kind, SND_EV_CREATE);
            EXPECT_EQ(last.result, c.expect);
            EXPECT_EQ(last.path, path);
            unsigned len = 0;
            if (c.expect == SND_OK) {
                EXPECT_EQ(snd_sound_get_length(sys, s, &len), SND_OK);
                // 100 frames at 8000 Hz last 12.5 ms, rounded up to 13. The good files with extra
                // bytes give 13 too, so neither the bytes after the RIFF chunk nor the added chunk
                // count as samples.
                EXPECT_EQ(len, 13u);
            }
        }
    }
}

TEST_F(Recording, MissingFilesAreHarmless) {
    // A folder with the name of a sound file: it exists, but creating a sound from it must still
    // report that no file was found.
    mkdir(dir.path("folder.wav").c_str(), 0700);
    for (const char* name : {"nothing-here.wav", "folder.wav", "nothing-here.ogg"}) {
        SCOPED_TRACE(name);
        snd_sound s{};
        EXPECT_EQ(snd_sound_create(sys, dir.path(name).c_str(), SND_STREAM | SND_LOOP, &s), SND_ERR_FILE_NOT_FOUND);
        EXPECT_EQ(s.id, 0u);
        EXPECT_EQ(snd_play(sys, s, {}, nullptr), SND_ERR_INVALID_HANDLE);
        EXPECT_EQ(snd_sound_release(sys, s), SND_ERR_INVALID_HANDLE);
        // The newest event is still that of the failed create, so the refused play and release
        // after it added nothing to the log.
        EXPECT_EQ(snd_recording_events(sys).back().result, SND_ERR_FILE_NOT_FOUND);
    }
    EXPECT_TRUE(events(SND_EV_PLAY).empty());
    EXPECT_EQ(snd_sound_create(sys, nullptr, SND_SAMPLE, nullptr), SND_ERR_INVALID_PARAM);
}

// Doesn't use the fixture, because that hands over a system already initialised and these checks
// need one before that step.
TEST(RecordingSetup, InitialisationSteps) {
    snd_use_recording_output(true);
    snd_system* sys = nullptr;
    ASSERT_EQ(snd_system_create(&sys), SND_OK);
    snd_system* other = nullptr;
    ASSERT_EQ(snd_system_create(&other), SND_OK);
    snd_use_recording_output(false);

    unsigned version = 0;
    // The version and the driver's abilities can be asked for before init, so a caller can choose
    // its settings by them. There is one driver, at index 0.
    ASSERT_EQ(snd_system_get_version(sys, &version), SND_OK);
    EXPECT_EQ(version, SND_VERSION);
    snd_driver_caps caps{};
    ASSERT_EQ(snd_system_get_driver_caps(sys, 0, &caps), SND_OK);
    EXPECT_EQ(caps.speaker_mode, SND_SPEAKER_STEREO);
    EXPECT_GT(std::strlen(caps.name), 0u);
    EXPECT_EQ(snd_system_get_driver_caps(sys, 1, &caps), SND_ERR_NO_DRIVER);

    // Nothing is made before init.
    snd_sound s{};
    snd_group g{};
    // The file doesn't exist either, but the missing init is reported first.
    EXPECT_EQ(snd_sound_create(sys, "x.wav", SND_SAMPLE, &s), SND_ERR_NOT_INITIALIZED);
    EXPECT_EQ(snd_group_create(sys, &g), SND_ERR_NOT_INITIALIZED);
    EXPECT_EQ(snd_system_update(sys), SND_ERR_NOT_INITIALIZED);

    EXPECT_EQ(snd_system_set_dsp_buffer_size(sys, 1024, 10), SND_OK);
    EXPECT_EQ(snd_system_set_software_format(sys, 48000, SND_FORMAT_FLOAT, SND_RESAMPLER_LINEAR), SND_OK);
    EXPECT_EQ(snd_system_set_software_format(sys, 0, SND_FORMAT_FLOAT, SND_RESAMPLER_LINEAR), SND_ERR_INVALID_PARAM);
    // A refused init changes nothing for good: after these two, and after the refused speaker mode
    // below, the same system still initialises.
    EXPECT_EQ(snd_system_init(sys, 0), SND_ERR_INVALID_PARAM);
    EXPECT_EQ(snd_system_init(sys, 65), SND_ERR_INVALID_PARAM);

    // Only stereo opens; the caller falls back to it and tries again.
    ASSERT_EQ(snd_system_set_speaker_mode(sys, SND_SPEAKER_5POINT1), SND_OK);
    EXPECT_EQ(snd_system_init(sys, 32), SND_ERR_SPEAKER_MODE);
    ASSERT_EQ(snd_system_set_speaker_mode(sys, SND_SPEAKER_STEREO), SND_OK);
    EXPECT_EQ(snd_system_init(sys, 32), SND_OK);
    EXPECT_EQ(snd_system_init(sys, 32), SND_ERR_ALREADY_INITIALIZED);
    // After init the settings are locked. Even the speaker mode already in use is refused, so it
    // is the call that counts and not the value.
    EXPECT_EQ(snd_system_set_speaker_mode(sys, SND_SPEAKER_STEREO), SND_ERR_ALREADY_INITIALIZED);
    EXPECT_EQ(snd_system_set_dsp_buffer_size(sys, 1024, 10), SND_ERR_ALREADY_INITIALIZED);

    // Two recording systems are independent; each has 16 groups at most.
    ASSERT_EQ(snd_system_init(other, 1), SND_OK);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(snd_group_create(other, &g), SND_OK);
    EXPECT_EQ(snd_group_create(other, &g), SND_ERR_TOO_MANY);
    // The refused call clears the handle, which until then held the sixteenth group.
    EXPECT_EQ(g.id, 0u);
    // The other system being full doesn't matter here, as the limit counts for each system by
    // itself.
    EXPECT_EQ(snd_group_create(sys, &g), SND_OK);
    EXPECT_EQ(snd_system_release(other), SND_OK);
    EXPECT_EQ(snd_system_release(sys), SND_OK);

    // A system on the real output is no recording one.
    snd_system* real = nullptr;
    ASSERT_EQ(snd_system_create(&real), SND_OK);
    // The system was created with the recording switch off, so there is no clock to move. It is
    // never initialised, which means this part needs no sound device.
    EXPECT_EQ(snd_recording_advance(real, 10), SND_ERR_INVALID_PARAM);
    EXPECT_TRUE(snd_recording_events(real).empty());
    EXPECT_EQ(snd_system_release(real), SND_OK);
}

} // namespace
