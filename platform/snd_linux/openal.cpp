// The OpenAL Soft output of the sound layer, with a thread that refills the streams.
#include "platform/snd_linux/internal.h"

#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <atomic>
#include <new>
#include <condition_variable>
#include <cstring>
#include <thread>

namespace sndimpl {

namespace {

// Claimed in open() and given back in release_device(), so one AlOutput at a time can hold a
// device.
std::atomic<bool> g_device_taken{false}; // OpenAL's current context is process-wide

// Gives each channel one AL source and a fixed set of stream buffers, made in open(). Samples play
// from a buffer kept in their Sound, which channels can share; streams cycle through the channel's
// own buffers, first filled by start() and then by the refill thread. That thread works with
// sys_.mu held, so changes to a channel's stream state need the same lock.
class AlOutput final : public Output {
public:
    explicit AlOutput(snd_system& sys) : sys_(sys) {}

    // The names are listed anew on each call, so an index is only good for the devices present at
    // that moment.
    snd_result caps(int driver, snd_driver_caps& caps) override {
        const std::vector<std::string> names = drivers();
        if (driver < 0 || std::size_t(driver) >= names.size()) return SND_ERR_NO_DRIVER;
        caps.flags = 0; // OpenAL Soft mixes for a plain output; nothing is emulated
        caps.speaker_mode = SND_SPEAKER_STEREO;
        copy_name(caps, names[std::size_t(driver)].c_str());
        return SND_OK;
    }

    snd_result open() override {
        bool expected = false;
        // Returns directly rather than through fail(), as nothing is held yet and the flag belongs
        // to another output.
        if (!g_device_taken.compare_exchange_strong(expected, true)) return SND_ERR_OUTPUT_BUSY;
        holds_device_ = true;
        device_ = alcOpenDevice(nullptr);
        if (!device_) return fail(SND_ERR_OUTPUT_INIT);
        // The zeros end the attribute list; at most four entries are filled in.
        ALCint attrs[8] = {};
        int n = 0;
        ALCint rate = sys_.rate;
        if (rate > 0) {
            attrs[n++] = ALC_FREQUENCY;
            attrs[n++] = rate;
        } else {
            // No rate was requested, so the device's own is read just to work out the refresh
            // below.
            alcGetIntegerv(device_, ALC_FREQUENCY, 1, &rate);
            if (rate <= 0) rate = 44100;
        }
        if (sys_.dsp_frames > 0) {
            attrs[n++] = ALC_REFRESH;
            // ALC_REFRESH is in updates per second: 44100 Hz with 1024 frames gives 43. The lower
            // bound of 1 covers blocks longer than a second.
            attrs[n++] = std::max<ALCint>(1, rate / ALCint(sys_.dsp_frames));
        }
        context_ = alcCreateContext(device_, attrs);
        if (!context_ || !alcMakeContextCurrent(context_)) return fail(SND_ERR_OUTPUT_INIT);
        // Clears any earlier error, so the check in the loop sees only its own calls.
        alGetError();
        for (Channel& ch : sys_.channels) {
            alGenSources(1, &ch.source);
            alGenBuffers(kStreamBuffers, ch.buffers);
            if (alGetError() != AL_NO_ERROR) return fail(SND_ERR_OUTPUT_INIT);
            // Flat playback: no position, no distance fall-off.
            alSourcei(ch.source, AL_SOURCE_RELATIVE, AL_TRUE);
            alSourcef(ch.source, AL_ROLLOFF_FACTOR, 0.0f);
        }
        if (sys_.resampler == SND_RESAMPLER_LINEAR) use_linear_resampler();
        quit_ = false;
        // Started last, when all sources exist. The caller holds sys_.mu, so the loop cannot begin
        // its work until that lock is released.
        thread_ = std::thread([this] { refill_loop(); });
        return SND_OK;
    }

    // Must be called without sys_.mu: it takes the lock itself, and the thread needs it to leave
    // its wait. The thread is joined before the device goes, since it uses the sources.
    void close() override {
        if (thread_.joinable()) {
            {
                // Changing quit_ under the lock keeps the thread from missing the wake-up between
                // its test and its wait.
                std::lock_guard<std::mutex> lk(sys_.mu);
                quit_ = true;
            }
            wake_.notify_all();
            thread_.join();
        }
        release_device();
    }

    // Needs decoded data in snd.data.pcm, so it does not suit a streamed .ogg. alBufferData copies
    // the samples.
    snd_result load_sample(Sound& snd) override {
        const Pcm& pcm = *snd.data.pcm;
        alGetError();
        alGenBuffers(1, &snd.buffer);
        if (alGetError() != AL_NO_ERROR) return SND_ERR_MEMORY;
        alBufferData(snd.buffer, format(pcm.info), pcm.samples.data(),
                     ALsizei(pcm.samples.size() * sizeof(std::int16_t)), pcm.info.rate);
        if (alGetError() != AL_NO_ERROR) {
            free_sample(snd);
            return SND_ERR_MEMORY;
        }
        return SND_OK;
    }

    // Zeroing the name makes a second call harmless. OpenAL refuses to delete a buffer still
    // attached to a source, so channels playing it must be stopped first.
    void free_sample(Sound& snd) override {
        if (snd.buffer) alDeleteBuffers(1, &snd.buffer);
        snd.buffer = 0;
    }

    snd_result start(Channel& ch, const Sound& snd, float gain) override {
        // The source may still hold the previous sound, and its stream buffers cannot be refilled
        // while they are queued.
        reset_source(ch);
        alSourcef(ch.source, AL_GAIN, gain);
        if (!snd.stream()) {
            alSourcei(ch.source, AL_BUFFER, ALint(snd.buffer));
            alSourcei(ch.source, AL_LOOPING, snd.looping() ? AL_TRUE : AL_FALSE);
            alSourcePlay(ch.source);
            return SND_OK;
        }
        alSourcei(ch.source, AL_LOOPING, AL_FALSE); // streams loop in the decoder, without a gap
        if (snd.data.kind == FileKind::ogg) {
            std::unique_ptr<Decoder> dec;
            PcmInfo info;
            const snd_result r = open_ogg(snd.path.c_str(), info, dec);
            if (r != SND_OK) return r;
            // The file is opened again at each play and may have changed since loading, while
            // fill() describes its data with the loaded format.
            if (info.channels != snd.data.info.channels || info.rate != snd.data.info.rate) return SND_ERR_FILE_BAD;
            ch.decoder = std::move(dec);
        } else {
            ch.decoder = memory_decoder(snd.data.pcm);
        }
        ch.eof = false;
        ch.unqueued_frames = 0;
        // Short streams use fewer buffers: 20000 frames fill 8192, 8192 and 3616, and the fourth
        // fill() finds eof set and ends the loop.
        for (int k = 0; k < kStreamBuffers && fill(ch, snd, k); ++k) alSourceQueueBuffers(ch.source, 1, &ch.buffers[k]);
        alSourcePlay(ch.source);
        return SND_OK;
    }

    // Dropping the decoder also makes the refill loop pass over this channel.
    void stop(Channel& ch) override {
        reset_source(ch);
        ch.decoder.reset();
    }

    void set_gain(Channel& ch, float gain) override { alSourcef(ch.source, AL_GAIN, gain); }

    bool finished(Channel& ch, const Sound& snd) override {
        // A stream that ran dry before its end is not finished: the refill thread restarts it.
        return state(ch) == AL_STOPPED && (!snd.stream() || ch.eof);
    }

    // For a stream the offset counts from the oldest buffer still queued, so frames already
    // unqueued are added. With 24576 unqueued and an offset of 100, a looping sound of 20000
    // frames is at 4676. The modulo needs a non-zero length, which load_file ensures by refusing
    // empty sounds.
    std::uint64_t position(Channel& ch, const Sound& snd) override {
        ALint offset = 0;
        alGetSourcei(ch.source, AL_SAMPLE_OFFSET, &offset);
        const std::uint64_t total = snd.data.info.frames;
        std::uint64_t pos = std::uint64_t(std::max(offset, 0));
        if (snd.stream()) pos += ch.unqueued_frames;
        return snd.looping() ? pos % total : std::min(pos, total);
    }

private:
    static ALenum format(const PcmInfo& info) { return info.channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16; }

    // Puts the default device first, so it is driver 0 when there is one, and leaves it out of the
    // rest.
    static std::vector<std::string> drivers() {
        const bool all = alcIsExtensionPresent(nullptr, "ALC_ENUMERATE_ALL_EXT");
        std::vector<std::string> names;
        const char* def = alcGetString(nullptr, all ? ALC_DEFAULT_ALL_DEVICES_SPECIFIER : ALC_DEFAULT_DEVICE_SPECIFIER);
        if (def && *def) names.emplace_back(def);
        const char* list = alcGetString(nullptr, all ? ALC_ALL_DEVICES_SPECIFIER : ALC_DEVICE_SPECIFIER);
        // The list is a run of zero-terminated names closed by an empty one.
        for (const char* p = list; p && *p; p += std::strlen(p) + 1)
            if (names.empty() || names[0] != p) names.emplace_back(p);
        return names;
    }

    ALint state(const Channel& ch) {
        ALint st = AL_STOPPED;
        alGetSourcei(ch.source, AL_SOURCE_STATE, &st);
        return st;
    }

    // The order matters: OpenAL does not let a buffer be detached from a source that is playing.
    void reset_source(Channel& ch) {
        alSourceStop(ch.source);
        alSourcei(ch.source, AL_BUFFER, 0); // also empties a stream's queue
        std::fill(std::begin(ch.buffer_frames), std::end(ch.buffer_frames), 0);
    }

    // Needs the current context and existing sources. If the extension or a matching name is
    // absent, the sources keep their default resampler.
    void use_linear_resampler() {
        if (!alIsExtensionPresent("AL_SOFT_source_resampler")) return;
        auto get_name = reinterpret_cast<LPALGETSTRINGISOFT>(alGetProcAddress("alGetStringiSOFT"));
        if (!get_name) return;
        const ALint count = alGetInteger(AL_NUM_RESAMPLERS_SOFT);
        for (ALint i = 0; i < count; ++i) {
            const char* name = get_name(AL_RESAMPLER_NAME_SOFT, i);
            if (!name || !std::strstr(name, "Linear")) continue;
            for (Channel& ch : sys_.channels) alSourcei(ch.source, AL_SOURCE_RESAMPLER_SOFT, i);
            return;
        }
    }

    // Decodes the next chunk into stream buffer k; false when nothing is left.
    bool fill(Channel& ch, const Sound& snd, int k) {
        if (ch.eof) return false;
        const PcmInfo& info = snd.data.info;
        // One scratch buffer serves all channels, so start() and the refill thread must not be in
        // here together.
        scratch_.resize(kStreamChunkFrames * std::size_t(info.channels));
        std::size_t got = 0;
        bool rewound = false;
        while (got < kStreamChunkFrames) {
            const std::size_t n = ch.decoder->read(scratch_.data() + got * std::size_t(info.channels),
                                                   kStreamChunkFrames - got);
            if (n > 0) {
                got += n;
                // Data arrived since the last rewind, so another one is allowed. A looping sound
                // of 3000 frames fills a chunk as 3000, 3000 and 2192.
                rewound = false;
                continue;
            }
            // At the end: a looping stream goes on from its start in the same buffer.
            if (!snd.looping() || rewound || !ch.decoder->rewind()) {
                ch.eof = true;
                break;
            }
            rewound = true;
        }
        if (got == 0) return false;
        alBufferData(ch.buffers[k], format(info), scratch_.data(), ALsizei(got * std::size_t(info.channels) * 2),
                     info.rate);
        // Remembered per buffer, as the last chunk can be short and refill() adds the real count
        // to the position.
        ch.buffer_frames[k] = got;
        return true;
    }

    void refill(Channel& ch, const Sound& snd) {
        ALint processed = 0;
        alGetSourcei(ch.source, AL_BUFFERS_PROCESSED, &processed);
        for (; processed > 0; --processed) {
            ALuint b = 0;
            alSourceUnqueueBuffers(ch.source, 1, &b);
            // Turns the AL name back into a slot number, by which buffer_frames is indexed.
            const int k = int(std::find(std::begin(ch.buffers), std::end(ch.buffers), b) - std::begin(ch.buffers));
            if (k >= kStreamBuffers) continue;
            ch.unqueued_frames += ch.buffer_frames[k];
            ch.buffer_frames[k] = 0;
            // Once eof is set, buffers are no longer queued again, so the queue drains and the
            // source stops.
            if (fill(ch, snd, k)) alSourceQueueBuffers(ch.source, 1, &b);
        }
        ALint queued = 0;
        alGetSourcei(ch.source, AL_BUFFERS_QUEUED, &queued);
        // With an empty queue the source is left stopped, which lets finished() report the end.
        if (queued > 0 && state(ch) != AL_PLAYING) alSourcePlay(ch.source); // ran dry: go on
    }

    // The lock is held during each pass and released only inside wait_for. An early wake-up just
    // causes an extra pass.
    void refill_loop() {
        std::unique_lock<std::mutex> lk(sys_.mu);
        while (!quit_) {
            for (Channel& ch : sys_.channels)
                if (ch.active && ch.decoder) refill(ch, sys_.sounds[ch.sound]);
            wake_.wait_for(lk, kRefillPeriod);
        }
    }

    snd_result fail(snd_result r) {
        release_device();
        return r;
    }

    // Copes with a partly completed open() and with repeated calls, since each step tests or
    // clears what it frees.
    void release_device() {
        if (context_) {
            for (Channel& ch : sys_.channels) {
                // The source goes first, because buffers still in its queue could not be deleted.
                if (ch.source) alDeleteSources(1, &ch.source);
                alDeleteBuffers(kStreamBuffers, ch.buffers);
                ch.source = 0;
                std::fill(std::begin(ch.buffers), std::end(ch.buffers), 0);
            }
            alcMakeContextCurrent(nullptr);
            alcDestroyContext(context_);
            context_ = nullptr;
        }
        if (device_) alcCloseDevice(device_);
        device_ = nullptr;
        // Released after the device is closed, and only by the holder, so another output cannot
        // open too early.
        if (holds_device_) g_device_taken = false;
        holds_device_ = false;
    }

    snd_system& sys_;
    ALCdevice* device_ = nullptr;
    ALCcontext* context_ = nullptr;
    bool holds_device_ = false;
    std::thread thread_;
    std::condition_variable wake_;
    bool quit_ = false; // guarded by sys_.mu
    std::vector<std::int16_t> scratch_;
};

}  // namespace

std::unique_ptr<Output> make_al_output(snd_system& sys) {
    // Gives a null pointer when the object itself cannot be allocated, so callers must test for
    // it.
    return std::unique_ptr<Output>(new (std::nothrow) AlOutput(sys));
}

}  // namespace sndimpl
