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
#include "net/networking.h"

namespace {

void send_identifier(int id) {
    CvBytes msg;
    msg.appendByte(uint8_t(id));
    net_broadcast(msg);
}

void drop(const std::string& why) { ostdebug("NET ERROR: " + why + "; message dropped"); }

}  // namespace

void pack_unithealth(CvBytes& out, const _unit& u) {
    out.clear();
    out.appendByte(NET_UNITHEALTH);
    out.appendByte(uint8_t(u.tilex));
    out.appendByte(uint8_t(u.tiley));
    out.appendVariable<float>(u.health);
}

void pack_tiledata(CvBytes& out) {
    CvBytes body;
    for (int y = 0; y < worldmap.h; ++y)
        for (int x = 0; x < worldmap.l; ++x) {
            const _tile& t = worldmap.tile[x][y];
            body.appendByte(t.burning ? 1 : 0);
            body.appendByte(uint8_t(t.burnedfor & 0xff));
            body.appendByte(uint8_t(t.set & 0xff));
            body.appendByte(uint8_t(t.number & 0xff));
            body.appendByte(uint8_t(t.owner & 0xff));
        }
    body.compress(9);
    out.clear();
    out.appendByte(NET_UPDATINGTILES);
    out.append(body);
}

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
    float health = 0;
    if (data->size() < 6 || !data->tryExtractVariable<float>(2, health)) {
        drop("unit health body of " + std::to_string(data->size()) + " bytes");
        return false;
    }
    const int x = data->getByte(0), y = data->getByte(1);
    data->removeFront(2);
    _unit* v = unit_of_reference(any_unit_here(x, y));
    if (!v) {
        ostdebug("NET ERROR: Received unit health, but no unit on that tile!");
        ostdebug(x);
        ostdebug(y);
        return false;
    }
    if (!std::isfinite(health) || health > 10) {
        drop("unit health " + std::to_string(health));
        return false;
    }
    set_unit_health(v, health);
    return true;
}

bool get_tiledata(CvBytes* data) {
    CvBytes body = *data;
    const uint32_t expected = 5u * uint32_t(worldmap.l) * uint32_t(worldmap.h);
    if (body.size() == 0 || !body.decompress() || body.size() != expected) {
        drop("tile data of " + std::to_string(body.size()) + " bytes, " + std::to_string(expected) + " expected");
        return false;
    }
    // Everything is checked before anything changes.
    for (uint32_t i = 0; i < expected; i += 5) {
        const int value = body.getByte(int32_t(i + 2)) * 100 + body.getByte(int32_t(i + 3));
        if (body.getByte(int32_t(i)) > 1 || body.getByte(int32_t(i + 3)) > 99 || !valid_tile_value(value)) {
            drop("tile record " + std::to_string(i / 5) + " holds tile " + std::to_string(value));
            return false;
        }
    }
    int32_t pos = 0;
    for (int y = 0; y < worldmap.h; ++y)
        for (int x = 0; x < worldmap.l; ++x, pos += 5) {
            _tile& t = worldmap.tile[x][y];
            t.burning = body.getByte(pos) != 0;
            t.burnedfor = body.getByte(pos + 1);
            const int set = body.getByte(pos + 2), number = body.getByte(pos + 3);
            if (set != t.set || number != t.number) t.change_type(set, number);
            const int owner = body.getByte(pos + 4);
            t.change_owner(owner == 255 ? -1 : owner);
        }
    return true;
}

bool sync_burning() {
    if (net.server) {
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
