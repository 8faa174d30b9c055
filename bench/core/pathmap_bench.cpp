// Path maps on a 50x50 map: the bucket-queue search against the plain
// depth-first relaxation, on open ground and in a maze; and a limited path
// map reaching about 40 tiles, beside the open map's full search.
#include <benchmark/benchmark.h>

#include <chrono>

#include "core/map.h"
#include "core/player.h"

namespace {

void open_field() {
    worldmap.reset();
    worldmap.l = worldmap.h = 50;
    for (int x = 0; x < 50; ++x)
        for (int y = 0; y < 50; ++y) worldmap.tile[x][y].change_type(0, (x * 7 + y * 3) % 5 == 0 ? 2 : 3);
    for (_player& p : player) p.clear_units();
}

// Walls on every fourth column with a gap at alternate ends and a door every
// ninth row: corridors three tiles wide, joined in many places.
void maze() {
    open_field();
    for (int x = 3; x < 50; x += 4)
        for (int y = 0; y < 50; ++y) {
            const int gap = (x / 4) % 2 == 0 ? 48 : 1;
            if (y != gap && y % 9 != 4) worldmap.tile[x][y].change_type(2, 0);
        }
}

void run(benchmark::State& state, void (*world)(), bool fast) {
    world();
    for (auto _ : state) {
        if (fast)
            worldmap.create_pathmap(0, 1, 0, 0, false);
        else
            worldmap.create_pathmap_recursive(0, 1, 0, 0, false);
        benchmark::DoNotOptimize(worldmap.tile[49][49].step);
    }
}

void BM_OpenSearch(benchmark::State& s) { run(s, open_field, true); }
void BM_OpenRelaxation(benchmark::State& s) { run(s, open_field, false); }
void BM_MazeSearch(benchmark::State& s) { run(s, maze, true); }
void BM_MazeRelaxation(benchmark::State& s) { run(s, maze, false); }

// A unit of move type 1 in the middle of the open field with 5 to spend.
void BM_LimitedSearch(benchmark::State& state) {
    open_field();
    const int limit = 5;
    // The anchor, timed in the same run: the full search of the open map.
    const int anchor_runs = 2000;
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < anchor_runs; ++i) {
        worldmap.create_pathmap(0, 1, 0, 0, false);
        benchmark::DoNotOptimize(worldmap.tile[49][49].step);
    }
    const double open_us =
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count() / anchor_runs;
    int k = 0;
    for (auto _ : state) {
        // Two starts in turn, so that each call has the last one's tiles to clear.
        const int x = 24 + (k++ & 1);
        worldmap.create_limited_pathmap(0, 1, x, 25, limit);
        benchmark::DoNotOptimize(worldmap.tile[x][25].step);
    }
    int reached = 0;
    for (int x = 24; x <= 25; ++x) {
        worldmap.create_limited_pathmap(0, 1, x, 25, limit);
        for (int tx = 0; tx < 50; ++tx)
            for (int ty = 0; ty < 50; ++ty) reached += worldmap.tile[tx][ty].step < 999;
    }
    state.counters["tiles_reached"] = reached / 2.0;
    state.counters["open_map_us"] = open_us;
}

BENCHMARK(BM_LimitedSearch)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenSearch)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenRelaxation)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MazeSearch)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MazeRelaxation)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
