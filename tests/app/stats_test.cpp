// The information box of the unit under the pointer.
#include "orders_fixture.h"

#include "present/draw_stats.h"

namespace orders {
namespace {

// The texts in the order they were queued, which is the order of the lines in the box.
std::vector<std::string> lines() {
    std::vector<std::string> out;
    for (const drawthing& d : drawqueue)
        if (d.type == DRAW_TEXT) out.push_back(d.str);
    return out;
}

// Without cargo slots the box is 45 high. Two slots make it 75, which is 15 for each, while the
// width stays 110.
TEST_F(Orders, TheBoxGrowsWithTheCargoSlots) {
    _unit* tank = place(0, TANK, 1, 1);
    drawqueue.clear();
    draw_unitstats(tank, 100, 200);
    ASSERT_EQ(queued(DRAW_RECTFILL).size(), 1u);
    EXPECT_EQ(queued(DRAW_RECTFILL)[0].w, 110);
    EXPECT_EQ(queued(DRAW_RECTFILL)[0].h, 45);
    EXPECT_EQ(lines(), (std::vector<std::string>{"Light Tank", "Health: 10.00"}));

    unitstats[APC].loadcapacity = 2;
    _unit* apc = place(0, APC, 2, 1);
    apc->health = 3.47f;
    // Only the second slot is filled: the empty first one must still take a line, shown as "-".
    apc->load[1] = _loadedunit{1, INFANTRY, 4.0f, {}};
    // Emptied first, or index 0 below would be the tank's box.
    drawqueue.clear();
    draw_unitstats(apc, 10, 20);
    const drawthing box = queued(DRAW_RECTFILL)[0];
    EXPECT_EQ(box.x, 10);
    EXPECT_EQ(box.w, 110);
    EXPECT_EQ(box.h, 75);
    EXPECT_EQ(lines(), (std::vector<std::string>{"APC", "Health: 3.47", "-", "Infantry"}));
}

}  // namespace
}  // namespace orders
