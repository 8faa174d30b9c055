// What the sound layer's own files share: limits, handles, decoded data, the
// slots of the system and the output interface. Nothing outside
// platform/snd_linux includes it.
#pragma once

#include "platform/snd.h"

#include <AL/al.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace sndimpl {

constexpr int kMaxChannels = 64;
constexpr std::size_t kMaxGroups = 16;
constexpr std::size_t kMaxSounds = 4096;
constexpr int kMaxRate = 192000;
// Four buffers of 8192 frames hold about 0.7 s at 44.1 kHz; the refill thread wakes
// every 10 ms, so only a stalled machine can drain them.
constexpr int kStreamBuffers = 4;
constexpr std::size_t kStreamChunkFrames = 8192;
constexpr auto kRefillPeriod = std::chrono::milliseconds(10);
// Effects are short; anything bigger than this is not one of ours.
constexpr std::uint64_t kMaxFileBytes = 64ull << 20;
constexpr std::size_t kMaxDecodedSamples = kMaxFileBytes / sizeof(std::int16_t);

// --- handles: slot index + 1 in the low 16 bits, the slot's generation above ---

inline std::uint32_t make_id(std::size_t index, std::uint16_t gen) {
    return (std::uint32_t(gen) << 16) | std::uint32_t(index + 1);
}

inline bool split_id(std::uint32_t id, std::size_t& index, std::uint16_t& gen) {
    if ((id & 0xFFFFu) == 0) return false;
    index = (id & 0xFFFFu) - 1;
    gen = std::uint16_t(id >> 16);
    return true;
}

inline std::uint16_t next_gen(std::uint16_t gen) {
    ++gen;
    return gen == 0 ? 1 : gen;
}

inline float clamp_volume(float v) {
    if (!(v > 0.0f)) return 0.0f; // also NaN
    return v > 1.0f ? 1.0f : v;
}

// --- decoded sound data ---

struct PcmInfo {
    int channels = 0;
    int rate = 0;
    std::uint64_t frames = 0;
};

struct Pcm {
    PcmInfo info;
    std::vector<std::int16_t> samples; // interleaved
};

inline std::uint64_t frames_to_ms(std::uint64_t frames, int rate) { return frames * 1000 / unsigned(rate); }

inline std::uint64_t length_ms(const PcmInfo& info) { // rounded up: at this time the last frame is done
    return (info.frames * 1000 + unsigned(info.rate) - 1) / unsigned(info.rate);
}
class Decoder {
public:
    virtual ~Decoder() = default;
    // Up to `frames` frames into `out`; fewer only at the end of the data.
    virtual std::size_t read(std::int16_t* out, std::size_t frames) = 0;
    virtual bool rewind() = 0;
};
// The rest of the data in memory, from its start.
std::unique_ptr<Decoder> memory_decoder(std::shared_ptr<const Pcm> pcm);
// Opens an .ogg file for streaming and checks its layout (see load_file).
snd_result open_ogg(const char* path, PcmInfo& info, std::unique_ptr<Decoder>& out);

enum class FileKind { wav, ogg };

// A file loaded and checked; samples keep their data, streams only what they need to reopen.
struct Loaded {
    PcmInfo info;
    FileKind kind = FileKind::wav;
    std::shared_ptr<const Pcm> pcm;
};

snd_result load_file(const char* path, unsigned flags, Loaded& out);

struct Sound {
    std::uint16_t gen = 1;
    bool used = false;
    std::string path;
    unsigned flags = 0;
    Loaded data;
    ALuint buffer = 0; // samples on a real output

    bool looping() const { return (flags & SND_LOOP) != 0; }
    bool stream() const { return (flags & SND_STREAM) != 0; }
};

struct Channel {
    std::uint16_t gen = 1;
    bool active = false;
    std::size_t sound = 0;
    int group = -1;
    float volume = 1.0f;
    std::uint64_t order = 0; // play order, for giving up channels
    // real output
    ALuint source = 0;
    ALuint buffers[kStreamBuffers] = {};
    std::size_t buffer_frames[kStreamBuffers] = {};
    std::unique_ptr<Decoder> decoder; // streams only
    bool eof = false;
    std::uint64_t unqueued_frames = 0;
    // recording output
    std::uint64_t start_ms = 0;
};

struct Group {
    float volume = 1.0f;
};

class Output {
public:
    virtual ~Output() = default;
    virtual snd_result caps(int driver, snd_driver_caps& caps) = 0;
    virtual snd_result open() = 0;  // called with the system locked
    virtual void close() = 0;       // called unlocked, after every channel has stopped
    virtual snd_result load_sample(Sound& snd) = 0;
    virtual void free_sample(Sound& snd) = 0;
    virtual snd_result start(Channel& ch, const Sound& snd, float gain) = 0;
    virtual void stop(Channel& ch) = 0;
    virtual void set_gain(Channel& ch, float gain) = 0;
    virtual bool finished(Channel& ch, const Sound& snd) = 0;
    virtual std::uint64_t position(Channel& ch, const Sound& snd) = 0; // frames into this pass
};

inline void copy_name(snd_driver_caps& caps, const char* name) {
    std::snprintf(caps.name, sizeof caps.name, "%s", name);
}

// The two outputs; the recording one is chosen by tests.
std::unique_ptr<Output> make_recording_output(const std::uint64_t& now);
std::unique_ptr<Output> make_al_output(snd_system& sys);
bool recording_output_chosen();

// The event of a channel, on the recording output (system locked).
void record_channel(snd_system& s, snd_event_kind kind, std::size_t index, std::uint64_t time);

using Lock = std::lock_guard<std::mutex>;

}  // namespace sndimpl

struct snd_system {
    std::mutex mu;
    bool recording = false;
    bool initialized = false;
    snd_speaker_mode speaker = SND_SPEAKER_STEREO;
    unsigned dsp_frames = 0;
    int rate = 0;
    snd_resampler resampler = SND_RESAMPLER_DEFAULT;
    std::vector<sndimpl::Sound> sounds;
    std::vector<sndimpl::Channel> channels;
    std::vector<sndimpl::Group> groups;
    std::uint64_t play_order = 0;
    std::unique_ptr<sndimpl::Output> out;
    std::uint64_t now_ms = 0; // recording clock
    std::vector<snd_event> events;
};
