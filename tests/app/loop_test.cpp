/*
 * Checks how the main loop consumes ticks from an atomic counter, how key taps survive several
 * ticks in one turn, and what the screen switch does with numbers it doesn't know. The tick cases
 * drive run_due_ticks with lambdas for the go-on condition and the tick body, then compare the
 * ticks run with the count left. The key test uses scripted input and the global game status, so
 * it puts both back when done.
 */
#include <gtest/gtest.h>

#include <cctype>

#include "app/ostrel.h"
#include "core/ostrel.h"
#include "platform/input.h"
#include "platform/ol.h"
#include "present/draw.h"

namespace {

struct TickCase {
    const char* what;
    int pending;
    std::vector<int> arriving;  // ticks that arrive while tick i runs
    int expect_run;
    int expect_left;
};

class TickRule : public ::testing::TestWithParam<TickCase> {};

TEST_P(TickRule, RunsStopsAndDrops) {
    const TickCase& c = GetParam();
    std::atomic<int> due{c.pending};
    size_t i = 0;
    int ran = run_due_ticks(due, [] { return true; }, [&] {
        // Ticks beyond the end of the list add nothing, so an empty list means no arrivals. An
        // arrival ends the run after the current tick: 3 pending with {0, 1} runs two and leaves 3
        // + 1 - 2 = 2.
        if (i < c.arriving.size()) due.fetch_add(c.arriving[i]);
        ++i;
    });
    EXPECT_EQ(ran, c.expect_run) << c.what;
    EXPECT_EQ(due.load(), c.expect_left) << c.what;
}

// The backlog limit is pinned from both sides: 21 all run, while 22 runs one and leaves 0 rather
// than 21.
INSTANTIATE_TEST_SUITE_P(
    Table, TickRule,
    ::testing::Values(TickCase{"nothing due", 0, {}, 0, 0}, TickCase{"one due", 1, {}, 1, 0},
                      TickCase{"three back to back", 3, {}, 3, 0},
                      TickCase{"a tick arrives during the second", 3, {0, 1}, 2, 2},
                      TickCase{"a tick arrives during the first", 5, {1}, 1, 5},
                      TickCase{"two arrive during the first", 2, {2}, 1, 3},
                      TickCase{"twenty-one due all run", 21, {}, 21, 0},
                      TickCase{"twenty-two due: one runs, the rest dropped", 22, {}, 1, 0},
                      TickCase{"twenty-five due: one runs, the rest dropped", 25, {}, 1, 0}),
    [](const ::testing::TestParamInfo<TickCase>& info) {
        // Test names allow only letters, digits and underscores, so spaces, colons and hyphens are
        // replaced; descriptions must still differ afterwards.
        std::string name;
        for (const char* p = info.param.what; *p; ++p)
            name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

TEST(TickRuleStop, NoTickRunsWhenTheGameIsLeaving) {
    std::atomic<int> due{4};
    int ticks = 0;
    EXPECT_EQ(run_due_ticks(due, [] { return false; }, [&] { ++ticks; }), 0);
    EXPECT_EQ(ticks, 0);
    // Leaving before the first tick neither uses up nor drops what is due.
    EXPECT_EQ(due.load(), 4);
}

TEST(TickRuleStop, ALeaveDuringARunEndsIt) {
    std::atomic<int> due{5};
    bool leaving = false;
    int ran = run_due_ticks(due, [&] { return !leaving; }, [&] { leaving = true; });
    EXPECT_EQ(ran, 1);
}

// A turn of the main loop that catches up on two ticks still answers taps
// that only its first tick saw.
TEST(LoopKeys, TapsSeenByAnEarlierTickOfTheTurnAreAnswered) {
    input::use_script(true);
    input::reset_script();
    const int was = global.gamestatus;
    global.gamestatus = SCREEN_GAME;
    loop_keys keys;
    // Every key is down and up again before the first tick, with D tapped inside the control
    // press, so the second tick has no new press to find. The same keys object must carry the taps
    // across both gathers.
    for (int sc : {KEY_F12, KEY_LCONTROL, KEY_D}) input::set_key(sc, true);
    for (int sc : {KEY_D, KEY_LCONTROL, KEY_F12}) input::set_key(sc, false);
    for (int tick = 0; tick < 2; ++tick) {
        input::begin_tick();
        gather_loop_keys(keys);
    }
    input::end_tick();
    EXPECT_TRUE(keys.screenshot);
    EXPECT_TRUE(keys.debug_dump);
    global.gamestatus = was;
    input::reset_script();
    input::use_script(false);
}

TEST(ScreenSwitch, UnknownNumbersRunNothingAndKeepTheStatus) {
    for (int s : {3, 8, 42, -7}) EXPECT_EQ(run_screen(s), s);
}

}  // namespace
