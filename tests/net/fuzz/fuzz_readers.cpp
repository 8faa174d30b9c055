// Every reader of network play over whatever a peer may send: no input may
// read past its body, write outside the world model's tables or end the
// program. The first byte picks the reader, the rest is the body (and every
// body is also read as the lobby server's list of games).
#include <cstddef>
#include <cstdint>

#include "core/battle.h"
#include "core/logic.h"
#include "core/map.h"
#include "core/ostrel.h"
#include "core/player.h"
#include "net/battledata.h"
#include "net/netlobby.h"
#include "net/netcodec.h"
#include "net/networkclient.h"
#include "net/networkhost.h"
#include "net/netsync.h"

namespace {

int weights[30], limits[30];

// A small world: a 20x18 map, four unit types, one unit, a client seat,
// and a seat without an army, as a set-up has them.
void fresh_world() {
    NUM_UNITS = 4;
    for (int t = 0; t < NUM_UNITS; ++t) unitstats[t] = unitprops();
    worldmap.reset();
    for (int p = 0; p < 4; ++p) {
        player[p].reset();
        player[p].playing = true;
        player[p].team = p + 1;
        player[p].number = p == 2 ? -1 : p;  // seat 2 has no army yet
    }
    player[1].create_unit(0, 3, 4, 1);
    game = gamestate::getinstance();
    net_ai = {weights, limits};
    clients.assign(1, hostclient());
    player[1].name = "Guest";
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ostdebug("-CLEAR-");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    fresh_world();
    CvBytes body;
    body.appendBytes(data + 1, uint32_t(size - 1));
    std::string why;
    const int pick = data[0];
    const netway way = pick & 0x80 ? NET_FROM_CLIENT : NET_FROM_HOST;
    netfields f;
    read_fields(pick & 0x7f, way, body, f, why);
    switch (pick % 12) {
    case 0: { netmove m; read_moveunit(body, m, why); break; }
    case 1: { CvBytes b = body; load_inidata(&b); break; }
    case 2: { CvBytes b = body; load_mapdata(&b); break; }
    case 3: { CvBytes b = body; load_menudata(&b); break; }
    case 4: { CvBytes b = body; load_playerdata(&b); break; }
    case 5: { CvBytes b = body; get_tiledata(&b); break; }
    case 6: { CvBytes b = body; get_unithealth(&b); break; }
    case 7: { CvBytes b = body; get_battledata(&b); break; }
    case 8: {
        std::vector<uint8_t> v(data + 1, data + size);
        take_battledata(v);
        break;
    }
    case 9: { netstats s; read_stats(body, s, why); read_refusal(body); break; }
    case 10: {
        int colors[4] = {};
        CvBytes m = body;  // identifier first, as a client sends it
        host_client_message(0, m, colors);
        break;
    }
    default: { std::string name; read_client_playerdata(body, name, why); break; }
    }
    // The lobby's answer comes from another peer, the lobby server: every input is one.
    CvBytes lobd = body;
    get_lobby_data(lobd);
    clear_gamelist();
    return 0;
}
