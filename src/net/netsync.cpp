/*
 * Runs the start-of-turn exchange that brings the clients' units and tiles in line with the
 * host's. On the host sync_burning does the whole exchange in one call, while on a client it takes
 * at most one message per call and has to be called again until the finishing identifier arrives.
 * install_net_hooks links the game core to the network, so health changes and battles that the
 * core reports leave the host as broadcasts.
 */
#include "net/netsync.h"

#include <cmath>
#include <string>
#include <vector>

#include "core/battle.h"
#include "core/fire.h"
#include "core/hooks.h"
#include "core/map.h"
#include "core/ostrel.h"
#include "core/units.h"
#include "net/battledata.h"
#include "net/netcodec.h"
#include "net/networking.h"

namespace {

void send_identifier(int id) {
    CvBytes msg;
    msg.appendByte(uint8_t(id));
    net_broadcast(msg);
}

void drop(const std::string& why) { ostdebug("NET ERROR: " + why + "; message dropped"); }

}  // namespace

void broadcast_unithealth(const _unit* u) {
    CvBytes msg;
    pack_unithealth(msg, *u);
    net_broadcast(msg);
}

void broadcast_tiledata() {
    CvBytes msg;
    pack_tiledata(msg);
    net_broadcast(msg);
}

bool get_unithealth(CvBytes* data) {
    netfields f;
    std::string why;
    if (!read_fields(NET_UNITHEALTH, NET_FROM_HOST, *data, f, why)) {
        drop("unit health: " + why);
        return false;
    }
    _unit* v = unit_of_reference(any_unit_here(f.v[0], f.v[1]));
    if (!v) {
        ostdebug("NET ERROR: Received unit health, but no unit on that tile!");
        ostdebug(f.v[0]);
        ostdebug(f.v[1]);
        return false;
    }
    set_unit_health(v, f.health);
    return true;
}

bool get_tiledata(CvBytes* data) {
    std::vector<nettilestate> tiles;
    std::string why;
    if (!read_tiledata(*data, tiles, why)) {
        drop("tile data: " + why);
        return false;
    }
    size_t i = 0;
    // Entries are taken row by row with x running fastest, and without a count check, so the loop
    // relies on read_tiledata having accepted the body.
    for (int y = 0; y < worldmap.h; ++y)
        for (int x = 0; x < worldmap.l; ++x) {
            const nettilestate& s = tiles[i++];
            _tile& t = worldmap.tile[x][y];
            t.burning = s.burning;
            t.burnedfor = short(s.burnedfor);
            if (s.set != t.set || s.number != t.number) t.change_type(s.set, s.number);
            t.change_owner(s.owner);
        }
    return true;
}

bool sync_burning() {
    if (net.server) {
        // Fire goes first so that the tiles sent are those after burning, and the identifier goes
        // last because a client stops waiting when it reads it.
        update_burning();
        broadcast_tiledata();
        send_identifier(NET_FINISHEDSYNC);
        return true;
    }
    CvBytes msg;
    if (!get_host_message(msg)) return false;
    const int id = msg.getByte(0);
    msg.removeFront(1);
    switch (id) {
    case NET_UPDATINGTILES: get_tiledata(&msg); break;
    case NET_UNITHEALTH: get_unithealth(&msg); break;
    case NET_FINISHEDSYNC: return true;
    default: break;
    }
    return false;
}

void install_net_hooks() {
    // The role is tested at each call, so the hooks follow later changes of net.server or
    // global.netgame.
    core_hooks.unit_health = [](const _unit& u) {
        if (global.netgame && net.server) broadcast_unithealth(&u);
    };
    core_hooks.network_client = [] { return global.netgame && !net.server; };
    core_hooks.broadcast_battle = [](const battleparams& p) {
        if (!global.netgame || !net.server) return;
        CvBytes msg;
        battledata_message(p, msg);
        net_broadcast(msg);
    };
}
