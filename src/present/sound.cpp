#include "present/sound.h"

// Sound arrives with its own layer; until then the game runs silent.
bool init_sound() { return false; }
void load_sounds() {}
void update_sound() {}
void ensure_music_is_playing() {}
void shutdown_sound() {}
