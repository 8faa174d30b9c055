// Frames through the draw queue and the kit in a real 800x600 window, each
// frame timed on its own beside a raw GL clear and swap of the same window in
// the same run: an empty frame, and a full game frame (the 20x18 map view, 200
// tinted unit sprites, the side panel and 40 lines of text) with its parts.
// Each kind's first frame is timed apart from the others.
#include <benchmark/benchmark.h>

#include <allegro.h>
#include <alleggl.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <vector>

#include "core/ostrel.h"
#include "platform/color.h"
#include "present/draw.h"

namespace {

using clock_type = std::chrono::steady_clock;

double ms_since(clock_type::time_point t0) {
    return std::chrono::duration<double, std::milli>(clock_type::now() - t0).count();
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[size_t(double(v.size() - 1) * p)];
}

bool window_up(benchmark::State& state) {
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("no display");
        return false;
    }
    static bool up = ol::Setup::SetupProgram(true, true, true) && ol::Setup::SetupScreen(800, 600, false, 32, 8, 0) &&
                     normal.Load("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 12, 12);
    if (!up) state.SkipWithError("no window or font");
    return up;
}

// The anchor: what any program pays to show a cleared window.
void raw_clear_and_swap() {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    allegro_gl_flip();
    glFinish();
}

struct Sprites {
    std::vector<std::unique_ptr<ol::Bitmap>> tiles, units;
    ol::Bitmap panel{160, 600, ol::Rgba(90, 90, 90, 255)};
    Sprites() {
        for (int i = 0; i < 8; ++i) {
            tiles.emplace_back(new ol::Bitmap(32, 32, ol::Rgba(40 + i * 20, 120, 60, 255)));
            units.emplace_back(new ol::Bitmap(32, 32, ol::Rgba(220, 220, 220, 255)));
        }
    }
};

enum Parts { MAP = 1, UNITS = 2, TEXT = 4, PANEL = 8 };

void queue_frame(Sprites& s, int parts) {
    if (parts & MAP)
        for (int y = 0; y < 18; ++y)
            for (int x = 0; x < 20; ++x) buffer_draw_sprite(s.tiles[size_t((x + y) % 8)].get(), x * 32, y * 32, 1.0f);
    if (parts & UNITS)
        for (int u = 0; u < 200; ++u)
            buffer_rotate_tinted_sprite(s.units[size_t(u % 8)].get(), (u % 20) * 32 + 16, (u / 20) * 32 + 16,
                                        (u * 13) % 255, ol::Rgba(255, 0, 0, 100), 1.0f);
    if (parts & PANEL) buffer_draw_tinted_sprite(&s.panel, 640, 0, ol::Rgba(0, 0, 255, 80), 1.0f);
    if (parts & TEXT)
        for (int l = 0; l < 40; ++l)
            buffer_textout_ex(normal, "Heavy Tank  Health 10  Move 5", 650, 10 + l * 14, makecol(255, 255, 255), 1.0f);
}

// Each iteration shows one raw frame and one kit frame, each waited for.
void BM_Frame(benchmark::State& state) {
    if (!window_up(state)) return;
    ol::Settings::SetOrthographicProjection(800, 600);
    static Sprites sprites;
    const int parts = int(state.range(0));
    std::vector<double> raw, kit;
    // The first frame of a kind compiles the driver's shaders and uploads the
    // glyphs: a one-time cost, reported on its own.
    auto t0 = clock_type::now();
    queue_frame(sprites, parts);
    draw_all(true);
    glFinish();
    state.counters["first_ms"] = ms_since(t0);
    for (auto _ : state) {
        t0 = clock_type::now();
        raw_clear_and_swap();
        raw.push_back(ms_since(t0));
        t0 = clock_type::now();
        queue_frame(sprites, parts);
        draw_all(true);
        glFinish();
        kit.push_back(ms_since(t0));
    }
    const double anchor = percentile(raw, 0.5);
    state.counters["raw_p50_ms"] = anchor;
    state.counters["p50_ms"] = percentile(kit, 0.5);
    state.counters["p99_ms"] = percentile(kit, 0.99);
    state.counters["max_ms"] = percentile(kit, 1.0);
    state.counters["p50_x_raw"] = anchor > 0 ? percentile(kit, 0.5) / anchor : 0;
    state.counters["p99_x_raw"] = anchor > 0 ? percentile(kit, 0.99) / anchor : 0;
    state.counters["over_20ms"] = double(std::count_if(kit.begin(), kit.end(), [](double t) { return t > 20.0; }));
}
// 0: truly empty; 15: the full frame; then each part alone.
BENCHMARK(BM_Frame)
    ->ArgName("parts")
    ->Arg(0)
    ->Arg(MAP | UNITS | TEXT | PANEL)
    ->Arg(MAP)
    ->Arg(UNITS)
    ->Arg(TEXT)
    ->Arg(PANEL)
    ->Iterations(400)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
