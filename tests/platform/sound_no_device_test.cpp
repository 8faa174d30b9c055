// The OpenAL output where no device can be opened, as on a machine without a sound card.
#include "platform/snd.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// OpenAL Soft reads its backend list on first use: offer it none.
const bool kNoBackends = setenv("ALSOFT_DRIVERS", "none", 1) == 0;

TEST(NoDevice, InitFailsAndCanBeTriedAgainThenReleased) {
    ASSERT_TRUE(kNoBackends);
    snd_system* sys = nullptr;
    ASSERT_EQ(snd_system_create(&sys), SND_OK);
    unsigned version = 0;
    EXPECT_EQ(snd_system_get_version(sys, &version), SND_OK);
    snd_driver_caps caps{};
    const snd_result caps_result = snd_system_get_driver_caps(sys, 0, &caps);
    EXPECT_TRUE(caps_result == SND_OK || caps_result == SND_ERR_NO_DRIVER) << caps_result;
    EXPECT_EQ(snd_system_init(sys, 32), SND_ERR_OUTPUT_INIT);
    EXPECT_EQ(snd_system_init(sys, 32), SND_ERR_OUTPUT_INIT);

    // Nothing else works, and nothing breaks.
    snd_sound s{};
    EXPECT_EQ(snd_sound_create(sys, "data/title.ogg", SND_STREAM | SND_LOOP, &s), SND_ERR_NOT_INITIALIZED);
    EXPECT_EQ(snd_play(sys, s, {}, nullptr), SND_ERR_NOT_INITIALIZED);
    EXPECT_FALSE(snd_channel_is_playing(sys, {}));
    EXPECT_EQ(snd_system_release(sys), SND_OK);

    // The failed attempt left the device free for the next system.
    ASSERT_EQ(snd_system_create(&sys), SND_OK);
    EXPECT_EQ(snd_system_init(sys, 32), SND_ERR_OUTPUT_INIT);
    EXPECT_EQ(snd_system_release(sys), SND_OK);
}

} // namespace
