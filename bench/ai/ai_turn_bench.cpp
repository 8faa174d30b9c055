// Every call of the computer player's tick handler through whole turns of
// four computer players of fifty units on a 50x50 map: the turn set-up,
// path maps, deliberations and purchases each land in one call, and each
// call, with the frame of its tick, must stay under 20 ms. Most calls only
// count down a wait; the percentiles are of the calls that do work (that
// change the world or the path map, or say they took long by zeroing the
// tick counter). With a display each tick's frame is drawn in a real window
// with the game's pictures, and the worst call plus its frame is reported.
#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "ai_bench_world.h"
#include "app/ai_turn.h"
#include "app/logic.h"
#include "app/unit_orders.h"
#include "core/fire.h"
#include "core/logic.h"
#include "core/turnstart.h"
#include "core/worlddigest.h"
#include "present/draw.h"
#include "present/sidebar.h"

namespace {

using namespace ai_bench;

int turn_number = -1;  // whose turn the last call was of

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

using clock_type = std::chrono::steady_clock;

double ms_since(clock_type::time_point t0) {
    return std::chrono::duration<double, std::milli>(clock_type::now() - t0).count();
}

uint64_t steps_checksum() {
    uint64_t h = 1469598103934665603ull;
    for (int x = 0; x < worldmap.l; ++x)
        for (int y = 0; y < worldmap.h; ++y) h = (h ^ uint64_t(uint16_t(worldmap.tile[x][y].step))) * 1099511628211ull;
    return h;
}

// A real window with the game's tiles, unit sprites, panel pictures and font.
bool window_with_pictures() {
    if (!std::getenv("DISPLAY")) return false;
    static bool up = [] {
        if (!ol::Setup::SetupProgram(true, true, true) || !ol::Setup::SetupScreen(800, 600, false, 32, 8, 0))
            return false;
        ol::Settings::SetOrthographicProjection(800, 600);
        const std::string data = QV_SOURCE_DIR "/data/";
        normal.Load((data + "rock.ttf").c_str(), 12, 12, ol::Rgba::BLACK, 0, true);
        med.Load((data + "rock.ttf").c_str(), 13, 14, ol::Rgba::BLACK, 0, true);
        big.Load((data + "rock.ttf").c_str(), 20, 20, ol::Rgba::BLACK, 0, true);
        const std::pair<bitmapdat*, const char*> sets[] = {
            {&glb, "misc"},         {&land, "tiles/land"},       {&buildings, "tiles/buildings"},
            {&river, "tiles/river"}, {&sea, "tiles/sea"},         {&shoal, "tiles/shoal"},
            {&special, "tiles/special"}, {&statbmp, "stats"},      {&mouse, "mouse"}};
        for (const auto& s : sets) s.first->load((data + "graphics/" + s.second).c_str());
        for (int t = 0; t < TYPES; ++t) units[t].load((data + "graphics/units/unit" + std::to_string(t)).c_str());
        create_sidebars();
        return true;
    }();
    return up;
}

struct Calls {
    std::vector<double> work, all, with_frame;
};

// One player's whole turn; the time of each tick-handler call is recorded,
// and with a window the time of the call and its tick's frame.
void play_turn(int p, Calls& calls, bool frames) {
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
            const uint64_t world = world_digest(), steps = steps_checksum();
            const bool new_turn = turn_number != p;
            counter = 1;
            const auto t0 = clock_type::now();
            if (frames) worldmap.draw_tiles(true);
            const int r = do_ai(p);
            const double call = ms_since(t0);
            if (frames) {
                do_sidebar(p, nullptr, true, false);
                draw_all(true);
                glFinish();
                calls.with_frame.push_back(ms_since(t0));
            }
            calls.all.push_back(call);
            if (new_turn || counter == 0 || r != 0 || world_digest() != world || steps_checksum() != steps)
                calls.work.push_back(call);
            turn_number = p;
            if (r / 10 == 3) game->state = EXPLODING;
            if (r % 10 == 1) return;
            break;
        }
        default: game->state = AI_TURN; break;  // a capture's defeat, a finished move
        }
    }
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[size_t(double(v.size() - 1) * p)];
}

void BM_AiTickHandler(benchmark::State& state) {
    const bool frames = window_with_pictures();
    turn_world();
    Calls calls;
    for (auto _ : state)
        for (int p = 0; p < 4; ++p)
            if (player[p].playing) play_turn(p, calls, frames);
    state.counters["calls"] = double(calls.all.size());
    state.counters["working_calls"] = double(calls.work.size());
    state.counters["work_p50_ms"] = percentile(calls.work, 0.5);
    state.counters["work_p99_ms"] = percentile(calls.work, 0.99);
    state.counters["max_ms"] = percentile(calls.all, 1.0);
    state.counters["max_with_frame_ms"] = percentile(calls.with_frame, 1.0);
    state.counters["with_frame_p99_ms"] = percentile(calls.with_frame, 0.99);
}

BENCHMARK(BM_AiTickHandler)->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return ai_bench::run_benchmarks(argc, argv, "quorvane_ai_turn_bench"); }
