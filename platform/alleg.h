// The parts of Allegro the game calls directly, behind our own names, so that
// game code never includes Allegro's headers (whose names clash with ours).
#pragma once

#include <string>
#include <vector>

namespace alleg {

// Configuration file ("key = value" lines in [sections]).
void set_config_file(const std::string& path);
// A configuration held in memory only, read from `text` (nothing is written back).
void set_config_text(const std::string& text);
int get_config_int(const char* section, const char* name, int def);
std::string get_config_string(const char* section, const char* name, const char* def);
void set_config_int(const char* section, const char* name, int value);
void set_config_string(const char* section, const char* name, const std::string& value);
// Whether the section holds the key, also with an empty value.
bool config_has_key(const char* section, const char* name);
void flush_config_file();

// Files of a folder (not folders, not names starting with a dot), each with
// the folder in front ("folder/name"), in the order the file system gives.
std::vector<std::string> list_files(const std::string& folder);
bool exists(const std::string& path);
bool delete_file(const std::string& path);

void rest(unsigned ms);

// Shown without waiting for anyone to click it; also written to stderr.
void message_box(const std::string& text);
bool get_desktop_resolution(int& w, int& h);
void set_window_title(const std::string& title);
void set_close_button_callback(void (*cb)());

// A periodic callback on Allegro's timer thread. False when no timer runs it; with
// the kit's recording backend (tests, which run the ticks themselves) always true.
bool install_int_bps(void (*cb)(), int bps);

// Called on whatever thread finds the connection to the X display broken; the
// process ends right after it (exit code 1), without Allegro's shutdown, which
// would wait for ever on the input thread.
void on_display_lost(void (*cb)());
void remove_int(void (*cb)());

void set_text_mode();
void allegro_exit();

}  // namespace alleg
