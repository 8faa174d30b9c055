/*
 * Builds each order by clearing the caller's buffer and appending one byte per value, so a buffer
 * can be reused from order to order.
 */
#include "net/panel_messages.h"

#include <initializer_list>

#include "net/networking.h"

namespace {

void pack(CvBytes& out, std::initializer_list<int> bytes) {
    out.clear();
    // The cast wraps what does not fit: 300 goes out as 44 and -1 as 255.
    for (int b : bytes) out.appendByte(uint8_t(b));
}

}  // namespace

void pack_unit_order(CvBytes& out, int id, int plyr, int slot) {
    if (plyr < 0)
        pack(out, {id, slot});
    else
        pack(out, {id, plyr, slot});
}

void pack_newunit(CvBytes& out, int plyr, int type, int x, int y, int cash) {
    pack(out, {NET_NEWUNIT, plyr, type, x, y});
    out.appendVariable<int32_t>(cash);
}

void pack_client_newunit(CvBytes& out, int type, int x, int y) { pack(out, {NET_CLIENT_NEWUNIT, type, x, y}); }

void pack_newturn(CvBytes& out, int pturn) { pack(out, {NET_NEWTURN, pturn}); }
