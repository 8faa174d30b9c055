/*
 * Starts the program, runs its main loop and shuts it down, and draws the intro, help and credits.
 * A 50 Hz timer counts due ticks and wakes the loop through a semaphore; the loop runs the due
 * ticks, then draws what the last of them queued. Each tick calls the function of the current
 * screen, whose return value is the screen for the next tick. The loop ends when that value
 * becomes SCREEN_QUIT, which the close button, a key or a signal can also bring about. Start-up
 * must have succeeded before the loop or the shutdown is run.
 */
#include "app/ostrel.h"

#include <semaphore.h>

#include <algorithm>
#include <csignal>
#include <ctime>

#include "app/editor_ai.h"
#include "app/gamestart.h"
#include "app/logic.h"
#include "app/netscreens.h"
#include "app/victory.h"
#include "ai/ai_types.h"
#include "core/logic.h"
#include "core/map.h"
#include "core/ostrel.h"
#include "core/player.h"
#include "menus/mainmenu.h"
#include "menus/mapedit.h"
#include "net/networking.h"
#include "platform/alleg.h"
#include "platform/color.h"
#include "platform/input.h"
#include "platform/ol.h"
#include "platform/random.h"
#include "present/button.h"
#include "present/draw.h"
#include "present/draw_map.h"
#include "present/minimap.h"
#include "present/mouse.h"
#include "present/sound.h"

namespace {

// The close button arrives on Allegro's window thread.
int status() { return __atomic_load_n(&global.gamestatus, __ATOMIC_SEQ_CST); }
void set_status(int s) { __atomic_store_n(&global.gamestatus, s, __ATOMIC_SEQ_CST); }

// The timer wakes the main loop through this.
sem_t semaphore;

// SIGINT and SIGTERM ask for the orderly shutdown: the handler only notes it
// and wakes the loop, which may be waiting on the semaphore.
volatile std::sig_atomic_t quit_requested = 0;

// Does only what a signal handler may do: it sets a sig_atomic_t and posts a semaphore. Logging or
// saving here could deadlock, so running() does the rest on the main thread.
void on_quit_signal(int) {
    quit_requested = 1;
    sem_post(&semaphore);
}

void install_quit_signals() {
    struct sigaction sa {};
    sa.sa_handler = on_quit_signal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
}

// The loop goes on while no screen, key, close click or signal has ended it.
bool running() {
    // The request stays set and is applied at each check, so a screen's return value cannot undo
    // it.
    if (quit_requested) set_status(SCREEN_QUIT);
    return status() != SCREEN_QUIT;
}

// Runs on the thread that finds the display gone; the process ends right after.
void display_lost() {
    ostdebug("Lost the connection to the display, exiting at once.");
    // Settings are saved here because the loop will not get as far as shutdown_everything().
    save_global_settings();
}

const char* const kSetupFailed = "Couldn't set up the program for some reason.";

// A set of pictures, the folder it is loaded from, and the name it is given once loaded. The
// tables serve both the early decoding and the loading, so the two cover the same folders.
struct SetEntry {
    bitmapdat* set;
    const char* folder;
    const char* label;
};
const SetEntry kFirstSets[] = {
    {&glb, "data/graphics/misc", "misc bitmaps"},
    {&land, "data/graphics/tiles/land", "land tiles"},
    {&buildings, "data/graphics/tiles/buildings", "building tiles"},
    {&river, "data/graphics/tiles/river", "river tiles"},
    {&sea, "data/graphics/tiles/sea", "sea tiles"},
    {&shoal, "data/graphics/tiles/shoal", "shoal tiles"},
    {&special, "data/graphics/tiles/special", "special tiles"},
    {&statbmp, "data/graphics/stats", "stat bitmaps"},
};
const SetEntry kLaterSets[] = {
    {&mouse, "data/graphics/mouse", "mouse sprites"},
    {&explode1, "data/graphics/explosions/explode1", "explosion sprites"},
    {&nukeboom, "data/graphics/explosions/nuke", "nuke animation"},
    {&bigunits, "data/graphics/units/big", "big unit bitmaps"},
};

std::string unit_folder(int type) { return "data/graphics/units/unit" + std::to_string(type); }

void prefetch_folders(const std::vector<std::string>& folders) {
    std::vector<std::string> pictures;
    for (const std::string& folder : folders) {
        std::vector<std::string> files = alleg::list_files(folder);
        // Sorted, so that within a folder the decoding order does not depend on how the system
        // lists the files.
        std::sort(files.begin(), files.end());
        pictures.insert(pictures.end(), files.begin(), files.end());
    }
    ol::Bitmap::Prefetch(pictures);
}

// The pictures decode on worker threads while the window opens and the sets
// load in order; all but the unit sprites, whose number the settings give.
void prefetch_fixed_pictures() {
    std::vector<std::string> folders;
    for (const SetEntry& e : kFirstSets) folders.push_back(e.folder);
    for (const SetEntry& e : kLaterSets) folders.push_back(e.folder);
    prefetch_folders(folders);
    std::vector<std::string> armies;
    for (int n = 1; n <= 3; ++n) armies.push_back(army_picture(n));
    ol::Bitmap::Prefetch(armies);
}

void prefetch_unit_pictures() {
    std::vector<std::string> folders;
    for (int i = 0; i < NUM_UNITS; ++i) folders.push_back(unit_folder(i));
    prefetch_folders(folders);
}

}  // namespace

// ---------------------------------------------------------------------------
// Timer and close button

void timer_handler() {
    // The tick is counted before the post, so that a loop woken by it finds the tick due.
    counter.fetch_add(1);
    sem_post(&semaphore);
}

// No post is needed: the timer's next one wakes the loop, which then sees the new status.
void close_button_handler() { set_status(SCREEN_QUIT); }

// ---------------------------------------------------------------------------
// Main loop

int run_due_ticks(std::atomic<int>& due, const std::function<bool()>& running, const std::function<void()>& tick) {
    int ran = 0;
    while (due.load() > 0 && running()) {
        const int start = due.load();
        tick();
        ++ran;
        // The tick is counted off only after it has run, so comparing with start shows whether
        // others arrived in the meantime.
        const int now = due.fetch_sub(1) - 1;
        if (now >= start) break;  // a tick arrived meanwhile: show a frame first
        // For example, 30 due before a quick tick leave 29, and all of them are dropped: the game
        // falls behind the clock instead of racing to catch up.
        if (now > 20) {
            due.store(0);  // too far behind: drop the backlog
            break;
        }
    }
    return ran;
}

namespace {

// The armies and unit types of the settings file, in place of a host's.
void read_local_rules() {
    load_army_settings();
    load_unit_settings();
}

int screen_function(int s) {
    switch (s) {
    case SCREEN_MENU: {
        const int next = menu();
        // The game is prepared in the same tick the menu chooses it, before logic() runs for the
        // first time. Games begun from the network screens do not pass through here.
        if (next == SCREEN_GAME) prepare_game_start();
        return next;
    }
    case SCREEN_GAME: {
        const int next = logic();
        // However a network game is left (quit, a lost host, its end), what
        // follows is played by the local file.
        if (global.netgame && next != SCREEN_GAME) read_local_rules();
        return next;
    }
    case SCREEN_MAPEDIT: return mapedit();
    case SCREEN_WINNER: return show_winner();
    case SCREEN_INTRO: return intro();
    case SCREEN_HELP: return helpscreen();
    case SCREEN_NETWORK: {
        int next = network();
        // A network game is played with the host's rules, which a client was sent;
        // anywhere else the local file is the truth again.
        if (next != SCREEN_NETWORK && next != SCREEN_GAME) read_local_rules();
        return next;
    }
    case SCREEN_CREDITS: return credits();
    // A value without a screen function returns itself, so the status stays as it is.
    default: return s;
    }
}

}  // namespace

int run_screen(int s) {
    const int next = screen_function(s);
    // Keys and buttons held on the old screen are forgotten, so that a press meant for it does not
    // act on the new one.
    if (next != s) input::forget_held();
    return next;
}

// Only ever sets the flags. Several ticks may run before the loop looks at them, and a later tick
// without the key must not erase the request; main_loop() clears them after use.
void gather_loop_keys(loop_keys& keys) {
    if (input::pressed(KEY_F12)) keys.screenshot = true;
    if (input::pressed(KEY_LCONTROL) && input::pressed(KEY_D) && status() == SCREEN_GAME) keys.debug_dump = true;
}

namespace {

loop_keys asked;

void one_tick() {
    // The latched presses first: the clicks of this tick are worked out from them.
    input::begin_tick();
    reset_mouse_counter();
    check_mouse_stuff();
    if (global.sound) {
        update_sound();
        ensure_music_is_playing();
    }
    // Each tick queues the whole picture anew. When several run before a frame, only the last
    // one's drawing is shown.
    drawqueue.clear();
    if (input::pressed(KEY_LCONTROL) && input::pressed(KEY_B)) set_status(SCREEN_QUIT);
    gather_loop_keys(asked);
    // Asked again here because the quit key just above may have ended the game; the screen is then
    // not run once more.
    if (running()) set_status(run_screen(status()));
}

void main_loop() {
    while (running()) {
        // One wait may be followed by several ticks, so posts can be left over. The wait then
        // returns at once, run_due_ticks() finds nothing due, and the loop comes round again. A
        // signal that interrupts the wait does no harm for the same reason.
        if (counter.load() <= 0) sem_wait(&semaphore);
        run_due_ticks(counter, running, one_tick);
        if (!drawqueue.empty()) draw_all(true);
        // The screen is tested again, since the tick that noted the key, or a later one, may have
        // left the game.
        if (asked.debug_dump && status() == SCREEN_GAME) {
            save_debug_info();
            save_pathmap_info();
            save_unitmap_info();
            save_ownermap_info();
        }
        if (asked.screenshot) {
            ol::Canvas::Save("screenshot.png");
            // Ticks that came due while the file was written are dropped, so the game does not
            // rush to make up for them.
            counter.store(0);
        }
        asked = loop_keys();
        input::end_tick();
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

    ostdebug("-CLEAR-");
    ostdebug("");
    ostdebug("Starting Quorvane...");
    ostdebug("Setting up all the stuff...");

    // Starts at 1, so the first wait does not block. It must exist before init_everything(), which
    // installs the signal handlers and the timer that post to it.
    sem_init(&semaphore, 0, 1);

    std::string result = init_everything();
    // The text "-" stands for success; anything else is the message to log.
    if (result != "-") {
        alleg::set_text_mode();
        ostdebug(result);
        return 1;
    }

    set_status(SCREEN_INTRO);
    drawqueue.reserve(500);
    // The timer has been running since the middle of start-up, so the ticks that built up while
    // pictures and sounds loaded are dropped here.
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

namespace {

// Brings everything up in order and returns "-", or a message at the first failure the program
// cannot do without. Sound and networking are not among these: their failure is logged, noted in
// global, and the start goes on.
std::string start_up() {
    qv_srand(unsigned(std::time(nullptr)));
    qv_look_srand(unsigned(std::time(nullptr)));
    install_game_hooks();
    install_editor_ai();
    // Begun first, so that the worker threads can decode during the set-up steps that follow.
    prefetch_fixed_pictures();

    ostdebug("  Setup::SetupProgram()...");
    if (!ol::Setup::SetupProgram(true, true, true)) return std::string(kSetupFailed) + "\n" + ol::Setup::LastError();
    // Before the window opens: a key tapped while content loads is seen by the first tick.
    input::listen();
    ostdebug("    ...done");
    // After the library's own handlers, which would stop its timer and leave the loop waiting.
    install_quit_signals();
    alleg::on_display_lost(display_lost);

    alleg::set_close_button_callback(close_button_handler);
    alleg::set_window_title("Quorvane");
    use_settings_file("data/ostrel.ini");

    ostdebug("  loading settings...");
    load_global_settings();

    if (global.fullscreen == 0) {
        int dw = 0, dh = 0;
        // When the desktop's size cannot be found out, the start goes on as if it were large
        // enough.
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
    // Has to follow load_unit_settings(), which gives the number of unit types and so of folders.
    prefetch_unit_pictures();
    ostdebug("    ...done");

    ostdebug("  Setup::SetupScreen()...");
    bool fullscreen = global.fullscreen == 1;
    bool opened = false;
    int width = 800, height = 600;
    // A failed full-screen attempt switches to windowed mode and does not count. After that come
    // up to four windowed attempts, going round the three sizes: starting from setting 1, these
    // are 1024x768, 1280x960, 800x600 and 1024x768 again.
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
            global.fullscreen = 0;
            fullscreen = false;
            ostdebug("Couldn't start using fullscreen!  Switching to windowed.");
        } else {
            ostdebug("Couldn't start using windowed resolution, trying next one...");
            global.windowed_resolution = global.windowed_resolution >= 2 ? 0 : global.windowed_resolution + 1;
            ++attempt;
        }
    }
    if (!opened)
        return "Couldn't set up a graphics mode (this game uses OpenGL, so maybe it's your drivers).\n" +
               ol::Setup::LastError();
    ostdebug("    ...done");
    global.screen_width = width;
    global.screen_height = height;
    // Any full-screen value, even one other than 1, draws at the 800x600 size class.
    global.current_resolution = global.fullscreen ? 0 : global.windowed_resolution;

    // The screens place everything on an 800 by 600 grid; the projection stretches that to the
    // size the window really has.
    ol::Settings::SetOrthographicProjection(800, 600);
    ol::Settings::SetPointSize(2.0f);

    struct FontSize {
        int w, h;
    };
    // One row for each window size, and in it the width and height for normal, med and big. The
    // letters grow with the window so that they keep about the same share of the picture.
    static const FontSize sizes[3][3] = {
        {{12, 12}, {13, 14}, {20, 20}},
        {{15, 14}, {15, 18}, {26, 26}},
        {{19, 16}, {19, 22}, {32, 32}},
    };
    // A setting outside the table uses the first row, in line with the loop above, which opens
    // 800x600 for it.
    int res = (global.current_resolution == 1 || global.current_resolution == 2) ? global.current_resolution : 0;
    normal.Load("data/rock.ttf", sizes[res][0].w, sizes[res][0].h, ol::Rgba::BLACK, 0, true);
    med.Load("data/rock.ttf", sizes[res][1].w, sizes[res][1].h, ol::Rgba::BLACK, 0, true);
    big.Load("data/rock.ttf", sizes[res][2].w, sizes[res][2].h, ol::Rgba::BLACK, 0, true);

    // The fonts are ready but most pictures are not, so a plain text is put up while the rest
    // loads.
    ol::Canvas::Fill(ol::Rgba(0, 0, 0, 255));
    big.SetColor(ol::Rgba::WHITE);
    big.Print("Loading...", 20, 30);
    ol::Canvas::Refresh();

    // Without the timer the loop would wait for its first tick for ever.
    if (!alleg::install_int_bps(timer_handler, 50))
        return std::string(kSetupFailed) + "\nCouldn't install the 50 Hz timer that runs the game's ticks.";

    global.sound = init_sound();
    if (!global.sound) ostdebug("  Couldn't set up the sound system, continuing without music or sound...");
    global.networking = init_networking();
    net_ai = {theai.weight, theai.limit};  // NET_MAPDATA carries the profile in force
    if (!global.networking) ostdebug("  Couldn't set up networking, continuing without networked multiplayer...");
    if (global.sound) load_sounds();

    for (const SetEntry& e : kFirstSets) {
        e.set->load(e.folder);
        e.set->name = e.label;
    }
    init_tile_animations();
    for (const SetEntry& e : kLaterSets) {
        e.set->load(e.folder);
        e.set->name = e.label;
    }
    ostdebug("    ...done");

    // The sprites take their names from the unit statistics, so the settings must already be
    // loaded.
    for (int i = 0; i < NUM_UNITS; ++i) {
        units[i].load(unit_folder(i).c_str());
        units[i].name = unitstats[i].name + " sprites";
    }
    ostdebug("    ...done");

    ostdebug("  load_characters()...");
    load_characters();
    ostdebug("  ...done");

    mouse_type = 0;
    return "-";
}

}  // namespace

std::string init_everything() {
    const std::string result = start_up();
    // Pictures decoded for a start that failed would stand in for files read later.
    if (result != "-") ol::Bitmap::ForgetPrefetched();
    return result;
}

// ---------------------------------------------------------------------------
// Shutdown

void shutdown_everything() {
    // The farewell is drawn first, while the fonts and the window still exist; the settings are
    // saved before anything is unloaded.
    ol::Settings::RestoreOldProjection();
    buffer_clear_to_color(makecol(0, 0, 0));
    buffer_textout_ex(big, "Goodbye", 5, 5, makecol(255, 255, 255), 1.0f);
    draw_all(true);

    ostdebug("Game over, exiting...");
    ostdebug("Saving settings...");
    save_global_settings();

    ostdebug("Unloading army bitmaps...");
    // The list holds owning pointers: each army releases its pictures, then is deleted, and the
    // list is emptied so that no dangling pointer stays in it.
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
    // Comes after the pictures have been destroyed, since the library that holds the window must
    // outlive them.
    alleg::allegro_exit();
    ostdebug("Done.");
}

// ---------------------------------------------------------------------------
// Intro, help and credits


// Fades the intro picture in, holds it and fades it out, once per run.
int intro() {
    static bool fadein = true;
    static float alpha = 0.0f;
    static float aspeed = 0.02f;
    static int time = 0;
    if (fadein) {
        if (alpha < 1.0f) {
            // At 0.02 a tick the fade takes about 50 ticks, or one second; the picture then holds
            // for some 40 ticks and fades out at the same speed.
            alpha += aspeed;
            if (alpha > 1.0f) alpha = 1.0f;
        } else if (++time > 40) {
            fadein = false;
        }
    } else {
        // The statics are never reset, so a later call finds the picture already faded out and
        // goes straight to the menu.
        if (alpha <= 0.0f) return SCREEN_MENU;
        alpha -= aspeed;
        if (alpha < 0.0f) alpha = 0.0f;
    }
    glb.draw(44, 0, 0, alpha);
    return SCREEN_INTRO;
}

// Four pages; each picture shows the page button where the invisible one lies.
int helpscreen() {
    static bool first = true;
    static short n = 0;
    static _button next;
    if (first) {
        n = 0;
        next.init(689, 551, 101, 39, "", 6, makecol(255, 255, 255));
        first = false;
    }
    glb.draw(45 + n, 0, 0, 1.0f);
    next.check();
    // The pages are pictures 45 to 48. On the last one n goes from 3 to 4, which ends the help; n
    // returns to 0 only at the next visit, when first is set.
    if (next.clicked() && ++n > 3) {
        first = true;
        return SCREEN_MENU;
    }
    draw_mouse(0);
    return SCREEN_HELP;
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
    {"Project Leader, Programming:", "the Quorvane team"},
    {"Unit Type & Balancing, Game Design, Graphics:", "the Quorvane team"},
    {"User Interface:", "the Quorvane team"},
    {"Title Music:", "qv_audiogen"},
};

// Queues the whole text again on each tick, since the draw queue is emptied before every one.
void queue_credits_text() {
    const int white = makecol(255, 255, 255);
    buffer_textout_centre_ex(big, "Credits", 400, 40, white, 1.0f);
    int y = 100;
    for (const auto& role : kCreditedRoles) {
        // The role ends at x = 490 and the name begins at 510, so the pairs line up around the
        // middle of the screen.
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
        // The four lines lie 15 to 60 pixels below the heading. The table puts its headings 80
        // apart, so a track with more lines would run into the next.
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
        // Makes the next visit set up the button afresh.
        first = true;
        return SCREEN_MENU;
    }
    draw_mouse(0);
    return SCREEN_CREDITS;
}
