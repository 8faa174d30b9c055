/*
 * Keeps a scrolling list of text rows, wrapped to the box's width, and queues the visible ones for
 * drawing. Call init before additem, since wrapping depends on w. Each row also carries the whole
 * item it was cut from, so selecting any row of a wrapped item yields the full text. check runs
 * input and drawing together: it changes offset, the first row shown, and sel, the selected row or
 * -1, and then calls draw.
 */
#include "present/listbox.h"

#include <cstdint>
#include <utility>

#include "core/ostrel.h"
#include "platform/color.h"
#include "platform/input.h"
#include "present/draw.h"
#include "present/mouse.h"

namespace {
const int kGrey = 0x808080;
const int kMaxRows = INT16_MAX;  // the row count is 16-bit
}  // namespace

void _listbox::init(int _x, int _y, int _w, int _h) {
    clear();
    x = int16_t(_x);
    y = int16_t(_y);
    // From here on w is the text area alone; the scrollbar and its two buttons lie to the right of
    // it.
    w = int16_t(_w - listbox_scrollbarwidth);
    h = int16_t(_h);
    up.init(x + w + 1, y - 1, 10, 10, 0);
    down.init(x + w + 1, y + h - 9, 10, 10, 0);
    // Taking the current wheel position as the baseline keeps earlier wheel movement from
    // scrolling the new list.
    mouse_zval = input::mouse_z();
}

void _listbox::addline(const char* text, const std::string& item) {
    // Rows past the limit are dropped silently, which keeps listsize and the row numbers within 16
    // bits.
    if (!text || listsize >= kMaxRows) return;
    list.push_back(row{text, item});
    listsize = int16_t(list.size());
}

void _listbox::additem(const char* text) {
    if (!text) return;
    const std::string item = text;
    size_t seg_start = 0;
    for (;;) {
        // Each newline ends a row, and an empty segment still adds one: "a\n\nb" gives three rows,
        // the middle one blank.
        const size_t seg_end = item.find('\n', seg_start);
        const std::string segment =
            item.substr(seg_start, seg_end == std::string::npos ? std::string::npos : seg_end - seg_start);
        std::string line;
        size_t word_start = 0;
        for (;;) {
            const size_t word_end = segment.find(' ', word_start);
            const std::string word = segment.substr(
                word_start, word_end == std::string::npos ? std::string::npos : word_end - word_start);
            // A word that does not fit closes the current row and starts the next. A word too wide
            // even alone is not split: it gets a row to itself, and the empty check avoids a blank
            // row before it.
            if (normal.Width(line + " " + word) >= w - 3) {
                if (!line.empty()) addline(line.c_str(), item);
                line.clear();
            } else if (!line.empty()) {
                line += " ";
            }
            line += word;
            if (word_end == std::string::npos) break;
            word_start = word_end + 1;
        }
        addline(line.c_str(), item);
        if (seg_end == std::string::npos) break;
        seg_start = seg_end + 1;
    }
}

// The returned pointer refers to the row's own string, so it must not be kept across changes to
// the list.
const char* _listbox::getitem(int i) const {
    if (i < 0 || i >= listsize) return "";
    return list[size_t(i)].text.c_str();
}

const char* _listbox::getname(int i) const {
    if (i < 0 || i >= listsize) return "";
    return list[size_t(i)].item.c_str();
}

void _listbox::clear() {
    // Swapping with an empty vector releases the memory, which clear() alone need not do.
    std::vector<row>().swap(list);
    listsize = 0;
    sel = -1;
    offset = 0;
    delay = 0;
}

// The rows the box shows: a row is drawn only when its bottom lies above the
// box's bottom edge. Scrolling stops at this page, so the last row can always
// be brought into view.
int _listbox::page_rows() const { return (h - 1) / listbox_textheight; }

void _listbox::scroll(int n) {
    int o = offset + n;
    // The upper limit is applied before zero because it is negative for a short list: 3 rows on a
    // page of 10 give -7, which the next line lifts to 0.
    if (o > listsize - page_rows()) o = listsize - page_rows();
    if (o < 0) o = 0;
    offset = int16_t(o);
}

void _listbox::scroll_to_end() {
    const int o = listsize - page_rows();
    offset = int16_t(o < 0 ? 0 : o);
}

// Not checked against listsize, so a row may be selected before it is added; has_selection does
// that check on use.
void _listbox::setsel(int i) { sel = int16_t(i < -1 || i > kMaxRows ? -1 : i); }

bool _listbox::has_selection() const { return sel >= 0 && sel < listsize; }

const char* _listbox::selected() const { return has_selection() ? list[size_t(sel)].item.c_str() : nullptr; }

bool _listbox::mouse_over_text() const {
    const int mx = input::mouse_x(), my = input::mouse_y();
    return x < mx && mx < x + w - 2 && y < my && my < y + h;
}

void _listbox::check(bool selectable) {
    // One chain, so at most one source scrolls per call. After a button or key step, five calls
    // pass before the next, which sets the repeat rate while it is held. Clicks below are not
    // delayed.
    if (delay > 0) {
        --delay;
    } else if (up.mousedown()) {
        scroll(-1);
        delay = 5;
    } else if (down.mousedown()) {
        scroll(1);
        delay = 5;
    } else if (has_selection() && input::key(KEY_UP)) {
        if (mouse_over_text()) {
            if (sel != 0) --sel;
            if (sel < offset) scroll(-1);
            delay = 5;
        }
    } else if (has_selection() && input::key(KEY_DOWN)) {
        if (mouse_over_text()) {
            if (sel != listsize - 1) ++sel;
            // Keeps the selection in view: in a box ten text rows high nine rows fit, and 10 - 2 =
            // 8 is the last of them.
            if (sel > offset + h / listbox_textheight - 2) scroll(1);
            delay = 5;
        }
    } else if (input::mouse_z() != mouse_zval) {
        const int z = input::mouse_z();
        // One row per call, however far the wheel has turned.
        scroll(z > mouse_zval ? -1 : 1);
        mouse_zval = z;
    }

    if (mouse_clicked() && selectable && mouse_over_text()) {
        const int s = offset + (input::mouse_y() - y) / listbox_textheight;
        // A click below the last row clears the selection.
        sel = int16_t(s >= listsize ? -1 : s);
    }
    draw(1.0f, false, false);
}

void _listbox::draw(float alpha, bool textonly, bool reverseorder) {
    // The backing is fainter than the text, 0.65 at full alpha, and is held at 0 once alpha falls
    // below 0.35.
    const float back = alpha - 0.35f;
    buffer_rectfill(x, y, x + w + listbox_scrollbarwidth, y + h, makecol(0, 0, 0), back < 0 ? 0.0f : back);
    if (!textonly) buffer_rect(x, y, x + w, y + h, kGrey, 1.0f);
    const int th = listbox_textheight;
    // The same limit as page_rows: a row whose bottom would touch the box's edge is left out.
    for (int k = 0; offset + k < listsize && k * th + th < h; ++k) {
        if (!textonly && offset + k == sel) buffer_rectfill(x, y + th * k, x + w, y + th * k + th, kGrey, 0.5f);
        if (reverseorder)
            clipped_textout_ex(normal, list[size_t(listsize - 1 - k)].text, x + 2, y + h - th * k - th, w - 3,
                               makecol(255, 255, 255), alpha);
        else
            clipped_textout_ex(normal, list[size_t(offset + k)].text, x + 2, y + th * k, w - 3,
                               makecol(255, 255, 255), alpha);
    }
    if (!textonly) {
        buffer_vline(x + w + listbox_scrollbarwidth, y, y + h, kGrey, 1.0f);
        up.check();
        down.check();
    }
}

// Selection sort by byte order, the first of equal rows taken first.
void _listbox::sort() {
    // Written as i + 1 < size() because size() - 1 would wrap to a huge value on an empty list.
    for (size_t i = 0; i + 1 < list.size(); ++i) {
        size_t m = i;
        for (size_t j = i + 1; j < list.size(); ++j)
            if (list[j].text < list[m].text) m = j;
        if (m != i) std::swap(list[i], list[m]);
    }
    counter.store(0);
}
