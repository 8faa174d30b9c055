// The program shell: the main function, main loop and screen switch,
// start-up and shutdown, and the intro, help and credits screens.
#pragma once

#include <atomic>
#include <functional>
#include <string>

// The main function: 1 when start-up fails, else 0 after an orderly shutdown.
int ostrel_main();

void timer_handler();
void close_button_handler();

// One run of due ticks (the rule of the main loop): runs `tick` while ticks are
// due and `running()` holds, stops early when a tick arrived during the one
// just run, and drops a backlog of more than 20. Returns the ticks run.
int run_due_ticks(std::atomic<int>& due, const std::function<bool()>& running, const std::function<void()>& tick);

// Calls the screen function of `status` and returns the next screen number.
int run_screen(int status);

// Keys the main loop answers after its ticks: F12 (a screenshot) and Ctrl+D
// (the debug dumps, in a game). Every tick gathers them, since a turn of the
// loop that catches up on several ticks must not lose a tap the first saw.
struct loop_keys {
    bool screenshot = false;
    bool debug_dump = false;
};
void gather_loop_keys(loop_keys& keys);

// Start-up: "-" on success, else the reason.
std::string init_everything();
void shutdown_everything();

// Screens of the program shell.
int intro();
int helpscreen();
int credits();
