/*
 * Carries out the alleg functions with Allegro, POSIX and Xlib calls, turning strings and status
 * codes into the types the game uses. The leading :: reaches the global function; without it, a
 * wrapper of the same name could call itself.
 */
#include "platform/alleg.h"
#include "platform/ol.h"

#include <allegro.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

extern char** environ;

namespace alleg {

void set_config_file(const std::string& path) { ::set_config_file(path.c_str()); }

void set_config_text(const std::string& text) { ::set_config_data(text.data(), int(text.size())); }

int get_config_int(const char* section, const char* name, int def) {
    return ::get_config_int(section, name, def);
}

std::string get_config_string(const char* section, const char* name, const char* def) {
    const char* s = ::get_config_string(section, name, def);
    // A missing key gives back def, which may be null, and a std::string cannot be built from
    // null.
    return s ? s : "";
}

void set_config_int(const char* section, const char* name, int value) { ::set_config_int(section, name, value); }

void set_config_string(const char* section, const char* name, const std::string& value) {
    ::set_config_string(section, name, value.c_str());
}

bool config_has_key(const char* section, const char* name) {
    const char** names = nullptr;
    const int n = ::list_config_entries(section, &names);
    bool found = false;
    // The names are compared before the list that holds them is freed. A count of zero or less
    // skips the loop.
    for (int i = 0; i < n && !found; ++i) found = names[i] && std::string(names[i]) == name;
    ::free_config_entries(&names);
    return found;
}

void flush_config_file() { ::flush_config_file(); }

std::vector<std::string> list_files(const std::string& folder) {
    std::vector<std::string> out;
    DIR* d = opendir(folder.c_str());
    // A folder that cannot be opened gives an empty list, the same as an empty folder.
    if (!d) return out;
    while (dirent* e = readdir(d)) {
        if (e->d_name[0] == '.') continue;
        std::string path = folder + "/" + e->d_name;
        struct stat st;
        // stat follows links: a link to a file is listed, while a link to a folder or to nothing
        // is left out.
        if (stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) continue;
        out.push_back(path);
    }
    closedir(d);
    return out;
}

bool exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }
bool delete_file(const std::string& path) { return std::remove(path.c_str()) == 0; }

void rest(unsigned ms) { usleep(ms * 1000u); }

void message_box(const std::string& text) {
    std::fprintf(stderr, "%s\n", text.c_str());
    if (!std::getenv("DISPLAY")) return;
    // xmessage closes itself, so an unattended machine is never held up.
    pid_t pid;
    const char* argv[] = {"xmessage", "-center", "-timeout", "30", text.c_str(), nullptr};
    // Returns without waiting for the window. The text is an argument of its own, so no shell
    // interprets it, and if xmessage cannot be started the line on stderr remains.
    posix_spawnp(&pid, "xmessage", nullptr, nullptr, const_cast<char**>(argv), environ);
}

bool get_desktop_resolution(int& w, int& h) { return ::get_desktop_resolution(&w, &h) == 0; }

void set_window_title(const std::string& title) { ::set_window_title(title.c_str()); }

void set_close_button_callback(void (*cb)()) { ::set_close_button_callback(cb); }

// Without a timer driver (Allegro started with no system, as in tests) there is no periodic callback.
bool install_int_bps(void (*cb)(), int bps) {
    if (!::timer_driver) return ol::Setup::IsRecording();
    // BPS_TO_TIMER divides by bps, so it must not be zero.
    return ::install_int_ex(cb, BPS_TO_TIMER(bps)) == 0;
}
void remove_int(void (*cb)()) {
    if (::timer_driver) ::remove_int(cb);
}

namespace {
void (*g_display_lost)() = nullptr;
int display_lost(Display*) {
    if (g_display_lost) g_display_lost();
    // Unlike exit, _exit runs no atexit handlers and flushes no stdio buffers, so the callback
    // must flush whatever it writes.
    _exit(1);
}
}  // namespace

void on_display_lost(void (*cb)()) {
    // Set before the handler is installed, so the handler finds it from the start. There is one
    // callback for the process; a later call replaces it.
    g_display_lost = cb;
    XSetIOErrorHandler(display_lost);
}

void set_text_mode() {
    // Nothing to switch back from when Allegro never started.
    if (::system_driver) ::set_gfx_mode(GFX_TEXT, 0, 0, 0, 0);
}

void allegro_exit() {
    // The screen of ol is shut down first, while Allegro is still running.
    ol::Setup::ShutdownScreen();
    ::allegro_exit();
}

}  // namespace alleg
