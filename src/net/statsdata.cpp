/*
 * Turns the players' statistics into one compressed message and back. Both directions walk players
 * and figures in the order figures() fixes, so reordering its table changes the wire format.
 */
#include "net/statsdata.h"

#include "core/ostrel.h"
#include "core/player.h"
#include "net/networking.h"

namespace {

// raised, spent, produced, killed, lost, for players 0 to 3.
constexpr uint32_t kFigures = 4 * 5;

int* figures(_uselessstats& s, int k) {
    int* f[5] = {&s.raised, &s.spent, &s.produced, &s.killed, &s.lost};
    return f[k];
}

}  // namespace

void stats_message(CvBytes& out) {
    out.clear();
    for (_player& p : player)
        for (int k = 0; k < 5; ++k) out.appendVariable<int32_t>(*figures(p.stats, k));
    out.compress(9);
    // Inserted after compressing, so the receiver can read the identifier without inflating
    // anything.
    out.insertByte(NET_STATS);
}

bool get_stats(CvBytes& data) {
    if (data.size() < 1 || data.getByte(0) != NET_STATS) return false;
    data.removeFront(1);
    if (!data.decompress()) {
        ostdebug("Error: statistics refused: " + data.getErrMsg());
        return false;
    }
    // Twenty figures of four bytes need 80; checking before the loop keeps a short message from
    // replacing only some of them.
    if (!data.canRead(0, kFigures * 4)) {
        ostdebug("Error: statistics refused: " + std::to_string(data.size()) + " bytes are too few");
        return false;
    }
    int32_t pos = 0;
    for (_player& p : player)
        for (int k = 0; k < 5; ++k, pos += 4) {
            int32_t v = 0;
            data.extractVariable(pos, v);
            *figures(p.stats, k) = v;
        }
    return true;
}
