/*
 * Packs the unit commands as an identifier and one byte per value, replacing whatever the buffer
 * held.
 */
#include "net/unit_messages.h"

#include <initializer_list>

#include "net/networking.h"

namespace {

void pack(CvBytes& out, std::initializer_list<int> values) {
    out.clear();
    for (int v : values) out.appendByte(static_cast<unsigned char>(v & 0xff));
}

}  // namespace

void pack_moveunit(CvBytes& out, int id, int tx, int ty, const std::vector<int>& steps) {
    // The step count precedes the steps: three steps to (5, 9) give id, 5, 9, 3 and three more
    // bytes.
    pack(out, {id, tx, ty, int(steps.size())});
    for (int d : steps) out.appendByte(static_cast<unsigned char>(d & 0xff));
}

void pack_attack(CvBytes& out, int ax, int ay, int dx, int dy) { pack(out, {NET_CLIENT_ATTACK, ax, ay, dx, dy}); }

void pack_slot_command(CvBytes& out, int id, int plyr, int slot, int tx, int ty) {
    // A negative player is left out, making four bytes instead of five.
    if (plyr >= 0)
        pack(out, {id, plyr, slot, tx, ty});
    else
        pack(out, {id, slot, tx, ty});
}

void pack_unload(CvBytes& out, int id, int cx, int cy, int slot, int tx, int ty) {
    pack(out, {id, cx, cy, slot, tx, ty});
}
