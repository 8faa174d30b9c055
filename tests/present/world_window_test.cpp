// A shipped map with the shipped pictures, drawn in a real window under Xvfb.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "core/logic.h"
#include "core/map.h"
#include "core/ostrel.h"
#include "core/player.h"
#include "platform/alleg.h"
#include "platform/color.h"
#include "platform/input.h"
#include "platform/ol.h"
#include "present/draw.h"
#include "present/draw_map.h"
#include "present/minimap.h"
#include "testdir.h"
#include "require_all.h"

namespace fs = std::filesystem;

namespace {

TEST(WorldWindow, ShippedMapDraws) {
    // Opening the window needs a display, so this has to come before any setup.
    if (!std::getenv("DISPLAY")) QV_SKIP_OR_FAIL("no display");
    const fs::path root = QV_SOURCE_DIR;
    TempDir dir;
    ASSERT_TRUE(ol::Setup::SetupProgram(true, true, true));
    ASSERT_TRUE(ol::Setup::SetupScreen(800, 600, false, 32, 8, 0));
    ol::Settings::SetOrthographicProjection(800, 600);
    global.screen_width = 800;
    global.screen_height = 600;
    fs::create_directories("data");
    // The settings are read from a copy, so anything written back to them leaves the source tree
    // alone.
    fs::copy_file(root / "data/ostrel.ini", "data/ostrel.ini");
    alleg::set_config_file("data/ostrel.ini");
    load_army_settings();
    load_unit_settings();
    struct Set {
        bitmapdat* set;
        const char* folder;
    };
    // The same table loads the sets here and destroys them at the end, so a set added to it is
    // also released.
    const Set sets[] = {{&glb, "misc"},       {&land, "tiles/land"},     {&buildings, "tiles/buildings"},
                        {&river, "tiles/river"}, {&sea, "tiles/sea"},     {&shoal, "tiles/shoal"},
                        {&special, "tiles/special"}};
    for (const Set& s : sets) s.set->load((root / "data/graphics" / s.folder).string().c_str());
    init_tile_animations();
    for (int i = 0; i < NUM_UNITS; ++i)
        units[i].load((root / "data/graphics/units" / ("unit" + std::to_string(i))).string().c_str());
    // Stops here if the land pictures didn't load, rather than failing later on missing colours.
    ASSERT_GT(land.size, 3);

    ASSERT_TRUE(load_map("Ford", (root / "maps/Ford.map").string().c_str(), true));
    // Four players share three colours, so player 3 gets the same one as player 0.
    for (int p = 0; p < 4; ++p) player[p].tintcolor = player_color(p % 3, 0);
    game = gamestate::getinstance();
    input::use_script(true);

    drawqueue.clear();
    worldmap.draw_tiles(true);
    minimap.create(false);
    minimap.time = 60;  // between blinks: no unit dots
    minimap.draw(false, 640, 0, true, false);
    draw_all(false);

    ol::Bitmap shot(800, 600);
    // Copied after draw_all(), so the pixels checked below are those that reached the window.
    shot.CopyFromScreen(0, 0);
    int ground = 0;
    // The map view is 640 by 576 pixels. A step of 7 doesn't divide the 32-pixel tiles, so samples
    // fall on different spots within them: 92 across by 83 down, 7636 in all, of which more than
    // 6642 must be ground.
    for (int y = 0; y < 576; y += 7)
        for (int x = 0; x < 640; x += 7) {
            // The mask drops the alpha byte, leaving the colour alone to compare.
            const uint32_t c = shot.GetPixel(x, y) & 0xffffff;
            if (c != 0 && c != uint32_t(makecol(0, 50, 0))) ++ground;
        }
    EXPECT_GT(ground, 90 * 82 * 9 / 10) << "the map covers the view";
    // The minimap's pictures of Ford's plain (1, 1), trees (6, 2) and mountains
    // (8, 6): the centre of 3 by 3 pixels in the centred image, clear of the view
    // rectangle along the image's edge.
    ASSERT_TRUE(worldmap.tile[1][1].same_type(0, 3));
    // The tile types are checked first, so that a wrong colour below points to the minimap and not
    // to the map.
    ASSERT_TRUE(worldmap.tile[6][2].same_type(0, 2));
    ASSERT_TRUE(worldmap.tile[8][6].same_type(0, 4));
    // The image starts at (640 + 45, 48), and a tile's centre is three times its coordinate plus
    // 1: tile (6, 2) gives 19 and 7, tile (8, 6) gives 25 and 19.
    EXPECT_EQ(shot.GetPixel(640 + 45 + 4, 48 + 4) & 0xffffff, 0x00ff00u);
    EXPECT_EQ(shot.GetPixel(640 + 45 + 19, 48 + 7) & 0xffffff, 0x006400u);
    EXPECT_EQ(shot.GetPixel(640 + 45 + 25, 48 + 19) & 0xffffff, 0xbeb414u);

    minimap.destroy();
    for (const Set& s : sets) s.set->destroy();
    for (bitmapdat& set : units) set.destroy();
    // Scripted input is global state and would carry over into later tests in the same program.
    input::use_script(false);
}

}  // namespace
