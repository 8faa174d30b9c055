/*
 * Runs the orders of a network game in which the host decides. On the host, netplayer takes up to
 * one message from each connected client per call and passes it to host_request, which checks the
 * turn, carries the order out and broadcasts the result, or sends back a refusal. On a client, it
 * takes one message from the host, and client_apply makes the same change to the local game. Both
 * sides work on the global game state and share a pending scroll, which holds back netplayer's
 * messages until the view has arrived. Purchases made through request_unit are paid beforehand and
 * wait in a list until the host confirms or refuses them or a new turn starts.
 */
#include "net/netplay.h"

#include <cstdio>

#include "core/attackables.h"
#include "core/capture.h"
#include "core/hooks.h"
#include "core/logic.h"
#include "core/map.h"
#include "core/ostrel.h"
#include "core/pathmap.h"
#include "core/player.h"
#include "core/purchase.h"
#include "core/surrender.h"
#include "core/transport.h"
#include "core/turnstart.h"
#include "core/units.h"
#include "core/unloadables.h"
#include "net/battledata.h"
#include "net/netcodec.h"
#include "net/networking.h"

_netplay_hooks netplay_hooks;

namespace {

// While this is set, netplayer handles no message. A later order replaces the target of a scroll
// that is still pending.
bool scroll = false;
int scrollx = 0, scrolly = 0;

void scroll_to_unit(const _unit& u) {
    scroll = true;
    scrollx = u.tilex;
    scrolly = u.tiley;
}

// A type outside 0 to NUM_UNITS - 1 counts as no unit, because the type is used as an index into
// unitstats.
_unit* unit_on(int x, int y) {
    _unit* u = unit_of_reference(any_unit_here(x, y));
    return u && u->exists == 1 && u->type >= 0 && u->type < NUM_UNITS ? u : nullptr;
}

// p and slot index the arrays directly, so both must be in range already. The result is null for a
// slot without a living unit of a known type.
_unit* slot_unit(int p, int slot) {
    _unit& u = player[p].unit[slot];
    return u.exists == 1 && u.type >= 0 && u.type < NUM_UNITS ? &u : nullptr;
}

// Any number outside 0 to 3 gives -1 and never reaches the player array.
int team(int p) { return p >= 0 && p <= 3 ? player[p].team : -1; }

// A refusal: logged; the caller answers with the echo.
bool refuse(const char* why) {
    ostdebug(why);
    return false;
}

void broadcast(CvBytes& m) { net_broadcast(m); }

// Every step replayed: on the map, enterable, not through another team's
// unit, and the whole route within the unit's move.
bool valid_route(const _unit& u, const std::vector<int>& steps) {
    const int mtype = unitstats[u.type].movetype;
    int x = u.tilex, y = u.tiley, cost = 0;
    for (int d : steps) {
        // Moves x and y one tile on, so the checks below look at the tile being entered. The start
        // tile costs nothing.
        step_direction(d, x, y);
        // Has to come before the cost and unit lookups, which take the tile's coordinates.
        if (!worldmap.in_bounds(x, y)) return false;
        const int c = moves_needed(mtype, x, y, u.owner);
        // A cost above 98 closes the tile, however many moves the unit has.
        if (c > 98) return false;
        const int ref = any_unit_here(x, y);
        // The hundreds of a reference are the owner: 203 / 100 gives player 2. Units of the same
        // team may be passed.
        if (ref != -1 && team(ref / 100) != team(u.owner)) return false;
        cost += c;
    }
    // The sum counts, not the single step: costs of 1, 2 and 1 make 4 and fail for a unit with a
    // move of 3.
    if (cost > u.move) return false;
    // Stopping is stricter than passing. The last tile must be empty or hold another unit of the
    // same owner that can merge with this one or load it; a teammate's unit won't do. An empty
    // route, or one that leads back to the start, ends on the unit itself and fails as well.
    _unit* t = unit_of_reference(any_unit_here(x, y));
    return !t || (t != &u && t->owner == u.owner && (can_merge(&u, t) || t->can_load_unit(&u)));
}

bool newunit(int p, const netfields& f) {
    const int type = f.v[0], x = f.v[1], y = f.v[2];
    _player& pl = player[p];
    // The verdict is taken once, but acted on in two parts: the type must be known to be valid
    // before unit_name is called for the log line, and the other refusals come after that line.
    const purchase_verdict v = purchase_check(p, type, x, y);
    if (v == PURCHASE_TOO_MANY_UNITS)
        return refuse("ERROR: Client asked to create a unit, but it has too many units in play!");
    if (type < 0 || type >= NUM_UNITS) return refuse("ERROR: Client asked to create a unit, but the unit couldn't be built!");
    // The log counts clients from 0 and p counts players, so player 2 appears as client 1.
    char line[160];
    std::snprintf(line, sizeof line, "Client %d asked to create a %s at (%d, %d)", p - 1, unit_name(type).c_str(), x, y);
    ostdebug(line);
    switch (v) {
    case PURCHASE_OK: break;
    case PURCHASE_TOO_LITTLE_CASH: return refuse("ERROR: Client asked to create a unit, but didn't have enough cash!");
    case PURCHASE_OFF_MAP: return refuse("ERROR: Client asked to create a unit, but gave off-map coordinates!");
    case PURCHASE_TILE_TAKEN: return refuse("ERROR: Client asked to create a unit, but there's a unit in that spot!");
    default: return refuse("ERROR: Client asked to create a unit, but the unit couldn't be built!");
    }
    // A negative result is a failed purchase even after a good verdict, and nothing has been
    // broadcast by then.
    if (buy_unit(p, type, x, y) < 0) return refuse("ERROR: Client asked to create a unit, but the unit couldn't be built!");
    update_cities();
    CvBytes m;
    // pl refers to the player itself, so this is the cash after the purchase. Clients store the
    // number as it is instead of subtracting a price.
    pack_newunit(m, p, type, x, y, pl.cash);
    broadcast(m);
    return true;
}

bool moveunit(int p, const CvBytes& body) {
    netmove mv;
    std::string why;
    if (!read_moveunit(body, mv, why)) return refuse(("ERROR: Client's move refused: " + why).c_str());
    _unit* u = unit_of_reference(any_unit_here(mv.x, mv.y));
    if (!u || u->owner != p)
        return refuse("ERROR: Client wanted to move a unit, but the unit wasn't there or belongs to someone else!");
    // A unit that is done (after an attack or Standby) is not selectable here either.
    if (u->exists != 1 || !u->canmove || u->ready != 1 || u->type < 0 || u->type >= NUM_UNITS)
        return refuse("ERROR: Client wanted to move a unit, but the unit can't move or doesn't exist!");
    // Comes before any change, so a refused route leaves the unit and the game state as they were.
    if (!valid_route(*u, mv.steps))
        return refuse("ERROR: Client wanted to move a unit, but the movelist was invalid!");
    game->unitselected = u;
    if (netplay_hooks.move_sound) netplay_hooks.move_sound(*u);
    u->set_moves(mv.steps);
    // Cleared at once, so that a second move request for this unit fails the check above.
    u->canmove = false;
    game->state = UNIT_MOVING;
    scroll_to_unit(*u);
    CvBytes m;
    // Sends the start tile together with the steps, because a client finds the unit by the tile it
    // stands on before the move.
    pack_moveunit(m, NET_MOVEUNIT, mv.x, mv.y, mv.steps);
    broadcast(m);
    return true;
}

bool deploy(int p, int slot) {
    _unit* u = slot_unit(p, slot);
    if (!u || unitstats[u->type].name != "Deployable Portal")
        return refuse("ERROR: Client wanted to deploy a portal, but the unit wasn't a Deployable Portal!");
    if (u->ready != 1) return refuse("ERROR: Client wanted to deploy a portal, but it isn't ready!");
    // The tile is noted first; it is needed for the map, the particle and the scroll after the
    // unit has been taken out of play.
    const int x = u->tilex, y = u->tiley;
    const int c = get_ltype(x, y);
    if (worldmap.tile[x][y].set != TILES_LAND || (c != 1 && c != 6))
        return refuse("ERROR: Client wanted to deploy a portal, but it stands on unsuitable ground!");
    // The unit is used up: it stops existing and leaves its tile, and the tile itself then becomes
    // the portal.
    u->exists = 0;
    u->health = 0;
    worldmap.tile[x][y].set_unit(-1, -1);
    worldmap.tile[x][y].change_type(TILES_SPECIAL, 0);
    // The selection may be the unit just removed, so it is dropped along with the state.
    game->unitselected = nullptr;
    game->state = NOTHING_HAPPENING;
    // The middle of a 32-pixel tile: column 3 gives 32 * 3 + 16 = 112.
    hook_particle(32 * x + 16, 32 * y + 16, 7);
    scroll = true, scrollx = x, scrolly = y;
    CvBytes m;
    // Only the slot is sent. Each client takes the position from its own copy of the unit, so the
    // copies must agree on where it stands.
    pack_unit_order(m, NET_DEPLOYPORTAL, p, slot);
    broadcast(m);
    return true;
}

bool mechcap(int p, const netfields& f) {
    const int slot = f.v[0], x = f.v[1], y = f.v[2];
    _unit* u = slot_unit(p, slot);
    if (!u || unitstats[u->type].name != "Mechanic" || u->ready != 1)
        return refuse("ERROR: Client wanted to do a mechanic capture, but the mechanic isn't ready or doesn't exist!");
    // The target must be exactly one tile away, so the mechanic's own tile is refused too.
    if (tile_distance(u->tilex, u->tiley, x, y) != 1 || !mechanic_target(p, x, y))
        return refuse("ERROR: Client wanted to do a mechanic capture, but there wasn't an enemy unit there!");
    // Notes the mechanic's tile before the capture changes anything.
    scroll_to_unit(*u);
    mechanic_capture(u, x, y);
    CvBytes m;
    pack_slot_command(m, NET_MECHANIC_CAPTURE, p, slot, x, y);
    broadcast(m);
    return true;
}

bool unload(int p, const netfields& f) {
    const int x = f.v[0], y = f.v[1], slot = f.v[2], tx = f.v[3], ty = f.v[4];
    _unit* c = unit_on(x, y);
    if (!c || c->owner != p)
        return refuse("ERROR: Client wanted to unload a unit, but gave a tile with no unit or a unit it doesn't control!");
    if (c->ready != 1) return refuse("ERROR: Client wanted to unload a unit, but the transport isn't ready!");
    // The order of this chain matters. can_unload_unit has to accept the slot before load[slot] is
    // read, and unload_unit, which does the unloading, runs only once both checks have passed.
    if (!c->can_unload_unit(slot) ||
        !unit_unloadable_here(c->tilex, c->tiley, tx, ty, c->load[slot].type, p) || !c->unload_unit(slot, tx, ty))
        return refuse("ERROR: Client wanted to unload a unit, but the unit wasn't unloadable here!");
    scroll_to_unit(*c);
    CvBytes m;
    pack_unload(m, NET_UNLOAD, x, y, slot, tx, ty);
    broadcast(m);
    return true;
}

bool teleport(int p, const netfields& f) {
    const int slot = f.v[0], x = f.v[1], y = f.v[2];
    // The rule of a teleport on this machine decides, whoever asks.
    switch (teleport_rule(slot_unit(p, slot), x, y)) {
    case TELEPORT_ALLOWED: break;
    case TELEPORT_UNIT_NOT_READY: return refuse("ERROR: Client wanted to teleport a unit, but it isn't ready or doesn't exist!");
    case TELEPORT_NOT_TELEPORTER: return refuse("ERROR: Client wanted to teleport a unit, but the tile isn't a teleporter!");
    case TELEPORT_NOT_LAND_UNIT: return refuse("ERROR: Client wanted to teleport a unit, but it wasn't a land unit!");
    }
    _unit* u = slot_unit(p, slot);
    // The move itself is left to the hook; this function changes no unit.
    if (netplay_hooks.teleport) netplay_hooks.teleport(u, x, y);
    CvBytes m;
    pack_slot_command(m, NET_TELEPORT, p, slot, x, y);
    broadcast(m);
    return true;
}

bool attack(int p, const netfields& f) {
    _unit* a = unit_on(f.v[0], f.v[1]);
    if (!a || a->owner != p)
        return refuse("ERROR: Client wanted to attack, but gave a tile with no unit or a unit it doesn't control!");
    if (a->ready != 1) return refuse("ERROR: Client wanted to attack, but the attacker isn't ready or doesn't exist!");
    _unit* d = unit_on(f.v[2], f.v[3]);
    if (!d || d->owner == p) return refuse("ERROR: Client wanted to attack, but gave a tile with no defender!");
    if (team(d->owner) == team(p)) return refuse("ERROR: Client wanted to attack, but the defender is on the same team!");
    // Range and weapon rules are left to attackable_unit_here; -1 means that this attacker can't
    // hit that tile.
    if (attackable_unit_here(a, d->tilex, d->tiley, true) == -1)
        return refuse("ERROR: Client wanted to attack, but the attacker can't hit the defender!");
    // Only sets the battle up. Unlike the other orders, this one broadcasts nothing here; a client
    // enters a battle through NET_BATTLEDATA.
    game->attacker = a;
    game->defender = d;
    game->state = IN_BATTLE;
    return true;
}

bool surrender(int p, int to) {
    if (!player[p].playing) return refuse("ERROR: The client wanted to surrender, but is no longer playing!");
    if (to == p) return refuse("ERROR: The client wanted to surrender to itself!");
    // -1 names no player, so it has to be excluded before to is used as an index.
    if (to != -1 && !player[to].playing) return refuse("Error: Client wanted to surrender to a player that isn't playing!");
    CvBytes m;
    pack_fields(m, NET_PLAYER_SURRENDER, NET_FROM_HOST, {p, to});
    // Goes out before do_surrender, so clients hear of the surrender ahead of any message that
    // follows from it.
    broadcast(m);
    do_surrender(p, to);
    return true;
}

// One request of player p; false when refused.
bool serve(int p, int id, const CvBytes& body) {
    // A move carries a list of steps, so it has its own reader and is handled before the fixed
    // fields are read.
    if (id == NET_CLIENT_MOVEUNIT) return moveunit(p, body);
    netfields f;
    std::string why;
    if (!read_fields(id, NET_FROM_CLIENT, body, f, why)) {
        ostdebug("ERROR: Client's " + netcommand(id) + " refused: " + why);
        return false;
    }
    switch (id) {
    case NET_CLIENT_ENDTURN: {
        // next_turn changes pturn, so the message has to be packed after it to name the player
        // whose turn begins.
        game->next_turn();
        CvBytes m;
        pack_newturn(m, game->pturn);
        broadcast(m);
        return true;
    }
    case NET_CLIENT_NEWUNIT: return newunit(p, f);
    case NET_CLIENT_STANDBY: {
        // The player byte must be the sender's own.
        _unit* u = f.v[0] == p ? slot_unit(p, f.v[1]) : nullptr;
        if (!u) return refuse("ERROR: Client wanted a unit on standby, but it isn't one of its units!");
        // The unit is done for the turn: moving, deploying, unloading and attacking all require
        // ready to be 1.
        u->ready = 0;
        CvBytes m;
        pack_unit_order(m, NET_STANDBY, p, f.v[1]);
        broadcast(m);
        return true;
    }
    case NET_CLIENT_DEPLOY: return deploy(p, f.v[0]);
    case NET_CLIENT_MECHCAP: return mechcap(p, f);
    case NET_CLIENT_UNLOAD: return unload(p, f);
    case NET_CLIENT_TELEPORT: return teleport(p, f);
    case NET_CLIENT_ATTACK: return attack(p, f);
    case NET_CLIENT_SURRENDER: return surrender(p, f.v[0]);
    default: return false;
    }
}

}  // namespace

// An id outside the client's range is given as its number, so that any byte off the wire can be
// logged.
std::string netcommand(int id) {
    if (id >= NET_CLIENT_ENDTURN && id <= NET_CLIENT_SURRENDER) return netid_name(id);
    return std::to_string(id);
}

netverdict host_request(int i, const CvBytes& msg) {
    // i counts clients from 0, and client i plays as player i + 1. An empty message has no id byte
    // to read.
    if (i < 0 || i > 2 || msg.size() == 0) return NET_IGNORED;
    const int id = msg.getByte(0);
    // Checked before the id, so out of turn even an unknown command gets an answer.
    if (game->pturn != i + 1) {
        char line[160];
        std::snprintf(line, sizeof line, "Received command %s from client %d, but it isn't that client's turn!",
                      netcommand(id).c_str(), i);
        ostdebug(line);
        CvBytes no;
        // No request is handed over for an echo here, unlike in the refusal at the end.
        pack_refusal(no, nullptr);
        net_send(net.clientthread[i], no);
        return NET_OUT_OF_TURN;
    }
    // In turn, an unknown id is dropped without any answer.
    if (id < NET_CLIENT_ENDTURN || id > NET_CLIENT_SURRENDER) return NET_IGNORED;
    ostdebug("Host received data");
    ostdebug(id);
    ostdebug("from client");
    ostdebug(i);
    // serve gets a copy without the id byte; msg stays whole, since a refusal echoes the request
    // with its id.
    CvBytes body = msg;
    body.removeFront(1);
    if (serve(i + 1, id, body)) return NET_APPLIED;
    CvBytes no;
    pack_refusal(no, &msg);
    net_send(net.clientthread[i], no);
    return NET_REFUSED;
}

namespace {

// A computer player's purchase asked of the host and paid for here.
struct unit_request {
    int plyr, type, x, y, paid;
};
// Searched from the front, so of two equal requests the older one is settled first.
std::vector<unit_request> unit_requests;
// Only grows; a new refusal shows as a difference from an earlier value.
int refused_count = 0;

// Takes the request of that unit (for plyr, or anyone with -1) out of the
// waiting ones; false when none waits.
bool take_request(int plyr, int type, int x, int y, unit_request* out = nullptr) {
    for (auto it = unit_requests.begin(); it != unit_requests.end(); ++it)
        if ((plyr == -1 || it->plyr == plyr) && it->type == type && it->x == x && it->y == y) {
            if (out) *out = *it;
            // Erasing makes the iterator invalid, so the copy is made before it and the function
            // returns right after.
            unit_requests.erase(it);
            return true;
        }
    return false;
}

// The host refused a purchase: what was paid for it comes back.
void refund(const CvBytes& echo) {
    unit_request r{};
    // The echo is the purchase as it was sent: id, type, x and y, one byte each. It doesn't name
    // the player, so -1 accepts anyone's request for that type and tile. Without a waiting request
    // nothing is paid back.
    if (echo.size() < 4 || echo.getByte(0) != NET_CLIENT_NEWUNIT ||
        !take_request(-1, echo.getByte(1), echo.getByte(2), echo.getByte(3), &r))
        return;
    // Returns the amount recorded at the request instead of working out a price again: cash of 200
    // and 300 paid give 500.
    player[r.plyr].cash += r.paid;
    ++refused_count;
    ostdebug("The server refused the new unit; its price is paid back");
}

bool apply_fields(int id, const CvBytes& body) {
    netfields f;
    std::string why;
    if (!read_fields(id, NET_FROM_HOST, body, f, why)) {
        ostdebug("Error: " + std::string(netid_name(id)) + " from the host dropped: " + why);
        return false;
    }
    // The player in the cases that use p. For NET_UNLOAD the first field is the transport's
    // column, and p isn't used there.
    const int p = f.v[0];
    switch (id) {
    case NET_PLAYERGONE:
        // A repeated notice changes nothing; otherwise it would set PLAYER_DEFEATED again.
        if (!player[p].playing) return true;
        player[p].playing = false;
        transform_buildings(p, -1);
        game->state = PLAYER_DEFEATED;
        destroy_player_units(p);
        return true;
    case NET_NEWTURN:
        // The host has answered every request of the turn that ended.
        unit_requests.clear();
        if (netplay_hooks.sidebar_reset) netplay_hooks.sidebar_reset();
        game->pturn = p;
        game->new_turn = true;
        // Drops what was selected or under way, so nothing of the last turn carries over into the
        // new one.
        game->unitselected = nullptr;
        game->state = NOTHING_HAPPENING;
        return true;
    case NET_NEWUNIT: {
        // A confirmed purchase leaves the waiting list without a refund. Purchases that weren't
        // requested here simply find no entry.
        take_request(p, f.v[1], f.v[2], f.v[3]);
        _player& pl = player[p];
        if (pl.create_unit(f.v[1], f.v[2], f.v[3], p) < 0) {
            ostdebug("ERROR! The server said to create a new unit, but I couldn't!");
        } else {
            // The message holds only the remaining cash, so the price for the statistics is worked
            // out here, and only when the unit was created.
            const int price = unit_price(f.v[1], pl.number);
            pl.stats.produced += 1;
            pl.stats.spent += price;
        }
        // The host's number replaces the local one, even if the unit couldn't be created. A price
        // already taken off by the buyer is therefore not charged twice.
        pl.cash = f.v[4];
        update_cities();
        return true;
    }
    case NET_PLAYERCASH: player[p].cash = f.v[1]; return true;
    case NET_STANDBY:
        if (_unit* u = slot_unit(p, f.v[1])) u->ready = 0;
        return true;
    case NET_DEPLOYPORTAL: {
        _unit* u = slot_unit(p, f.v[1]);
        if (!u) return false;
        const int x = u->tilex, y = u->tiley;
        scroll_to_unit(*u);
        // The same steps as in deploy on the host; if one of the two changes alone, the boards no
        // longer match.
        u->exists = 0;
        u->health = 0;
        worldmap.tile[x][y].set_unit(-1, -1);
        worldmap.tile[x][y].change_type(TILES_SPECIAL, 0);
        hook_particle(32 * x + 16, 32 * y + 16, 7);
        return true;
    }
    case NET_MECHANIC_CAPTURE: {
        _unit* u = slot_unit(p, f.v[1]);
        // Both the mechanic and a unit on the target tile must exist here before the capture is
        // replayed.
        if (!u || !unit_on(f.v[2], f.v[3])) return false;
        scroll_to_unit(*u);
        mechanic_capture(u, f.v[2], f.v[3]);
        return true;
    }
    case NET_UNLOAD: {
        _unit* c = unit_on(f.v[0], f.v[1]);
        // unload_unit does the work inside the condition; when it fails, neither the scroll nor
        // the state is touched.
        if (!c || !c->unload_unit(f.v[2], f.v[3], f.v[4])) return false;
        scroll_to_unit(*c);
        // The unit goes back to being selected only if the transport's owner has controller 0;
        // otherwise the state stays.
        if (player[c->owner].controller == 0) game->state = UNIT_SELECTED;
        return true;
    }
    case NET_TELEPORT: {
        _unit* u = slot_unit(p, f.v[1]);
        if (!u) return false;
        if (netplay_hooks.teleport) netplay_hooks.teleport(u, f.v[2], f.v[3]);
        return true;
    }
    case NET_PLAYER_SURRENDER: do_surrender(p, f.v[1]); return true;
    case NET_NEWCONTROLLER:
        ostdebug("Received new controller message for player");
        ostdebug(p);
        ostdebug(f.v[1]);
        player[p].controller = f.v[1];
        return true;
    default: return false;
    }
}

}  // namespace

bool client_apply(const CvBytes& msg) {
    if (msg.size() == 0) return false;
    const int id = msg.getByte(0);
    CvBytes body = msg;
    body.removeFront(1);
    ostdebug("Received data:");
    ostdebug(id);
    // Any answer ends the wait, a refusal too.
    if (game->state == NET_WAITING_FOR_RESPONSE) game->state = NOTHING_HAPPENING;
    switch (id) {
    case NET_MOVEUNIT: {
        netmove mv;
        std::string why;
        // The route isn't checked again, as the host did that before broadcasting. Here a readable
        // message and a unit on the start tile are enough.
        _unit* u = read_moveunit(body, mv, why) ? unit_on(mv.x, mv.y) : nullptr;
        if (!u) return false;
        scroll_to_unit(*u);
        game->unitselected = u;
        u->set_moves(mv.steps);
        u->canmove = false;
        game->state = UNIT_MOVING;
        if (netplay_hooks.move_sound) netplay_hooks.move_sound(*u);
        return true;
    }
    case NET_BATTLEDATA:
        // The battle data must be taken over before the state changes, so an unusable body starts
        // no battle.
        if (!get_battledata(&body)) return false;
        game->state = IN_BATTLE;
        ostdebug("Entering battle");
        return true;
    case NET_OHNOYOUDONT:
        ostdebug("ERROR!  Tried to do something, but the server wouldn't allow it!");
        // The first byte of the echo is the id of the refused command; the loop logs the rest as
        // numbers. An empty echo logs nothing more and refunds nothing.
        if (body.size() > 0) ostdebug(netcommand(body.getByte(0)));
        for (uint32_t k = 1; k < body.size(); ++k) ostdebug(int(body.getByte(int32_t(k))));
        refund(body);
        return true;
    default: return apply_fields(id, body);
    }
}

// paid must already be off the player's cash, because a refusal adds exactly this amount back.
void request_unit(int plyr, int type, int x, int y, int paid) {
    // Recorded before sending, so the request is waiting by the time an answer is handled.
    unit_requests.push_back({plyr, type, x, y, paid});
    CvBytes m;
    pack_client_newunit(m, type, x, y);
    net_send_to_host(m);
}

int refused_purchases() { return refused_count; }

// Drops the waiting requests without paying anything back.
void forget_unit_requests() { unit_requests.clear(); }

void refuse_requests_out_of_turn() {
    if (!global.netgame || !net.server) return;
    CvBytes msg;
    // The turn is tested before a message is taken, so the requests of the client whose turn it is
    // stay queued for netplayer. What is taken from the others ends in host_request's out-of-turn
    // refusal.
    for (int i = 0; i < 3; ++i)
        if (clientconnected(i) && game->pturn != i + 1 && get_client_message(net.clientthread[i], msg))
            host_request(i, msg);
}

void netplayer() {
    if (scroll) {
        // Any result but 1 means the view is still on its way, and messages wait for a later call.
        if (hook_scroll_to(scrollx, scrolly) != 1) return;
        scroll = false;
    }
    CvBytes msg;
    if (!net.server) {
        if (get_host_message(msg)) client_apply(msg);
        return;
    }
    // The turn is checked anew for each message. If client 0 ends its turn and pturn becomes 2, a
    // message from client 1 is served in the same pass.
    for (int i = 0; i < 3; ++i)
        if (clientconnected(i) && get_client_message(net.clientthread[i], msg)) host_request(i, msg);
}
