// The OpenAL output, run on OpenAL Soft's null backend: it mixes in real time like a
// sound card but plays nowhere, so these tests need no device and make no noise.
#include "platform/snd.h"
#include "sound_fixtures.h"
#include "require_all.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>

namespace {

using sndtest::poll_until;

// OpenAL Soft reads its backend list on first use.
const bool kNullBackend = setenv("ALSOFT_DRIVERS", "null", 1) == 0;

class Output : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(kNullBackend);
        ASSERT_EQ(snd_system_create(&sys), SND_OK);
        const snd_result r = snd_system_init(sys, 32);
        if (r == SND_ERR_OUTPUT_INIT) QV_SKIP_OR_FAIL("no output device can be opened here");
        ASSERT_EQ(r, SND_OK);
        ASSERT_EQ(snd_group_create(sys, &effects), SND_OK);
    }
    void TearDown() override { EXPECT_EQ(snd_system_release(sys), SND_OK); }

    snd_sound load(const std::string& path, unsigned flags) {
        snd_sound s{};
        EXPECT_EQ(snd_sound_create(sys, path.c_str(), flags, &s), SND_OK) << path;
        return s;
    }
    unsigned position(snd_channel ch) {
        unsigned ms = 0;
        EXPECT_EQ(snd_channel_get_position(sys, ch, &ms), SND_OK);
        return ms;
    }
    // The channel's progress for a wait: its position while it plays, and
    // then whether it stopped.
    auto playing(snd_channel ch) {
        return [this, ch] {
            unsigned ms = 0;
            const bool on = snd_channel_get_position(sys, ch, &ms) == SND_OK;
            return std::make_pair(on, ms);
        };
    }

    sndtest::TempDir dir;
    snd_system* sys = nullptr;
    snd_group effects{};
};

TEST_F(Output, EffectPlaysToItsEnd) {
    sndtest::write_wav(dir.path("click.wav"), 2, 8, 22050, 2205); // 100 ms
    const snd_sound click = load(dir.path("click.wav"), SND_SAMPLE);
    snd_channel ch{};
    ASSERT_EQ(snd_play(sys, click, effects, &ch), SND_OK);
    EXPECT_EQ(snd_group_set_volume(sys, effects, 0.5f), SND_OK);
    EXPECT_EQ(snd_channel_set_volume(sys, ch, 0.5f), SND_OK);
    EXPECT_TRUE(snd_channel_is_playing(sys, ch));
    EXPECT_TRUE(poll_until([&] { return !snd_channel_is_playing(sys, ch); }, playing(ch)));
    EXPECT_EQ(snd_system_update(sys), SND_OK);
    EXPECT_EQ(snd_channel_stop(sys, ch), SND_ERR_INVALID_HANDLE);
    EXPECT_EQ(snd_sound_release(sys, click), SND_OK);
}

// The main thread makes no call that could refill the stream while it waits here, yet the
// music plays on well past what was queued when it started.
TEST_F(Output, StreamIsRefilledWhileTheMainThreadIsBusy) {
    sndtest::write_ogg(dir.path("song.ogg"), 1, 44100, 88200); // 2 s; 0.74 s fit in the queue
    const snd_sound s = load(dir.path("song.ogg"), SND_STREAM);
    snd_channel ch{};
    ASSERT_EQ(snd_play(sys, s, {}, &ch), SND_OK);
    EXPECT_TRUE(poll_until([&] { return position(ch) > 1200; }, playing(ch))) << position(ch);
    EXPECT_TRUE(snd_channel_is_playing(sys, ch));
    EXPECT_TRUE(poll_until([&] { return !snd_channel_is_playing(sys, ch); }, playing(ch)));
}

TEST_F(Output, LoopingStreamComesRoundAgainAndStops) {
    sndtest::write_wav(dir.path("loop.wav"), 1, 16, 44100, 8820); // 200 ms
    const snd_sound s = load(dir.path("loop.wav"), SND_STREAM | SND_LOOP);
    snd_channel ch{};
    ASSERT_EQ(snd_play(sys, s, {}, &ch), SND_OK);
    int wraps = 0;
    unsigned last = 0;
    EXPECT_TRUE(poll_until(
        [&] {
            const unsigned now = position(ch);
            if (now < last) ++wraps;
            last = now;
            return wraps >= 6; // 1.2 s: more than was queued at the start
        },
        playing(ch)));
    EXPECT_TRUE(snd_channel_is_playing(sys, ch));
    EXPECT_EQ(snd_channel_stop(sys, ch), SND_OK);
    EXPECT_FALSE(snd_channel_is_playing(sys, ch));
}

TEST_F(Output, OneSystemHoldsTheDevice) {
    snd_system* other = nullptr;
    ASSERT_EQ(snd_system_create(&other), SND_OK);
    EXPECT_EQ(snd_system_init(other, 32), SND_ERR_OUTPUT_BUSY);
    EXPECT_EQ(snd_system_release(other), SND_OK);
}

} // namespace
