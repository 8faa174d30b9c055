// Sound output: effects decoded into memory, music streamed from disk.
//
// One system object owns the output device, up to 64 channels and a few channel
// groups. Every call comes from one thread (the game's main thread); streams are
// refilled on the layer's own thread, so a long step on the main thread neither
// starves nor restarts the music. Call snd_system_update once per tick to hand
// back the channels whose sounds have finished.
//
// Handles are small ids, not pointers. A null handle ({} / id 0), a released
// sound or a finished or stopped channel is harmless: the call changes nothing,
// returns SND_ERR_INVALID_HANDLE and the channel counts as "not playing".
// A null system is just as harmless.
//
// Files are .wav (PCM, 8 or 16 bit, mono or stereo) or .ogg (Vorbis, mono or
// stereo); the kind is told by the file's first bytes, not by its name.
#ifndef QV_PLATFORM_SOUND_H
#define QV_PLATFORM_SOUND_H

#include <cstdint>
#include <string>
#include <vector>

// Version of this layer, packed as 0xMMMMmmpp. snd_system_get_version reports the
// version of the code linked in; a caller built against an older header can refuse
// a version below the one it was written for.
#define SND_VERSION 0x00010000u

enum snd_result {
    SND_OK = 0,
    SND_ERR_INVALID_HANDLE = 1,      // null, released or finished handle
    SND_ERR_INVALID_PARAM = 2,       // bad argument (null out-pointer, out-of-range value)
    SND_ERR_NOT_INITIALIZED = 3,     // needs snd_system_init first
    SND_ERR_ALREADY_INITIALIZED = 4, // only allowed before snd_system_init
    SND_ERR_NO_DRIVER = 5,           // no output driver with that index
    SND_ERR_OUTPUT_INIT = 6,         // the output device could not be opened (no sound card)
    SND_ERR_SPEAKER_MODE = 7,        // the output can't use this speaker mode: set stereo, init again
    SND_ERR_OUTPUT_BUSY = 8,         // another system already holds the output device
    SND_ERR_FILE_NOT_FOUND = 9,      // missing or not a regular file
    SND_ERR_FILE_BAD = 10,           // malformed or truncated file
    SND_ERR_FORMAT = 11,             // well-formed, but not a kind of sound we play
    SND_ERR_TOO_MANY = 12,           // the sound or group table is full
    SND_ERR_MEMORY = 13,             // out of memory
};

struct snd_system; // opaque; made by snd_system_create, freed by snd_system_release

struct snd_sound { std::uint32_t id; };   // id 0 = null
struct snd_channel { std::uint32_t id; }; // id 0 = null
struct snd_group { std::uint32_t id; };   // id 0 = null (no group)

enum snd_speaker_mode {
    SND_SPEAKER_MONO = 1,
    SND_SPEAKER_STEREO = 2,
    SND_SPEAKER_QUAD = 4,
    SND_SPEAKER_5POINT1 = 6,
    SND_SPEAKER_7POINT1 = 8,
};

enum snd_sample_format { SND_FORMAT_PCM16, SND_FORMAT_FLOAT };
enum snd_resampler { SND_RESAMPLER_DEFAULT, SND_RESAMPLER_LINEAR };

// Driver capability bits.
enum : unsigned {
    SND_CAPS_EMULATED = 1u << 0, // hardware emulated in software: expect latency
};

struct snd_driver_caps {
    unsigned flags;                // SND_CAPS_* bits
    snd_speaker_mode speaker_mode; // the driver's own speaker mode
    char name[128];                // the driver's name, zero-terminated
};

// Sound creation flags.
enum : unsigned {
    SND_SAMPLE = 0,      // decode the whole file into memory (effects)
    SND_STREAM = 1u << 0, // decode while playing (music); one channel at a time
    SND_LOOP = 1u << 1,   // play over and over without a gap until stopped
};

// --- system ---

// Makes a system. Touches no device yet; fails only when out of memory.
snd_result snd_system_create(snd_system** out);
// Stops everything, frees every sound, closes the device and deletes the system.
snd_result snd_system_release(snd_system* sys);
// The linked layer's version (SND_VERSION of its build).
snd_result snd_system_get_version(snd_system* sys, unsigned* version);
// Name, speaker mode and SND_CAPS_* bits of output driver `driver` (0 = the default).
// SND_ERR_NO_DRIVER when there is no such driver.
snd_result snd_system_get_driver_caps(snd_system* sys, int driver, snd_driver_caps* caps);
// Speaker mode to open the output with (before init; stereo by default). The output
// takes only stereo: init answers SND_ERR_SPEAKER_MODE for any other mode.
snd_result snd_system_set_speaker_mode(snd_system* sys, snd_speaker_mode mode);
// Mixing period of `frames` sample frames (before init; larger = fewer drop-outs,
// more latency). The device chooses its own number of periods; `count` must be 2..64.
snd_result snd_system_set_dsp_buffer_size(snd_system* sys, unsigned frames, int count);
// Output rate (8000..192000 Hz), sample type and resampler (before init). Mixing is
// always in float; the sample type of the device is its own.
snd_result snd_system_set_software_format(snd_system* sys, int rate, snd_sample_format format,
                                          snd_resampler resampler);
// Opens the output with `channels` channels (1..64; the game uses 32) and starts the
// streaming thread. SND_ERR_OUTPUT_INIT when there is no usable device, after which
// the game runs silent; SND_ERR_SPEAKER_MODE as above. May be tried again after a failure.
snd_result snd_system_init(snd_system* sys, int channels);
// Once per tick: hands back the channels whose sounds have finished.
snd_result snd_system_update(snd_system* sys);

// --- channel groups ---

// A new group at volume 1 (up to 16 per system, after init). A channel's volume is
// its own volume times its group's.
snd_result snd_group_create(snd_system* sys, snd_group* out);
// Volume 0..1 (clamped) of every channel in the group, at once and for later plays.
snd_result snd_group_set_volume(snd_system* sys, snd_group group, float volume);
snd_result snd_group_get_volume(snd_system* sys, snd_group group, float* volume);

// --- sounds ---

// Loads `path` with SND_SAMPLE or SND_STREAM, optionally | SND_LOOP (after init).
// On failure *out is null and nothing else changes.
snd_result snd_sound_create(snd_system* sys, const char* path, unsigned flags, snd_sound* out);
// Decoded length of one pass in milliseconds, rounded up.
snd_result snd_sound_get_length(snd_system* sys, snd_sound sound, unsigned* ms);
// Stops the channels playing the sound and frees it; the handle goes stale.
snd_result snd_sound_release(snd_system* sys, snd_sound sound);

// --- channels ---

// Starts `sound` from its beginning on a free channel, in `group` (null = none), at
// channel volume 1. When every channel is busy, the longest-playing effect gives its
// channel up (streams only when nothing else is playing). A stream already playing
// is stopped first. *out may be null when the caller does not need the channel.
snd_result snd_play(snd_system* sys, snd_sound sound, snd_group group, snd_channel* out);
// Stops the channel; its handle goes stale.
snd_result snd_channel_stop(snd_system* sys, snd_channel channel);
// True while the channel is playing (a looping sound plays until stopped); false for
// any null, stale or finished handle.
bool snd_channel_is_playing(snd_system* sys, snd_channel channel);
// The channel's own volume 0..1 (clamped), multiplied by its group's volume.
snd_result snd_channel_set_volume(snd_system* sys, snd_channel channel, float volume);
snd_result snd_channel_get_volume(snd_system* sys, snd_channel channel, float* volume);
// Position within the current pass of the sound, in milliseconds.
snd_result snd_channel_get_position(snd_system* sys, snd_channel channel, unsigned* ms);

// --- recording output (tests) ---
//
// With the recording output, a system opens no device and plays nothing: it records
// what it was asked to do, and its channels run on a clock that only
// snd_recording_advance moves, against the real decoded lengths of the files.

// Chooses the recording output for systems created after this call.
void snd_use_recording_output(bool on);

enum snd_event_kind {
    SND_EV_CREATE,         // snd_sound_create (also failed ones: see result)
    SND_EV_RELEASE,        // snd_sound_release
    SND_EV_PLAY,           // snd_play started a channel
    SND_EV_STOP,           // a channel was stopped (by snd_channel_stop, a release or a reuse)
    SND_EV_END,            // a channel reached the end of its sound
    SND_EV_CHANNEL_VOLUME, // snd_channel_set_volume
    SND_EV_GROUP_VOLUME,   // snd_group_set_volume
};

struct snd_event {
    snd_event_kind kind;
    std::uint64_t time_ms;  // the recording clock when it happened
    std::string path;       // file of the sound concerned ("" for a group volume)
    snd_sound sound;        // sound concerned (null for a failed create or a group volume)
    snd_channel channel;    // channel concerned (null when none)
    int channel_index;      // 0..channels-1, -1 when no channel is concerned
    snd_group group;        // group of the channel, or the group whose volume was set
    float volume;           // the volume set; 1 for a play
    bool looping;           // the sound loops
    bool stream;            // the sound is a stream
    snd_result result;      // outcome of a create
};

// Moves the recording clock on by `ms`; channels that reach their end stop (SND_EV_END).
// SND_ERR_INVALID_PARAM for a system on a real output.
snd_result snd_recording_advance(snd_system* sys, unsigned ms);
// Everything recorded so far, oldest first (empty for a real output).
std::vector<snd_event> snd_recording_events(snd_system* sys);
// Forgets the recorded events.
void snd_recording_clear(snd_system* sys);

#endif
