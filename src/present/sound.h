// Sound effects and music.
#pragma once

#include <string>
#include <vector>

#include "platform/snd.h"

extern snd_system* fmodmain;               // the sound system; null while sound is off
extern std::vector<snd_sound> soundeffects; // the 22 effects, by play_sound index
extern snd_group sound_effects;             // every effect plays here; its volume is the effects volume
extern snd_sound musicfile;                 // the current music stream
extern snd_channel music_channel;           // the channel playing it
extern bool music_deliberately_stopped;     // stopped by stop_music: not to be restarted
extern std::string title_music, victory_music, battlemenu_music;
extern std::string ingame_music[3];         // by army

// Sets up the sound system with 32 channels; false when there is no usable output.
bool init_sound();
// Loads the 22 effects from "data/sfx/". A file that fails to load plays nothing.
void load_sounds();
// Effect `soundtype` once; -1, an index that is no effect, or sound off do nothing.
void play_sound(int soundtype);
// Switches the music to `path`, looping; the track already current is not restarted.
void play_song(std::string path);
// Stops the music until the next play_song.
void stop_music();
// Once per tick: hands back finished channels.
void update_sound();
// Once per tick: restarts the music when it has ended and was not stopped on purpose.
void ensure_music_is_playing();
// Percent 0..100 (anything else is stored as 0), kept in global.volume / global.music_volume.
void set_sfx_volume(int percent);
void set_music_volume(int percent);
// Quiets everything and releases the sound system.
void shutdown_sound();
