// One full game frame through the draw queue and the kit, in a real window:
// the 20x18 map view, 200 tinted unit sprites and a side panel of 40 lines.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "core/ostrel.h"
#include "platform/color.h"
#include "present/draw.h"

namespace {

void BM_FullFrame(benchmark::State& state) {
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("no display");
        return;
    }
    static bool up = ol::Setup::SetupProgram(true, true, true) && ol::Setup::SetupScreen(800, 600, false, 32, 8, 0);
    if (!up || !normal.Load("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 12, 12)) {
        state.SkipWithError("no window or font");
        return;
    }
    ol::Settings::SetOrthographicProjection(800, 600);
    std::vector<std::unique_ptr<ol::Bitmap>> tiles, sprites;
    for (int i = 0; i < 8; ++i) {
        tiles.emplace_back(new ol::Bitmap(32, 32, ol::Rgba(40 + i * 20, 120, 60, 255)));
        sprites.emplace_back(new ol::Bitmap(32, 32, ol::Rgba(220, 220, 220, 255)));
    }
    ol::Bitmap panel(160, 600, ol::Rgba(90, 90, 90, 255));
    const int parts = int(state.range(0));
    for (auto _ : state) {
        if (parts & 1)
        for (int y = 0; y < 18; ++y)
            for (int x = 0; x < 20; ++x) buffer_draw_sprite(tiles[size_t((x + y) % 8)].get(), x * 32, y * 32, 1.0f);
        if (parts & 2)
        for (int u = 0; u < 200; ++u)
            buffer_rotate_tinted_sprite(sprites[size_t(u % 8)].get(), (u % 20) * 32 + 16, (u / 20) * 32 + 16,
                                        (u * 13) % 255, ol::Rgba(255, 0, 0, 100), 1.0f);
        buffer_draw_tinted_sprite(&panel, 640, 0, ol::Rgba(0, 0, 255, 80), 1.0f);
        if (parts & 4)
        for (int l = 0; l < 40; ++l)
            buffer_textout_ex(normal, "Heavy Tank  Health 10  Move 5", 650, 10 + l * 14, makecol(255, 255, 255), 1.0f);
        draw_all(true);
    }
}
BENCHMARK(BM_FullFrame)->Arg(7)->Arg(0)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
