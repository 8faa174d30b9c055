// A scrolling list of one-line rows with a scroll bar holding two buttons.
// Texts are added as items, word-wrapped into rows that fit the width. The
// owner polls it once per tick with check(), which also queues its drawing.
//
// Each row keeps, beside its shown text, the item text it was made from, so
// that a file or map name comes back exactly as it was added even when it
// was wrapped: selected() and getname() hand back that item text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "present/button.h"

constexpr int listbox_textheight = 12;
constexpr int listbox_scrollbarwidth = 10;

struct _listbox {
private:
    struct row {
        std::string text;  // as shown
        std::string item;  // the whole text given to additem
    };

    _button up, down;
    int16_t x = 0, y = 0;
    int16_t w = 0;  // of the text area, without the scroll bar
    int16_t h = 0;
    int16_t listsize = 0;
    int16_t sel = -1;
    int16_t offset = 0;
    int16_t delay = 0;
    int mouse_zval = 0;
    std::vector<row> list;

    void addline(const char* text, const std::string& item);
    bool has_selection() const;
    bool mouse_over_text() const;
    int page_rows() const;

public:
    _listbox() = default;
    ~_listbox() { clear(); }

    void init(int _x, int _y, int _w, int _h);
    void additem(const char* text);
    int size() const { return listsize; }
    const char* getitem(int i) const;  // the shown text of row i
    const char* getname(int i) const;  // the item text row i was made from
    void clear();

    void check(bool selectable);
    void draw(float alpha, bool textonly, bool reverseorder);
    void scroll(int n);
    void scroll_to_end();
    void sort();

    // Any value from -1 up is kept, so a row can be chosen before the rows are
    // added; only a value naming an existing row counts as a selection.
    void setsel(int i);
    int getsel() const { return sel; }
    void unselect() { sel = -1; }
    const char* selected() const;  // the item text of the selected row, or null
};
