// Selecting, moving, boarding, merging and capturing with the mouse; the
// Mechanic's takeover, unloading and teleporting states; the command bodies.
#include "orders_fixture.h"

#include "app/logic.h"
#include "net/networking.h"
#include "net/netcodec.h"

namespace orders {
namespace {

// The two refused clicks come first because a successful selection changes the state the later
// clicks would meet. The spent tank and player 1's tank must both leave the state and the null
// selection as they were.
TEST_F(Orders, AClickSelectsAReadyOwnUnitOnly) {
    _unit* tank = place(0, TANK, 3, 3);
    _unit* tired = place(0, TANK, 5, 3);
    tired->ready = 0;
    place(1, TANK, 7, 3);
    click(5, 3, nothing_happening);
    click(7, 3, nothing_happening);
    EXPECT_EQ(game->state, NOTHING_HAPPENING);
    EXPECT_EQ(game->unitselected, nullptr);
    click(3, 3, nothing_happening);
    EXPECT_EQ(game->state, UNIT_SELECTED);
    EXPECT_EQ(game->unitselected, tank);
    // Selecting also builds the path map from the unit's tile: step 0 at (3,3), step 1 next door,
    // with the limit set one above the unit's move.
    EXPECT_EQ(worldmap.pathmap_limit, tank->move + 1);
    EXPECT_EQ(worldmap.tile[3][3].step, 0);
    EXPECT_EQ(worldmap.tile[4][3].step, 1);
}

TEST_F(Orders, HoveringShowsTheUnitsBoxAndTheRightButtonPreviews) {
    place(1, TANK, 7, 3);
    hover(7, 3, nothing_happening);
    bool named = false;
    // The hover helper empties the draw queue just before calling the handler, so this text comes
    // from that single tick.
    for (const drawthing& d : queued(DRAW_TEXT)) named = named || d.str == "Light Tank";
    EXPECT_TRUE(named);
    // Over an empty tile the right button makes units translucent for as long as it is held, so
    // the tick with no button must turn it off again.
    hover(2, 2, nothing_happening, 2);
    EXPECT_TRUE(translucent_units);
    hover(2, 2, nothing_happening, 0);
    EXPECT_FALSE(translucent_units);
    hover(7, 3, nothing_happening, 2);
    EXPECT_EQ(worldmap.tile[8][3].step, 1) << "the hovered unit's path map";
    EXPECT_FALSE(queued(DRAW_RECTFILL).empty());
}

TEST_F(Orders, AClickOnAnOwnFactoryOpensItsBuildMenu) {
    worldmap.tile[4][4].change_type(4, 3);
    worldmap.tile[4][4].owner = 0;
    // The pointer shape is checked with a plain hover, since the click that follows leaves this
    // state for the build menu.
    hover(4, 4, nothing_happening);
    EXPECT_EQ(mousetype, 1);
    click(4, 4, nothing_happening);
    EXPECT_EQ(game->state, IN_UNIT_BUILD_MENU);
    // The 3 is the second argument given to change_type above, carried through to the menu
    // together with the tile's position.
    EXPECT_EQ(game->build_menu_factory_type, 3);
    EXPECT_EQ(game->build_menu_factory_tile.x, 4);
}

TEST_F(Orders, TracingARouteAndMovingAlongIt) {
    _unit* tank = place(0, TANK, 3, 3);
    click(3, 3, nothing_happening);
    walk_to(6, 4);
    // The route is a list of directions: 1 is a step right and 2 a step down, so (3,3) to (6,4) is
    // three 1s and one 2.
    EXPECT_EQ(movelist, (std::vector<int>{1, 1, 1, 2}));
    EXPECT_EQ(queued(DRAW_RECTFILL).size() >= 5u, true) << "reachable tiles and the route";
    hover(3, 3, unit_selected);
    EXPECT_TRUE(movelist.empty()) << "back on its own tile";
    walk_to(6, 4);
    // The click ticks unit_selected twice. The move itself is played out by run_move, which ticks
    // unit_moving until the state changes, for at most 1000 ticks.
    click(6, 4, unit_selected);
    ASSERT_EQ(game->state, UNIT_MOVING);
    // The right to move is spent when the move starts, not on arrival, so it is checked before
    // run_move.
    EXPECT_FALSE(tank->canmove);
    run_move();
    EXPECT_EQ(tank->tilex, 6);
    EXPECT_EQ(tank->tiley, 4);
    EXPECT_EQ(game->state, UNIT_SELECTED) << "a direct attacker may still attack";
    EXPECT_TRUE(world_invariant());
}

TEST_F(Orders, AJumpOrALoopTakesTheBestPath) {
    place(0, TANK, 3, 3);
    click(3, 3, nothing_happening);
    release();
    unit_selected();
    hover(3, 3, unit_selected);  // the route starts from the unit's tile
    hover(6, 6, unit_selected);
    // The pointer jumps from (3,3) to (6,6) without crossing the tiles between. The route is
    // filled in with a shortest path of 3 + 3 = 6.
    EXPECT_EQ(list_distance(game->unitselected), 6);
    EXPECT_FALSE(move_overlap(game->unitselected));
    walk_to(5, 3);
    // The pointer goes down, left and up from (5,3), closing a loop at (4,3). That tile is one
    // step from the unit, so the whole detour collapses to a single 1.
    hover(5, 4, unit_selected);
    hover(4, 4, unit_selected);
    hover(4, 3, unit_selected);  // onto a tile the route entered before
    EXPECT_EQ(movelist, (std::vector<int>{1}));
    // Out of reach: the route stays.
    hover(15, 3, unit_selected);
    EXPECT_EQ(movelist, (std::vector<int>{1}));
}

TEST_F(Orders, ARangedUnitIsSpentByMoving) {
    _unit* art = place(0, ARTILLERY, 3, 3);
    click(3, 3, nothing_happening);
    walk_to(4, 3);
    click(4, 3, unit_selected);
    run_move();
    // Unlike the tank, which stays selected after its move, this unit ends with ready at 0 and the
    // selection closed.
    EXPECT_EQ(art->ready, 0);
    EXPECT_EQ(game->state, NOTHING_HAPPENING);
}

TEST_F(Orders, RefusedClicksDeselect) {
    place(0, TANK, 3, 3);
    place(2, TANK, 4, 4);
    // Sharing a team number is what makes player 2 an ally here.
    player[2].team = player[0].team;
    const struct {
        const char* what;
        int x, y, button;
    } cases[] = {{"its own tile", 3, 3, 1}, {"beyond its range", 17, 3, 1}, {"an ally's unit", 4, 4, 1},
                 {"a right click", 5, 3, 2}};
    for (const auto& c : cases) {
        // Each case starts from the idle state. The tank must still stand on (3,3) for the next
        // selection, which holds as long as every refused click leaves it unmoved.
        game->state = NOTHING_HAPPENING;
        click(3, 3, nothing_happening);
        ASSERT_EQ(game->state, UNIT_SELECTED) << c.what;
        // A valid one-step route exists before each click, so a refusal comes from the click
        // itself and not from having no route.
        walk_to(4, 3);
        click(c.x, c.y, unit_selected, c.button);
        EXPECT_EQ(game->state, NOTHING_HAPPENING) << c.what;
        EXPECT_EQ(game->unitselected, nullptr) << c.what;
    }
}

TEST_F(Orders, ARouteThatEndsElsewhereIsNotTaken) {
    _unit* inf = place(0, INFANTRY, 3, 3);
    _unit* apc = place(0, APC, 12, 3);
    click(3, 3, nothing_happening);
    walk_to(5, 3);
    // The transport is out of reach: the route stays at (5,3), the click is on (12,3).
    click(12, 3, unit_selected);
    // The click drops the selection instead of walking to the end of the old route, so the
    // infantry stays at column 3 and the transport stays empty.
    EXPECT_EQ(game->state, NOTHING_HAPPENING);
    EXPECT_EQ(inf->tilex, 3);
    EXPECT_EQ(apc->load[0].loaded, 0);
}

TEST_F(Orders, MovingOntoAnOwnTransportBoardsIt) {
    _unit* inf = place(0, INFANTRY, 3, 3);
    _unit* apc = place(0, APC, 5, 3);
    click(3, 3, nothing_happening);
    walk_to(5, 3);
    click(5, 3, unit_selected);
    run_move();
    // The fixture gives the APC a capacity of one, so the passenger goes into slot 0. It then
    // stops existing as a unit of its own, and the tile keeps the transport's number.
    EXPECT_EQ(apc->load[0].loaded, 1);
    EXPECT_EQ(inf->exists, 0);
    EXPECT_EQ(worldmap.tile[5][3].unit, apc->number);
    EXPECT_EQ(game->state, NOTHING_HAPPENING);
    EXPECT_TRUE(world_invariant());
}

TEST_F(Orders, DamagedUnitsOfOneTypeMergeOnArrival) {
    _unit* a = place(0, TANK, 3, 3);
    _unit* b = place(0, TANK, 5, 3);
    a->health = 6;
    b->health = 7;
    click(3, 3, nothing_happening);
    walk_to(5, 3);
    bool hint = false;
    // The hint is read from the last tick of walk_to, when the pointer rests on the tank at (5,3).
    for (const drawthing& d : queued(DRAW_TEXT)) hint = hint || d.str == "MERGE";
    EXPECT_TRUE(hint);
    click(5, 3, unit_selected);
    run_move();
    // 6 + 7 = 13 is held at the full 10, leaving 3 points over. The moving tank survives and the
    // one it joined is removed.
    EXPECT_FLOAT_EQ(a->health, 10);
    EXPECT_EQ(player[0].cash, 210);
    EXPECT_EQ(b->exists, 0);
    EXPECT_EQ(game->state, UNIT_SELECTED);
    EXPECT_TRUE(world_invariant());
}

TEST_F(Orders, CapturingAFactoryKeepsTheUnitSelectedAndAnHQDoesNot) {
    worldmap.tile[5][3].change_type(4, 2);
    worldmap.tile[5][3].owner = 1;
    worldmap.tile[3][5].change_type(4, 0);
    worldmap.tile[3][5].owner = 1;
    _unit* inf = place(0, INFANTRY, 3, 3);
    click(3, 3, nothing_happening);
    walk_to(5, 3);
    click(5, 3, unit_selected);
    run_move();
    EXPECT_EQ(worldmap.tile[5][3].owner, 0);
    EXPECT_EQ(game->state, UNIT_SELECTED);

    inf->tilex = 3;  // back beside the HQ
    inf->set_tiles(3, 4);
    // The first move used this up and left the unit selected, so both the flag and the state are
    // put back before the second capture.
    inf->canmove = true;
    game->state = NOTHING_HAPPENING;
    click(3, 4, nothing_happening);
    walk_to(3, 5);
    click(3, 5, unit_selected);
    run_move();
    // Taking the HQ puts its owner out of the game and clears the selection, where the factory
    // capture left the unit selected.
    EXPECT_FALSE(player[1].playing);
    EXPECT_EQ(game->unitselected, nullptr);
    EXPECT_EQ(game->state, NOTHING_HAPPENING);
}

TEST_F(Orders, AClientSendsItsMoveAndWaits) {
    global.netgame = true;
    net.server = false;
    _unit* tank = place(0, TANK, 3, 3);
    click(3, 3, nothing_happening);
    walk_to(5, 3);
    click(5, 3, unit_selected);
    // A client does not carry out the move itself: it drops the selection and waits, with the tank
    // still on its tile and still able to move.
    EXPECT_EQ(game->state, NET_WAITING_FOR_RESPONSE);
    EXPECT_EQ(game->unitselected, nullptr);
    EXPECT_TRUE(tank->canmove);
    EXPECT_EQ(tank->tilex, 3);
    // The flag is global and outlives the test, so it is cleared before teardown ticks the input
    // again.
    global.netgame = false;
}

// Widens the bytes to ints so that a message can be compared with a plain list of numbers.
std::vector<int> bytes(const CvBytes& b) {
    std::vector<int> out;
    for (long i = 0; i < long(b.size()); ++i) out.push_back(b.getByte(i));
    return out;
}

// One buffer serves all the calls, so each pack function must start it afresh: no expected list
// holds bytes of the message before.
TEST_F(Orders, CommandBodiesByteForByte) {
    CvBytes m;
    pack_moveunit(m, NET_MOVEUNIT, 3, 4, {1, 1, 2, 3, 4});
    // The command number comes first, then x, y, the route's length and its steps. An empty route
    // still writes its length, as the 0 in the next case shows.
    EXPECT_EQ(bytes(m), (std::vector<int>{32, 3, 4, 5, 1, 1, 2, 3, 4}));
    pack_moveunit(m, NET_CLIENT_MOVEUNIT, 49, 0, {});
    EXPECT_EQ(bytes(m), (std::vector<int>{42, 49, 0, 0}));
    pack_attack(m, 1, 2, 3, 4);
    EXPECT_EQ(bytes(m), (std::vector<int>{48, 1, 2, 3, 4}));
    pack_slot_command(m, NET_MECHANIC_CAPTURE, 2, 17, 5, 6);
    EXPECT_EQ(bytes(m), (std::vector<int>{35, 2, 17, 5, 6}));
    pack_slot_command(m, NET_CLIENT_MECHCAP, -1, 17, 5, 6);
    // A first value of -1 leaves that byte out, so the client's form is one byte shorter than the
    // one above.
    EXPECT_EQ(bytes(m), (std::vector<int>{45, 17, 5, 6}));
    pack_unload(m, NET_UNLOAD, 7, 8, 1, 7, 9);
    EXPECT_EQ(bytes(m), (std::vector<int>{36, 7, 8, 1, 7, 9}));
    pack_unload(m, NET_CLIENT_UNLOAD, 7, 8, 0, 6, 8);
    EXPECT_EQ(bytes(m), (std::vector<int>{46, 7, 8, 0, 6, 8}));
    pack_slot_command(m, NET_TELEPORT, 3, 49, 10, 11);
    EXPECT_EQ(bytes(m), (std::vector<int>{37, 3, 49, 10, 11}));
    pack_slot_command(m, NET_CLIENT_TELEPORT, -1, 49, 10, 11);
    EXPECT_EQ(bytes(m), (std::vector<int>{47, 49, 10, 11}));
    // Each value travels as its low eight bits.
    pack_moveunit(m, NET_MOVEUNIT, 300, -1, {});
    // 300 is 256 + 44 and travels as 44; -1 travels as 255.
    EXPECT_EQ(bytes(m), (std::vector<int>{32, 44, 255, 0}));
}

TEST_F(Orders, AMoveMayEndOnlyOnAFreeTileOrAUnitItJoins) {
    _unit* tank = place(0, TANK, 3, 3);
    place(0, TANK, 5, 3);
    place(1, TANK, 3, 5);
    // The routes are followed from (3,3): {1} ends on the free tile (4,3), {1, 1} on the tank at
    // (5,3) and {2, 2} on the enemy at (3,5).
    EXPECT_TRUE(move_end_acceptable(tank, {1}));
    EXPECT_FALSE(move_end_acceptable(tank, {1, 1})) << "a full-health tank";
    EXPECT_FALSE(move_end_acceptable(tank, {2, 2})) << "an enemy";
    EXPECT_FALSE(move_end_acceptable(tank, {3, 3, 3, 3})) << "off the map";
    // A value that is not a direction makes the route unacceptable.
    EXPECT_FALSE(move_end_acceptable(tank, {7}));
}

TEST_F(Orders, TheMechanicTakesAMarkedNeighbourOnly) {
    _unit* mech = place(0, MECHANIC, 3, 3);
    place(1, TANK, 4, 3);
    place(1, INFANTRY, 2, 3);
    game->unitselected = mech;
    game->state = MECHANIC_CAPPING;
    hover(3, 3, mechanic_capping);
    EXPECT_EQ(queued(DRAW_RECTFILL).size(), 1u) << "only the tank";
    // Clicks on the unmarked infantry and on an empty tile are ignored, and the choice stays open.
    click(2, 3, mechanic_capping);
    click(4, 4, mechanic_capping);
    EXPECT_EQ(game->state, MECHANIC_CAPPING);
    click(4, 3, mechanic_capping);
    EXPECT_EQ(game->state, NOTHING_HAPPENING);
    EXPECT_EQ(worldmap.tile[4][3].unit / 100, 0);
    // A tile without a unit holds -1: the Mechanic no longer stands where it acted from.
    EXPECT_EQ(worldmap.tile[3][3].unit, -1);
    EXPECT_TRUE(world_invariant());
}

TEST_F(Orders, UnloadingSetsTheCargoDownOnAMarkedTile) {
    worldmap.tile[4][3].change_type(2, 0);  // sea: no infantry there
    _unit* apc = place(0, APC, 3, 3);
    apc->load[0] = _loadedunit{1, INFANTRY, 5.0f, {}};
    game->unitselected = apc;
    game->unload_slot = 0;
    game->state = UNIT_UNLOADING;
    hover(3, 3, unit_unloading);
    // Of the four neighbours of (3,3), the sea tile is left out, which leaves three marks.
    EXPECT_EQ(queued(DRAW_RECTFILL).size(), 3u);
    click(4, 3, unit_unloading);
    EXPECT_EQ(game->state, UNIT_UNLOADING);
    click(2, 3, unit_unloading);
    EXPECT_EQ(game->state, UNIT_SELECTED);
    EXPECT_EQ(apc->load[0].loaded, 0);
    EXPECT_NE(worldmap.tile[2][3].unit, -1);
    EXPECT_TRUE(world_invariant());

    // The slot was emptied by the unloading above, so it is filled again to test cancelling with
    // the right button.
    apc->load[0] = _loadedunit{1, INFANTRY, 5.0f, {}};
    game->state = UNIT_UNLOADING;
    click(3, 4, unit_unloading, 2);
    EXPECT_EQ(game->state, NOTHING_HAPPENING);
    EXPECT_EQ(game->unload_slot, -1);
}

TEST_F(Orders, ATeleportDestroysWhatStandsOnTheDestination) {
    worldmap.tile[2][2].change_type(6, 0);
    worldmap.tile[8][2].change_type(6, 0);
    _unit* inf = place(0, INFANTRY, 2, 2);
    inf->ready = 1;  // selected, so it may still act
    _unit* enemy = place(1, TANK, 8, 2);
    game->unitselected = inf;
    game->state = UNIT_TELEPORTING;
    click(2, 2, unit_teleporting);  // its own tile
    click(5, 2, unit_teleporting);  // no teleport
    unit_teleporting();
    EXPECT_EQ(game->state, UNIT_TELEPORTING);
    click(8, 2, unit_teleporting);
    unit_teleporting();
    // An ASSERT, because the loop below does nothing in any other state and the later checks would
    // then mislead.
    ASSERT_EQ(game->state, TELEPORT_ANIMATION);
    // The bound turns an animation that never ends into a failed check instead of a hang.
    for (int i = 0; i < 500 && game->state == TELEPORT_ANIMATION; ++i) teleport_animation(nullptr, -1, -1);
    EXPECT_EQ(game->state, NOTHING_HAPPENING);
    EXPECT_EQ(inf->tilex, 8);
    EXPECT_EQ(inf->exists, 1);
    EXPECT_EQ(inf->ready, 0);
    EXPECT_EQ(enemy->exists, 0);
    // The unit destroyed on arrival counts as a kill for the teleporting player and a loss for its
    // owner.
    EXPECT_EQ(player[0].stats.killed, 1);
    EXPECT_EQ(player[1].stats.lost, 1);
    EXPECT_TRUE(world_invariant());
}

TEST_F(Orders, ARightClickCancelsTheTeleportChoice) {
    _unit* inf = place(0, INFANTRY, 2, 2);
    game->unitselected = inf;
    game->state = UNIT_TELEPORTING;
    click(5, 5, unit_teleporting, 2);
    // Cancelling here returns to the selected unit, whereas cancelling an unload goes back to the
    // idle state.
    EXPECT_EQ(game->state, UNIT_SELECTED);
}

}  // namespace
}  // namespace orders
