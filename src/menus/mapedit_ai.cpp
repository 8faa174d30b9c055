// The AI-profile screen of the map editor: the profile in force edited unit
// type by unit type, presets loaded from "ai/" and saved there.
#include <cstring>

#include "core/ostrel.h"
#include "menus/fileselect.h"
#include "menus/mapedit.h"
#include "menus/mapedit_parts.h"
#include "platform/alleg.h"
#include "platform/color.h"
#include "present/draw.h"
#include "present/listbox.h"
#include "present/mouse.h"

namespace {

// The profile edited until the program points editor_ai at another one. Static storage, so weights
// and limits start at zero.
int own_weight[MAX_UNIT_TYPES];
int own_limit[MAX_UNIT_TYPES];

constexpr int kMaxWeight = 100;  // ">" still steps past it once, as it always has
constexpr int kMaxLimit = 50;

int white() { return makecol(255, 255, 255); }
int black() { return makecol(0, 0, 0); }

struct ai_screen {
    bool first = true;
    // The preset row loaded last, or -1; do_aiselect compares with it to notice a new selection.
    int sel = -1;
    _button done, save;
    // Two buttons per unit type k: 2k lowers the value and 2k + 1 raises it.
    _button changeweight[2 * MAX_UNIT_TYPES], changelimit[2 * MAX_UNIT_TYPES];
    _listbox presets;
};

ai_screen& screen() {
    static ai_screen s;
    return s;
}

// Half the unit types, rounded up: 25 types give 13 rows, with types 0 to 12 in the first column
// and 13 to 24 in the second.
int rows() { return NUM_UNITS / 2 + NUM_UNITS % 2; }
// Held to MAX_UNIT_TYPES because the buttons and the editor's own profile have no entries beyond
// it.
int unit_types() { return NUM_UNITS < 0 ? 0 : NUM_UNITS > MAX_UNIT_TYPES ? MAX_UNIT_TYPES : NUM_UNITS; }

void build(ai_screen& s) {
    s.done.init(65, 415, 80, 15, "Done", 0, white());
    s.save.init(65, 385, 145, 15, "Save as a Preset", 0, white());
    s.presets.clear();
    s.presets.init(65, 65, 145, 310);
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < rows(); ++j) {
            // Counts down the first column, then the second: with 13 rows, column 1 and row 2 make
            // type 15. run_unit_type does the reverse.
            const int k = i * rows() + j;
            if (k >= MAX_UNIT_TYPES) continue;
            const int x = 160 * i, y = 65 + 35 * j;
            s.changeweight[2 * k].init(280 + x, y, 13, 30, "<", 0, white());
            s.changeweight[2 * k + 1].init(315 + x, y, 13, 30, ">", 0, white());
            s.changelimit[2 * k].init(340 + x, y, 13, 30, "<", 0, white());
            s.changelimit[2 * k + 1].init(375 + x, y, 13, 30, ">", 0, white());
        }
    for (const std::string& f : alleg::list_files("ai")) {
        const size_t n = f.size();
        // More than three characters, so that a file named just ".ai" doesn't become an entry
        // without a name.
        if (n > 3 && f.compare(n - 3, 3, ".ai") == 0) add_aifiles(f.c_str(), 0, &s.presets);
    }
    s.presets.sort();
    s.sel = -1;
    s.first = false;
}

// One step of a value by its pair of buttons; true when it changed.
bool step(_button* pair, int& value, int most) {
    pair[0].check();
    pair[1].check();
    const bool lower = pair[0].clicked(), raise = pair[1].clicked();
    const int before = value;
    // At 0 a click on "<" changes nothing, so step returns false and the map isn't marked as
    // changed.
    if (lower && value > 0) --value;
    if (raise && value <= most) ++value;
    return value != before;
}

void run_unit_type(ai_screen& s, int k) {
    // Must match the layout in build, or pictures and numbers drift away from their buttons: type
    // 15 with 13 rows is column 1, row 2, so x = 160 and y = 70.
    const int i = k / rows(), j = k % rows();
    const int x = 160 * i, y = 35 * j;
    units[k].draw(0, 240 + x, 65 + y, 1.0f);
    if (step(&s.changeweight[2 * k], editor_ai.weight[k], kMaxWeight)) map_changed = true;
    if (step(&s.changelimit[2 * k], editor_ai.limit[k], kMaxLimit)) map_changed = true;
    // Drawn after both steps, so a click shows its new value in the same tick.
    buffer_textout_centre_ex(normal, std::to_string(editor_ai.weight[k]), 304 + x, 76 + y, black(), 1.0f);
    buffer_textout_centre_ex(normal, std::to_string(editor_ai.limit[k]), 364 + x, 76 + y, black(), 1.0f);
}

bool listed(const _listbox& list, const char* name) {
    for (int r = 0; r < list.size(); ++r)
        if (std::strcmp(list.getname(r), name) == 0) return true;
    return false;
}

// The name box; a name that can't be a file name is asked for again.
void save_preset(ai_screen& s) {
    char buf[50] = "New Profile";
    std::string title = "Name the AI profile:";
    // Ends in one of two ways: cancelled, with nothing saved, or with a name that plain_file_name
    // accepts.
    for (;;) {
        if (text_box(200, 200, 240, 40, buf, 35, 1, title) == TEXTBOX_CANCELLED) return;
        if (plain_file_name(buf)) break;
        title = "Only letters, digits, blank, _ and -:";
    }
    if (editor_ai.save_preset) editor_ai.save_preset(buf);
    // Saving under a name already in the list adds no second row for it.
    if (!listed(s.presets, buf)) s.presets.additem(buf);
}

}  // namespace

// The function pointers not given here stay null, so callers test each before using it.
_editor_ai editor_ai{own_weight, own_limit};

void reset_ai_screen() {
    screen().first = true;
    screen().sel = -1;
}

int add_aifiles(const char* filename, int, void* param) {
    std::string name = filename;
    const size_t slash = name.find_last_of('/');
    if (slash != std::string::npos) name.erase(0, slash + 1);
    // Cuts the last three characters without looking at them, so the caller must pass names ending
    // in ".ai": "ai/hard.ai" becomes "hard".
    name.erase(name.size() < 3 ? 0 : name.size() - 3);
    static_cast<_listbox*>(param)->additem(name.c_str());
    return 0;
}

int do_aiselect() {
    ai_screen& s = screen();
    if (s.first) build(s);
    const int grey = makecol(64, 64, 64);
    buffer_rectfill(50, 50, 590, 460, makecol(128, 128, 128), 0.85f);
    buffer_rect(50, 50, 590, 460, grey, 1.0f);
    buffer_rect(48, 48, 592, 462, grey, 1.0f);
    for (int x : {280, 340, 440, 500}) buffer_rect(x, 65, x + 48, 445, grey, 1.0f);

    s.done.check();
    s.save.check();
    const bool done = s.done.clicked(), save = s.save.clicked();
    buffer_textout_ex(normal, "AI profile presets:", 70, 53, black(), 1.0f);
    s.presets.check(true);
    buffer_textout_ex(normal, "Weight", 285, 52, black(), 1.0f);
    buffer_textout_ex(normal, "Limit", 350, 52, black(), 1.0f);
    for (int k = 0; k < unit_types(); ++k) run_unit_type(s, k);

    const char* row = s.presets.selected();
    // Loads only when the selection moves. Loading on every tick would overwrite each weight or
    // limit the user changes after picking a preset.
    if (row && s.presets.getsel() != s.sel) {
        if (editor_ai.load_from_file) editor_ai.load_from_file(std::string("ai/") + row + ".ai");
        s.sel = s.presets.getsel();
        map_changed = true;
    }
    if (save) save_preset(s);
    // Edits went straight into the profile in force, so Done has nothing to apply; it only closes
    // the screen and has it built afresh next time.
    if (done) {
        s.first = true;
        return 0;
    }
    draw_mouse(0);
    return 1;
}
