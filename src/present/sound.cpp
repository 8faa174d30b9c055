/*
 * Keeps one sound system with a table of effects and a single looping music stream, all held in
 * shared globals. init_sound has to succeed first; load_sounds then fills the table that
 * play_sound indexes, while play_song replaces the stream. Music and effects have separate
 * volumes, one set on the channel and the other on a group. shutdown_sound puts the handles and
 * the current song back to their starting values.
 */
#include "present/sound.h"

#include <cstdio>

#include "core/ostrel.h"

snd_system* fmodmain = nullptr;
std::vector<snd_sound> soundeffects;
snd_group sound_effects{};
snd_sound musicfile{};
snd_channel music_channel{};
bool music_deliberately_stopped = false;
std::string title_music, victory_music, battlemenu_music;
std::string ingame_music[3];

namespace {

// A value that is no track's path, so the first play_song is not mistaken for a repeat.
std::string currentsong = "-";

// The position is the index given to play_sound, so 05_click.wav is effect 4. Inserting a file in
// the middle would shift every later effect.
const char* const kEffectFiles[22] = {
    "01_antiair.wav",  "02_autogun.wav",   "03_bombs.wav",     "04_chopper.wav",   "05_click.wav",
    "06_engine.wav",   "07_explosion.wav", "08_jet.wav",       "09_march.wav",     "10_mdtankfire.wav",
    "11_missile.wav",  "12_seaboat.wav",   "13_tank.wav",      "14_tankfire.wav",  "15_tiledown.wav",
    "16_torpedo.wav",  "17_unitdown.wav",  "18_explode2.wav",  "19_win.wav",       "20_defeat.wav",
    "21_teleport.wav", "22_shothit1.wav",
};

// Sound stays off: give the half-made system back.
bool fail_quietly() {
    snd_system_release(fmodmain);
    fmodmain = nullptr;
    return false;
}

bool fail_setup(snd_result r) {
    std::fprintf(stderr, "Error setting up sound: %d\n", int(r));
    return fail_quietly();
}

// The empty group keeps music apart from sound_effects, so the effects volume does not touch it.
// The volume is set after playing because it belongs to the channel that snd_play hands out.
void start_music() {
    snd_play(fmodmain, musicfile, snd_group{}, &music_channel);
    snd_channel_set_volume(fmodmain, music_channel, global.music_volume / 100.0f);
}

int stored_volume(int percent) { return (percent < 0 || percent > 100) ? 0 : percent; }

}  // namespace

bool init_sound() {
    fmodmain = nullptr;
    if (snd_system_create(&fmodmain) != SND_OK) return fail_quietly();
    unsigned version = 0;
    snd_result r = snd_system_get_version(fmodmain, &version);
    if (r != SND_OK) return fail_setup(r);
    if (version < SND_VERSION) {
        std::fprintf(stderr, "Error!  You are using an old version of the sound system %08x.  This program requires %08x\n",
                     version, SND_VERSION);
        return fail_quietly();
    }
    snd_driver_caps caps{};
    r = snd_system_get_driver_caps(fmodmain, 0, &caps);
    if (r != SND_OK) return fail_setup(r);
    // Ends the name inside its array, since the search for the driver's name below reads up to a
    // terminator.
    caps.name[sizeof caps.name - 1] = '\0';
    r = snd_system_set_speaker_mode(fmodmain, caps.speaker_mode);
    if (r != SND_OK) return fail_setup(r);
    if (caps.flags & SND_CAPS_EMULATED) {
        std::fprintf(stderr, "No hardware acceleration: latency will be an issue\n");
        r = snd_system_set_dsp_buffer_size(fmodmain, 1024, 10);
        if (r != SND_OK) return fail_setup(r);
    }
    // SigmaTel drivers play best at 48 kHz in float with linear resampling.
    if (std::string(caps.name).find("SigmaTel") != std::string::npos) {
        r = snd_system_set_software_format(fmodmain, 48000, SND_FORMAT_FLOAT, SND_RESAMPLER_LINEAR);
        if (r != SND_OK) return fail_setup(r);
    }
    r = snd_system_init(fmodmain, 32);
    // The driver's own speaker mode may be refused here; stereo is then tried once. Any other
    // failure ends without a message.
    if (r == SND_ERR_SPEAKER_MODE) {
        r = snd_system_set_speaker_mode(fmodmain, SND_SPEAKER_STEREO);
        if (r != SND_OK) return fail_setup(r);
        r = snd_system_init(fmodmain, 32);
        if (r != SND_OK) return fail_setup(r);
    } else if (r != SND_OK) {
        return fail_quietly();
    }
    snd_group_create(fmodmain, &sound_effects);
    // Needs the group created just above. The music call mainly brings the stored percentage into
    // range, as no music plays yet; start_music applies it later.
    set_sfx_volume(global.volume);
    set_music_volume(global.music_volume);
    return true;
}

void load_sounds() {
    ostdebug("  Loading sound effects...");
    for (const char* file : kEffectFiles) {
        // The slot is added before loading, so a file that fails still takes its place and later
        // effects keep their index.
        soundeffects.push_back(snd_sound{});
        snd_sound_create(fmodmain, (std::string("data/sfx/") + file).c_str(), SND_SAMPLE, &soundeffects.back());
    }
    ostdebug("    ...done");
}

void play_sound(int soundtype) {
    // Until load_sounds has run the table is empty and every index is refused.
    if (!global.sound || soundtype < 0 || soundtype >= int(soundeffects.size())) return;
    snd_play(fmodmain, soundeffects[std::size_t(soundtype)], sound_effects, nullptr);
}

void play_song(std::string path) {
    // Cleared before the early return on purpose: after stop_music, asking for the same song
    // starts nothing here, but ensure_music_is_playing then restarts it.
    music_deliberately_stopped = false;
    if (!global.sound || path == currentsong) return;
    currentsong = path;
    // The channel is stopped before the stream it plays is released.
    snd_channel_stop(fmodmain, music_channel);
    snd_sound_release(fmodmain, musicfile);
    snd_sound_create(fmodmain, path.c_str(), SND_STREAM | SND_LOOP, &musicfile);
    start_music();
}

void stop_music() {
    if (!global.sound) return;
    snd_channel_stop(fmodmain, music_channel);
    music_deliberately_stopped = true;
}

void update_sound() { snd_system_update(fmodmain); }

void ensure_music_is_playing() {
    if (!snd_channel_is_playing(fmodmain, music_channel) && !music_deliberately_stopped) start_music();
}

void set_sfx_volume(int percent) {
    global.volume = stored_volume(percent);
    snd_group_set_volume(fmodmain, sound_effects, global.volume / 100.0f);
}

void set_music_volume(int percent) {
    global.music_volume = stored_volume(percent);
    snd_channel_set_volume(fmodmain, music_channel, global.music_volume / 100.0f);
}

void shutdown_sound() {
    if (!global.sound) return;
    ostdebug("Unloading sound...");
    // These two calls also store 0 in global.volume and global.music_volume, so a caller who needs
    // the old percentages must read them before shutting down.
    set_sfx_volume(0);
    set_music_volume(0);
    snd_system_release(fmodmain);  // stops every channel and frees every sound
    fmodmain = nullptr;
    soundeffects.clear();
    sound_effects = snd_group{};
    musicfile = snd_sound{};
    music_channel = snd_channel{};
    music_deliberately_stopped = false;
    currentsong = "-";
    ostdebug("Done");
}
