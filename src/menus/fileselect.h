// Asking the player for a short name in a box drawn over the current frame.
#pragma once

#include <string>

// How a text box ended. A cancel is told by this, not by the text: the
// player may well type "_CANCEL_".
enum textbox_status { TEXTBOX_ENTERED = 0, TEXTBOX_CANCELLED = 1 };

// Edits the zero-terminated text in `ret` in place, in its own loop, and
// presents every change at once. Enter finishes (only with some text), Esc
// cancels and leaves "_CANCEL_" in `ret` for callers that look for it.
// At most `leng` printable characters; blanks only when `spaces` is not 0.
// `ret` must hold leng + 1 bytes and at least 9. The main loop's tick counter
// is reset afterwards, so the ticks spent here are not replayed.
textbox_status text_box(int x, int y, int w, int h, char* ret, int leng, int spaces, std::string title);
textbox_status text_box(int x, int y, int w, int h, char* ret, int leng, int spaces);
