/*
 * Starts the game, runs its timed main loop and shuts it down, and holds the settings, tables and
 * pictures the screens share. A timer callback counts due ticks; the main loop works them off, and
 * each tick passes global.gamestatus to run_screen, whose result becomes the next status. A screen
 * stays up by returning its own number, and -1 ends the loop. Start-up reads the config first,
 * because the window size, the fonts and the number of unit picture folders depend on it.
 */
#include "core/ostrel.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "core/logic.h"
#include "core/map.h"
#include "core/player.h"
#include "core/victory.h"
#include "menus/mainmenu.h"
#include "menus/mapedit.h"
#include "net/networking.h"
#include "platform/alleg.h"
#include "platform/color.h"
#include "platform/input.h"
#include "platform/random.h"
#include "present/battleshot.h"
#include "present/button.h"
#include "present/minimap.h"
#include "present/mouse.h"
#include "present/sound.h"

// Ticks due but not yet run. The timer callback raises it while the main loop lowers it, so it has
// to be atomic.
std::atomic<int> counter{0};
sem_t semaphore;
_globalsettings global;
gamestate* game = nullptr;
// How many leading entries of unitstats and units are in use; load_unit_settings sets it, and a
// unit type is valid only from 0 up to one below it.
int NUM_UNITS = 0;
// Indexed by army in the order of the config sections: 0 Crimson, 1 Cobalt, 2 Pine. ingame_music
// follows the same order.
_armystats armystats[3];
unitprops unitstats[MAX_UNIT_TYPES];
bitmapdat land, river, sea, shoal, buildings, special, mouse, glb, statbmp, sidebarbmp, explode1, nukeboom, bigunits;
bitmapdat units[MAX_UNIT_TYPES];
ol::TextRenderer normal, med, big;
std::string title_music, victory_music, battlemenu_music;
std::string ingame_music[3];

namespace {

// The close button arrives on Allegro's window thread.
int status() { return __atomic_load_n(&global.gamestatus, __ATOMIC_SEQ_CST); }
void set_status(int s) { __atomic_store_n(&global.gamestatus, s, __ATOMIC_SEQ_CST); }

const char* const kSettings = "ostrelsettings";

}  // namespace

// ---------------------------------------------------------------------------
// Timer and close button

void timer_handler() {
    // The count goes up before the post, so a main loop woken by the post already finds the tick
    // in counter.
    counter.fetch_add(1);
    sem_post(&semaphore);
}

// Only the status changes here. A main loop asleep on the semaphore notices it at the next timer
// tick.
void close_button_handler() { set_status(-1); }

// ---------------------------------------------------------------------------
// Main loop

int run_due_ticks(std::atomic<int>& due, const std::function<bool()>& running, const std::function<void()>& tick) {
    // Runs due ticks until none is left, running() turns false, or a frame should be shown, and
    // returns how many ran. The tick is taken off the count after it has run, so that comparing
    // now with start reveals ticks that arrived meanwhile. With 3 due and no arrival, now is 2 and
    // the loop goes on; with one arrival now is 3 and it stops.
    int ran = 0;
    while (due.load() > 0 && running()) {
        const int start = due.load();
        tick();
        ++ran;
        const int now = due.fetch_sub(1) - 1;
        if (now >= start) break;  // a tick arrived meanwhile: show a frame first
        // Reached only when no tick arrived during the last one. With 30 due, the first tick
        // leaves 29, so the other 29 are dropped and the game slows down instead of racing to
        // catch up.
        if (now > 20) {
            due.store(0);  // too far behind: drop the backlog
            break;
        }
    }
    return ran;
}

// Runs one tick of screen s and returns the status for the next tick: s itself to stay, another
// number to switch.
int run_screen(int s) {
    switch (s) {
    case 0: return menu();
    case 1: return logic();
    case 2: return mapedit();
    case 4: return show_winner();
    case 5: return intro();
    case 6: return helpscreen();
    case 7: {
        int next = network();
        // A result of 7 means the network screen goes on, so the config is read again only on the
        // way out, not on each tick.
        if (next != 7) {
            // The host may have replaced these; the local file is the truth again.
            load_army_settings();
            load_unit_settings();
        }
        return next;
    }
    case 9: return credits();
    // A number without a screen is handed back unchanged, so the status stays as it is.
    default: return s;
    }
}

namespace {

void one_tick() {
    reset_mouse_counter();
    check_mouse_stuff();
    if (global.sound) {
        update_sound();
        ensure_music_is_playing();
    }
    // Each tick queues its whole picture anew. When several ticks run before a frame, only the
    // last one's queue is drawn.
    drawqueue.clear();
    // Tested before the screen runs, so on this key pair no screen gets another tick.
    if (input::key(KEY_LCONTROL) && input::key(KEY_B)) set_status(-1);
    if (status() != -1) set_status(run_screen(status()));
}

void main_loop() {
    while (status() != -1) {
        // Ticks run without waiting leave their posts in the semaphore, so a later wait can return
        // with nothing due. That does no harm: run_due_ticks then runs nothing and the loop comes
        // back here.
        if (counter.load() <= 0) sem_wait(&semaphore);
        run_due_ticks(counter, [] { return status() != -1; }, one_tick);
        if (!drawqueue.empty()) draw_all(true);
        // Status 1 is the screen run by logic(); the dumps are written only there.
        if (input::key(KEY_LCONTROL) && input::key(KEY_D) && status() == 1) {
            save_debug_info();
            save_pathmap_info();
            save_unitmap_info();
            save_ownermap_info();
        }
        if (input::key(KEY_F12)) {
            ol::Canvas::Save("screenshot.png");
            // Saving the picture takes time; clearing the count keeps the game from rushing
            // through the ticks that came due meanwhile.
            counter.store(0);
        }
    }
}

}  // namespace

int ostrel_main() {
    title_music = "data/title.ogg";
    ingame_music[0] = "data/crimson.ogg";
    ingame_music[1] = "data/cobalt.ogg";
    ingame_music[2] = "data/pine.ogg";
    battlemenu_music = "data/battlemenu.ogg";
    victory_music = "data/victory.ogg";

    // This text is a command to ostdebug: it empties the log of the previous run, and later calls
    // append.
    ostdebug("-CLEAR-");
    ostdebug("");
    ostdebug("Starting Quorvane...");
    ostdebug("Setting up all the stuff...");

    // Has to come before init_everything, which installs the timer that posts to this semaphore.
    sem_init(&semaphore, 0, 1);

    std::string result = init_everything();
    // init_everything returns "-" for success and otherwise the message to log. The failure path
    // returns here without going through shutdown_everything.
    if (result != "-") {
        alleg::set_text_mode();
        ostdebug(result);
        return 1;
    }

    // Status 5 is the intro, which moves on to the menu at 0 when it has faded out.
    set_status(5);
    drawqueue.reserve(500);
    // The timer has been running since before the sounds and pictures were loaded; without this
    // the first frames would work off that backlog.
    counter.store(0);
    worldmap.reset();
    game = gamestate::getinstance();
    game->reset();

    ostdebug("Finished doing the initial setup and loading, going into the actual game...");
    main_loop();
    shutdown_everything();
    return 0;
}

// ---------------------------------------------------------------------------
// Start-up

std::string init_everything() {
    qv_srand(unsigned(std::time(nullptr)));
    qv_rule_srand(unsigned(std::time(nullptr)));

    ostdebug("  Setup::SetupProgram()...");
    if (!ol::Setup::SetupProgram(true, true, true)) return "Couldn't set up the program for some reason.";
    ostdebug("    ...done");

    alleg::set_close_button_callback(close_button_handler);
    alleg::set_window_title("Quorvane");
    // The config file has to be chosen before any settings are read, since the loaders below take
    // their values from it.
    alleg::set_config_file("data/ostrel.ini");

    ostdebug("  loading settings...");
    load_global_settings();

    // Only windowed play needs this check. If the desktop size can't be read, start-up goes on
    // without it.
    if (global.fullscreen == 0) {
        int dw = 0, dh = 0;
        if (alleg::get_desktop_resolution(dw, dh) && (dw < 800 || dh < 600)) {
            alleg::message_box(
                "Your desktop resolution is too low!  It needs to be at least 800x600 to play Quorvane in "
                "windowed mode.  If your monitor can do higher resolutions and you want to play the game in "
                "fullscreen, open up data/ostrel.ini and change fullscreen to 1.");
            return "Error: Desktop resolution too low, exiting.";
        }
    }

    load_army_settings();
    load_unit_settings();
    ostdebug("    ...done");

    ostdebug("  Setup::SetupScreen()...");
    bool fullscreen = global.fullscreen == 1;
    bool opened = false;
    int width = 800, height = 600;
    // Only failed windowed tries count as attempts, so a failed full-screen try still leaves four.
    // From windowed_resolution 1 the tries go 1, 2, 0 and 1 again before giving up.
    for (int attempt = 0; !opened && attempt <= 3;) {
        if (fullscreen) {
            width = 800;
            height = 600;
        } else if (global.windowed_resolution == 1) {
            width = 1024;
            height = 768;
        } else if (global.windowed_resolution == 2) {
            width = 1280;
            height = 960;
        } else {
            width = 800;
            height = 600;
        }
        opened = ol::Setup::SetupScreen(width, height, fullscreen, 32, 8, 0);
        if (opened) break;
        if (fullscreen) {
            // The fallback is stored in global as well, so the size class below follows the window
            // that really opened, and shutdown saves the change.
            global.fullscreen = 0;
            fullscreen = false;
            ostdebug("Couldn't start using fullscreen!  Switching to windowed.");
        } else {
            ostdebug("Couldn't start using windowed resolution, trying next one...");
            global.windowed_resolution = global.windowed_resolution >= 2 ? 0 : global.windowed_resolution + 1;
            ++attempt;
        }
    }
    if (!opened) return "Couldn't set up a graphics mode (this game uses OpenGL, so maybe it's your drivers).";
    ostdebug("    ...done");
    global.screen_width = width;
    global.screen_height = height;
    // Any full-screen value, even one other than 1, draws at the 800x600 size class.
    global.current_resolution = global.fullscreen ? 0 : global.windowed_resolution;

    // Drawing uses 800x600 coordinates whatever the window size, so screen code can place things
    // by fixed numbers.
    ol::Settings::SetOrthographicProjection(800, 600);
    glPointSize(2.0f);

    struct FontSize {
        int w, h;
    };
    // Rows are the size classes 800x600, 1024x768 and 1280x960; columns are normal, med and big.
    // Larger windows get larger glyphs because the coordinates stay at 800x600.
    static const FontSize sizes[3][3] = {
        {{12, 12}, {13, 14}, {20, 20}},
        {{15, 14}, {15, 18}, {26, 26}},
        {{19, 16}, {19, 22}, {32, 32}},
    };
    int res = (global.current_resolution == 1 || global.current_resolution == 2) ? global.current_resolution : 0;
    normal.Load("data/rock.ttf", sizes[res][0].w, sizes[res][0].h, ol::Rgba::BLACK, 0, true);
    med.Load("data/rock.ttf", sizes[res][1].w, sizes[res][1].h, ol::Rgba::BLACK, 0, true);
    big.Load("data/rock.ttf", sizes[res][2].w, sizes[res][2].h, ol::Rgba::BLACK, 0, true);

    // Drawn and shown directly, since the main loop and its draw queue aren't running yet and the
    // loading below takes a while.
    ol::Canvas::Fill(ol::Rgba(0, 0, 0, 255));
    big.SetColor(ol::Rgba::WHITE);
    big.Print("Loading...", 20, 30);
    ol::Canvas::Refresh();

    alleg::install_int_bps(timer_handler, 50);

    // Sound and networking are optional: a failure clears the flag and start-up goes on. one_tick
    // leaves the sound calls out when global.sound is false.
    global.sound = init_sound();
    if (!global.sound) ostdebug("  Couldn't set up FMOD, continuing without music or sound...");
    global.networking = init_networking();
    if (!global.networking) ostdebug("  Couldn't set up networking, continuing without networked multiplayer...");
    if (global.sound) load_sounds();
    install_battle_presentation();

    struct SetEntry {
        bitmapdat* set;
        const char* folder;
        const char* label;
    };
    // Loaded ahead of the later sets because init_tile_animations measures the widths of the tile
    // pictures among them.
    static const SetEntry first_sets[] = {
        {&glb, "data/graphics/misc", "misc bitmaps"},
        {&land, "data/graphics/tiles/land", "land tiles"},
        {&buildings, "data/graphics/tiles/buildings", "building tiles"},
        {&river, "data/graphics/tiles/river", "river tiles"},
        {&sea, "data/graphics/tiles/sea", "sea tiles"},
        {&shoal, "data/graphics/tiles/shoal", "shoal tiles"},
        {&special, "data/graphics/tiles/special", "special tiles"},
        {&statbmp, "data/graphics/stats", "stat bitmaps"},
    };
    static const SetEntry later_sets[] = {
        {&mouse, "data/graphics/mouse", "mouse sprites"},
        {&explode1, "data/graphics/explosions/explode1", "explosion sprites"},
        {&nukeboom, "data/graphics/explosions/nuke", "nuke animation"},
        {&bigunits, "data/graphics/units/big", "big unit bitmaps"},
    };
    for (const SetEntry& e : first_sets) {
        e.set->load(e.folder);
        e.set->name = e.label;
    }
    init_tile_animations();
    for (const SetEntry& e : later_sets) {
        e.set->load(e.folder);
        e.set->name = e.label;
    }
    ostdebug("    ...done");

    // Folder numbers are unit type numbers, so unit3 holds the pictures of the type named by the
    // key unit3 in the config. Needs load_unit_settings to have set NUM_UNITS and the names.
    for (int i = 0; i < NUM_UNITS; ++i) {
        std::string folder = "data/graphics/units/unit" + std::to_string(i);
        units[i].load(folder.c_str());
        units[i].name = unitstats[i].name + " sprites";
    }
    ostdebug("    ...done");

    ostdebug("  load_characters()...");
    load_characters();
    ostdebug("  ...done");

    mouse_type = 0;
    return "-";
}

void init_tile_animations() {
    struct TileSet {
        short number;
        bitmapdat* set;
    };
    // The numbers are those of _tile::set, which is why 5 is left out.
    const TileSet sets[] = {{0, &land}, {1, &river}, {2, &sea}, {3, &shoal}, {4, &buildings}, {6, &special}};
    for (const TileSet& t : sets)
        for (int i = 0; i < t.set->size; ++i) {
            int w = t.set->b[size_t(i)]->Width();
            // Frames lie side by side, 32 pixels each: a picture 128 wide is an animation of 4
            // frames, and one 32 wide is a still tile. Entries are appended without clearing the
            // list, so a second call would list each animation twice.
            if (w >= 64) animated_tiles.push_back(animtiles{t.number, short(i), short(w / 32), 0.1f});
        }
}

int player_color(int army, int tintnum) {
    static const int tints[3][4][3] = {
        {{255, 0, 0}, {255, 120, 0}, {255, 200, 30}, {255, 0, 100}},
        {{0, 0, 255}, {0, 255, 255}, {0, 100, 255}, {115, 0, 255}},
        {{0, 200, 0}, {180, 200, 0}, {0, 200, 90}, {140, 230, 65}},
    };
    if (army < 0 || army > 2) return makecol(0, 0, 0);
    // Any tint outside 0..2 takes the fourth colour, so army 1 with tint 7 gives (115, 0, 255). An
    // army outside 0..2 has already returned black.
    int t = (tintnum >= 0 && tintnum <= 2) ? tintnum : 3;
    return makecol(tints[army][t][0], tints[army][t][1], tints[army][t][2]);
}

void create_sidebars() {
    // Rebuilds the tinted panels for all four players. They depend on each player's tintcolor and
    // on global.netgame, so a change to either shows only after another call.
    sidebarbmp.destroy();
    // The panels are drawn at their own pixel sizes, so the 800x600 projection is lifted here and
    // set again at the end.
    ol::Settings::RestoreOldProjection();
    for (int p = 0; p < 4; ++p) {
        ol::Rgba tint(player[p].tintcolor, 80);
        // The third picture, the 640x24 bar, differs between network and local games; the two
        // 160x600 ones don't.
        const int pictures[3] = {0, 1, global.netgame ? 2 : 13};
        const int sizes[3][2] = {{160, 600}, {160, 600}, {640, 24}};
        for (int k = 0; k < 3; ++k) {
            ol::Bitmap* b = new ol::Bitmap(sizes[k][0], sizes[k][1], ol::Rgba(0, 0, 0, 0));
            // Panels go in player by player, three each, so within this run of twelve player p's
            // start at p * 3: player 2 has 6, 7 and 8.
            sidebarbmp.b.push_back(b);
            ol::Canvas::SetTo(*b);
            ol::Canvas::SetPixelWriteMode(ol::COLOR_AND_ALPHA);
            statbmp.bmp(pictures[k])->Blit(0, 0, ol::TintMode(tint), 1.0f);
            ol::Canvas::Refresh();
        }
        sidebarbmp.size += 3;
    }
    // Without this, later drawing would land in the last panel instead of on the screen.
    ol::Canvas::SetTo(ol::SCREEN_BACKBUF);
    ol::Settings::SetOrthographicProjection(800, 600);
}

// ---------------------------------------------------------------------------
// Shutdown

void shutdown_everything() {
    ol::Settings::RestoreOldProjection();
    buffer_clear_to_color(makecol(0, 0, 0));
    buffer_textout_ex(big, "Goodbye", 5, 5, makecol(255, 255, 255), 1.0f);
    // The main loop has ended, so nothing else would show the queued farewell.
    draw_all(true);

    ostdebug("Game over, exiting...");
    ostdebug("Saving settings...");
    // Settings are saved while Allegro is still up, because they are written through its config
    // routines; allegro_exit comes last.
    save_global_settings();

    ostdebug("Unloading army bitmaps...");
    // The list holds raw pointers from load_characters, so each object is deleted here, and the
    // clear() below leaves no dangling pointers behind.
    for (_character* c : character) {
        c->destroy();
        delete c;
    }
    character.clear();

    shutdown_sound();

    ostdebug("Shutting down networking...");
    stop_networking();
    ostdebug("Done.");

    ostdebug("Unloading graphics...");
    ostdebug("  minimap");
    minimap.destroy();
    struct Named {
        const char* label;
        bitmapdat* set;
    };
    const Named sets[] = {{"  land", &land},        {"  river", &river},     {"  sea", &sea},
                          {"  shoal", &shoal},      {"  buildings", &buildings}, {"  special", &special},
                          {"  mouse", &mouse},      {"  misc", &glb},        {"  stat", &statbmp},
                          {"  sidebar", &sidebarbmp}, {"  explosions", &explode1}};
    for (const Named& n : sets) {
        ostdebug(n.label);
        n.set->destroy();
    }
    ostdebug("Done.");

    ostdebug("Unloading unit data...");
    for (int i = 0; i < NUM_UNITS; ++i) units[i].destroy();
    ostdebug("...done");

    ostdebug("Finished unloading everything, exiting...");
    alleg::allegro_exit();
    ostdebug("Done.");
}

// ---------------------------------------------------------------------------
// Settings, armies and unit types

void load_global_settings() {
    // The last argument of each call is the value used when the key is missing from the config
    // file.
    global.mspeed = alleg::get_config_int(kSettings, "mousespeed", 2);
    global.volume = alleg::get_config_int(kSettings, "sfxvolume", 50);
    global.music_volume = alleg::get_config_int(kSettings, "musicvolume", 50);
    global.fullscreen = alleg::get_config_int(kSettings, "fullscreen", 0);
    global.particles = alleg::get_config_int(kSettings, "particles", 1);
    global.maporder = alleg::get_config_int(kSettings, "maporder", 0);
    global.windowed_resolution = alleg::get_config_int(kSettings, "windowedres", 0);
    global.scroll_divider = alleg::get_config_int(kSettings, "scrolldivider", 4);
    global.AI_scroll_divider = alleg::get_config_int(kSettings, "AIscrolldivider", 2);
    global.battle_animation = alleg::get_config_int(kSettings, "battleanimation", 1);
    global.orignetname = alleg::get_config_string(kSettings, "netname", "Default");
    global.netlobby = alleg::get_config_string(kSettings, "netlobby", "lobby.quorvane.invalid");
    global.lastmap = alleg::get_config_string(kSettings, "lastmap", "");

    // Volumes outside 0..100 would be heard as silence or worse; keep them in range.
    global.volume = std::max(0, std::min(100, global.volume));
    global.music_volume = std::max(0, std::min(100, global.music_volume));

    // A value out of range goes back to the default, not to the nearest limit: 0 and 17 both
    // become 4. Unlike the volumes, the replacement is also put into the config at once.
    if (global.scroll_divider < 1 || global.scroll_divider > 16) {
        global.scroll_divider = 4;
        alleg::set_config_int(kSettings, "scrolldivider", 4);
    }
    if (global.AI_scroll_divider < 1 || global.AI_scroll_divider > 16) {
        global.AI_scroll_divider = 2;
        alleg::set_config_int(kSettings, "AIscrolldivider", 2);
    }
}

void save_global_settings() {
    alleg::set_config_int(kSettings, "mousespeed", global.mspeed);
    alleg::set_config_int(kSettings, "sfxvolume", global.volume);
    alleg::set_config_int(kSettings, "musicvolume", global.music_volume);
    alleg::set_config_int(kSettings, "fullscreen", global.fullscreen);
    alleg::set_config_int(kSettings, "particles", global.particles);
    alleg::set_config_int(kSettings, "maporder", global.maporder);
    alleg::set_config_int(kSettings, "windowedres", global.windowed_resolution);
    alleg::set_config_int(kSettings, "scrolldivider", global.scroll_divider);
    alleg::set_config_int(kSettings, "AIscrolldivider", global.AI_scroll_divider);
    alleg::set_config_int(kSettings, "battleanimation", global.battle_animation);
    alleg::set_config_string(kSettings, "netname", global.orignetname);
    alleg::set_config_string(kSettings, "lastmap", global.lastmap);
    // The calls above change the config held in memory; this writes it to the file.
    alleg::flush_config_file();
}

void load_army_settings() {
    static const char* const sections[3] = {"Crimson", "Cobalt", "Pine"};
    // The order fixes the index of attackfraction and resistfraction: element 1 comes from
    // attackfraction_FIRE and resistfraction_FIRE.
    static const char* const kinds[3] = {"BULLET", "FIRE", "EXPLODE"};
    for (int a = 0; a < 3; ++a) {
        const char* s = sections[a];
        _armystats& st = armystats[a];
        st.pricefraction = alleg::get_config_int(s, "pricefraction", 100);
        st.movemod = alleg::get_config_int(s, "movemod", 0);
        st.rangemaxmod = alleg::get_config_int(s, "rangemaxmod", 0);
        for (int k = 0; k < 3; ++k)
            st.attackfraction[k] = alleg::get_config_int(s, ("attackfraction_" + std::string(kinds[k])).c_str(), 100);
        for (int k = 0; k < 3; ++k)
            st.resistfraction[k] = alleg::get_config_int(s, ("resistfraction_" + std::string(kinds[k])).c_str(), 100);
    }
}

namespace {

short read_short(const std::string& section, const char* key, int def) {
    return short(alleg::get_config_int(section.c_str(), key, def));
}

// Sound effects are indexed 0..21; -1 is "none".
short bounded_sound(const std::string& section, const char* key, int def) {
    short v = read_short(section, key, def);
    // A bad value gives -1 and not def: a movesound of 30 makes the unit silent instead of giving
    // it sound 5.
    if (v < -1 || v > 21) {
        ostdebug("Unit type " + section + ": " + key + " " + std::to_string(v) + " is not a sound effect, ignored");
        return -1;
    }
    return v;
}

}  // namespace

void load_unit_settings() {
    // Works in two passes: first the section names are gathered from unit0, unit1 and so on, then
    // each section is read into the entry of the same number.
    std::vector<std::string> sections;
    NUM_UNITS = 0;
    while (NUM_UNITS <= MAX_UNIT_TYPES - 1) {
        std::string key = "unit" + std::to_string(NUM_UNITS);
        std::string v = alleg::get_config_string("unitnames", key.c_str(), "-");
        // The first missing key ends the list, so with unit3 absent unit4 isn't read. The
        // numbering must have no gaps.
        if (v == "-") break;
        sections.push_back(v);
        ++NUM_UNITS;
    }
    ostdebug(NUM_UNITS);

    for (int t = 0; t < NUM_UNITS; ++t) {
        const std::string& s = sections[size_t(t)];
        unitprops& u = unitstats[t];
        // Starts from defaults so that nothing survives from an earlier load, such as values a
        // network host had put there.
        u = unitprops();
        u._move = read_short(s, "move", 0);
        u.movetype = read_short(s, "movetype", 0);
        if (u.movetype < 0 || u.movetype > 6) {
            ostdebug("Unit type " + s + ": movetype " + std::to_string(u.movetype) + " is out of range, using 0");
            u.movetype = 0;
        }
        u.attacktype = read_short(s, "attacktype", 0);
        u.basetype = read_short(s, "basetype", 0);
        u._rangemin = read_short(s, "rangemin", 0);
        u._rangemax = read_short(s, "rangemax", 0);
        u._price = alleg::get_config_int(s.c_str(), "price", 0);
        u.description = alleg::get_config_string(s.c_str(), "description", "");
        u.loadcapacity = read_short(s, "loadcapacity", 0);
        if (u.loadcapacity < 0) u.loadcapacity = 0;
        if (u.loadcapacity > 2) u.loadcapacity = 2;
        u.loadtype = read_short(s, "loadtype", 0);
        // A unit with load type 0 carries nothing, whatever capacity its section gives. Otherwise
        // the capacity has been held to 0..2 above.
        if (u.loadtype == 0) u.loadcapacity = 0;
        u.canhit = read_short(s, "canhit", 0);
        u.attackparticle = read_short(s, "attackparticle", 0);
        u.attacksound = bounded_sound(s, "attacksound", 0);
        u.movesound = bounded_sound(s, "movesound", 5);
        u.moveparticle = read_short(s, "moveparticle", 0);
        u.cancapture = alleg::get_config_int(s.c_str(), "cancapture", 0) != 0;
        // The config counts armies from 1 and the array from 0. A unit without these keys is
        // available to all three.
        u.isarmy[0] = alleg::get_config_int(s.c_str(), "isarmy1", 1) != 0;
        u.isarmy[1] = alleg::get_config_int(s.c_str(), "isarmy2", 1) != 0;
        u.isarmy[2] = alleg::get_config_int(s.c_str(), "isarmy3", 1) != 0;
        u.techlevel = read_short(s, "techlevel", 2);
        u.attacksburn = alleg::get_config_int(s.c_str(), "attacksburn", 0) != 0;
        u.healthdrawhack = alleg::get_config_int(s.c_str(), "healthdepdraw", 0) != 0;
        u.blastradius = read_short(s, "blastradius", 0);
        if (u.blastradius < 0) u.blastradius = 0;
        u.attackdelay = read_short(s, "attackdelay", 0);
        if (u.attackdelay < 0) u.attackdelay = 0;
        for (int k = 0; k < 3; ++k) u._attack[k] = read_short(s, ("attack" + std::to_string(k)).c_str(), 0);
        for (int k = 0; k < 3; ++k) u._resist[k] = read_short(s, ("resist" + std::to_string(k)).c_str(), 0);
        u.name = s;
        // Only the name shown in the game gets spaces; the config section keeps its underscores. A
        // section Big_Gun is therefore found by unit_type as "Big Gun".
        for (char& c : u.name)
            if (c == '_') c = ' ';
        ostdebug("loaded " + u.name);
    }
}

int load_characters() {
    // Army n of the config ends up at index n - 1 if the list was empty. The objects belong to the
    // list and are freed in shutdown_everything.
    character.reserve(3);
    for (int n = 1; n <= 3; ++n) {
        _character* c = new _character;
        character.push_back(c);
        c->name = alleg::get_config_string("armies", ("army" + std::to_string(n) + "_name").c_str(), "army");
        c->description =
            alleg::get_config_string("armies", ("army" + std::to_string(n) + "_description").c_str(), "-");
        std::string pic = "data/graphics/army" + std::to_string(n) + ".png";
        c->picture = new ol::Bitmap(pic.c_str(), 0);
    }
    return 0;
}

std::string unit_name(int type) {
    // Any number is accepted, so the dumps can pass the type of an unused unit slot; out of range
    // it reads "-".
    if (type < 0 || type >= NUM_UNITS) return "-";
    return unitstats[type].name;
}

int unit_type(const std::string& name) {
    // The match is exact, including case, and the lowest type wins if two share a name. Returns -1
    // when there is none.
    for (int t = 0; t < NUM_UNITS; ++t)
        if (unitstats[t].name == name) return t;
    return -1;
}

// ---------------------------------------------------------------------------
// Debug log and dumps

void ostdebug(const std::string& text) {
    if (text == "-CLEAR-") {
        if (FILE* f = std::fopen("ostdebug.txt", "w")) std::fclose(f);
        return;
    }
    // The file is opened and closed for each line, so what was logged before a crash is already
    // out of the program's buffers. If it can't be opened, the text still goes to stderr.
    if (FILE* f = std::fopen("ostdebug.txt", "a")) {
        std::fprintf(f, "%s\n", text.c_str());
        std::fclose(f);
    }
    std::fprintf(stderr, "%s\n", text.c_str());
}

// Building a std::string from a null pointer is undefined, so null is logged as an empty line.
void ostdebug(const char* text) { ostdebug(std::string(text ? text : "")); }

void ostdebug(int i) { ostdebug(std::to_string(i)); }

void ostdebug(float f) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%f", double(f));
    ostdebug(std::string(buf));
}

namespace {

// %g drops trailing zeros: 10 prints as "10" and 7.5 as "7.5".
std::string health_text(float h) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", double(h));
    return buf;
}

template <class F>
void write_map_dump(const char* file, F value_text) {
    FILE* f = std::fopen(file, "w");
    if (!f) return;
    // One text line per map row, so y is the outer loop although the array is indexed by x first.
    // The text then has the same layout as the map.
    for (int y = 0; y < worldmap.h; ++y) {
        for (int x = 0; x < worldmap.l; ++x) std::fputs(value_text(worldmap.tile[x][y]).c_str(), f);
        std::fputs("\n", f);
    }
    std::fclose(f);
}

}  // namespace

void save_debug_info() {
    FILE* f = std::fopen("ostreldump.txt", "w");
    if (!f) return;
    for (int p = 0; p < 4; ++p) {
        if (!player[p].playing) continue;
        std::fprintf(f, "PLAYER %d\n", p);
        // All 50 slots are listed, unused ones included; the exists line tells them apart.
        for (int s = 0; s < 50; ++s) {
            const _unit& u = player[p].unit[s];
            std::fprintf(f, "  UNIT %d\n", s);
            std::fprintf(f, "    exists:         %d\n", u.exists);
            std::fprintf(f, "    type:           %s\n", unit_name(u.type).c_str());
            std::fprintf(f, "    tilex:          %d\n", u.tilex);
            std::fprintf(f, "    tiley:          %d\n", u.tiley);
            std::fprintf(f, "    ready:          %d\n", u.ready);
            std::fprintf(f, "    owner:          %d\n", u.owner);
            std::fprintf(f, "    number:         %d\n", u.number);
            std::fprintf(f, "    health:         %s\n", health_text(u.health).c_str());
            // The type is checked before it is used as an index into unitstats, since an unused
            // slot may hold any number.
            if (u.type >= 0 && u.type < NUM_UNITS) {
                for (int k = 0; k < unitstats[u.type].loadcapacity && k < 2; ++k) {
                    const _loadedunit& l = u.load[k];
                    std::fprintf(f, "      UNIT LOAD %d\n", k);
                    std::fprintf(f, "        loaded:  %d\n", l.loaded);
                    std::fprintf(f, "        type:    %s\n", unit_name(l.type).c_str());
                    std::fprintf(f, "        health:  %s\n", health_text(l.health).c_str());
                    for (int m = 0; m < 2; ++m) {
                        const _subload& sl = l.subload[m];
                        // Empty places on this inner level are left out, while those on the outer
                        // level are listed with loaded as 0.
                        if (sl.loaded != 1) continue;
                        std::fprintf(f, "          UNIT LOAD %d SUBLOAD\n", k);
                        std::fprintf(f, "            loaded:  %d\n", sl.loaded);
                        std::fprintf(f, "            type:    %s\n", unit_name(sl.type).c_str());
                        std::fprintf(f, "            health:  %s\n", health_text(sl.health).c_str());
                    }
                }
            }
            std::fprintf(f, "\n");
        }
        std::fprintf(f, "\n");
    }
    std::fclose(f);
}

// Shows the steps that the last path map or other writer left in the tiles; nothing is computed
// here. Tiles out of reach show as 999.
void save_pathmap_info() {
    write_map_dump("pathmap.txt", [](const _tile& t) {
        int v = t.step;
        // Pads on both sides to make four-character columns: 7 becomes " 7  ", 42 becomes "42  "
        // and 999 becomes "999 ".
        std::string s = v <= 9 ? " " : "";
        s += std::to_string(v) + " ";
        if (v <= 98) s += " ";
        return s;
    });
}

namespace {
std::string four_wide(int v) {
    std::string s;
    // -1 is excluded here because its minus sign takes up a column: it gets one space and becomes
    // " -1 ", as wide as "  7 ", " 42 " and "120 ".
    if (v <= 99 && v != -1) s += " ";
    if (v <= 9) s += " ";
    return s + std::to_string(v) + " ";
}
}  // namespace

void save_unitmap_info() {
    write_map_dump("unitmap.txt", [](const _tile& t) { return four_wide(t.unit); });
}

void save_ownermap_info() {
    write_map_dump("ownermap.txt", [](const _tile& t) { return four_wide(t.owner); });
}

// ---------------------------------------------------------------------------
// Intro, help and credits


// Fades the intro picture in, holds it and fades it out, once per run.
int intro() {
    // The state lives in statics because each call is a single tick. Fading in at 0.02 a tick
    // takes about 50 ticks, the hold lasts 41 and the fade-out about 50 again.
    static bool fadein = true;
    static float alpha = 0.0f;
    static float aspeed = 0.02f;
    static int time = 0;
    if (fadein) {
        if (alpha < 1.0f) {
            alpha += aspeed;
            if (alpha > 1.0f) alpha = 1.0f;
        } else if (++time > 40) {
            fadein = false;
        }
    } else {
        // Returning 0 leads to the menu; nothing is drawn on this tick, as the picture has already
        // faded out.
        if (alpha <= 0.0f) return 0;
        alpha -= aspeed;
        if (alpha < 0.0f) alpha = 0.0f;
    }
    glb.draw(44, 0, 0, alpha);
    return 5;
}

// Four pages; each picture shows the page button where the invisible one lies.
int helpscreen() {
    static bool first = true;
    static short n = 0;
    static _button next;
    // Runs on the first tick of each visit, since leaving sets first again; the help then opens at
    // page one.
    if (first) {
        n = 0;
        next.init(689, 551, 101, 39, "", 6, makecol(255, 255, 255));
        first = false;
    }
    glb.draw(45 + n, 0, 0, 1.0f);
    next.check();
    // n goes up only on a click. Pages 0 to 3 are pictures 45 to 48, and the click on page 3 makes
    // n 4 and leaves for the menu. The new page shows from the next tick, as this one has already
    // queued its picture.
    if (next.clicked() && ++n > 3) {
        first = true;
        return 0;
    }
    draw_mouse(0);
    return 6;
}

namespace {

struct credited_track {
    const char* heading;
    int x, y;
    const char* title;
    const char* length;
};

const credited_track kCreditedTracks[] = {
    {"Battle Setup:", 30, 270, "War Room", "0:44"},
    {"Game Over:", 430, 270, "The Field Is Ours", "0:34"},
    {"Crimson Theme", 30, 350, "Crimson Onslaught", "0:48"},
    {"Cobalt Theme", 430, 350, "Cobalt Protocol", "0:50"},
    {"Pine Theme", 30, 430, "Pinewood March", "0:48"},
};

const char* const kCreditedRoles[][2] = {
    {"Design and Programming:", "the Quorvane team"},
    {"Unit Types & Balancing, Game Design:", "the Quorvane team"},
    {"Graphics & User Interface:", "our own art generator"},
    {"Title Music:", "Banners over Quorvane"},
};

void queue_credits_text() {
    const int white = makecol(255, 255, 255);
    buffer_textout_centre_ex(big, "Credits", 400, 40, white, 1.0f);
    // Roles are right-aligned to x 490 and names start at 510, leaving a gap of 20. The four rows
    // fall at y 100, 130, 160 and 190; a sixth would land on the music line at 250.
    int y = 100;
    for (const auto& role : kCreditedRoles) {
        buffer_textout_right_ex(big, role[0], 490, y, white, 1.0f);
        buffer_textout_ex(big, role[1], 510, y, white, 1.0f);
        y += 30;
    }
    buffer_textout_ex(normal,
                      "All of the music is composed and rendered by our own generator, qv_audiogen, "
                      "for the Quorvane project.",
                      5, 250, white, 1.0f);
    for (const credited_track& t : kCreditedTracks) {
        buffer_textout_ex(normal, t.heading, t.x, t.y, white, 1.0f);
        const std::string lines[4] = {
            std::string("Track Name: ") + t.title,
            std::string("Track Length: ") + t.length,
            "Composer (and Organisation): qv_audiogen (none)",
            "Publisher (and Organisation): the Quorvane team (none)",
        };
        // The four lines sit 15 apart below the heading: for a heading at y 270 they are at 285,
        // 300, 315 and 330. The block fits the spacing of 80 between track rows.
        for (int i = 0; i < 4; ++i) buffer_textout_ex(normal, lines[i], t.x + 20, t.y + 15 * (i + 1), white, 1.0f);
    }
}

}  // namespace

int credits() {
    static bool first = true;
    static _button done;
    if (first) {
        done.init(10, 570, 100, 20, "Back", 0, makecol(255, 255, 255));
        first = false;
    }
    glb.draw(32, 0, 0, 1.0f);
    queue_credits_text();
    done.check();
    if (done.clicked()) {
        // Makes the next visit set up the button again. 0 leads back to the menu, while the 9
        // below keeps the credits up.
        first = true;
        return 0;
    }
    draw_mouse(0);
    return 9;
}
