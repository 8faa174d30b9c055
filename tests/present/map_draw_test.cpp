// Tiles and the view, drawn into the draw queue.
#include "drawn_world.h"
#include "present/draw_map.h"
#include "core/mapunit.h"

namespace world {
namespace {

class MapDraw : public DrawnWorld {};

// An owner is stored only on a building, which is type 4 here, and an owner number out of range,
// such as 7, leaves it unowned. Changing the type keeps the stored owner, so owned_by must look at
// the type as well: the former building still holds owner 1 but belongs to nobody.
TEST_F(MapDraw, TileOperations) {
    _tile t;
    t.reset();
    EXPECT_EQ(t.oldset, -1);
    t.change_owner(2);
    EXPECT_EQ(t.owner, -1) << "land keeps its owner value";
    t.change_type(4, 2);
    t.change_owner(2);
    EXPECT_TRUE(t.owned_by(2));
    EXPECT_TRUE(t.is_unit_producing());
    EXPECT_EQ(t.building_type(), 2);
    t.change_owner(7);
    EXPECT_EQ(t.owner, -1);
    t.change_owner(1);
    t.change_type(0, 3);
    EXPECT_EQ(t.owner, 1);
    EXPECT_FALSE(t.owned_by(1));
    EXPECT_EQ(t.building_type(), -1);
    t.change_to_city();
    // The one-argument form packs type and number as type * 100 + number, so 401 is the same tile
    // as (4, 1).
    EXPECT_TRUE(t.same_type(401));
    EXPECT_TRUE(t.same_type(4, 1));
    EXPECT_FALSE(t.is_unit_producing());

    // A unit reference is player * 100 + slot, so player 2 with slot 5 is 205. A reference of 0 is
    // valid, as player 0's first slot, so "no unit" has to be -1, and a -1 in either part gives
    // it.
    const struct { int p, n, ref; } refs[] = {{-1, 5, -1}, {2, -1, -1}, {2, 5, 205}, {0, 0, 0}};
    for (auto r : refs) {
        t.set_unit(r.p, r.n);
        EXPECT_EQ(t.unit_here(), r.ref) << r.p << "," << r.n;
    }
    // The column equal to the map's width is already outside; the last valid one is l - 1.
    EXPECT_FALSE(worldmap.in_bounds(worldmap.l, 0));
    EXPECT_TRUE(worldmap.in_bounds(0, 0));
}

// The last two numbers count columns and rows, so this pass covers tiles (1, 1) and (2, 1). The
// building is 48 high and starts at 16, so that its bottom meets the tile's at 64, with land
// queued first to show behind it.
TEST_F(MapDraw, GroundStandsOnTheTileBottomAndBuildingsGetLandBelow) {
    worldmap.tile[1][1].change_type(2, 3);
    worldmap.tile[2][1].change_type(4, 2);  // unowned factory, 48 high
    worldmap.draw_tiles(1, 1, 2, 1, false);
    ASSERT_EQ(drawqueue.size(), 3u);
    EXPECT_EQ(drawqueue[0].type, DRAW_SPRITE);
    EXPECT_EQ(drawqueue[0].bmp, sea.b[3]);
    EXPECT_EQ(drawqueue[0].x, 32);
    EXPECT_EQ(drawqueue[0].y, 32);
    EXPECT_EQ(drawqueue[1].bmp, land.b[3]);
    EXPECT_EQ(drawqueue[1].x, 64);
    EXPECT_EQ(drawqueue[2].bmp, buildings.b[2]);
    EXPECT_EQ(drawqueue[2].type, DRAW_SPRITE) << "an unowned building is not tinted";
    EXPECT_EQ(drawqueue[2].y, 32 + 32 - 48);
}

// A view shifted right by 8 pixels uncovers a strip at its left edge. The column before scroll_x
// fills it: drawn at -24 and 32 wide, it reaches to 8.
TEST_F(MapDraw, ViewCoversPartlyVisibleTilesAndOnlyTheMap) {
    worldmap.scroll_x = 1;
    worldmap.offset_x = 8;
    worldmap.draw_tiles(false);
    ASSERT_FALSE(drawqueue.empty());
    EXPECT_EQ(drawqueue[0].type, DRAW_RECTFILL);
    EXPECT_EQ(drawqueue[0].color, makecol(0, 50, 0));
    // 21 columns (0..20, the map is 20 wide) by 18 rows: the extra row above is off the map.
    EXPECT_EQ(drawqueue.size(), 1u + 20 * 18);
    EXPECT_EQ(drawqueue[1].x, -32 + 8) << "column scroll_x - 1 is drawn left of the view";
}

// The entry names tile type 1, number 5, with three pictures side by side in a strip of 96 pixels.
// At 0.5 a draw each picture lasts two draws, except that picture 0 gets one on the first pass;
// the source x is the picture's number times 32.
TEST_F(MapDraw, AnimatedTileStepsThroughItsStripAndWraps) {
    ol::Bitmap strip(96, 32, ol::Rgba(0, 0, 255, 255));
    ol::Bitmap* old = river.b[5];
    river.b[5] = &strip;
    animated_tiles = {animtiles{1, 5, 3, 0.5f}};
    _tile& t = worldmap.tile[0][0];
    t.change_type(1, 5);
    std::vector<int> sources;
    for (int i = 0; i < 7; ++i) {
        drawqueue.clear();
        t.draw(10, 20);
        ASSERT_EQ(drawqueue.size(), 1u);
        const drawthing& d = drawqueue[0];
        EXPECT_EQ(d.type, DRAW_CLIPPED);
        EXPECT_EQ(d.bmp, &strip);
        EXPECT_EQ(d.w, 32);
        EXPECT_EQ(d.h, 32);
        EXPECT_EQ(d.x, 10);
        EXPECT_EQ(d.y, 20);
        sources.push_back(d.cx);
    }
    EXPECT_EQ(sources, (std::vector<int>{0, 32, 32, 64, 64, 0, 0}));
    // A changed tile looks itself up again and starts at frame 0.
    t.change_type(1, 4);
    drawqueue.clear();
    t.draw(0, 0);
    EXPECT_EQ(t.animated, -1);
    EXPECT_EQ(drawqueue[0].type, DRAW_SPRITE);
    // The river pictures are shared and the strip is local to this test, so the old pointer must
    // go back before the strip is destroyed.
    river.b[5] = old;
    animated_tiles.clear();
}

TEST_F(MapDraw, OwnedBuildingsAreTintedAndHQsGlow) {
    worldmap.tile[0][0].change_type(4, 3);
    worldmap.tile[0][0].change_owner(1);
    worldmap.tile[1][0].change_type(4, 0);
    worldmap.tile[1][0].change_owner(2);
    // The glow moves once at the start of the pass, so the HQ is already drawn with 104 and not
    // 100: its tint is mixed about 0.41 of the way to white. The other owned building keeps the
    // plain player colour.
    HQglow = 100;
    HQglowdir = 4;
    worldmap.draw_tiles(0, 0, 2, 1, false);
    EXPECT_EQ(HQglow, 104);
    auto tinted = queued(DRAW_TINTED);
    ASSERT_EQ(tinted.size(), 2u);
    EXPECT_EQ(tinted[0].bmp, buildings.b[3]);
    EXPECT_EQ(tinted[0].y, 0) << "owned buildings stand at the tile top";
    EXPECT_EQ(tinted[0].colors[0], ol::Rgba(player[1].tintcolor, 150));
    const ol::Rgba glow = ol::Rgba(player[2].tintcolor, 150).MixWith(ol::Rgba(255, 255, 255, 255), 104 / 255.0f);
    EXPECT_EQ(tinted[1].bmp, buildings.b[0]);
    EXPECT_EQ(tinted[1].x, 32);
    EXPECT_EQ(tinted[1].colors[0], glow);
}

// Even a pass over no tiles moves the glow. From 0 it is 4 * (i + 1) after pass i, so pass 36
// gives 148; the next would be 152, is held at 150 and turns the direction round. At the bottom, 2
// - 4 is held at 0 in the same way.
TEST_F(MapDraw, HQGlowBouncesBetweenItsLimits) {
    HQglow = 0;
    HQglowdir = 4;
    std::vector<int> seen;
    for (int i = 0; i < 40; ++i) {
        worldmap.draw_tiles(0, 0, 0, 0, false);
        seen.push_back(HQglow);
    }
    EXPECT_EQ(seen[36], 148);
    EXPECT_EQ(seen[37], 150);
    EXPECT_EQ(seen[38], 146);
    HQglow = 2;
    HQglowdir = -4;
    worldmap.draw_tiles(0, 0, 0, 0, false);
    EXPECT_EQ(HQglow, 0);
    worldmap.draw_tiles(0, 0, 0, 0, false);
    EXPECT_EQ(HQglow, 4);
}

// The fire is a second sprite over the ground, at 0.7 opacity. Smoke appears on some draws but not
// on all of them, so the test only requires it at least once and fewer than 16 times.
TEST_F(MapDraw, FireBurnsOverTheTileAndSmokes) {
    _tile& t = worldmap.tile[3][2];
    t.change_type(0, 2);
    t.burning = true;
    std::vector<int> frames;
    int smoke = 0;
    for (int i = 0; i < 16; ++i) {
        drawqueue.clear();
        size_t before = p_effects.size();
        t.draw(96, 64);
        ASSERT_EQ(drawqueue.size(), 2u);
        const drawthing& f = drawqueue[1];
        EXPECT_FLOAT_EQ(f.alpha, 0.7f);
        EXPECT_EQ(f.x, 96);
        frames.push_back(picture_of(glb, f.bmp));
        if (p_effects.size() > before) {
            ++smoke;
            const _particle& p = p_effects.front();
            EXPECT_EQ(p.type, 11);
            // Smoke starts near the middle of the tile in map pixels, from 6 before it to 5 after
            // it: 106 to 117 across and 74 to 85 down.
            EXPECT_GE(p.x, 3 * 32 + 16 - 6);
            EXPECT_LE(p.x, 3 * 32 + 16 + 5);
            EXPECT_GE(p.y, 2 * 32 + 16 - 6);
            EXPECT_LE(p.y, 2 * 32 + 16 + 5);
        }
    }
    EXPECT_EQ(frames[0], 29);
    EXPECT_EQ(frames[7], 30);
    EXPECT_EQ(frames[12], 31);
    // The exact draw on which the fire starts over is left open. The search skips the remaining
    // draws of picture 31 and checks which one follows.
    size_t wrap = 13;
    while (wrap < frames.size() && frames[wrap] == 31) ++wrap;
    ASSERT_LT(wrap, frames.size());
    EXPECT_EQ(frames[wrap], 29) << "the fire loops after three pictures";
    EXPECT_GT(smoke, 0);
    EXPECT_LT(smoke, 16);
}

// The marker pictures (42 movable, 43 under the pointer) of one pass over the first row.
static std::vector<int> markers_of_row() {
    // Passing true draws the units as well. The markers come back in drawing order, which for this
    // row is left to right, so a test can tell which tank each belongs to.
    drawqueue.clear();
    worldmap.draw_tiles(0, 0, 3, 1, true);
    std::vector<int> markers;
    for (const drawthing& d : drawqueue)
        if (d.type == DRAW_SPRITE && d.bmp != land.b[3]) {
            for (int i : {42, 43})
                if (d.bmp == glb.b[size_t(i)]) markers.push_back(i);
        }
    return markers;
}

TEST_F(MapDraw, UnitsComeAfterAllGroundWithTheirMarkers) {
    player[0].create_unit(TANK, 0, 0, 0);
    player[0].create_unit(TANK, 1, 0, 0);
    player[1].create_unit(TANK, 2, 0, 1);
    player[0].ready_units();
    player[1].ready_units();
    game->pturn = 0;
    input::set_mouse(1 * 32 + 5, 5, 0);  // over the second tank
    // On player 0's turn the first tank gets 42 and the one under the pointer gets 43 in its
    // place, not in addition. Player 1's tank gets neither, although it is ready too.
    EXPECT_EQ(markers_of_row(), (std::vector<int>{42, 43}));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(drawqueue[size_t(i)].bmp, land.b[3]) << "all ground first";
    EXPECT_EQ(queued(DRAW_ROTATED_TINTED).size(), 3u);

    // A unit that has moved loses its marker.
    player[0].unit[0].canmove = false;
    EXPECT_EQ(markers_of_row(), (std::vector<int>{43}));

    // On a computer player's turn only the movable unit under the pointer is marked.
    game->pturn = 1;
    player[1].controller = 1;
    EXPECT_TRUE(markers_of_row().empty());
    input::set_mouse(2 * 32 + 5, 5, 0);
    EXPECT_EQ(markers_of_row(), (std::vector<int>{43}));
    // The pointer left of a scrolled view's offset is over the column before.
    worldmap.offset_x = 10;
    input::set_mouse(5, 5, 0);
    EXPECT_TRUE(markers_of_row().empty());
}

// Killing a unit does not take it off its tile at once, so drawing goes by the tile's reference
// and not by whether the unit is in play. While a computer unit is animating or a teleport is
// running, such a unit is left out.
TEST_F(MapDraw, UnitsOutOfPlayStillDrawExceptDuringTeleports) {
    const int s = player[0].create_unit(TANK, 4, 4, 0);
    player[0].unit[s].kill();
    ASSERT_EQ(worldmap.tile[4][4].unit, s) << "the tile names the unit until its explosion is over";
    worldmap.tile[4][4].draw_unit(0, 0);
    EXPECT_EQ(queued(DRAW_ROTATED_TINTED).size(), 1u);
    drawqueue.clear();
    ai_unit_animating = true;
    worldmap.tile[4][4].draw_unit(0, 0);
    EXPECT_TRUE(drawqueue.empty());
    ai_unit_animating = false;
    game->state = TELEPORT_ANIMATION;
    worldmap.tile[4][4].draw_unit(0, 0);
    EXPECT_TRUE(drawqueue.empty());
    // A reference to no slot draws nothing.
    worldmap.tile[5][5].unit = 977;
    worldmap.tile[5][5].draw_unit(0, 0);
    EXPECT_TRUE(drawqueue.empty());
}

// The switch is global and applies to the unit's sprite as it is queued, so the tint stays and
// only the opacity falls to 0.3.
TEST_F(MapDraw, TranslucentUnitsAreDrawnFaint) {
    player[0].create_unit(TANK, 0, 0, 0);
    translucent_units = true;
    worldmap.tile[0][0].draw_unit(0, 0);
    auto u = queued(DRAW_ROTATED_TINTED);
    ASSERT_EQ(u.size(), 1u);
    EXPECT_FLOAT_EQ(u[0].alpha, 0.3f);
}

// The editor's table of starting units.
class StartingUnitLooks : public DrawnWorld {
protected:
    void SetUp() override {
        DrawnWorld::SetUp();
        // The table of starting units is shared between tests, and leftover entries would add
        // sprites to the counts below.
        clear_all_units();
    }
};

TEST_F(StartingUnitLooks, DrawnInTheViewWithEditorColours) {
    new_unit(2, 3, TANK, 1, 0);
    new_unit(25, 3, APC, 2, 0);  // right of the view
    new_unit(21, 19, APC, 2, 0);
    // The view starts at column 5, row 2. The tank at column 2 is left of it, and column 25 is 20
    // columns in, just past the right edge; the unit at (21, 19) lands at pixel (512, 544).
    draw_units(5, 2);
    auto sprites = queued(DRAW_TINTED);
    ASSERT_EQ(sprites.size(), 1u);
    EXPECT_EQ(sprites[0].x, (21 - 5) * 32);
    EXPECT_EQ(sprites[0].y, (19 - 2) * 32);
    EXPECT_EQ(sprites[0].colors[0], ol::Rgba(makecol(0, 200, 0), 150));
    EXPECT_EQ(sprites[0].bmp, units[APC].b[0]);
    drawqueue.clear();
    // From the map's corner the picture is reversed: the tank at (2, 3) is in view and both APCs
    // are too far right. Its blue is player 1's editor colour, as green is player 2's.
    draw_units(0, 0);
    sprites = queued(DRAW_TINTED);
    ASSERT_EQ(sprites.size(), 1u);
    EXPECT_EQ(sprites[0].colors[0], ol::Rgba(makecol(0, 0, 255), 150));
}

}  // namespace
}  // namespace world
