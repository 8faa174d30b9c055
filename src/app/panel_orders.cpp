/*
 * Turns side panel and build menu actions into packed network messages, reached through hooks that
 * install_panel_orders sets. Here tell only reports an order and changes no game state itself,
 * while purchase also carries out the buy unless this machine is a client.
 */
#include "app/panel_orders.h"

#include "core/logic.h"
#include "core/ostrel.h"
#include "core/player.h"
#include "core/purchase.h"
#include "core/units.h"
#include "menus/unitmenu.h"
#include "net/netcodec.h"
#include "net/networking.h"
#include "present/sidebar.h"

namespace {

bool client() { return global.netgame && !net.server; }
bool host() { return global.netgame && net.server; }

// Meant for a network game: client() is false outside one too, which would pick the broadcast.
void send(CvBytes& m) {
    if (client())
        net_send_to_host(m);
    else
        net_broadcast(m);
}

void tell(panel_order order, const _unit* u) {
    CvBytes m;
    switch (order) {
    case ORDER_STANDBY: pack_unit_order(m, client() ? NET_CLIENT_STANDBY : NET_STANDBY, game->pturn, u->number); break;
    case ORDER_DEPLOY:
        if (client())
            pack_unit_order(m, NET_CLIENT_DEPLOY, -1, u->number);
        else
            pack_unit_order(m, NET_DEPLOYPORTAL, game->pturn, u->number);
        break;
    case ORDER_END_TURN:
        if (client())
            m.appendByte(NET_CLIENT_ENDTURN);  // the host answers with the new turn
        else
            pack_newturn(m, game->pturn);
        break;
    }
    send(m);
}

// A client only asks; the host's NET_NEWUNIT makes the unit everywhere.
void purchase(int plyr, int type, int x, int y) {
    CvBytes m;
    if (client()) {
        pack_client_newunit(m, type, x, y);
        net_send_to_host(m);
        return;
    }
    buy_unit(plyr, type, x, y);
    // With no network game the purchase ends here, made on this machine alone.
    if (!host()) return;
    // Packed after buy_unit, so the cash sent is the host's figure once the purchase has run.
    pack_newunit(m, plyr, type, x, y, player[plyr].cash);
    net_broadcast(m);
}

}  // namespace

void install_panel_orders() {
    sidebar_network.client = client;
    sidebar_network.tell = tell;
    unit_purchase = purchase;
}
