// The recording output of the sound layer: plays nothing; the channels run on
// the system's clock, and every step is kept as an event for tests.
#include "platform/snd_linux/internal.h"

#include <algorithm>
#include <atomic>
#include <new>

namespace sndimpl {

namespace {

// Read through recording_output_chosen() when a system is created, so a later change leaves
// existing systems on the output they already have.
std::atomic<bool> g_use_recording{false};

class RecordingOutput final : public Output {
public:
    // Holds a reference to the system's clock, not a copy: time moved by snd_recording_advance
    // shows at once, and the clock must outlive the output.
    explicit RecordingOutput(const std::uint64_t& now) : now_(now) {}
    snd_result caps(int driver, snd_driver_caps& caps) override {
        if (driver != 0) return SND_ERR_NO_DRIVER;
        caps.flags = 0;
        caps.speaker_mode = SND_SPEAKER_STEREO;
        copy_name(caps, "Recording output");
        return SND_OK;
    }
    snd_result open() override { return SND_OK; }
    void close() override {}
    snd_result load_sample(Sound&) override { return SND_OK; }
    void free_sample(Sound&) override {}
    snd_result start(Channel& ch, const Sound&, float) override {
        ch.start_ms = now_;
        return SND_OK;
    }
    void stop(Channel&) override {}
    void set_gain(Channel&, float) override {}
    bool finished(Channel& ch, const Sound& snd) override {
        return !snd.looping() && now_ - ch.start_ms >= length_ms(snd.data.info);
    }
    std::uint64_t position(Channel& ch, const Sound& snd) override {
        const PcmInfo& info = snd.data.info;
        // Multiplied before dividing, so parts of a second count: 1500 ms at 44100 Hz is 66150
        // frames. In a sound of 44100 frames that is position 22050 when looping and 44100 when
        // not.
        const std::uint64_t frames = (now_ - ch.start_ms) * unsigned(info.rate) / 1000;
        return snd.looping() ? frames % info.frames : std::min(frames, info.frames);
    }

private:
    const std::uint64_t& now_;
};
}  // namespace

// Gives null when memory runs out, which snd_system_create turns into SND_ERR_MEMORY.
std::unique_ptr<Output> make_recording_output(const std::uint64_t& now) {
    return std::unique_ptr<Output>(new (std::nothrow) RecordingOutput(now));
}

bool recording_output_chosen() { return g_use_recording; }

}  // namespace sndimpl

using namespace sndimpl;

void snd_use_recording_output(bool on) { g_use_recording = on; }

snd_result snd_recording_advance(snd_system* sys, unsigned ms) {
    if (!sys) return SND_ERR_INVALID_HANDLE;
    Lock lk(sys->mu);
    if (!sys->recording) return SND_ERR_INVALID_PARAM;
    sys->now_ms += ms;
    // Channels that ended on the way, in the order they ended.
    std::vector<std::pair<std::uint64_t, std::size_t>> ended;
    for (std::size_t i = 0; i < sys->channels.size(); ++i) {
        Channel& ch = sys->channels[i];
        if (!ch.active) continue;
        const Sound& snd = sys->sounds[ch.sound];
        // The end time is worked out from the start, not taken from the clock: a 250 ms sound
        // started at 100 ends at 350 even if this step moved the clock to 1000.
        if (sys->out->finished(ch, snd)) ended.emplace_back(ch.start_ms + length_ms(snd.data.info), i);
    }
    // Equal end times fall back to the lower channel index, which keeps the event order
    // repeatable.
    std::sort(ended.begin(), ended.end());
    for (const auto& [when, i] : ended) {
        // Not stop_channel, which would record SND_EV_STOP at the current time instead.
        record_channel(*sys, SND_EV_END, i, when);
        sys->out->stop(sys->channels[i]);
        sys->channels[i].active = false;
    }
    return SND_OK;
}

std::vector<snd_event> snd_recording_events(snd_system* sys) {
    if (!sys) return {};
    Lock lk(sys->mu);
    return sys->events;
}

void snd_recording_clear(snd_system* sys) {
    if (!sys) return;
    Lock lk(sys->mu);
    sys->events.clear();
}
