// Every call of the computer player's tick handler through whole turns of
// four computer players of fifty units on a 50x50 map: the turn set-up,
// path maps, deliberations and purchases each land in one call, and each
// call must stay under 20 ms. Reports the maximum and the 99th percentile.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "ai_bench_world.h"
#include "app/ai_turn.h"
#include "app/logic.h"
#include "app/unit_orders.h"
#include "core/fire.h"
#include "core/logic.h"
#include "core/turnstart.h"
#include "present/draw.h"

namespace {

using namespace ai_bench;

void turn_world() {
    full_world();
    armies();
    game = gamestate::getinstance();
    game->reset();
    global.AI_scroll_divider = 1;
    global.particles = 0;
    reset_ai_turn();
    for (int p = 0; p < 4; ++p) {
        player[p].controller = 1;
        player[p].cash = 4000;
        unitstats[INF].isarmy[0] = unitstats[TANK].isarmy[0] = true;
    }
    // Factories for the others too, so that losses are bought back.
    worldmap.tile[5][5].change_type(4, 2);
    worldmap.tile[5][5].owner = 1;
    worldmap.tile[40][5].change_type(4, 2);
    worldmap.tile[40][5].owner = 2;
    worldmap.tile[5][40].change_type(4, 2);
    worldmap.tile[5][40].owner = 3;
}

// One player's whole turn; the time of each tick-handler call is appended.
void play_turn(int p, std::vector<double>& ms) {
    game->pturn = p;
    game->state = AI_TURN;
    init_logic();
    for (int guard = 0; guard < 200000; ++guard) {
        drawqueue.clear();
        switch (game->state) {
        case UNIT_MOVING: unit_moving(); break;
        case EXPLODING:
            if (do_explodes() == 1) game->state = AI_TURN;
            break;
        case AI_TURN: {
            const auto t0 = std::chrono::steady_clock::now();
            const int r = do_ai(p);
            ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
            if (r / 10 == 3) game->state = EXPLODING;
            if (r % 10 == 1) return;
            break;
        }
        default: game->state = AI_TURN; break;  // a capture's defeat, a finished move
        }
    }
}

void BM_AiTickHandler(benchmark::State& state) {
    turn_world();
    std::vector<double> ms;
    for (auto _ : state)
        for (int p = 0; p < 4; ++p)
            if (player[p].playing) play_turn(p, ms);
    std::sort(ms.begin(), ms.end());
    state.counters["calls"] = double(ms.size());
    state.counters["max_ms"] = ms.empty() ? 0 : ms.back();
    state.counters["p99_ms"] = ms.empty() ? 0 : ms[size_t(double(ms.size() - 1) * 0.99)];
}

BENCHMARK(BM_AiTickHandler)->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return ai_bench::run_benchmarks(argc, argv, "quorvane_ai_turn_bench"); }
