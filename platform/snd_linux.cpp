// Sound output on OpenAL Soft; .ogg through libvorbisfile, .wav through our own reader.
#include "platform/snd.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <thread>

namespace {

// snd_system_init refuses more than this. On OpenAL each channel costs one source and
// kStreamBuffers buffers, made at open whether or not it ever plays a stream.
constexpr int kMaxChannels = 64;
constexpr std::size_t kMaxGroups = 16;
// Must stay below 65535, because make_id keeps index + 1 in 16 bits.
constexpr std::size_t kMaxSounds = 4096;
constexpr int kMaxRate = 192000;
// Four buffers of 8192 frames hold about 0.7 s at 44.1 kHz; the refill thread wakes
// every 10 ms, so only a stalled machine can drain them.
constexpr int kStreamBuffers = 4;
// One stream buffer's worth, and also the step by which decode_all grows a sample.
constexpr std::size_t kStreamChunkFrames = 8192;
constexpr auto kRefillPeriod = std::chrono::milliseconds(10);
// Effects are short; anything bigger than this is not one of ours.
constexpr std::uint64_t kMaxFileBytes = 64ull << 20;
// 64 MiB of 16-bit samples is 33,554,432 of them: in stereo 16,777,216 frames, or about 380 s at
// 44.1 kHz.
constexpr std::size_t kMaxDecodedSamples = kMaxFileBytes / sizeof(std::int16_t);

// Read once, in snd_system_create. Changing it later does not touch systems that already exist.
std::atomic<bool> g_use_recording{false};
std::atomic<bool> g_device_taken{false}; // OpenAL's current context is process-wide

// --- handles: slot index + 1 in the low 16 bits, the slot's generation above ---

std::uint32_t make_id(std::size_t index, std::uint16_t gen) {
    // Index 0 with generation 1 gives 0x00010001. The + 1 keeps the low half from being zero, so
    // an id of 0 can stand for "no handle".
    return (std::uint32_t(gen) << 16) | std::uint32_t(index + 1);
}

// Takes the id apart and rejects an empty low half. It knows nothing of the tables, so callers
// must still check the index against their vector and compare the generation.
bool split_id(std::uint32_t id, std::size_t& index, std::uint16_t& gen) {
    if ((id & 0xFFFFu) == 0) return false;
    index = (id & 0xFFFFu) - 1;
    gen = std::uint16_t(id >> 16);
    return true;
}

// After 65535 comes 1, because the 16-bit value wraps to 0 and 0 is skipped.
std::uint16_t next_gen(std::uint16_t gen) {
    ++gen;
    return gen == 0 ? 1 : gen;
}

float clamp_volume(float v) {
    if (!(v > 0.0f)) return 0.0f; // also NaN
    return v > 1.0f ? 1.0f : v;
}

// --- decoded sound data ---

struct PcmInfo {
    // Channels and rate are divisors further down, so an info must come from a checked file before
    // it is used for times or positions.
    int channels = 0;
    int rate = 0;
    std::uint64_t frames = 0;
};

struct Pcm {
    PcmInfo info;
    std::vector<std::int16_t> samples; // interleaved
};

// Rounds down: 22049 frames at 44100 Hz give 499 ms. Positions use this; lengths use the
// rounded-up form below.
std::uint64_t frames_to_ms(std::uint64_t frames, int rate) { return frames * 1000 / unsigned(rate); }

// One frame at 44100 Hz gives (1000 + 44099) / 44100 = 1 ms, so a sound with any frames has a
// length above zero.
std::uint64_t length_ms(const PcmInfo& info) { // rounded up: at this time the last frame is done
    return (info.frames * 1000 + unsigned(info.rate) - 1) / unsigned(info.rate);
}

// A pull source of interleaved 16-bit samples. decode_all drains one into memory, and
// AlOutput::fill draws on one chunk by chunk. Both take a short read as the end of the data, so an
// implementation must loop until it has the full count.
class Decoder {
public:
    virtual ~Decoder() = default;
    // Up to `frames` frames into `out`; fewer only at the end of the data.
    virtual std::size_t read(std::int16_t* out, std::size_t frames) = 0;
    // Goes back to the first frame. On false the caller ends the stream instead of looping it.
    virtual bool rewind() = 0;
};

// Plays samples already in memory. It shares ownership of them, so they outlive the Sound if need
// be, while the read position belongs to this decoder alone.
class MemoryDecoder final : public Decoder {
public:
    explicit MemoryDecoder(std::shared_ptr<const Pcm> pcm) : pcm_(std::move(pcm)) {}
    std::size_t read(std::int16_t* out, std::size_t frames) override {
        const std::size_t ch = std::size_t(pcm_->info.channels);
        // pos_ counts frames, not samples, and grows by no more than what is left, so this
        // subtraction cannot wrap. At the end it yields 0 and the read returns 0.
        const std::size_t left = pcm_->samples.size() / ch - pos_;
        const std::size_t n = std::min(frames, left);
        std::memcpy(out, pcm_->samples.data() + pos_ * ch, n * ch * sizeof(std::int16_t));
        pos_ += n;
        return n;
    }
    bool rewind() override {
        pos_ = 0;
        return true;
    }

private:
    std::shared_ptr<const Pcm> pcm_;
    std::size_t pos_ = 0;
};

// Decodes from an open file. open must succeed before read or rewind is called, and the file stays
// open until the decoder is destroyed.
class OggDecoder final : public Decoder {
public:
    ~OggDecoder() override {
        if (open_) ov_clear(&vf_);
    }

    // Opens and checks the whole file's layout: every link must share one format we play.
    snd_result open(const char* path, PcmInfo& info) {
        // A damaged file and an Ogg of something else look alike from here: both are bad.
        if (ov_fopen(path, &vf_) < 0) return SND_ERR_FILE_BAD;
        // Set before the layout checks, so that a file rejected below is still closed by the
        // destructor. When ov_fopen itself fails there is nothing to clear.
        open_ = true;
        // Both the total length and rewind need seeking.
        if (!ov_seekable(&vf_)) return SND_ERR_FILE_BAD;
        const long links = ov_streams(&vf_);
        if (links < 1) return SND_ERR_FILE_BAD;
        // A chained Ogg file may change rate or channel count from link to link. The readers work
        // with a single frame size and rate for the whole file, so a mix is refused here.
        for (long i = 0; i < links; ++i) {
            const vorbis_info* vi = ov_info(&vf_, int(i));
            if (!vi || vi->rate <= 0) return SND_ERR_FILE_BAD;
            if (vi->channels < 1 || vi->channels > 2 || vi->rate > kMaxRate) return SND_ERR_FORMAT;
            if (i == 0) {
                channels_ = vi->channels;
                info.channels = vi->channels;
                info.rate = int(vi->rate);
            } else if (vi->channels != info.channels || vi->rate != info.rate) {
                return SND_ERR_FORMAT;
            }
        }
        // With -1 the lengths of the links are added up. At 44100 Hz the limit below is
        // 3,810,240,000 frames. Streams keep this number as their length; for samples decode_all
        // replaces it with the decoded count.
        const ogg_int64_t total = ov_pcm_total(&vf_, -1);
        // The total comes from the last page's granule position: keep it to a day.
        if (total <= 0 || std::uint64_t(total) > std::uint64_t(info.rate) * 86400) return SND_ERR_FILE_BAD;
        info.frames = std::uint64_t(total);
        return SND_OK;
    }

    // ov_read usually returns less than asked, and counts in bytes, so this loops until the
    // request is full. In stereo a frame is 4 bytes: a return of 4096 bytes adds 1024 frames.
    std::size_t read(std::int16_t* out, std::size_t frames) override {
        const std::size_t frame_bytes = std::size_t(channels_) * sizeof(std::int16_t);
        std::size_t done = 0;
        int holes = 0;
        while (done < frames) {
            int link = 0;
            // The request is capped at 1 MiB so that it fits the int parameter. The 2 and the 1
            // ask for 16-bit signed samples.
            const long got = ov_read(&vf_, reinterpret_cast<char*>(out + done * std::size_t(channels_)),
                                     int(std::min<std::size_t>((frames - done) * frame_bytes, 1 << 20)),
                                     kBigEndian, 2, 1, &link);
            // The count is per call. At the 64th hole this test fails, and since OV_HOLE is
            // negative the next line ends the read, so a badly damaged file cannot hold the loop
            // for long.
            if (got == OV_HOLE && ++holes < 64) continue; // damaged page: skip it
            if (got <= 0) break;                         // end, or an unreadable rest
            done += std::size_t(got) / frame_bytes;
        }
        return done;
    }

    bool rewind() override { return ov_pcm_seek(&vf_, 0) == 0; }

private:
    // Asks ov_read for the host's own byte order, since its bytes are written straight into
    // int16_t samples.
    static constexpr int kBigEndian = __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__ ? 1 : 0;
    OggVorbis_File vf_{};
    bool open_ = false;
    int channels_ = 1;
};

enum class FileKind { wav, ogg };

// Picks the reader by the first four bytes, so the file's extension plays no part. The size goes
// back to the caller because read_wav allocates by it.
snd_result probe_file(const char* path, FileKind& kind, std::uint64_t& size) {
    struct stat st;
    // The check for a regular file matters because opening a directory for reading can succeed on
    // Linux.
    if (stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return SND_ERR_FILE_NOT_FOUND;
    size = std::uint64_t(st.st_size);
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return SND_ERR_FILE_NOT_FOUND;
    char magic[4];
    const std::size_t n = std::fread(magic, 1, sizeof magic, f);
    std::fclose(f);
    // Too short to hold a signature counts as damaged; four bytes that are neither signature count
    // as an unsupported format.
    if (n < sizeof magic) return SND_ERR_FILE_BAD;
    if (std::memcmp(magic, "RIFF", 4) == 0) kind = FileKind::wav;
    else if (std::memcmp(magic, "OggS", 4) == 0) kind = FileKind::ogg;
    else return SND_ERR_FORMAT;
    return SND_OK;
}

// Built byte by byte, so neither host byte order nor alignment matters: 0x44 0xAC gives 0xAC44,
// which is 44100.
std::uint32_t le16(const std::uint8_t* p) { return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8; }
std::uint32_t le32(const std::uint8_t* p) { return le16(p) | le16(p + 2) << 16; }

// RIFF/WAVE with PCM samples. Every size is checked against what is really there.
snd_result parse_wav(const std::uint8_t* d, std::size_t n, Pcm& out) {
    if (n < 12 || std::memcmp(d, "RIFF", 4) != 0 || std::memcmp(d + 8, "WAVE", 4) != 0) return SND_ERR_FILE_BAD;
    const std::uint64_t riff = le32(d + 4);
    // The RIFF size counts from byte 8 and n is at least 12, so n - 8 cannot wrap. A file of 1044
    // bytes may claim at most 1036. If it claims less, the bytes beyond are ignored.
    if (riff < 4 || riff > n - 8) return SND_ERR_FILE_BAD;
    const std::size_t end = std::size_t(8 + riff);
    std::size_t pos = 12;
    bool have_fmt = false;
    unsigned channels = 0, bits = 0, align = 0;
    std::uint32_t rate = 0;
    // pos never passes end, so the unsigned difference holds. It starts at 12 with end at least
    // 12, and each step forward below is checked against end. Fewer than 8 bytes left cannot hold
    // a chunk header and end the walk.
    while (end - pos >= 8) {
        const std::uint8_t* id = d + pos;
        const std::uint64_t size = le32(d + pos + 4);
        pos += 8;
        if (size > end - pos) return SND_ERR_FILE_BAD;
        const std::uint8_t* body = d + pos;
        if (std::memcmp(id, "fmt ", 4) == 0) {
            // A longer fmt chunk is accepted and its extra bytes skipped. A second one is refused,
            // as it could change the format after the first was checked.
            if (have_fmt || size < 16) return SND_ERR_FILE_BAD;
            const unsigned tag = le16(body);
            channels = le16(body + 2);
            rate = le32(body + 4);
            const std::uint32_t byte_rate = le32(body + 8);
            align = le16(body + 12);
            bits = le16(body + 14);
            // Zero fields mean a damaged file, while sensible values that we do not play are
            // reported as a format error by the next test.
            if (channels == 0 || rate == 0 || bits == 0) return SND_ERR_FILE_BAD;
            if (tag != 1 || channels > 2 || rate > unsigned(kMaxRate) || (bits != 8 && bits != 16))
                return SND_ERR_FORMAT;
            // Runs after the range checks, so the products stay small. 16-bit stereo at 44100 Hz
            // needs align 2 * 16 / 8 = 4 and a byte rate of 176400.
            if (align != channels * bits / 8 || byte_rate != rate * align) return SND_ERR_FILE_BAD;
            have_fmt = true;
        } else if (std::memcmp(id, "data", 4) == 0) {
            // fmt must come before data: until then align is 0 and would be a division by zero
            // here. A whole number of frames also makes samples / channels exact below.
            if (!have_fmt || size == 0 || size % align != 0) return SND_ERR_FILE_BAD;
            const std::size_t samples = std::size_t(size) / (bits / 8);
            out.samples.resize(samples);
            if (bits == 8) {
                // 8-bit WAV samples are unsigned around 128: 0 becomes -32768, 128 becomes 0 and
                // 255 becomes 32512.
                for (std::size_t i = 0; i < samples; ++i) out.samples[i] = std::int16_t((int(body[i]) - 128) * 256);
            } else {
                for (std::size_t i = 0; i < samples; ++i) out.samples[i] = std::int16_t(le16(body + 2 * i));
            }
            out.info.channels = int(channels);
            out.info.rate = int(rate);
            out.info.frames = samples / channels;
            // The first data chunk decides; whatever follows it is not looked at.
            return SND_OK;
        }
        pos += std::size_t(size);
        // A chunk of 5 bytes takes up 6. The test against end accepts a last chunk without its
        // padding byte and keeps pos from running past the end.
        if ((size & 1) && pos < end) ++pos; // chunks are padded to even sizes
    }
    return SND_ERR_FILE_BAD; // no data chunk
}

snd_result read_wav(const char* path, std::uint64_t size, Pcm& out) {
    // Checked before the allocation, because size comes straight from the file system.
    if (size > kMaxFileBytes) return SND_ERR_FILE_BAD;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return SND_ERR_FILE_NOT_FOUND;
    const std::size_t got = std::fread(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    // The file may have shrunk since probe_file measured it, and a short read ends here.
    if (got != bytes.size()) return SND_ERR_FILE_BAD;
    return parse_wav(bytes.data(), bytes.size(), out);
}

// Needs out.info.channels already filled in by the decoder's open. Decodes straight into the tail
// of the vector, one chunk at a time, until a short read marks the end.
snd_result decode_all(Decoder& dec, Pcm& out) {
    const std::size_t ch = std::size_t(out.info.channels);
    std::size_t frames = 0;
    for (;;) {
        // Tested before growing, so memory is bounded by what decodes, whatever length the file
        // states. A small compressed file can unpack to far more than its own size.
        if ((frames + kStreamChunkFrames) * ch > kMaxDecodedSamples) return SND_ERR_FILE_BAD;
        out.samples.resize((frames + kStreamChunkFrames) * ch);
        const std::size_t n = dec.read(out.samples.data() + frames * ch, kStreamChunkFrames);
        frames += n;
        if (n < kStreamChunkFrames) break;
    }
    // Cuts off the unused part of the last chunk.
    out.samples.resize(frames * ch);
    if (frames == 0) return SND_ERR_FILE_BAD;
    out.info.frames = frames; // what really decodes, not what the header claims
    return SND_OK;
}

// A file loaded and checked; samples keep their data, streams only what they need to reopen.
struct Loaded {
    PcmInfo info;
    FileKind kind = FileKind::wav;
    // Empty for an Ogg stream, which is read from disk at each play. A WAV stream keeps its
    // samples here for MemoryDecoder; for other sounds they are dropped once the output has loaded
    // them.
    std::shared_ptr<const Pcm> pcm;
};

// Touches no system state, so it runs without the lock. Running out of memory shows up as
// std::bad_alloc, which the caller has to catch.
snd_result load_file(const char* path, unsigned flags, Loaded& out) {
    std::uint64_t size = 0;
    snd_result r = probe_file(path, out.kind, size);
    if (r != SND_OK) return r;
    auto pcm = std::make_shared<Pcm>();
    if (out.kind == FileKind::wav) {
        r = read_wav(path, size, *pcm);
    } else {
        OggDecoder dec;
        r = dec.open(path, pcm->info);
        // Opening has already checked the layout and filled in the info. The decoder closes the
        // file on the way out, so an idle stream holds no open file.
        if (flags & SND_STREAM) {
            out.info = pcm->info;
            return r; // reopened at each play
        }
        if (r == SND_OK) r = decode_all(dec, *pcm);
    }
    out.info = pcm->info;
    out.pcm = std::move(pcm);
    return r;
}

// A slot in the system's table, reused after release. The generation belongs to the slot and
// outlives its content; that is how old handles are told from new ones.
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

// One voice, and a slot as well: each play gives it a new generation. The sound is held by index
// rather than by pointer, because the vector of sounds may move when it grows.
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
    // Frames held by the buffer of the same index, so that refill knows how much was played when
    // OpenAL hands that buffer back.
    std::size_t buffer_frames[kStreamBuffers] = {};
    std::unique_ptr<Decoder> decoder; // streams only
    // Set by fill once the decoder has no more to give. It tells a stream that has ended from one
    // that merely ran dry.
    bool eof = false;
    // Frames in buffers already played and taken off the queue. OpenAL's offset counts from the
    // start of the present queue, so position adds this.
    std::uint64_t unqueued_frames = 0;
    // recording output
    std::uint64_t start_ms = 0;
};

struct Group {
    float volume = 1.0f;
};

// What the system needs from a backend. Apart from close, the calls are made with the system
// locked, so implementations must not lock it again. After a failed start the caller calls stop,
// so stop has to cope with a half-started channel.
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

// Cuts a long name to fit and still ends it with a zero byte.
void copy_name(snd_driver_caps& caps, const char* name) {
    std::snprintf(caps.name, sizeof caps.name, "%s", name);
}

} // namespace

struct snd_system {
    // Shared between the API calls and the OpenAL refill thread, which use the same channels,
    // sounds and decoders.
    std::mutex mu;
    bool recording = false;
    bool initialized = false;
    snd_speaker_mode speaker = SND_SPEAKER_STEREO;
    unsigned dsp_frames = 0;
    int rate = 0;
    snd_resampler resampler = SND_RESAMPLER_DEFAULT;
    std::vector<Sound> sounds;
    // Sized once in init and not resized while the output is open, since each entry owns OpenAL
    // names that are released through this vector.
    std::vector<Channel> channels;
    std::vector<Group> groups;
    std::uint64_t play_order = 0;
    std::unique_ptr<Output> out;
    std::uint64_t now_ms = 0; // recording clock
    std::vector<snd_event> events;
};

namespace {

// --- the recording output: plays nothing; the channels run on the system's clock ---

class RecordingOutput final : public Output {
public:
    // Refers to the system's own clock, so snd_recording_advance moves all channels at once
    // without telling the output.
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
        // 2500 ms into a looping sound of one second at 44100 Hz is 110250 frames, and modulo
        // 44100 that is frame 22050. The modulo is defined because files without frames are
        // refused at load.
        const std::uint64_t frames = (now_ - ch.start_ms) * unsigned(info.rate) / 1000;
        return snd.looping() ? frames % info.frames : std::min(frames, info.frames);
    }

private:
    const std::uint64_t& now_;
};

// --- the OpenAL output ---

class AlOutput final : public Output {
public:
    explicit AlOutput(snd_system& sys) : sys_(sys) {}

    snd_result caps(int driver, snd_driver_caps& caps) override {
        const std::vector<std::string> names = drivers();
        if (driver < 0 || std::size_t(driver) >= names.size()) return SND_ERR_NO_DRIVER;
        caps.flags = 0; // OpenAL Soft mixes for a plain output; nothing is emulated
        caps.speaker_mode = SND_SPEAKER_STEREO;
        copy_name(caps, names[std::size_t(driver)].c_str());
        return SND_OK;
    }

    // Takes the device, creates the context, gives each channel its names and starts the refill
    // thread last. Any failure goes through fail, which undoes the steps taken so far.
    snd_result open() override {
        bool expected = false;
        // Claimed in one atomic step, so of two systems opening at once one gets
        // SND_ERR_OUTPUT_BUSY. holds_device_ records who owns the claim; without it the loser's
        // cleanup would free the winner's.
        if (!g_device_taken.compare_exchange_strong(expected, true)) return SND_ERR_OUTPUT_BUSY;
        holds_device_ = true;
        device_ = alcOpenDevice(nullptr);
        if (!device_) return fail(SND_ERR_OUTPUT_INIT);
        // At most two pairs are written, so at least four zeros remain and end the list.
        ALCint attrs[8] = {};
        int n = 0;
        ALCint rate = sys_.rate;
        if (rate > 0) {
            attrs[n++] = ALC_FREQUENCY;
            attrs[n++] = rate;
        } else {
            // Without a chosen rate the device's own is needed, just to work out the refresh
            // below; it is not requested.
            alcGetIntegerv(device_, ALC_FREQUENCY, 1, &rate);
            if (rate <= 0) rate = 44100;
        }
        if (sys_.dsp_frames > 0) {
            attrs[n++] = ALC_REFRESH;
            // OpenAL takes updates per second rather than a buffer size: 44100 Hz with 1024 frames
            // gives 43. At 8000 Hz with 16384 frames the division gives 0, hence the lower bound
            // of 1.
            attrs[n++] = std::max<ALCint>(1, rate / ALCint(sys_.dsp_frames));
        }
        context_ = alcCreateContext(device_, attrs);
        if (!context_ || !alcMakeContextCurrent(context_)) return fail(SND_ERR_OUTPUT_INIT);
        // Clears any earlier error, so that the check in the loop speaks for the loop's own calls.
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
        // The system is locked while open runs, so the thread waits at its first lock until init
        // has finished.
        thread_ = std::thread([this] { refill_loop(); });
        return SND_OK;
    }

    // Must run unlocked: it takes the lock itself, and then waits for a thread that needs the same
    // lock to leave its loop.
    void close() override {
        if (thread_.joinable()) {
            {
                std::lock_guard<std::mutex> lk(sys_.mu);
                // Set under the lock, so it cannot slip in between the thread's test of quit_ and
                // its wait. The notify then ends the wait at once.
                quit_ = true;
            }
            wake_.notify_all();
            thread_.join();
        }
        release_device();
    }

    // OpenAL copies the samples into its buffer, which lets the caller drop the decoded data
    // afterwards.
    snd_result load_sample(Sound& snd) override {
        const Pcm& pcm = *snd.data.pcm;
        alGetError();
        alGenBuffers(1, &snd.buffer);
        if (alGetError() != AL_NO_ERROR) return SND_ERR_MEMORY;
        // The byte count fits ALsizei: an 8-bit WAV of 64 MiB doubles to at most 128 MiB as 16-bit
        // samples.
        alBufferData(snd.buffer, format(pcm.info), pcm.samples.data(),
                     ALsizei(pcm.samples.size() * sizeof(std::int16_t)), pcm.info.rate);
        if (alGetError() != AL_NO_ERROR) {
            free_sample(snd);
            return SND_ERR_MEMORY;
        }
        return SND_OK;
    }

    // Channels playing the sound must be stopped first, as OpenAL does not delete a buffer that is
    // still attached to a source. Does nothing when no buffer was made, as with streams.
    void free_sample(Sound& snd) override {
        if (snd.buffer) alDeleteBuffers(1, &snd.buffer);
        snd.buffer = 0;
    }

    snd_result start(Channel& ch, const Sound& snd, float gain) override {
        // The source may still hold what it last played, and OpenAL does not accept queued buffers
        // on a source that has a static one.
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
            auto dec = std::make_unique<OggDecoder>();
            PcmInfo info;
            const snd_result r = dec->open(snd.path.c_str(), info);
            if (r != SND_OK) return r;
            // The file may have been replaced since the sound was created, while the buffers are
            // filled according to the stored info.
            if (info.channels != snd.data.info.channels || info.rate != snd.data.info.rate) return SND_ERR_FILE_BAD;
            ch.decoder = std::move(dec);
        } else {
            ch.decoder = std::make_unique<MemoryDecoder>(snd.data.pcm);
        }
        ch.eof = false;
        ch.unqueued_frames = 0;
        // A short sound fills fewer buffers. 20000 frames take 8192, 8192 and 3616; the third fill
        // meets the end and the fourth returns false. The decoder, eof and the frame count must be
        // set before this.
        for (int k = 0; k < kStreamBuffers && fill(ch, snd, k); ++k) alSourceQueueBuffers(ch.source, 1, &ch.buffers[k]);
        alSourcePlay(ch.source);
        return SND_OK;
    }

    // Dropping the decoder also closes an Ogg stream's file, and makes refill_loop pass over the
    // channel.
    void stop(Channel& ch) override {
        reset_source(ch);
        ch.decoder.reset();
    }

    void set_gain(Channel& ch, float gain) override { alSourcef(ch.source, AL_GAIN, gain); }

    bool finished(Channel& ch, const Sound& snd) override {
        // A stream that ran dry before its end is not finished: the refill thread restarts it.
        return state(ch) == AL_STOPPED && (!snd.stream() || ch.eof);
    }

    // With two full buffers taken off the queue and an offset of 1000, a stream is at 2 * 8192 +
    // 1000 = 17384. A looping stream's count runs on across passes, so the modulo brings it back
    // into one.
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

    // Lists the default device first, then the others without repeating it. The wider enumeration
    // is used where the extension exists.
    static std::vector<std::string> drivers() {
        const bool all = alcIsExtensionPresent(nullptr, "ALC_ENUMERATE_ALL_EXT");
        std::vector<std::string> names;
        const char* def = alcGetString(nullptr, all ? ALC_DEFAULT_ALL_DEVICES_SPECIFIER : ALC_DEFAULT_DEVICE_SPECIFIER);
        if (def && *def) names.emplace_back(def);
        const char* list = alcGetString(nullptr, all ? ALC_ALL_DEVICES_SPECIFIER : ALC_DEVICE_SPECIFIER);
        // OpenAL returns the names back to back, each ended by a zero byte, with an empty string
        // at the end of the list.
        for (const char* p = list; p && *p; p += std::strlen(p) + 1)
            if (names.empty() || names[0] != p) names.emplace_back(p);
        return names;
    }

    ALint state(const Channel& ch) {
        ALint st = AL_STOPPED;
        alGetSourcei(ch.source, AL_SOURCE_STATE, &st);
        return st;
    }

    void reset_source(Channel& ch) {
        // The order matters: OpenAL refuses to change the buffer of a source that is playing.
        alSourceStop(ch.source);
        alSourcei(ch.source, AL_BUFFER, 0); // also empties a stream's queue
        std::fill(std::begin(ch.buffer_frames), std::end(ch.buffer_frames), 0);
    }

    // Optional: without the extension, or without a resampler of that name, the sources keep their
    // default and open still succeeds.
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
        // Once set, eof holds until the next start, so refill can keep asking without reading the
        // decoder again.
        if (ch.eof) return false;
        const PcmInfo& info = snd.data.info;
        // One scratch buffer serves all channels. That works because fill runs under the system
        // lock and alBufferData copies before returning.
        scratch_.resize(kStreamChunkFrames * std::size_t(info.channels));
        std::size_t got = 0;
        bool rewound = false;
        while (got < kStreamChunkFrames) {
            const std::size_t n = ch.decoder->read(scratch_.data() + got * std::size_t(info.channels),
                                                   kStreamChunkFrames - got);
            if (n > 0) {
                got += n;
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
        // An empty buffer is not queued. A partly filled last one is, with its true size.
        if (got == 0) return false;
        alBufferData(ch.buffers[k], format(info), scratch_.data(), ALsizei(got * std::size_t(info.channels) * 2),
                     info.rate);
        ch.buffer_frames[k] = got;
        return true;
    }

    // Takes back the buffers that have been played, counts their frames for position, and queues
    // them again with new data. At the end of the stream they stay off the queue, so the source
    // runs out and stops.
    void refill(Channel& ch, const Sound& snd) {
        ALint processed = 0;
        alGetSourcei(ch.source, AL_BUFFERS_PROCESSED, &processed);
        for (; processed > 0; --processed) {
            ALuint b = 0;
            alSourceUnqueueBuffers(ch.source, 1, &b);
            // OpenAL returns the buffer's name; its index is needed to find the frame count that
            // goes with it.
            const int k = int(std::find(std::begin(ch.buffers), std::end(ch.buffers), b) - std::begin(ch.buffers));
            if (k >= kStreamBuffers) continue;
            ch.unqueued_frames += ch.buffer_frames[k];
            ch.buffer_frames[k] = 0;
            if (fill(ch, snd, k)) alSourceQueueBuffers(ch.source, 1, &b);
        }
        ALint queued = 0;
        alGetSourcei(ch.source, AL_BUFFERS_QUEUED, &queued);
        if (queued > 0 && state(ch) != AL_PLAYING) alSourcePlay(ch.source); // ran dry: go on
    }

    // Holds the lock during a pass over the channels and gives it up while waiting, which is when
    // API calls get their turn. A timeout and a notify both lead back to the test of quit_.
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

    // Works from any point open may have reached, as each part is guarded by its own field, and
    // calling it again does nothing. Sources go before their buffers, the context before the
    // device, and the claim is given up last so that no other system opens too early.
    void release_device() {
        if (context_) {
            for (Channel& ch : sys_.channels) {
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

// --- lookups and common steps (system locked) ---

Sound* find_sound(snd_system& s, snd_sound h) {
    std::size_t i;
    std::uint16_t gen;
    // A released slot fails on used, a reused one on its generation. The pointer returned is good
    // only while the lock is held, since a new sound may move the vector.
    if (!split_id(h.id, i, gen) || i >= s.sounds.size()) return nullptr;
    Sound& snd = s.sounds[i];
    return snd.used && snd.gen == gen ? &snd : nullptr;
}

int find_group(snd_system& s, snd_group h) {
    std::size_t i;
    std::uint16_t gen;
    // Groups are not released, so their generation stays 1 and any other value is a handle of
    // another kind or a stale one.
    if (!split_id(h.id, i, gen) || i >= s.groups.size() || gen != 1) return -1;
    return int(i);
}

// Both factors lie in 0 to 1, and so does the product: 0.5 for the channel and 0.5 for its group
// give 0.25.
float gain_of(const snd_system& s, const Channel& ch) {
    return ch.volume * (ch.group >= 0 ? s.groups[std::size_t(ch.group)].volume : 1.0f);
}

// Starts an event with neutral values; a channel_index of -1 marks one that belongs to no channel.
snd_event make_event(snd_system& s, snd_event_kind kind) {
    snd_event e{};
    e.kind = kind;
    e.time_ms = s.now_ms;
    e.channel_index = -1;
    e.result = SND_OK;
    return e;
}

void describe_sound(snd_event& e, const Sound& snd) {
    e.path = snd.path;
    e.looping = snd.looping();
    e.stream = snd.stream();
}

void record(snd_system& s, snd_event e) {
    if (s.recording) s.events.push_back(std::move(e));
}

// Reads the channel and its sound as they are now, so call it before either slot is cleared or
// reused. The time is passed in because an end may lie before the present clock.
void record_channel(snd_system& s, snd_event_kind kind, std::size_t index, std::uint64_t time) {
    if (!s.recording) return;
    const Channel& ch = s.channels[index];
    const Sound& snd = s.sounds[ch.sound];
    snd_event e = make_event(s, kind);
    e.time_ms = time;
    describe_sound(e, snd);
    e.sound = snd_sound{make_id(ch.sound, snd.gen)};
    e.channel = snd_channel{make_id(index, ch.gen)};
    e.channel_index = int(index);
    e.group = ch.group >= 0 ? snd_group{make_id(std::size_t(ch.group), 1)} : snd_group{};
    e.volume = ch.volume;
    record(s, std::move(e));
}

// For a sound cut short: it logs SND_EV_STOP. Sounds that end by themselves go through
// still_playing or snd_recording_advance instead.
void stop_channel(snd_system& s, std::size_t index) {
    record_channel(s, SND_EV_STOP, index, s.now_ms);
    s.out->stop(s.channels[index]);
    s.channels[index].active = false;
}

// Hands the channel back when its sound has finished; true while it still plays.
bool still_playing(snd_system& s, Channel& ch) {
    // Finished channels are noticed when someone asks, so even a plain query may free one. No
    // event is logged here; on the recording output the end was logged when the clock moved.
    if (!ch.active) return false;
    if (!s.out->finished(ch, s.sounds[ch.sound])) return true;
    s.out->stop(ch);
    ch.active = false;
    return false;
}

Channel* find_channel(snd_system& s, snd_channel h) {
    std::size_t i;
    std::uint16_t gen;
    if (!split_id(h.id, i, gen) || i >= s.channels.size()) return nullptr;
    Channel& ch = s.channels[i];
    // A handle dies when its sound ends, not just when the channel is reused. Later calls with it
    // get an invalid handle.
    return ch.gen == gen && still_playing(s, ch) ? &ch : nullptr;
}

std::size_t pick_channel(snd_system& s) {
    for (std::size_t i = 0; i < s.channels.size(); ++i)
        if (!still_playing(s, s.channels[i])) return i;
    // All busy: the longest-playing effect gives way; the music only when nothing else plays.
    std::size_t best = 0;
    // Pairs compare by stream first, then by play order. Among (true, 1), (false, 5) and (false,
    // 9) the smallest is (false, 5): the older effect goes, although the stream began earlier.
    auto key = [&](std::size_t i) {
        const Channel& ch = s.channels[i];
        return std::make_pair(s.sounds[ch.sound].stream(), ch.order);
    };
    for (std::size_t i = 1; i < s.channels.size(); ++i)
        if (key(i) < key(best)) best = i;
    stop_channel(s, best);
    return best;
}

using Lock = std::lock_guard<std::mutex>;

} // namespace

// --- system ---

snd_result snd_system_create(snd_system** out) {
    if (!out) return SND_ERR_INVALID_PARAM;
    *out = nullptr;
    snd_system* s = new (std::nothrow) snd_system;
    if (!s) return SND_ERR_MEMORY;
    s->recording = g_use_recording;
    // Both outputs keep a reference into the system, which therefore has to stay at its address.
    // No device is opened yet; that happens in init.
    if (s->recording) s->out.reset(new (std::nothrow) RecordingOutput(s->now_ms));
    else s->out.reset(new (std::nothrow) AlOutput(*s));
    if (!s->out) {
        delete s;
        return SND_ERR_MEMORY;
    }
    *out = s;
    return SND_OK;
}

snd_result snd_system_release(snd_system* sys) {
    if (!sys) return SND_ERR_INVALID_HANDLE;
    {
        // Channels stop before the samples are freed, as OpenAL holds on to buffers in use. The
        // block then ends to release the lock, which close needs in order to stop the refill
        // thread.
        Lock lk(sys->mu);
        for (Channel& ch : sys->channels)
            if (ch.active) {
                sys->out->stop(ch);
                ch.active = false;
            }
        for (Sound& snd : sys->sounds)
            if (snd.used) sys->out->free_sample(snd);
    }
    if (sys->initialized) sys->out->close();
    // Destroys the mutex too, so no other call on this system may still be running.
    delete sys;
    return SND_OK;
}

snd_result snd_system_get_version(snd_system* sys, unsigned* version) {
    if (!sys) return SND_ERR_INVALID_HANDLE;
    if (!version) return SND_ERR_INVALID_PARAM;
    *version = SND_VERSION;
    return SND_OK;
}

snd_result snd_system_get_driver_caps(snd_system* sys, int driver, snd_driver_caps* caps) {
    if (!sys) return SND_ERR_INVALID_HANDLE;
    if (!caps) return SND_ERR_INVALID_PARAM;
    Lock lk(sys->mu);
    return sys->out->caps(driver, *caps);
}

snd_result snd_system_set_speaker_mode(snd_system* sys, snd_speaker_mode mode) {
    if (!sys) return SND_ERR_INVALID_HANDLE;
    switch (mode) {
    case SND_SPEAKER_MONO: case SND_SPEAKER_STEREO: case SND_SPEAKER_QUAD:
    case SND_SPEAKER_5POINT1: case SND_SPEAKER_7POINT1: break;
    default: return SND_ERR_INVALID_PARAM;
    }
    Lock lk(sys->mu);
    if (sys->initialized) return SND_ERR_ALREADY_INITIALIZED;
    sys->speaker = mode;
    return SND_OK;
}

snd_result snd_system_set_dsp_buffer_size(snd_system* sys, unsigned frames, int count) {
    if (!sys) return SND_ERR_INVALID_HANDLE;
    if (frames < 64 || frames > 16384 || count < 2 || count > 64) return SND_ERR_INVALID_PARAM;
    Lock lk(sys->mu);
    if (sys->initialized) return SND_ERR_ALREADY_INITIALIZED;
    sys->dsp_frames = frames;
    return SND_OK;
}

snd_result snd_system_set_software_format(snd_system* sys, int rate, snd_sample_format format,
                                          snd_resampler resampler) {
    if (!sys) return SND_ERR_INVALID_HANDLE;
    if (rate < 8000 || rate > kMaxRate || (format != SND_FORMAT_PCM16 && format != SND_FORMAT_FLOAT) ||
        (resampler != SND_RESAMPLER_DEFAULT && resampler != SND_RESAMPLER_LINEAR))
        return SND_ERR_INVALID_PARAM;
    Lock lk(sys->mu);
    if (sys->initialized) return SND_ERR_ALREADY_INITIALIZED;
    sys->rate = rate;
    sys->resampler = resampler;
    return SND_OK;
}

snd_result snd_system_init(snd_system* sys, int channels) {
    if (!sys) return SND_ERR_INVALID_HANDLE;
    if (channels < 1 || channels > kMaxChannels) return SND_ERR_INVALID_PARAM;
    Lock lk(sys->mu);
    if (sys->initialized) return SND_ERR_ALREADY_INITIALIZED;
    // Other modes can be set but are refused here. The system stays uninitialized, so the caller
    // may choose stereo and try again.
    if (sys->speaker != SND_SPEAKER_STEREO) return SND_ERR_SPEAKER_MODE;
    // Must come before open, which creates sources for the entries of this vector. On failure it
    // is emptied again, so init can be repeated.
    sys->channels = std::vector<Channel>(std::size_t(channels));
    const snd_result r = sys->out->open();
    if (r != SND_OK) {
        sys->channels.clear();
        return r;
    }
    sys->initialized = true;
    return SND_OK;
}

snd_result snd_system_update(snd_system* sys) {
    if (!sys) return SND_ERR_INVALID_HANDLE;
    Lock lk(sys->mu);
    if (!sys->initialized) return SND_ERR_NOT_INITIALIZED;
    // Called for its side effect of freeing finished channels. Streams do not depend on it, as the
    // refill thread feeds them.
    for (Channel& ch : sys->channels) still_playing(*sys, ch);
    return SND_OK;
}

// --- channel groups ---

snd_result snd_group_create(snd_system* sys, snd_group* out) {
    if (!sys) return SND_ERR_INVALID_HANDLE;
    if (!out) return SND_ERR_INVALID_PARAM;
    *out = snd_group{};
    Lock lk(sys->mu);
    if (!sys->initialized) return SND_ERR_NOT_INITIALIZED;
    // Groups are not given back, so this limits how many a system can create in its lifetime.
    if (sys->groups.size() >= kMaxGroups) return SND_ERR_TOO_MANY;
    sys->groups.emplace_back();
    *out = snd_group{make_id(sys->groups.size() - 1, 1)};
    return SND_OK;
}

snd_result snd_group_set_volume(snd_system* sys, snd_group group, float volume) {
    if (!sys) return SND_ERR_INVALID_HANDLE;
    Lock lk(sys->mu);
    const int g = find_group(*sys, group);
    if (g < 0) return SND_ERR_INVALID_HANDLE;
    sys->groups[std::size_t(g)].volume = clamp_volume(volume);
    // Channels already sounding need the new gain now; those started later pick it up through
    // gain_of.
    for (Channel& ch : sys->channels)
        if (ch.active && ch.group == g) sys->out->set_gain(ch, gain_of(*sys, ch));
    snd_event e = make_event(*sys, SND_EV_GROUP_VOLUME);
    e.group = group;
    e.volume = sys->groups[std::size_t(g)].volume;
    record(*sys, std::move(e));
    return SND_OK;
}

snd_result snd_group_get_volume(snd_system* sys, snd_group group, float* volume) {
    if (!sys) return SND_ERR_INVALID_HANDLE;
    if (!volume) return SND_ERR_INVALID_PARAM;
    Lock lk(sys->mu);
    const int g = find_group(*sys, group);
    if (g < 0) return SND_ERR_INVALID_HANDLE;
    *volume = sys->groups[std::size_t(g)].volume;
    return SND_OK;
}

// --- sounds ---

snd_result snd_sound_create(snd_system* sys, const char* path, unsigned flags, snd_sound* out) {
    if (!sys) return SND_ERR_INVALID_HANDLE;
    // Unknown flag bits are refused rather than ignored.
    if (!path || !out || (flags & ~unsigned(SND_STREAM | SND_LOOP))) return SND_ERR_INVALID_PARAM;
    *out = snd_sound{};
    {
        Lock lk(sys->mu);
        if (!sys->initialized) return SND_ERR_NOT_INITIALIZED;
    }
    // Reading and decoding happen unlocked, so the music keeps being refilled meanwhile.
    Sound snd;
    snd.path = path;
    snd.flags = flags;
    snd_result r;
    try {
        r = load_file(path, flags, snd.data);
    } catch (const std::bad_alloc&) {
        r = SND_ERR_MEMORY;
    }
    Lock lk(sys->mu);
    // The slot is chosen after loading, under the second lock, because other threads may have
    // created or released sounds in the meantime.
    std::size_t slot = sys->sounds.size();
    if (r == SND_OK) {
        for (std::size_t i = 0; i < sys->sounds.size(); ++i)
            if (!sys->sounds[i].used) {
                slot = i;
                break;
            }
        // slot equals the table size only when no free slot was found, so this refuses a new entry
        // but still lets a full-sized table reuse old ones.
        if (slot == kMaxSounds) r = SND_ERR_TOO_MANY;
    }
    if (r == SND_OK && !snd.stream()) {
        r = sys->out->load_sample(snd);
        snd.data.pcm.reset(); // the output has what it needs
    }
    // Logged for failed loads as well, with the path and the result but an empty handle.
    snd_event e = make_event(*sys, SND_EV_CREATE);
    describe_sound(e, snd);
    e.result = r;
    if (r == SND_OK) {
        if (slot == sys->sounds.size()) sys->sounds.emplace_back();
        Sound& dst = sys->sounds[slot];
        // The generation continues from the slot, not from the new object. A first sound in slot 0
        // gets 2, so its id is 0x00020001.
        snd.gen = next_gen(dst.gen);
        snd.used = true;
        dst = std::move(snd);
        *out = snd_sound{make_id(slot, dst.gen)};
        e.sound = *out;
    }
    record(*sys, std::move(e));
    return r;
}

snd_result snd_sound_get_length(snd_system* sys, snd_sound sound, unsigned* ms) {
    if (!sys) return SND_ERR_INVALID_HANDLE;
    if (!ms) return SND_ERR_INVALID_PARAM;
    Lock lk(sys->mu);
    const Sound* snd = find_sound(*sys, sound);
    if (!snd) return SND_ERR_INVALID_HANDLE;
    *ms = unsigned(std::min<std::uint64_t>(length_ms(snd->data.info), ~0u));
    return SND_OK;
}

snd_result snd_sound_release(snd_system* sys, snd_sound sound) {
    if (!sys) return SND_ERR_INVALID_HANDLE;
    Lock lk(sys->mu);
    Sound* snd = find_sound(*sys, sound);
    if (!snd) return SND_ERR_INVALID_HANDLE;
    const std::size_t index = std::size_t(snd - sys->sounds.data());
    // Must come before the slot is cleared: the stop events read the path from it, and its buffer
    // cannot be deleted while a source uses it.
    for (std::size_t i = 0; i < sys->channels.size(); ++i)
        if (sys->channels[i].active && sys->channels[i].sound == index) stop_channel(*sys, i);
    snd_event e = make_event(*sys, SND_EV_RELEASE);
    describe_sound(e, *snd);
    e.sound = sound;
    record(*sys, std::move(e));
    sys->out->free_sample(*snd);
    // Kept across the reset. If it fell back to 1, the next sound here would get 2 again and an
    // old handle could match it.
    const std::uint16_t gen = snd->gen;
    *snd = Sound{};
    snd->gen = gen; // the next sound in this slot gets a new one
    return SND_OK;
}

// --- channels ---

snd_result snd_play(snd_system* sys, snd_sound sound, snd_group group, snd_channel* out) {
    if (!sys) return SND_ERR_INVALID_HANDLE;
    if (out) *out = snd_channel{};
    Lock lk(sys->mu);
    if (!sys->initialized) return SND_ERR_NOT_INITIALIZED;
    const Sound* snd = find_sound(*sys, sound);
    if (!snd) return SND_ERR_INVALID_HANDLE;
    // An id of 0 means no group and plays at the channel's own volume; any other id must name an
    // existing group.
    const int g = group.id == 0 ? -1 : find_group(*sys, group);
    if (group.id != 0 && g < 0) return SND_ERR_INVALID_HANDLE;
    const std::size_t index = std::size_t(snd - sys->sounds.data());
    if (snd->stream()) // one decoder per stream: it restarts rather than doubles
        for (std::size_t i = 0; i < sys->channels.size(); ++i)
            if (sys->channels[i].sound == index && still_playing(*sys, sys->channels[i])) stop_channel(*sys, i);
    const std::size_t i = pick_channel(*sys);
    Channel& ch = sys->channels[i];
    // Raised before start, so the old handle is invalid from here on even if starting fails.
    ch.gen = next_gen(ch.gen);
    ch.sound = index;
    ch.group = g;
    ch.volume = 1.0f;
    ch.order = ++sys->play_order;
    const snd_result r = sys->out->start(ch, *snd, gain_of(*sys, ch));
    if (r != SND_OK) {
        // Clears what start left on the source. active is still false, as pick_channel returned a
        // free channel, so no stop event is logged.
        sys->out->stop(ch);
        return r;
    }
    ch.active = true;
    record_channel(*sys, SND_EV_PLAY, i, sys->now_ms);
    if (out) *out = snd_channel{make_id(i, ch.gen)};
    return SND_OK;
}

snd_result snd_channel_stop(snd_system* sys, snd_channel channel) {
    if (!sys) return SND_ERR_INVALID_HANDLE;
    Lock lk(sys->mu);
    Channel* ch = find_channel(*sys, channel);
    if (!ch) return SND_ERR_INVALID_HANDLE;
    stop_channel(*sys, std::size_t(ch - sys->channels.data()));
    return SND_OK;
}

bool snd_channel_is_playing(snd_system* sys, snd_channel channel) {
    if (!sys) return false;
    Lock lk(sys->mu);
    return find_channel(*sys, channel) != nullptr;
}

snd_result snd_channel_set_volume(snd_system* sys, snd_channel channel, float volume) {
    if (!sys) return SND_ERR_INVALID_HANDLE;
    Lock lk(sys->mu);
    Channel* ch = find_channel(*sys, channel);
    if (!ch) return SND_ERR_INVALID_HANDLE;
    // The clamped value is what gets stored, recorded and returned by the getter: 1.5 becomes 1.
    ch->volume = clamp_volume(volume);
    sys->out->set_gain(*ch, gain_of(*sys, *ch));
    record_channel(*sys, SND_EV_CHANNEL_VOLUME, std::size_t(ch - sys->channels.data()), sys->now_ms);
    return SND_OK;
}

snd_result snd_channel_get_volume(snd_system* sys, snd_channel channel, float* volume) {
    if (!sys) return SND_ERR_INVALID_HANDLE;
    if (!volume) return SND_ERR_INVALID_PARAM;
    Lock lk(sys->mu);
    const Channel* ch = find_channel(*sys, channel);
    if (!ch) return SND_ERR_INVALID_HANDLE;
    *volume = ch->volume;
    return SND_OK;
}

// Time into the current pass, rounded down, so a looping sound starts over from 0 with each pass.
snd_result snd_channel_get_position(snd_system* sys, snd_channel channel, unsigned* ms) {
    if (!sys) return SND_ERR_INVALID_HANDLE;
    if (!ms) return SND_ERR_INVALID_PARAM;
    Lock lk(sys->mu);
    Channel* ch = find_channel(*sys, channel);
    if (!ch) return SND_ERR_INVALID_HANDLE;
    const Sound& snd = sys->sounds[ch->sound];
    *ms = unsigned(frames_to_ms(sys->out->position(*ch, snd), snd.data.info.rate));
    return SND_OK;
}

// --- recording output ---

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
        // The end is worked out from the start rather than the present clock. A sound of 500 ms
        // started at 100 and advanced by 1000 ends at 600, though the clock reads 1100. Looping
        // sounds do not finish.
        if (sys->out->finished(ch, snd)) ended.emplace_back(ch.start_ms + length_ms(snd.data.info), i);
    }
    // Sorted by end time, and by channel index where times are equal, so the log does not depend
    // on which channels were picked for earlier sounds ending later.
    std::sort(ended.begin(), ended.end());
    for (const auto& [when, i] : ended) {
        record_channel(*sys, SND_EV_END, i, when);
        sys->out->stop(sys->channels[i]);
        sys->channels[i].active = false;
    }
    return SND_OK;
}

std::vector<snd_event> snd_recording_events(snd_system* sys) {
    if (!sys) return {};
    Lock lk(sys->mu);
    // Returns a copy made under the lock, so the caller can walk it while new events are added.
    return sys->events;
}

void snd_recording_clear(snd_system* sys) {
    if (!sys) return;
    Lock lk(sys->mu);
    // Empties the log alone; the clock and the playing channels carry on.
    sys->events.clear();
}
