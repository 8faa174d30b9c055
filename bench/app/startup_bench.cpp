// Start-up to the first frame, timed from a fresh process: the game's whole
// start (settings, window, fonts, sound, every picture set, the army
// characters) and its first frame, beside a bare GL window's first cleared
// frame, taken in turn in the same run. Each start runs in a child process in
// a folder of its own that sees the game's data, so nothing is carried over.
#include <benchmark/benchmark.h>

#include <GL/gl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <vector>

#include "app/ostrel.h"
#include "core/logic.h"
#include "core/map.h"
#include "core/ostrel.h"
#include "platform/ol.h"
#include "present/draw.h"

namespace {

using clock_type = std::chrono::steady_clock;

// Seconds from before the fork until the child says its first frame is shown; -1 on failure.
double first_frame_seconds(const std::function<bool()>& start) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    const auto t0 = clock_type::now();
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const char ok = start() ? 1 : 0;
        glFinish();
        if (write(fds[1], &ok, 1) != 1) _exit(2);
        _exit(0);
    }
    close(fds[1]);
    char ok = 0;
    const bool said = pid > 0 && read(fds[0], &ok, 1) == 1;
    const double s = std::chrono::duration<double>(clock_type::now() - t0).count();
    close(fds[0]);
    if (pid > 0) waitpid(pid, nullptr, 0);
    return said && ok ? s : -1;
}

bool bare_window() {
    if (!ol::Setup::SetupProgram(true, true, true) || !ol::Setup::SetupScreen(800, 600, false, 32, 8, 0)) return false;
    ol::Canvas::Fill(ol::Rgba(0, 0, 0, 255));
    ol::Canvas::Refresh();
    return true;
}

// What the game's main function does before and in its first tick.
bool game_start() {
    if (init_everything() != "-") return false;
    drawqueue.reserve(500);
    worldmap.reset();
    game = gamestate::getinstance();
    game->reset();
    drawqueue.clear();
    run_screen(SCREEN_INTRO);
    draw_all(true);
    return true;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void BM_StartUp(benchmark::State& state) {
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("no display");
        return;
    }
    std::vector<double> bare, full;
    for (auto _ : state) {
        const double b = first_frame_seconds(bare_window), f = first_frame_seconds(game_start);
        if (b < 0 || f < 0) {
            state.SkipWithError("a start failed");
            return;
        }
        bare.push_back(b);
        full.push_back(f);
    }
    state.counters["bare_window_s"] = median(bare);
    state.counters["game_s"] = median(full);
    state.counters["game_minus_bare_s"] = median(full) - median(bare);
}
BENCHMARK(BM_StartUp)->Iterations(7)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // The game writes its logs where it runs; its data is the repository's.
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / "quorvane_startup_bench";
    fs::create_directories(dir);
    std::error_code ec;
    fs::remove(dir / "data", ec);
    fs::create_directory_symlink(fs::path(QV_SOURCE_DIR) / "data", dir / "data");
    const fs::path was = fs::current_path();
    fs::current_path(dir);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // The folder goes with its logs; removing it leaves the linked data alone.
    fs::current_path(was);
    fs::remove_all(dir, ec);
    return 0;
}
