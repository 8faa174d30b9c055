/*
 * Runs the title screen and switches between the menu screens. menu is called once a tick; it
 * keeps the current screen in menunum and lets that screen's function return the next one. Numbers
 * without a screen here are passed on to its caller, after which the title comes back. do_first
 * draws the title screen and gets the number for a clicked button from kTitleButtons.
 */
#include "menus/mainmenu.h"

#include "core/ostrel.h"
#include "menus/gameoptions.h"
#include "menus/playeredit.h"
#include "platform/color.h"
#include "present/draw.h"
#include "platform/input.h"
#include "platform/random.h"
#include "present/mouse.h"
#include "present/particle.h"
#include "present/sound.h"

// start[i] belongs to kTitleButtons[i]. Entries 0, 1, 2 and 7 are also tested by number below, so
// reordering the table means changing those tests.
_button start[8];

namespace {

constexpr int kFloatingIcon = 15;  // particle kind drawn in screen pixels

struct title_button {
    const char* caption;
    int x, y, w, h, style;
    int result;
};

// In the order they are tested; the last one only with networking.
const title_button kTitleButtons[8] = {
    {"Hotseat", 381, 96, 0, 0, 3, MENU_HOTSEAT},   {"Load Game", 583, 81, 0, 0, 4, MENU_LOAD},
    {"Quit", 581, 402, 0, 0, 4, -1},               {"Options", 556, 199, 0, 0, 3, MENU_OPTIONS},
    {"Map Editor", 305, 240, 0, 0, 4, 2},          {"Credits", 10, 570, 100, 20, 5, 9},
    {"How to Play", 690, 570, 100, 20, 5, 6},      {"Network Game", 380, 299, 0, 0, 3, 7},
};

void build_title_menu() {
    ostdebug("  init main menu...");
    player[0].tintcolor = player_color(0, 0);
    player[1].tintcolor = player_color(1, 0);
    player[2].tintcolor = player_color(2, 0);
    player[3].tintcolor = player_color(0, 2);
    for (int i = 0; i < 8; ++i) {
        const title_button& b = kTitleButtons[i];
        start[i].init(b.x, b.y, b.w, b.h, b.caption, b.style, makecol(255, 255, 255));
    }
    clear_particles();
    ostdebug("  ...finished init main menu");
}

// The first button clicked this tick, in the order of the table; -1 for none.
int clicked_title_button() {
    for (int i = 0; i < 8; ++i) {
        if (i == 7 && !global.networking) break;
        // Esc counts as a click on Quit, but a click on entry 0 or 1 in the same tick is found
        // first.
        if (start[i].clicked() || (i == 2 && input::pressed(KEY_ESC))) return i;
    }
    return -1;
}

}  // namespace

int do_first() {
    static bool first = true, firstloop = false;
    static short icondelay = 0;
    if (first) {
        build_title_menu();
        firstloop = true;
        icondelay = 0;
        first = false;
    }
    if (icondelay > 0) {
        --icondelay;
    } else {
        const int x = qv_look_rand() % 700 + 50;
        const int y = qv_look_rand() % 500 + 50;
        create_particle(x, y, kFloatingIcon);
        // The next 25 ticks only count down, so an icon appears on every 26th tick.
        icondelay = 25;
    }
    if (firstloop) ostdebug("---First loop through main menu---");
    glb.draw(32, 0, 0, 1.0f);
    // The particles go between the two pictures, so the second one covers them.
    do_particles();
    if (firstloop) ostdebug("   Successfully drew particles");
    glb.draw(39, 0, 0, 1.0f);
    for (int i = 0; i < 7; ++i) start[i].check();
    buffer_textout_ex(normal, "1.1.00", 5, 5, makecol(255, 255, 255), 0.7f);
    if (global.networking) start[7].check();

    const int chosen = clicked_title_button();
    if (chosen >= 0) {
        // Any choice makes the next visit build the title screen afresh.
        first = true;
        // Only these three entries set the game mode; the others leave netgame as it was.
        if (chosen == 0 || chosen == 1) global.netgame = false;
        if (chosen == 7) global.netgame = true;
        return kTitleButtons[chosen].result;
    }
    draw_mouse(0);
    if (firstloop) {
        ostdebug("---Successfully finished first loop of main menu---");
        firstloop = false;
    }
    return MENU_TITLE;
}

int menu() {
    static int menunum = MENU_TITLE;
    // The first two calls count down, the third starts the music, and -1 keeps it from being
    // started again.
    static int startsongin = 2;
    if (startsongin == 0) {
        play_song(title_music);
        startsongin = -1;
    } else if (startsongin > 0) {
        --startsongin;
    }
    const int was = menunum;
    int result = 0;
    switch (menunum) {
    case MENU_TITLE: menunum = do_first(); break;
    case MENU_HOTSEAT: menunum = do_load(); break;
    case MENU_OPTIONS: menunum = do_gameoptions(false); break;
    case MENU_LOAD: menunum = do_gameload(); break;
    // menunum stays -1, so every later call returns -1 as well.
    case -1: return -1;
    default:
        // The number arrives one tick after the click: for Map Editor, do_first stores 2 and this
        // call returns 0; the next call lands here and returns 2.
        result = menunum;
        menunum = MENU_TITLE;
        break;
    }
    if (menunum != was) input::forget_held();
    return result;
}
