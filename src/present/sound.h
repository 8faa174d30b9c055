// Sound effects and music.
#pragma once

#include <string>

bool init_sound();
void load_sounds();
void update_sound();
void ensure_music_is_playing();
void shutdown_sound();
