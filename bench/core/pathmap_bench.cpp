// Path maps on a 50x50 map: the bucket-queue search against the plain
// depth-first relaxation, on open ground and in a maze.
#include <benchmark/benchmark.h>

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

BENCHMARK(BM_OpenSearch)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenRelaxation)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MazeSearch)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MazeRelaxation)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
