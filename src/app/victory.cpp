/*
 * Draws the end of a game one tick at a time, from closing curtains to a table of each player's
 * figures, until Enter leads back to a menu. show_winner settles the winning team, lets a network
 * client take in the host's figures, and passes one shared state to phase, which picks the drawing
 * by that state's clock. The drawing steps move the clock themselves, and the reveal and the
 * results hold it. Pressing Enter resets the players, so nothing here may need their figures after
 * that.
 */
#include "app/victory.h"

#include <cstdio>

#include "core/ostrel.h"
#include "core/player.h"
#include "net/netcodec.h"
#include "net/networking.h"
#include "platform/color.h"
#include "platform/input.h"
#include "platform/random.h"
#include "present/draw.h"
#include "present/sound.h"

namespace {

// The phases by the clock: one silent tick, the curtains, the fade, the
// panels rising, the panels standing, the reveal, the results.
constexpr int kCurtainsEnd = 59, kFadeEnd = 127, kRiseEnd = 187, kStandEnd = 219, kReveal = 220, kResults = 221;
constexpr int kDefeatedMark = 19;  // glb: the mark over a defeated player's panel

// first asks show_winner for a fresh start. current is the last player revealed, -1 before the
// first, and delay the ticks until the next. winningteam stays -1 if nobody is still playing.
struct winner_screen {
    bool first = true;
    bool gotstats = false;
    int time = 0;
    int delay = 0;
    int current = -1;
    int left = 0;
    int winningteam = -1;
};

// The phases get this object as an argument while panel_x reads it here, so both see the same
// left.
winner_screen& screen() {
    static winner_screen s;
    return s;
}

const int kWhite = makecol(255, 255, 255);

bool network_host() { return global.netgame && net.server; }
bool network_client() { return global.netgame && !net.server; }

// Places go by player number, so a number that never played leaves a gap.
int panel_x(int p) { return screen().left + 100 * p; }

void game_over_title(int y) { buffer_textout_centre_ex(big, "Game Over", 400, y, kWhite, 1.0f); }

void army_picture(int p, int y) {
    if (currentcharacter[p] && currentcharacter[p]->picture)
        buffer_draw_sprite(currentcharacter[p]->picture, panel_x(p) + 2, y, 1.0f);
}

void name_under_panel(int p) {
    if (global.netgame) buffer_textout_centre_ex(med, player[p].name, panel_x(p) + 40, 185, kWhite, 1.0f);
}

// The panel, and the player's number above it: two players of one army look alike.
void panel(int p, int y) {
    buffer_rectfill(panel_x(p), y, panel_x(p) + 83, y + 83, player[p].tintcolor, 1.0f);
    buffer_textout_centre_ex(med, "Player " + std::to_string(p + 1), panel_x(p) + 41, y - 18, kWhite, 1.0f);
}

// At t = 30 the left curtain reaches x = 199 and the right one starts at 600; at 59 they stand at
// 392 and 406. Multiplying before dividing keeps the integer steps even. The title slides down
// with them, from y = -49 to 9, and the fade holds it at 10.
void curtains(int t) {
    const int grey = makecol(64, 64, 64), mid = makecol(128, 128, 128), light = makecol(192, 192, 192);
    const int i = 60 - t;
    buffer_rectfill(0, 0, t * 399 / 60, 600, grey, 1.0f);
    buffer_vline(t * 400 / 60, 0, 600, mid, 1.0f);
    buffer_vline(t * 401 / 60, 0, 600, light, 1.0f);
    buffer_rectfill(i * 401 / 60 + 400, 0, 800, 600, grey, 1.0f);
    buffer_vline(i * 400 / 60 + 400, 0, 600, mid, 1.0f);
    buffer_vline(i * 400 / 60 + 399, 0, 600, light, 1.0f);
    game_over_title(t - 50);
}

void standing_panels() {
    for (int p = 0; p < 4; ++p)
        if (player[p].everplaying) panel(p, 100);
}

// Goes through the players one by one, striking out the losers, while the clock stands at kReveal.
// current moves on when delay is 0, then waits 25 ticks, so each number takes 26, even one that
// never played. When it reaches 4 the results begin. Winners and players not yet reached keep
// their pictures.
void reveal(winner_screen& s) {
    game_over_title(10);
    standing_panels();
    for (int p = 0; p < 4; ++p) {
        if (!player[p].everplaying) continue;
        if (p > s.current || player[p].team == s.winningteam) {
            army_picture(p, 102);
            name_under_panel(p);
        } else {
            glb.draw(kDefeatedMark, panel_x(p) + 2, 102, 1.0f);
        }
    }
    if (s.delay == 0 && s.current <= 3) {
        s.delay = 25;
        ++s.current;
        const int p = s.current;
        // current has just moved and may be 4 now, so it is tested before it indexes player.
        if (p <= 3 && player[p].everplaying && player[p].team != s.winningteam) {
            static const int shots[3] = {13, 9, 17};  // tank fire, medium tank fire, explosion
            play_sound(shots[qv_rand() % 3]);
        }
    } else if (s.current <= 3) {
        --s.delay;
    }
    if (s.current >= 4) s.time = kResults;
}

void results(winner_screen& s) {
    // The sound plays once: the first tick leaves the clock at 222, and each later one takes it
    // down to 221 and back up to 222.
    if (s.time == kResults)
        play_sound(18);  // "19_win.wav"
    else
        --s.time;
    game_over_title(10);
    static const char* const labels[5] = {"Money Raised  :", "Money Spent   :", "Units Created :", "Enemies Killed:",
                                          "Units Lost    :"};
    for (int r = 0; r < 5; ++r) buffer_textout_ex(normal, labels[r], 100, 220 + 20 * r, kWhite, 1.0f);
    int winners = 0;
    for (int p = 0; p < 4; ++p) {
        if (!player[p].everplaying) continue;
        const _uselessstats& st = player[p].stats;
        const int x = panel_x(p);
        const std::string values[5] = {"$" + std::to_string(st.raised), "$" + std::to_string(st.spent),
                                       std::to_string(st.produced), std::to_string(st.killed),
                                       std::to_string(st.lost)};
        for (int r = 0; r < 5; ++r) buffer_textout_centre_ex(normal, values[r], x + 40, 220 + 20 * r, kWhite, 1.0f);
        panel(p, 100);
        if (player[p].team == s.winningteam) {
            ++winners;
            buffer_rectrounded(x - 1, 99, x + 84, 184, kWhite, 1.0f, 2.0f);
            army_picture(p, 102);
            name_under_panel(p);
        } else {
            glb.draw(kDefeatedMark, x + 2, 102, 1.0f);
        }
    }
    buffer_textout_centre_ex(big, winners == 1 ? "The Winner!" : "The Winners!", 400, 350, kWhite, 1.0f);
    buffer_textout_centre_ex(normal, "Press Enter", 400, 570, kWhite, 1.0f);
    ++s.time;
}

void start(winner_screen& s) {
    stop_music();
    play_song(victory_music);
    // The host sends its figures once, at the first tick; clients wait for them in show_winner.
    if (network_host() && net.engine) {
        CvBytes msg;
        stats_message(msg);
        net_broadcast(msg);
    }
    int n = 0;
    for (const _player& p : player) n += p.everplaying;
    // Centres the row, 100 pixels to a player: four start at 210 and two at 310, either way
    // centred near x = 400.
    s.left = 410 - 50 * n;
    s.delay = 0;
    s.current = -1;
    s.time = 1;
}

void phase(winner_screen& s) {
    const int t = s.time;
    if (t == 0) {
        start(s);
    } else if (t <= kCurtainsEnd) {
        curtains(t);
        ++s.time;
    } else if (t <= kFadeEnd) {
        // Fades from 68, close to the curtains' grey of 64, down to 1.
        const int g = 128 - t;
        buffer_clear_to_color(makecol(g, g, g));
        game_over_title(10);
        ++s.time;
    } else if (t <= kRiseEnd) {
        ++s.time;
        // Counts down from 59 to 0, so the panels rise from y = 454 to 100, six pixels a tick.
        const int i = kRiseEnd - t;
        game_over_title(10);
        for (int p = 0; p < 4; ++p) {
            if (!player[p].everplaying) continue;
            panel(p, 100 + 6 * i);
            army_picture(p, 102 + 6 * i);
        }
    } else if (t <= kStandEnd) {
        game_over_title(10);
        for (int p = 0; p < 4; ++p) {
            if (!player[p].everplaying) continue;
            panel(p, 100);
            army_picture(p, 102);
            name_under_panel(p);
        }
        ++s.time;
    } else if (t == kReveal) {
        reveal(s);
    } else {
        results(s);
    }
}

}  // namespace

int show_winner() {
    winner_screen& s = screen();
    if (s.first) {
        s = winner_screen();
        // The first player still in the game stands for the winning team, so this must run while
        // the playing flags are those of the finished game.
        for (const _player& p : player)
            if (p.playing) {
                s.winningteam = p.team;
                break;
            }
        s.first = false;
    }
    // Until the host's figures come, a client shows its own; anything else is dropped.
    if (network_client() && !s.gotstats) {
        CvBytes msg;
        if (get_host_message(msg) && get_stats(msg)) s.gotstats = true;
    }
    phase(s);
    if (input::pressed(KEY_ENTER)) {
        // The state outlives the screen, so first makes the next finished game start it afresh.
        s.first = true;
        play_song(title_music);
        input::position_mouse(400, 300);
        s.time = 0;
        for (_player& p : player) p.reset();
        s.winningteam = -1;
        return global.netgame ? SCREEN_NETWORK : SCREEN_MENU;
    }
    return SCREEN_WINNER;
}
