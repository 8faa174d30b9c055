#include "menus/ingamemenu.h"

#include <cstring>
#include <string>

#include "core/ostrel.h"
#include "core/savegame.h"
#include "menus/fileselect.h"
#include "menus/mainmenu.h"
#include "platform/color.h"
#include "present/draw.h"
#include "platform/input.h"
#include "present/button.h"

namespace {

struct save_menu {
    _button slot[10];
    std::string message;  // why the last attempt saved nothing
};

save_menu& menu_state() {
    static save_menu m;
    return m;
}

void build_menu() {
    save_menu& m = menu_state();
    input::position_mouse(320, 245);
    for (int i = 0; i < SAVE_SLOTS; ++i)
        m.slot[i].init(250, 140 + 25 * i, 140, 20, slot_label(i), 0, makecol(255, 255, 255));
    m.slot[9].init(250, 390, 140, 20, "Cancel", 0, makecol(255, 255, 255));
    m.message.clear();
}

// Asks for the name and saves. `message` tells why nothing was saved; it
// stays empty when the player cancelled. A name that would not read back
// is asked for again.
void save_into(int i, std::string& message) {
    save_menu& m = menu_state();
    char name[SAVE_NAME_MAX + 1 + 8] = "";
    const std::string old = m.slot[i].get_text();
    if (old != EMPTY_SLOT_LABEL) std::strncpy(name, old.c_str(), SAVE_NAME_MAX);
    for (;;) {
        if (text_box(240, 200, 161, 35, name, SAVE_NAME_MAX, 0, "Name your saved game") == TEXTBOX_CANCELLED)
            return;
        if (valid_save_name(name)) break;
        name[0] = '\0';  // "Empty" would show the slot as empty
    }
    if (!write_saved_game(savegame_path(i), name)) message = "The game could not be saved!";
}

}  // namespace

int do_savemenu() {
    static bool first = true;
    save_menu& m = menu_state();
    if (first) {
        build_menu();
        first = false;
    }
    buffer_rectrounded(220, 100, 420, 440, makecol(128, 128, 128), 0.85f, 10.0f);
    buffer_textout_centre_ex(normal, "Choose a save slot", 320, 123, makecol(0, 0, 0), 1.0f);
    if (!m.message.empty()) buffer_textout_centre_ex(normal, m.message, 320, 420, makecol(128, 0, 0), 1.0f);
    for (int i = 0; i < 10; ++i) {
        m.slot[i].check();
        if (!m.slot[i].clicked()) continue;
        if (i == 9) {
            first = true;
            return 0;
        }
        std::string failure;
        save_into(i, failure);
        counter.store(0);
        if (!failure.empty()) {
            m.message = failure;  // the menu stays open: nothing was saved
            return 1;
        }
        first = true;
        return 0;
    }
    return 1;
}
