/*
 * Shows and changes the program-wide settings, one tick per call. do_gameoptions builds the
 * widgets from `global` on the first tick of a visit, then draws and checks them, and act applies
 * the clicks to `global` at once and renews the captions. The widgets live in one static
 * options_screen, so they keep their state between ticks. The network name is the exception: it
 * stays in the text line until Back copies it to `global`.
 */
#include "menus/gameoptions.h"

#include "core/ostrel.h"
#include "menus/mainmenu.h"
#include "platform/color.h"
#include "platform/input.h"
#include "platform/random.h"
#include "present/button.h"
#include "present/draw.h"
#include "present/mouse.h"
#include "present/sound.h"
#include "present/textline.h"

namespace {

// In each pair of buttons [0] lowers the number and [1] raises it.
struct options_screen {
    _button back, fxvol[2], musvol[2], testsound, scroll, arrange, showbattle, part, screenmode, windowres, speed[2];
    _textline text;
};

options_screen& screen() {
    static options_screen s;
    return s;
}

const int kWhite = makecol(255, 255, 255);

// Only 1 reads as ON; any other value shows OFF.
std::string onoff(int v) { return v == 1 ? "ON" : "OFF"; }
std::string particles_caption(int v) { return "Particles: " + onoff(v); }
std::string screenmode_caption(int v) { return v == 1 ? "Fullscreen" : "Windowed"; }

void caption(_button& b, int x, int y, int w, int h, const std::string& text) { b.init(x, y, w, h, text, 0, kWhite); }

// act repeats the position and size of a button whenever it renews a caption, so moving one of
// those buttons means changing both places.
void build(options_screen& s) {
    caption(s.fxvol[0], 270, 20, 30, 20, "<");
    caption(s.fxvol[1], 360, 20, 30, 20, ">");
    caption(s.testsound, 280, 45, 100, 18, "Test");
    caption(s.musvol[0], 410, 20, 30, 20, "<");
    caption(s.musvol[1], 500, 20, 30, 20, ">");
    caption(s.scroll, 280, 80, 240, 20, scroll_caption(global.scroll_divider));
    caption(s.arrange, 330, 130, 140, 20, maporder_caption(global.maporder));
    caption(s.showbattle, 350, 170, 100, 20, onoff(global.battle_animation));
    caption(s.part, 350, 250, 100, 20, particles_caption(global.particles));
    caption(s.screenmode, 295, 300, 100, 20, screenmode_caption(global.fullscreen));
    caption(s.windowres, 295, 325, 210, 20, windowres_caption(global.windowed_resolution));
    caption(s.speed[0], 350, 370, 30, 20, "<");
    caption(s.speed[1], 420, 370, 30, 20, ">");
    caption(s.back, 10, 575, 100, 20, "Back");
    // The name travels with a one-byte length; longer is cut off on Back anyway.
    s.text.init(415, 200, 90, 13, false, NETNAME_MAX);
    // Typing changes only the text line, so the stored name stays as it was until Back.
    s.text.set_text(global.orignetname);
}

// The numbers are read from `global` every tick, but before act runs, so a change made in this
// tick shows in the next.
void draw_texts() {
    const int white = kWhite;
    buffer_textout_centre_ex(normal, "Sound Volume", 330, 5, white, 1.0f);
    buffer_textout_centre_ex(normal, std::to_string(global.volume), 330, 25, white, 1.0f);
    buffer_textout_centre_ex(normal, "Music Volume", 470, 5, white, 1.0f);
    buffer_textout_centre_ex(normal, std::to_string(global.music_volume), 470, 25, white, 1.0f);
    buffer_textout_centre_ex(normal, "Arrange Maps by:", 400, 115, white, 1.0f);
    buffer_textout_centre_ex(normal, "Battle Animation:", 400, 155, white, 1.0f);
    buffer_textout_centre_ex(normal, "Stuff That Doesn't Really Affect Gameplay But Makes Things Look Nicer", 400, 235,
                             white, 1.0f);
    buffer_textout_centre_ex(normal, "Screen mode change takes effect after the game is restarted", 400, 285,
                             makecol(192, 192, 192), 1.0f);
    buffer_textout_centre_ex(normal, "Mouse Speed (Higher value means slower mouse)(Full screen only)", 400, 355,
                             white, 1.0f);
    buffer_textout_ex(normal, "Network name:", 320, 200, white, 1.0f);
    buffer_textout_centre_ex(normal, std::to_string(global.mspeed), 400, 375, white, 1.0f);
}

// Held: one step per tick, within 0..100.
void volume_step(_button down[2], int& v, void (*apply)(int), bool apply_at_edge) {
    // With apply_at_edge, holding the button at 0 still calls apply(0) on every tick; without it,
    // nothing is called once the value stops moving. If both buttons are held, both steps run in
    // turn: 50 goes to 49 and back to 50, with apply called twice.
    if (down[0].mousedown() && (v > 0 || apply_at_edge)) {
        if (v > 0) --v;
        apply(v);
    }
    // The test v <= 99 lets 99 become 100 and stops there.
    if (down[1].mousedown() && (v <= 99 || apply_at_edge)) {
        if (v <= 99) ++v;
        apply(v);
    }
}

// The tests are independent of each other, so clicks on several buttons in one tick all take
// effect. A changed setting gets its new caption by initialising its button again.
void act(options_screen& s) {
    if (s.arrange.clicked()) {
        // Cycles 0, 1, 2 and back to 0. A value outside that range, such as -3 or 7, also goes to
        // 0.
        global.maporder = global.maporder + 1 >= 3 || global.maporder < 0 ? 0 : global.maporder + 1;
        caption(s.arrange, 330, 130, 140, 20, maporder_caption(global.maporder));
    }
    if (s.windowres.clicked()) {
        // Cycles 0, 1, 2 and back to 0; any other value goes to 0 too.
        global.windowed_resolution = global.windowed_resolution == 0 ? 1 : global.windowed_resolution == 1 ? 2 : 0;
        caption(s.windowres, 295, 325, 210, 20, windowres_caption(global.windowed_resolution));
    }
    if (s.part.clicked()) {
        // Everything but 1 turns into 1, which agrees with onoff: whatever was shown as OFF
        // becomes ON.
        global.particles = global.particles == 1 ? 0 : 1;
        caption(s.part, 350, 250, 100, 20, particles_caption(global.particles));
    }
    if (s.screenmode.clicked()) {
        global.fullscreen = global.fullscreen == 1 ? 0 : 1;
        caption(s.screenmode, 295, 300, 100, 20, screenmode_caption(global.fullscreen));
    }
    if (s.testsound.clicked()) play_sound(qv_rand() % 11);
    // The effects volume is set on every held tick, the music only while it moves.
    volume_step(s.fxvol, global.volume, set_sfx_volume, true);
    volume_step(s.musvol, global.music_volume, set_music_volume, false);
    if (s.scroll.clicked()) {
        // Each click halves the divider, 16, 8, 4, 2, 1, and so makes scrolling one step faster;
        // after 1 it starts again at the slowest, 16. Zero or a negative value also becomes 16.
        global.scroll_divider = global.scroll_divider > 1 ? global.scroll_divider / 2 : 16;
        caption(s.scroll, 280, 80, 240, 20, scroll_caption(global.scroll_divider));
    }
    // The clicks are kept because each is used twice. `slower` stands for a lower number here,
    // although the label on the screen says that a higher number gives a slower mouse.
    const bool slower = s.speed[0].clicked(), faster = s.speed[1].clicked();
    if (slower && global.mspeed > 1) --global.mspeed;
    // mspeed <= 8 still lets 8 become 9, so the buttons keep the value within 1 to 9.
    if (faster && global.mspeed <= 8) ++global.mspeed;
    // Runs on any click, even at a limit where the number did not change.
    if (slower || faster) input::set_mouse_speed(global.mspeed, global.mspeed);
    if (s.showbattle.clicked()) {
        global.battle_animation = global.battle_animation == 0 ? 1 : 0;
        caption(s.showbattle, 350, 170, 100, 20, onoff(global.battle_animation));
    }
}

}  // namespace

// A divider without a name is shown as its number: 32 gives "Map Scroll Speed: 32", and one click
// then halves it to 16, which has a name.
std::string scroll_caption(int divider) {
    switch (divider) {
    case 1: return "Map Scroll Speed: Very Fast";
    case 2: return "Map Scroll Speed: Fast";
    case 4: return "Map Scroll Speed: Normal";
    case 8: return "Map Scroll Speed: Slow";
    case 16: return "Map Scroll Speed: Slooooooooow";
    default: return "Map Scroll Speed: " + std::to_string(divider);
    }
}

std::string maporder_caption(int order) {
    switch (order) {
    case 1: return "Number of Players";
    case 2: return "Map Size";
    default: return "Name";  // the map list sorts any other value by name
    }
}

std::string windowres_caption(int res) {
    switch (res) {
    case 1: return "Windowed Resolution: 1024x768";
    case 2: return "Windowed Resolution: 1280x960";
    default: return "Windowed Resolution: 800x600";  // start-up opens 800x600 for any other value
    }
}

int do_gameoptions(bool ingame) {
    // Set again on Back, so the next visit, from the title menu or from a game, builds its widgets
    // from the settings as they are then.
    static bool first = true;
    options_screen& s = screen();
    if (first) {
        build(s);
        first = false;
    }
    // Drawn from back to front: this picture, the texts, the widgets and last the mouse.
    glb.draw(7, 0, 0, 1.0f);
    draw_texts();
    // A new button has to be added to this list as well as to build, or it is never checked.
    for (_button* b : {&s.back, &s.fxvol[0], &s.fxvol[1], &s.musvol[0], &s.musvol[1], &s.testsound, &s.scroll,
                       &s.speed[0], &s.speed[1], &s.screenmode, &s.windowres, &s.part, &s.arrange, &s.showbattle})
        b->check();
    s.text.check(0.7f);
    act(s);
    if (s.back.clicked()) {
        // Back is the only way the typed name gets into `global`; the other settings were stored
        // as they were clicked.
        global.orignetname = network_name(s.text.current_text());
        first = true;
        return ingame ? 0 : MENU_TITLE;
    }
    draw_mouse(0);
    return ingame ? 1 : MENU_OPTIONS;
}
