/*
 * Turns battle data into message bytes and back, leaving the layout to the codec. Both ways in,
 * compressed and plain, end in take, which parses the body, looks up the living units on the two
 * tiles, and only then sets netparams and the game's attacker and defender together.
 */
#include "net/battledata.h"

#include <string>

#include "core/battle.h"
#include "core/logic.h"
#include "core/map.h"
#include "core/ostrel.h"
#include "core/units.h"
#include "net/netcodec.h"

namespace {

bool refuse(const std::string& why) {
    ostdebug("Error: battle data refused: " + why);
    return false;
}

// The unit that stands on a tile and is alive, or null.
_unit* living_unit(_loc l) {
    _unit* u = unit_of_reference(any_unit_here(l.x, l.y));
    // The type is checked as well, so that it can be used as an index below NUM_UNITS.
    return u && u->exists && u->type >= 0 && u->type < NUM_UNITS ? u : nullptr;
}

bool take(const CvBytes& body) {
    battleparams p;
    std::string why;
    if (!read_battledata(body, p, why)) return refuse(why);
    _unit* a = living_unit(p.aloc);
    _unit* d = living_unit(p.dloc);
    if (!a || !d) return refuse("no unit on the attacker's or the defender's tile");
    netparams = p;
    game->attacker = a;
    game->defender = d;
    return true;
}

}  // namespace

void battledata_message(const battleparams& p, CvBytes& out) { pack_battledata(p, out); }

std::vector<uint8_t> battledata_body(const battleparams& p) {
    CvBytes body;
    pack_battledata_body(p, body);
    return std::vector<uint8_t>(body.bytes(), body.bytes() + body.size());
}

bool get_battledata(CvBytes* data) {
    // A copy, because net_inflate works in place and the caller's bytes should stay as they came.
    CvBytes body = *data;
    std::string why;
    if (!net_inflate(body, why)) return refuse(why);
    return take(body);
}

bool take_battledata(const std::vector<uint8_t>& body) {
    CvBytes b;
    b.appendBytes(body.data(), uint32_t(body.size()));
    return take(b);
}
