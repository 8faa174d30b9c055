// The computer player's benchmark world: a full 50x50 map with four players
// of fifty units around player 0's HQ.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <utility>

#include "ai/ai.h"
#include "ai/ai_types.h"
#include "core/beaches.h"
#include "core/map.h"
#include "core/ostrel.h"
#include "core/player.h"
#include "core/units.h"

namespace ai_bench {

enum { INF, TANK, RUNNER, ARTY, LANDER, TYPES };
constexpr int HQX = 25, HQY = 25;

inline void kind(int t, const char* name, int move, int mtype, int base, int atk, int resist) {
    unitprops& u = unitstats[t];
    u = unitprops();
    u.name = name;
    u._move = short(move);
    u.movetype = short(mtype);
    u.basetype = short(base);
    u.attacktype = short(atk);
    u.canhit = atk == -1 ? 0 : 7;
    u._price = 500;
    u._rangemin = 1;
    u._rangemax = atk == 0 ? 8 : 1;
    u._attack[0] = atk == -1 ? 0 : 50;
    for (short& r : u._resist) r = short(resist);
}

inline _unit* place(int plyr, int type, int x, int y) {
    const int s = player[plyr].create_unit(type, x, y, plyr);
    if (s < 0) return nullptr;
    _unit* u = &player[plyr].unit[s];
    u->ready = 1;
    u->canmove = true;
    return u;
}

// Free tiles in widening rings around (cx, cy), from distance d0 on.
template <typename F>
inline void around(int cx, int cy, int d0, int count, F put) {
    for (int d = d0; count > 0 && d < 100; ++d)
        for (int y = cy - d; y <= cy + d && count > 0; ++y)
            for (int x = cx - d; x <= cx + d && count > 0; ++x) {
                if (std::abs(x - cx) + std::abs(y - cy) != d || !worldmap.in_bounds(x, y)) continue;
                if (any_unit_here(x, y) != -1 || worldmap.tile[x][y].set != 0 || worldmap.tile[x][y].number != 0)
                    continue;
                put(x, y);
                --count;
            }
}

// Plain land with a sea strip and shoals in the east, teleports at the
// corners, buildings about, and the HQ at the centre behind mountains that
// foot units cross and vehicles don't. The units stand near the HQ, so every
// search that prunes by distance still has to look.
inline void full_world() {
    NUM_UNITS = TYPES;
    kind(INF, "Infantry", 3, 0, 0, 1, 10);
    unitstats[INF].cancapture = true;
    kind(TANK, "Light Tank", 6, 1, 0, 1, 40);
    kind(RUNNER, "Runner", 10, 1, 0, 1, 40);
    kind(ARTY, "Artillery", 5, 1, 0, 0, 10);
    kind(LANDER, "Lander", 6, 6, 2, -1, 10);
    unitstats[LANDER].loadcapacity = 2;
    unitstats[LANDER].loadtype = 2;
    for (_armystats& a : armystats) {
        a = _armystats();
        a.pricefraction = 100;
        for (int k = 0; k < 3; ++k) a.attackfraction[k] = a.resistfraction[k] = 100;
    }
    worldmap.reset();
    worldmap.l = worldmap.h = 50;
    for (int x = 0; x < 50; ++x)
        for (int y = 0; y < 50; ++y) {
            _tile& t = worldmap.tile[x][y];
            t.change_type(0, 0);
            if (x >= 44) t.change_type(2, 0);
            if (x == 43) t.change_type(3, 0);
            if (std::abs(x - HQX) + std::abs(y - HQY) == 2) t.change_type(0, 4);  // mountains
            if ((x * 7 + y * 11) % 37 == 0 && x < 43) {
                t.change_type(4, 1 + (x + y) % 4);
                t.owner = short((x + y) % 3 - 1);
            }
        }
    worldmap.tile[HQX][HQY].change_type(4, 0);
    worldmap.tile[HQX][HQY].owner = 0;
    for (auto c : {std::pair<int, int>{1, 1}, {41, 1}, {1, 48}, {41, 48}}) worldmap.tile[c.first][c.second].change_type(6, 0);
    get_connected_beaches();
    get_teleports();
    numplayers = 4;
    for (int p = 0; p < 4; ++p) {
        player[p].reset();
        player[p].team = p;
        player[p].playing = true;
    }
}

// Player 0: sturdy tanks around its HQ, an artillery piece and a lander; the
// others ring the HQ with fast units that the mountains keep out.
inline void armies() {
    lander.clear();
    need_transport.clear();
    _unit* l = place(0, LANDER, 46, 20);
    lander.push_back(l);
    place(0, ARTY, 10, 10);
    place(0, INF, HQX - 4, HQY);  // six to the HQ over the mountains: it may park
    around(HQX, HQY, 3, 47, [](int x, int y) { place(0, TANK, x, y); });
    for (int p = 1; p < 4; ++p) around(HQX, HQY, 6, 50, [p](int x, int y) { place(p, RUNNER, x, y); });
    // Foot units that found nothing, for the lander to come for.
    for (_unit& u : player[0].unit)
        if (u.exists == 1 && unitstats[u.type].basetype == 0) need_transport.push_back(&u);
    capital = find_capital(0);
}

inline _unit* first_of(int type) {
    for (_unit& u : player[0].unit)
        if (u.exists == 1 && u.type == type) return &u;
    return nullptr;
}

}  // namespace ai_bench

namespace ai_bench {

// The computer player logs as it goes: the benchmarks run in a folder of their
// own with the log out of the way.
inline int run_benchmarks(int argc, char** argv, const char* folder) {
    const auto dir = std::filesystem::temp_directory_path() / folder;
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);
    if (!std::freopen("/dev/null", "w", stderr)) return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}

}  // namespace ai_bench
