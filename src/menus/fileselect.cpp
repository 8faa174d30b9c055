/*
 * Holds two separate tools. text_box runs its own loop, editing the caller's buffer and presenting
 * it straight to the screen until the text is entered or given up. The file panel runs one tick at
 * a time: init sets the filter and buttons, changedir fills both lists, and check draws them,
 * follows a chosen folder or returns a path. changedir sends each file through add_to_listbox, so
 * the filter must be complete before a folder is listed.
 */
#include "menus/fileselect.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "core/ostrel.h"
#include "platform/alleg.h"
#include "platform/color.h"
#include "platform/input.h"
#include "present/draw.h"

namespace {

const char* const kCancelText = "_CANCEL_";

// Straight to the screen: the box covers part of the frame the kit still holds.
void draw_text_box(int x, int y, int w, int h, const char* text, const std::string& title) {
    // The text is printed at converted coordinates, while the box below takes x and y as they
    // came.
    const int tx = to_window(x), ty = to_window(y);
    // A title takes the first row, so the edited text moves down by 15 units; without one it
    // starts at the top.
    const int title_offset = to_window(title.empty() ? 0 : 15);
    const ol::Rect box(float(x), float(y), float(w), float(h), 2.0f, 3.0f);
    box.Draw(ol::Rgba(makecol(0, 0, 0), 255));
    box.DrawOutline(ol::Rgba(makecol(64, 64, 64), 255));
    normal.SetColor(ol::Rgba::WHITE);
    if (!title.empty()) normal.Print(title, tx + 3, ty + 3 + normal.Height(title));
    normal.Print(text, tx + 3, ty + title_offset + normal.Height(text) + 4);
}

// The close button is stored from Allegro's window thread.
bool window_closed() { return __atomic_load_n(&global.gamestatus, __ATOMIC_SEQ_CST) == SCREEN_QUIT; }

}  // namespace

textbox_status text_box(int x, int y, int w, int h, char* ret, int leng, int spaces, std::string title) {
    // With a limit of 0 the test k < leng fails for every key, so nothing can be typed.
    if (leng < 0) leng = 0;
    // k stays the length of the text and the index of its terminator. Text already in the buffer
    // is kept for editing; if it is longer than leng, nothing can be added until Backspace has
    // shortened it.
    int k = int(std::strlen(ret));
    bool cancelled = false;

    draw_text_box(x, y, w, h, ret, title);
    ol::Canvas::Refresh();
    // Keys typed before the box opened are not for it. A test script instead
    // holds the typing for the box, and closes it when it runs dry.
    if (!input::scripted()) input::clear_keybuf();
    ostdebug(title.empty() ? "Text box opened" : "Text box opened: " + title);

    for (bool done = false; !done;) {
        // The main loop is not running to see the close button: the box gives up.
        if (window_closed()) {
            cancelled = true;
            std::strcpy(ret, kCancelText);
            break;
        }
        if (!input::keypressed()) {
            if (input::scripted()) {
                cancelled = true;
                std::strcpy(ret, kCancelText);
                break;
            }
            // Waits a moment instead of spinning, then goes round again so that the close button
            // is still noticed while nobody types.
            alleg::rest(1);
            continue;
        }
        const int key = input::readkey();
        // The key value carries the scancode in its second byte and the character in its lowest:
        // 0x0141 would give scancode 1 and character 0x41, 'A'.
        const int scancode = (key >> 8) & 0xff;
        const int c = key & 0xff;
        bool finish = false;
        if (scancode == KEY_ENTER) {
            finish = true;
        } else if (scancode == KEY_BACKSPACE) {
            if (k > 0) ret[--k] = '\0';
        } else if (scancode == KEY_ESC) {
            std::strcpy(ret, kCancelText);
            // With spaces at 0 a blank is refused by character and by scancode. Stopping at k <
            // leng leaves ret[leng] for the terminator.
            cancelled = finish = true;
        } else if (c >= 32 && c <= 126 && (spaces || (c != ' ' && scancode != KEY_SPACE)) && k < leng) {
            ret[k++] = char(c);
            ret[k] = '\0';
        }
        // Enter on an empty text is ignored and the loop goes on. Esc gets through because
        // cancelled is set with it.
        if (finish && (cancelled || ret[0] != '\0')) done = true;
        draw_text_box(x, y, w, h, ret, title);
        // After Esc the buffer holds the cancel marker, so the last drawing is not presented here.
        if (!cancelled) ol::Canvas::Refresh();
        alleg::rest(1);
    }
    counter.store(0);
    ostdebug(cancelled ? "Text box cancelled" : "Text box entered");
    return cancelled ? TEXTBOX_CANCELLED : TEXTBOX_ENTERED;
}

textbox_status text_box(int x, int y, int w, int h, char* ret, int leng, int spaces) {
    return text_box(x, y, w, h, ret, leng, spaces, "");
}

// ---------------------------------------------------------------------------
// File selector

namespace {

// The program's own folder, where it finds its data.
std::string program_folder() {
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    // The error code keeps a failed lookup from throwing; the current folder is then used instead.
    if (ec || exe.empty()) return std::filesystem::current_path(ec).string();
    return exe.parent_path().string();
}

// "/home" becomes "/home/", "/home/" stays as it is and an empty string becomes "/". Code that
// joins a name to path relies on this ending.
std::string with_separator(std::string p) {
    if (p.empty() || p.back() != '/') p += '/';
    return p;
}

bool hidden(const std::string& name) { return !name.empty() && name[0] == '.'; }

}  // namespace

// Empties the title and filter only; the folder and both lists keep their contents.
void _fileselect::clear() {
    title.clear();
    extensions.clear();
    extnum = 0;
}

void _fileselect::init(const char* t, std::string ext) {
    clear();
    path = with_separator(program_folder());
    dir.init(40, 100, 275, 295);
    file.init(325, 100, 275, 295);
    ok.init(500, 410, 100, 20, "OK", 0, makecol(255, 255, 255));
    cancel.init(40, 410, 100, 20, "Cancel", 0, makecol(255, 255, 255));
    if (t) {
        title = t;
        // Centres the title on x = 320: one 100 wide starts at 270.
        titlepos = int16_t(320 - normal.Width(title) / 2);
    }
    if (ext.size() > kMaxExtensionList) ext.resize(kMaxExtensionList);
    // Splits at each ';' and skips empty pieces. For "map;ai" the first pass takes 0 to 3, "map",
    // the second starts at 4 and takes "ai", and start = 7 then ends the loop. An empty list
    // leaves no filter.
    for (size_t start = 0; start <= ext.size();) {
        size_t end = ext.find(';', start);
        if (end == std::string::npos) end = ext.size();
        if (end > start) extensions.push_back(ext.substr(start, end - start));
        start = end + 1;
    }
    extnum = int16_t(extensions.size());
    // An empty addition keeps the folder and just lists it. This comes last because the listing
    // uses the filter built above.
    changedir("");
}

void _fileselect::changedir(const char* addition) {
    // Normalising works on the text alone: "/home/maps/" with "../" becomes "/home/". A null
    // addition counts as an empty one.
    std::filesystem::path next = std::filesystem::path(path) / (addition ? addition : "");
    std::string folder = with_separator(next.lexically_normal().string());
    // Returns before path or the lists are touched, so the panel stays on the folder it was
    // showing.
    if (folder.size() > kMaxPath) return;
    path = folder;
    dir.clear();
    file.clear();
    std::vector<std::string> folders, files;
    std::error_code ec;
    // Errors end the loop instead of throwing. A folder that cannot be read therefore shows no
    // entries but still gets its "..", so the player can go back up.
    for (std::filesystem::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (hidden(name)) continue;
        std::error_code kind;
        if (it->is_directory(kind))
            folders.push_back(name);
        else
            files.push_back(name);
    }
    // Up one folder, unless this is the top.
    if (path != "/") dir.additem("..");
    for (const std::string& f : folders) dir.additem(f.c_str());
    dir.sort();
    for (const std::string& f : files) add_to_listbox(f.c_str(), 0, this);
    file.sort();
}

// With a filter set, the part after the last dot must equal one of the extensions, in upper or
// lower case: "castle.MAP" passes "map", while a name without a dot is left out. The result is 0
// whether or not the name was added.
int _fileselect::add_to_listbox(const char* filename, int, void* param) {
    _fileselect& s = *static_cast<_fileselect*>(param);
    std::string name = filename;
    const size_t slash = name.find_last_of('/');
    if (slash != std::string::npos) name.erase(0, slash + 1);
    bool pass = s.extensions.empty();
    const size_t dot = name.find_last_of('.');
    if (!pass && dot != std::string::npos) {
        const std::string ext = name.substr(dot + 1);
        pass = std::any_of(s.extensions.begin(), s.extensions.end(),
                           [&](const std::string& e) { return strcasecmp(e.c_str(), ext.c_str()) == 0; });
    }
    if (pass) s.file.additem(name.c_str());
    return 0;
}

std::string _fileselect::check() {
    buffer_rectfill(30, 55, 610, 440, makecol(64, 64, 64), 1.0f);
    buffer_rect(30, 55, 610, 440, makecol(192, 192, 192), 1.0f);
    if (!title.empty()) buffer_textout_ex(normal, title, titlepos, 60, makecol(255, 255, 255), 1.0f);
    clipped_textout_ex(normal, path, 50, 77, 550, makecol(192, 192, 192), 1.0f);
    dir.check(true);
    file.check(true);
    ok.check();
    cancel.check();
    const bool chosen = ok.clicked(), cancelled = cancel.clicked();
    // A chosen folder is entered before the file list is asked, so path below is that of the
    // folder now listed.
    if (const char* d = dir.selected()) {
        const std::string folder = std::string(d) + "/";
        changedir(folder.c_str());
    }
    // OK without a selected file falls through and the panel stays open. If OK and Cancel both
    // report a click, a selected file wins. path ends in '/', so the name is simply appended.
    if (const char* f = file.selected())
        if (chosen) return path + f;
    return cancelled ? "/CANCEL/" : "/NOTHING YET/";
}
