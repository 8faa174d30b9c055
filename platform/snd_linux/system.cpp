// The sound layer's system: its slots of sounds, channels and groups, on one of
// two outputs (OpenAL Soft, or the recording output of tests).
#include "platform/snd_linux/internal.h"

#include <algorithm>
#include <new>

using namespace sndimpl;

namespace {

// --- lookups and common steps (system locked) ---

Sound* find_sound(snd_system& s, snd_sound h) {
    // A handle holds a slot index and a generation. The slot may have been released and filled
    // again since, so a generation that differs marks the handle as stale.
    std::size_t i;
    std::uint16_t gen;
    if (!split_id(h.id, i, gen) || i >= s.sounds.size()) return nullptr;
    Sound& snd = s.sounds[i];
    return snd.used && snd.gen == gen ? &snd : nullptr;
}

// Gives the group's index, or -1 for a bad handle. Groups are created with generation 1 and their
// slots are not reused, so no other generation is valid.
int find_group(snd_system& s, snd_group h) {
    std::size_t i;
    std::uint16_t gen;
    if (!split_id(h.id, i, gen) || i >= s.groups.size() || gen != 1) return -1;
    return int(i);
}

float gain_of(const snd_system& s, const Channel& ch) {
    return ch.volume * (ch.group >= 0 ? s.groups[std::size_t(ch.group)].volume : 1.0f);
}

snd_event make_event(snd_system& s, snd_event_kind kind) {
    snd_event e{};
    e.kind = kind;
    e.time_ms = s.now_ms;
    // Index 0 is a real channel, so -1 marks an event that concerns none.
    e.channel_index = -1;
    e.result = SND_OK;
    return e;
}

void describe_sound(snd_event& e, const Sound& snd) {
    e.path = snd.path;
    e.looping = snd.looping();
    e.stream = snd.stream();
}

// Without the recording output the event is dropped, so the list does not grow in normal play.
void record(snd_system& s, snd_event e) {
    if (s.recording) s.events.push_back(std::move(e));
}

}  // namespace

// The time is passed in because a sound's end can lie before the current clock. The channel must
// still name its sound and the sound must still be in its slot, so call this before either is
// cleared.
void sndimpl::record_channel(snd_system& s, snd_event_kind kind, std::size_t index, std::uint64_t time) {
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

namespace {

// Ends a channel before its sound is over. Callers make sure it is active, or the events would
// show a stop for a sound that was not playing.
void stop_channel(snd_system& s, std::size_t index) {
    record_channel(s, SND_EV_STOP, index, s.now_ms);
    s.out->stop(s.channels[index]);
    s.channels[index].active = false;
}

// Hands the channel back when its sound has finished; true while it still plays.
bool still_playing(snd_system& s, Channel& ch) {
    // Records no event when a sound has run out; with the recording output, snd_recording_advance
    // is what records SND_EV_END.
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
    // A handle goes bad when its channel is taken for another sound, and also as soon as its own
    // sound has finished. The lookup itself may therefore free the channel.
    return ch.gen == gen && still_playing(s, ch) ? &ch : nullptr;
}

// Always yields a channel that is free to start on, stopping one if it must. Needs at least one
// channel, which snd_system_init ensures.
std::size_t pick_channel(snd_system& s) {
    for (std::size_t i = 0; i < s.channels.size(); ++i)
        if (!still_playing(s, s.channels[i])) return i;
    // All busy: the longest-playing effect gives way; the music only when nothing else plays.
    std::size_t best = 0;
    // Pairs compare the stream flag first and false sorts before true, so effects go before
    // streams; then the smaller order, the earlier start, wins. With effects of order 7 and 5 and
    // a stream of order 2, the effect of order 5 is stopped.
    auto key = [&](std::size_t i) {
        const Channel& ch = s.channels[i];
        return std::make_pair(s.sounds[ch.sound].stream(), ch.order);
    };
    for (std::size_t i = 1; i < s.channels.size(); ++i)
        if (key(i) < key(best)) best = i;
    stop_channel(s, best);
    return best;
}

} // namespace

// --- system ---

snd_result snd_system_create(snd_system** out) {
    if (!out) return SND_ERR_INVALID_PARAM;
    *out = nullptr;
    snd_system* s = new (std::nothrow) snd_system;
    if (!s) return SND_ERR_MEMORY;
    // Fixed for the system's whole life, since both the choice of output here and the recording of
    // events depend on it.
    s->recording = recording_output_chosen();
    // The recording output keeps a reference to now_ms inside this system, so the system has to
    // exist before its output.
    s->out = s->recording ? make_recording_output(s->now_ms) : make_al_output(*s);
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
        // The lock lives inside the system, so this block must end and unlock it before the delete
        // below. Channels are stopped before the samples they may be playing are freed.
        Lock lk(sys->mu);
        for (Channel& ch : sys->channels)
            if (ch.active) {
                sys->out->stop(ch);
                ch.active = false;
            }
        for (Sound& snd : sys->sounds)
            if (snd.used) sys->out->free_sample(snd);
    }
    // The output was opened only if snd_system_init succeeded.
    if (sys->initialized) sys->out->close();
    delete sys;
    return SND_OK;
}

snd_result snd_system_get_version(snd_system* sys, unsigned* version) {
    if (!sys) return SND_ERR_INVALID_HANDLE;
    if (!version) return SND_ERR_INVALID_PARAM;
    *version = SND_VERSION;
    return SND_OK;
}

// Works before snd_system_init as well, so a caller can look at the driver before choosing its
// settings.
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
    // The settings are open to change only until the output is opened; the other two setters keep
    // the same rule.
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
    // The setter accepts and stores several modes, but only stereo can be opened; the others are
    // turned down here.
    if (sys->speaker != SND_SPEAKER_STEREO) return SND_ERR_SPEAKER_MODE;
    // The channels exist before the output opens and are dropped again if that fails, so init can
    // be tried once more. After success their number stays fixed.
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
    // Called for its side effect: channels whose sounds have run out are stopped and marked free.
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
    // There is no call that gives a group back, so this limit counts all groups created during the
    // system's life.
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
    // The clamped value is what is stored, sent to the output and recorded. Playing channels get
    // their new gain at once; later ones pick it up through gain_of when they start.
    sys->groups[std::size_t(g)].volume = clamp_volume(volume);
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
    // Any flag bit besides SND_STREAM and SND_LOOP is refused.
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
    // Running out of memory becomes an ordinary result, so the failure is still recorded as an
    // event below.
    try {
        r = load_file(path, flags, snd.data);
    } catch (const std::bad_alloc&) {
        r = SND_ERR_MEMORY;
    }
    Lock lk(sys->mu);
    // The slot is chosen only after locking again, because other threads may have created or
    // released sounds during the load. The size of the table stands for a new slot at its end.
    std::size_t slot = sys->sounds.size();
    if (r == SND_OK) {
        for (std::size_t i = 0; i < sys->sounds.size(); ++i)
            if (!sys->sounds[i].used) {
                slot = i;
                break;
            }
        // True only when the table is at its limit and has no unused slot; a free slot has a
        // smaller index.
        if (slot == kMaxSounds) r = SND_ERR_TOO_MANY;
    }
    // Loaded last, once a slot is certain, so that a full table leaves no sample behind in the
    // output. Streams keep their data and are not loaded here.
    if (r == SND_OK && !snd.stream()) {
        r = sys->out->load_sample(snd);
        snd.data.pcm.reset(); // the output has what it needs
    }
    // Failed creates are recorded too, with their result and no sound handle.
    snd_event e = make_event(*sys, SND_EV_CREATE);
    describe_sound(e, snd);
    e.result = r;
    if (r == SND_OK) {
        // Growing the table may move the sounds in memory; channels name their sound by index,
        // which still holds afterwards.
        if (slot == sys->sounds.size()) sys->sounds.emplace_back();
        Sound& dst = sys->sounds[slot];
        // Follows the slot's previous generation, so it must be read before the slot is
        // overwritten.
        snd.gen = next_gen(dst.gen);
        snd.used = true;
        dst = std::move(snd);
        *out = snd_sound{make_id(slot, dst.gen)};
        e.sound = *out;
    }
    record(*sys, std::move(e));
    return r;
}

// A length too large for unsigned is reported as the largest unsigned value instead of wrapping
// round.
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
    // Channels stop before the sample is freed, and their stop events come before the release
    // event. Idle channels can still hold this index from earlier play, hence the test for active.
    for (std::size_t i = 0; i < sys->channels.size(); ++i)
        if (sys->channels[i].active && sys->channels[i].sound == index) stop_channel(*sys, i);
    snd_event e = make_event(*sys, SND_EV_RELEASE);
    describe_sound(e, *snd);
    e.sound = sound;
    record(*sys, std::move(e));
    sys->out->free_sample(*snd);
    // Clearing the slot would also reset its generation, and old handles could then match a later
    // sound.
    const std::uint16_t gen = snd->gen;
    *snd = Sound{};
    snd->gen = gen; // the next sound in this slot gets a new one
    return SND_OK;
}

// --- channels ---

snd_result snd_play(snd_system* sys, snd_sound sound, snd_group group, snd_channel* out) {
    if (!sys) return SND_ERR_INVALID_HANDLE;
    // Cleared before any check that can fail, so the caller does not go on with an old handle
    // after an error. The handle is optional.
    if (out) *out = snd_channel{};
    Lock lk(sys->mu);
    if (!sys->initialized) return SND_ERR_NOT_INITIALIZED;
    const Sound* snd = find_sound(*sys, sound);
    if (!snd) return SND_ERR_INVALID_HANDLE;
    // Group id 0 means no group. Any other id must name an existing group, or the play is refused
    // before a channel is disturbed.
    const int g = group.id == 0 ? -1 : find_group(*sys, group);
    if (group.id != 0 && g < 0) return SND_ERR_INVALID_HANDLE;
    const std::size_t index = std::size_t(snd - sys->sounds.data());
    if (snd->stream()) // one decoder per stream: it restarts rather than doubles
        for (std::size_t i = 0; i < sys->channels.size(); ++i)
            if (sys->channels[i].sound == index && still_playing(*sys, sys->channels[i])) stop_channel(*sys, i);
    const std::size_t i = pick_channel(*sys);
    Channel& ch = sys->channels[i];
    // The new generation makes handles to whatever played here before invalid.
    ch.gen = next_gen(ch.gen);
    ch.sound = index;
    ch.group = g;
    ch.volume = 1.0f;
    // A growing number that tells pick_channel which sound started first.
    ch.order = ++sys->play_order;
    const snd_result r = sys->out->start(ch, *snd, gain_of(*sys, ch));
    if (r != SND_OK) {
        // The channel is not yet marked active here, so after a failed start it stays free and no
        // play event is recorded.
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
    // stop_channel wants an index, which the pointer's distance from the first channel gives.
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
    ch->volume = clamp_volume(volume);
    // The output gets the volume combined with the group's, while the event and
    // snd_channel_get_volume give the channel's own.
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

// The output counts in frames, and the sound's own sample rate turns them into milliseconds. A
// sound that has finished has no position: its handle is already invalid.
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

