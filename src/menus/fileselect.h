// Asking the player for a short name in a box drawn over the current frame,
// and the file-choosing panel.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "present/button.h"
#include "present/listbox.h"

// How a text box ended. A cancel is told by this, not by the text: the
// player may well type "_CANCEL_".
enum textbox_status { TEXTBOX_ENTERED = 0, TEXTBOX_CANCELLED = 1 };

// Edits the zero-terminated text in `ret` in place, in its own loop, and
// presents every change at once. Enter finishes (only with some text), Esc
// cancels and leaves "_CANCEL_" in `ret` for callers that look for it;
// so does the window's close button.
// At most `leng` printable characters; blanks only when `spaces` is not 0.
// `ret` must hold leng + 1 bytes and at least 9. The main loop's tick counter
// is reset afterwards, so the ticks spent here are not replayed.
textbox_status text_box(int x, int y, int w, int h, char* ret, int leng, int spaces, std::string title);
textbox_status text_box(int x, int y, int w, int h, char* ret, int leng, int spaces);

// ---------------------------------------------------------------------------
// A panel for choosing a file: folders on the left, the files that pass the
// extension filter on the right. Its owner calls init once, then check every
// tick until a file is chosen or the panel is cancelled.

struct _fileselect {
    static constexpr size_t kMaxPath = 299;        // a longer folder is not entered
    static constexpr size_t kMaxExtensionList = 49;  // the filter text is cut there

    _listbox dir;
    _listbox file;
    _button ok;
    _button cancel;
    std::string path;                     // absolute, ending in '/'
    std::vector<std::string> extensions;  // without the dot; none lets every file through
    std::string title;                    // none drawn when empty
    int16_t titlepos = 0;
    int16_t extnum = 0;

    _fileselect() = default;
    ~_fileselect() { clear(); }
    void clear();

    // `t` may be null. `ext` lists extensions separated by ';', e.g. "map;ai".
    void init(const char* t, std::string ext);
    // Moves to `addition` taken relative to the current folder and lists it.
    void changedir(const char* addition);
    // The chosen file's full path, "/CANCEL/" or "/NOTHING YET/".
    std::string check();
    // The listing callback: adds the file-name part of `filename` to the
    // file list when it passes the filter; `param` is the panel.
    static int add_to_listbox(const char* filename, int attrib, void* param);
};
