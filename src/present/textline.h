// A one-line text entry field. It takes the typed keys from the key buffer,
// keeps the edited text with a caret, scrolls the text sideways in steps of
// 40 pixels when the caret leaves the box, and queues its own drawing.
#pragma once

#include <string>

// What check() returns on a tick that completed no line.
extern const char* const textline_nothing;

struct _textline {
private:
    bool enter_clears = false;  // Enter hands the text back and empties the line
    bool insert = true;         // insert mode, else overwrite
    int caret = 0;              // characters before the caret
    int limit = 0;              // most characters the text may hold; 0 for no limit
    int x = 0, y = 0, w = 0, h = 0;
    int offset = 0;             // the text is drawn this many pixels to the left
    std::string edittext;

    void type(char c);
    int width_to_caret() const;  // the text up to and including the character at the caret
    void follow_caret_left();
    void follow_caret_right();

public:
    void init(int _x, int _y, int _w, int _h, bool _enter_clears, int charlimit);
    void reset();
    void set_text(std::string text);
    std::string current_text() const { return edittext; }

    // Handles every pending key. Returns the line when Enter completes it on a
    // line made with enter_clears; otherwise queues the line and returns
    // "/NOTHING YET/".
    std::string check(float bgalpha);
    void draw(float bgalpha);
};
