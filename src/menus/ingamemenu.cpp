/*
 * Runs the save menu, the general menu and the cargo chooser, each as a function called every tick
 * until it reports a result. Each keeps its buttons in static storage beside a `first` flag, and
 * setting that flag makes the next call build them again from the current game. The general menu
 * has two panels, chosen by `surrendering`, which share some of their buttons. The save menu
 * blocks while a name is typed, since text_box runs its own loop.
 */
#include "menus/ingamemenu.h"

#include <cstring>
#include <string>

#include "core/logic.h"
#include "core/map.h"
#include "core/ostrel.h"
#include "core/player.h"
#include "core/units.h"
#include "core/savegame.h"
#include "menus/fileselect.h"
#include "menus/mainmenu.h"
#include "platform/color.h"
#include "present/draw.h"
#include "platform/input.h"
#include "present/button.h"
#include "present/mouse.h"

namespace {

// Slot 9 is Cancel and the ones before it are the saves. do_savemenu goes through all ten by
// number, so these sizes fit a SAVE_SLOTS of 9.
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
    // Puts the mouse on the middle of the list: slot 4 covers y 240 to 260.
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
    // Room for the longest name and its terminator, plus 8 so that the cancel text and its
    // terminator fit even if the name limit is tiny.
    char name[SAVE_NAME_MAX + 1 + 8] = "";
    const std::string old = m.slot[i].get_text();
    // A used slot offers its old name for editing. strncpy adds no terminator to a name of full
    // length; the zeros that fill the array provide it.
    if (old != EMPTY_SLOT_LABEL) std::strncpy(name, old.c_str(), SAVE_NAME_MAX);
    for (;;) {
        // Blanks are refused here, since `spaces` is 0.
        if (text_box(240, 200, 161, 35, name, SAVE_NAME_MAX, 0, "Name your saved game") == TEXTBOX_CANCELLED)
            return;
        if (valid_save_name(name)) break;
        name[0] = '\0';  // "Empty" would show the slot as empty
    }
    if (!write_saved_game(savegame_path(i), name)) message = "The game could not be saved!";
}

}  // namespace

namespace {
// Kept outside do_savemenu so that reset_savemenu can set it too.
bool savemenu_first = true;
}  // namespace

void reset_savemenu() { savemenu_first = true; }

int do_savemenu() {
    bool& first = savemenu_first;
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
        // A click ends the function, so the buttons after the clicked one are not checked in that
        // tick.
        if (!m.slot[i].clicked()) continue;
        if (i == 9) {
            first = true;
            return 0;
        }
        std::string failure;
        save_into(i, failure);
        // text_box has already reset the counter, but the file was written after that; this drops
        // the ticks spent writing as well.
        counter.store(0);
        if (!failure.empty()) {
            m.message = failure;  // the menu stays open: nothing was saved
            return 1;
        }
        // Reached after a save and also when the name box was cancelled, so cancelling the name
        // closes the whole menu. The next opening reads the slot labels again and shows a new
        // name.
        first = true;
        return 0;
    }
    return 1;
}

// ---------------------------------------------------------------------------
// The general menu

namespace {

struct general_menu {
    bool surrendering = false;
    _button save, option, help, quit, cancel;
    _button surrender[6];  // [0] the main panel's; then per player, nobody, the computer
};

general_menu& general() {
    static general_menu g;
    return g;
}

const int kMenuWhite = makecol(255, 255, 255);

// The map's seats; a count from a file beyond four has no buttons for the rest.
int seats() { return numplayers < 0 ? 0 : numplayers > 4 ? 4 : numplayers; }

// Kept apart from build_general because the surrender panel initialises these two buttons with
// other places and captions; going back to the main panel has to restore them.
void main_panel_buttons(general_menu& g) {
    g.surrender[0].init(270, 280, 100, 20, "Surrender", 0, kMenuWhite);
    g.cancel.init(270, 380, 100, 20, "Return to Game", 0, kMenuWhite);
}

void build_general(general_menu& g) {
    g.save.init(270, 160, 100, 20, "Save Game", 0, kMenuWhite);
    g.option.init(270, 200, 100, 20, "Game Options", 0, kMenuWhite);
    g.help.init(270, 240, 100, 20, "Help", 0, kMenuWhite);
    g.quit.init(270, 320, 100, 20, "Quit to Menu", 0, kMenuWhite);
    main_panel_buttons(g);
    // The menu always reopens on its main panel, even when it was left through the surrender
    // panel.
    g.surrendering = false;
}

// Only another player who is still playing can be surrendered to.
bool surrender_target(int i) { return i != game->pturn && player[i].playing; }

// A button's index is the player's index, so seats that are no target leave a gap. Index n is
// surrendering to nobody and n + 1 the computer. With two seats these stand at y 220 and 270; with
// four, the indexes run from 0 to 5 and fill the whole array.
void build_surrender(general_menu& g) {
    const int n = seats();
    for (int i = 0; i < n; ++i) {
        if (!surrender_target(i)) continue;
        const std::string to = global.netgame ? player[i].name : "Player " + std::to_string(i + 1);
        g.surrender[i].init(210, 160 + 30 * i, 220, 20, "Surrender to " + to, 0, kMenuWhite);
    }
    g.surrender[n].init(210, 160 + 30 * n, 220, 20, "Surrender", 0, kMenuWhite);
    if (!global.netgame) g.surrender[n + 1].init(210, 210 + 30 * n, 220, 20, "Give Control to AI", 0, kMenuWhite);
    g.cancel.init(250, 380, 140, 20, "Don't Surrender", 0, kMenuWhite);
}

void backing(_button& b, int color, float alpha) { buffer_rectrounded(b.x, b.y, b.x + b.w, b.y + b.h, color, alpha, 2.0f); }

std::string main_panel(general_menu& g, bool& first) {
    buffer_rectrounded(220, 110, 420, 430, makecol(128, 128, 128), 0.85f, 10.0f);
    buffer_textout_centre_ex(big, "Options", 320, 120, makecol(0, 0, 0), 0.9f);
    // A seat not played here can be looked at, not given up.
    const bool may_surrender = player[game->pturn].controller == 0;
    // In a network game Save is neither checked here nor read below.
    if (!global.netgame) g.save.check();
    g.quit.check();
    g.option.check();
    g.help.check();
    g.cancel.check();
    if (may_surrender)
        g.surrender[0].check();
    else
        g.surrender[0].draw_disabled();
    // All clicks are read before any is acted on, so the order of the tests below decides if two
    // come in one tick: Quit first, Cancel last.
    const bool quit = g.quit.clicked(), option = g.option.clicked(), help = g.help.clicked();
    const bool save = !global.netgame && g.save.clicked();
    const bool surrender = may_surrender && g.surrender[0].clicked();
    const bool cancel = g.cancel.clicked();
    // Quit, Options, Help and Save return without setting `first`, so the next call goes on with
    // the same buttons.
    if (quit) return "Quit";
    if (option) return "Options";
    if (surrender) {
        // The buttons are built before the panels are switched, so they are ready when the next
        // tick draws the surrender panel.
        build_surrender(g);
        g.surrendering = true;
        return "-";
    }
    if (help) return "Help";
    if (save) return "Save";
    // A right click closes the menu from here; the surrender panel does not look at it.
    if (cancel || mouse_rclicked()) {
        first = true;
        return "Cancel";
    }
    return "-";
}

// Uses the same seats and surrender_target tests as build_surrender, so it touches only buttons
// that were initialised there. That relies on the turn and the playing seats not changing while
// the panel is open.
std::string surrender_panel(general_menu& g, bool& first) {
    buffer_rectrounded(180, 110, 460, 430, makecol(128, 128, 128), 0.85f, 10.0f);
    buffer_textout_centre_ex(big, "Surrender", 320, 120, makecol(0, 0, 0), 0.9f);
    const int n = seats();
    for (int i = 0; i < n; ++i) {
        if (!surrender_target(i)) continue;
        // The player's colour goes down first, so that the button is drawn over it.
        backing(g.surrender[i], player[i].tintcolor, 1.0f);
        g.surrender[i].check();
        if (g.surrender[i].clicked()) {
            global.surrenderval = short(i);
            first = true;
            return "Surrender";
        }
    }
    backing(g.surrender[n], kMenuWhite, 0.3f);
    g.surrender[n].check();
    if (g.surrender[n].clicked()) {
        global.surrenderval = -1;
        first = true;
        return "Surrender";
    }
    if (!global.netgame) {
        g.surrender[n + 1].check();
        if (g.surrender[n + 1].clicked()) {
            // main_panel allows surrendering only for controller 0, so from now on it shows that
            // button disabled for this seat.
            player[game->pturn].controller = 1;
            first = true;
            return "Cancel";
        }
    }
    g.cancel.check();
    if (g.cancel.clicked()) {
        // Without this the main panel would show its Surrender and Return buttons with this
        // panel's places and captions.
        main_panel_buttons(g);
        g.surrendering = false;
    }
    return "-";
}

}  // namespace

std::string do_generalmenu() {
    static bool first = true;
    general_menu& g = general();
    if (first) {
        build_general(g);
        first = false;
    }
    // `first` is passed by reference so that a panel can ask for a rebuild when the menu closes.
    return g.surrendering ? surrender_panel(g, first) : main_panel(g, first);
}

// ---------------------------------------------------------------------------
// The cargo chooser

int do_unloadmenu(_unit* u) {
    // The statics hold the open menu between ticks. `u` is read only when the menu is built, so
    // the captions stay those of the unit it was opened for.
    static bool first = true;
    static _button b[3];
    static int oldmx = 0, oldmy = 0;
    if (first) {
        // The mouse is moved onto the first cargo button below; its old position is kept here and
        // restored once a choice is made.
        oldmx = input::mouse_x();
        oldmy = input::mouse_y();
        for (int i = 0; i < 2; ++i) {
            // An empty cargo slot gets the caption "-", and that caption is what later keeps its
            // button from being chosen.
            const std::string cargo = u->load[i].loaded == 1 ? unit_name(u->load[i].type) : "-";
            b[i].init(502, 2 + 30 * i, 135, 28, cargo, 0, kMenuWhite);
        }
        b[2].init(502, 62, 135, 28, "Cancel", 0, kMenuWhite);
        input::position_mouse(570, 15);
        first = false;
    }
    // Filled grey, outlined dark grey (the panel's second colour is its fill).
    buffer_menuback(500, 0, 639, 92, makecol(64, 64, 64), makecol(128, 128, 128), makecol(192, 192, 192), 0.8f);
    for (_button& each : b) each.check();
    int chosen = -1;
    for (int i = 0; i < 2; ++i)
        if (b[i].clicked() && b[i].get_text() != "-") chosen = i;
    // Tested last, so Cancel wins over a cargo slot clicked in the same tick.
    if (b[2].clicked()) chosen = 2;
    if (chosen < 0) return -1;
    input::position_mouse(oldmx, oldmy);
    first = true;
    return chosen;
}
