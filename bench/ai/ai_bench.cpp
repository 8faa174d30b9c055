// The computer player's costliest steps on a full 50x50 map with four
// players of fifty units: one deliberation in its worst cases, and the
// turn-start threat estimate with all 150 enemy units near the HQ.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>

#include "ai/ai_path.h"
#include "ai_bench_world.h"

namespace {

using namespace ai_bench;

void ponder(benchmark::State& state, int type) {
    full_world();
    armies();
    HQ_threat = true;
    _unit* u = first_of(type);
    worldmap.create_pathmap(0, unitstats[type].movetype, u->tilex, u->tiley);
    const size_t waiting = need_transport.size();
    for (auto _ : state) {
        need_transport.resize(waiting);
        targets.clear();
        benchmark::DoNotOptimize(ponder_action(u));
    }
}

// The weak foot unit near the HQ asks every sturdier unit whether it gets there first.
void BM_PonderInfantryByTheHq(benchmark::State& s) { ponder(s, INF); }
// A ranged unit with nothing in range scans every stand tile, then every enemy.
void BM_PonderArtilleryWithoutTargets(benchmark::State& s) { ponder(s, ARTY); }
// An empty lander weighs a beach for each of 49 waiting units.
void BM_PonderEmptyLander(benchmark::State& s) { ponder(s, LANDER); }

void BM_EnemyThreat(benchmark::State& state) {
    full_world();
    armies();
    for (auto _ : state) benchmark::DoNotOptimize(enemy_threat(0));
}

BENCHMARK(BM_PonderInfantryByTheHq)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PonderArtilleryWithoutTargets)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PonderEmptyLander)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EnemyThreat)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return ai_bench::run_benchmarks(argc, argv, "quorvane_ai_bench"); }
