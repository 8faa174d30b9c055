/*
 * Applies the host's set-up messages to this machine's globals. Each loader decodes the whole body
 * into a local structure first and touches the game only when the reader accepts it, so a refused
 * body leaves the old state standing. The rules can be accepted and still not fit, which is
 * reported through error_different_numunits rather than the return value.
 */
#include "net/networkclient.h"

#include <memory>

#include "core/logic.h"
#include "core/map.h"
#include "core/ostrel.h"
#include "core/player.h"
#include "net/netcodec.h"
#include "net/networking.h"

bool error_different_numunits = false;

namespace {

bool refused(const char* what, const std::string& why) {
    ostdebug(std::string("NET ERROR: refused ") + what + ": " + why);
    return false;
}

void apply_map(const netmapdata& d) {
    // The old map and every player's units go before the new size is set and units are created, so
    // that the previous map's units do not mix with the new ones.
    worldmap.reset();
    for (_player& p : player) p.clear_units();
    worldmap.l = d.map.l;
    worldmap.h = d.map.h;
    numplayers = d.map.players;
    for (int p = 0; p < 4; ++p) player[p].playing = player[p].everplaying = p < numplayers;
    for (int y = 0; y < d.map.h; ++y)
        for (int x = 0; x < d.map.l; ++x) {
            _tile& t = worldmap.tile[x][y];
            // The host packs each tile as set * 100 + number: 307 becomes set 3, number 7.
            t.change_type(d.map.value[x][y] / 100, d.map.value[x][y] % 100);
            t.change_owner(d.map.owner[x][y]);
        }
    for (const _mapfile::record& u : d.map.units) player[u.player].create_unit(u.type, u.x, u.y, u.player);
    for (int t = 0; t < NUM_UNITS; ++t) {
        if (net_ai.weight) net_ai.weight[t] = d.weight[size_t(t)];
        if (net_ai.limit) net_ai.limit[t] = d.limit[size_t(t)];
    }
    worldmap.set_name(d.name);
}

}  // namespace

bool load_inidata(CvBytes* data) {
    netinidata d;
    std::string why;
    if (!read_inidata(*data, d, why)) return refused("rules", why);
    for (int a = 0; a < 3; ++a) armystats[a] = d.armies[a];
    // With another number of unit types the entries do not line up with unitstats, so it is left
    // alone; the army values above have already been applied.
    if (d.count != NUM_UNITS) {
        error_different_numunits = true;
        return true;
    }
    for (int t = 0; t < NUM_UNITS; ++t) unitstats[t] = d.units[size_t(t)];
    return true;
}

bool load_mapdata(CvBytes* data) {
    auto d = std::make_unique<netmapdata>();
    std::string why;
    if (!read_mapdata(*data, *d, why)) return refused("map data", why);
    apply_map(*d);
    return true;
}

bool load_menudata(CvBytes* data) {
    netmenudata m;
    std::string why;
    if (!read_menudata(*data, m, why)) return refused("menu data", why);
    game->cashturns = m.cashturns;
    // Money travels in thousands: 15 gives each player 15000.
    for (_player& p : player) p.cash = m.startcash * 1000;
    game->techlevel = m.techlevel;
    gameoptions.funding = m.funding * 1000;
    gameoptions.show_damage = m.show_damage;
    return true;
}

bool load_playerdata(CvBytes* data) {
    netplayertable t;
    std::string why;
    if (!read_playertable(*data, t, why)) return refused("player data", why);
    net.client_pnum = t.placement;
    for (int i = 0; i < 4; ++i) {
        _player& p = player[i];
        const netseat& s = t.seat[i];
        p.name.clear();
        p.playing = p.everplaying = false;
        // Seat 0 is the host's, and its known address survives even when the table marks that seat
        // as not taken.
        if (i != 0) net.address[i].clear();
        if (!s.taken) continue;
        p.playing = p.everplaying = true;
        p.name = s.name;
        p.number = s.army;
        currentcharacter[i] = s.army >= 0 && size_t(s.army) < character.size() ? character[size_t(s.army)] : nullptr;
        p.controller = s.controller;
        p.team = s.team;
        p.tintcolor = s.tint;
        net.address[i] = s.address;
    }
    ostdebug("net.address:");
    for (const std::string& a : net.address) ostdebug(a);
    return true;
}

void send_client_playerdata() {
    CvBytes msg;
    pack_client_playerdata(global.netname, msg);
    net_send_to_host(msg);
    ostdebug("Sent playerdata to host");
}
