/*
 * Packs game messages into bytes and reads them back with every value checked. The readers share
 * one pattern: a netreader walks the body, the first failure sticks and makes later reads fail
 * too, and done() gives the verdict once at the end. The result is built in a local and handed out
 * only on success, so a refused body leaves the caller's object as it was. Small messages are
 * described by a table that packing and reading both follow; moves, tiles, battles and statistics
 * have their own pairs of functions, whose field orders must stay in step.
 */
#include "net/netcodec.h"

#include <cmath>
#include <cstring>

#include "core/battle.h"
#include "core/map.h"
#include "core/ostrel.h"
#include "core/player.h"
#include "core/units.h"

// ---- The checked reader -------------------------------------------------

bool netreader::need(uint32_t n, const char* what) {
    // pos_ moves only past bytes this check has granted, so it can't exceed the size and the
    // subtraction can't wrap. With 6 bytes and pos_ at 4, two are left and a 4-byte number is
    // refused.
    if (!ok_) return false;
    if (b_.size() - pos_ >= n) return true;
    return fail(std::string("body ends before ") + what);
}

bool netreader::u8(int& v) {
    if (!need(1, "a byte")) return false;
    v = b_.getByte(int32_t(pos_++));
    return true;
}

bool netreader::s8(int& v) {
    if (!u8(v)) return false;
    // Reads the byte as two's complement: 255 becomes -1, and 127 stays 127.
    v = int(int8_t(uint8_t(v)));
    return true;
}

bool netreader::i16(int& v) {
    int16_t x = 0;
    // pos_ moves only after the value was taken, so a failed read uses up no bytes.
    if (!need(2, "a 16-bit number") || !b_.tryExtractVariable<int16_t>(int32_t(pos_), x)) return false;
    pos_ += 2;
    v = x;
    return true;
}

bool netreader::i32(int& v) {
    int32_t x = 0;
    if (!need(4, "a 32-bit number") || !b_.tryExtractVariable<int32_t>(int32_t(pos_), x)) return false;
    pos_ += 4;
    v = x;
    return true;
}

bool netreader::f32(float& v) {
    if (!need(4, "a float") || !b_.tryExtractVariable<float>(int32_t(pos_), v)) return false;
    pos_ += 4;
    return true;
}

bool netreader::text(int count, std::string& s) {
    // Must come before the cast below, which would turn -1 into 4294967295.
    if (count < 0) return fail("a negative text length");
    if (!need(uint32_t(count), "the end of a text")) return false;
    // The length is given, so zero bytes inside the text are kept.
    s.assign(reinterpret_cast<const char*>(b_.bytes()) + pos_, size_t(count));
    pos_ += uint32_t(count);
    return true;
}

// Takes all that is left, which lets done() succeed afterwards; after an earlier failure it
// returns "".
std::string netreader::rest() {
    std::string s;
    if (ok_) text(int(b_.size() - pos_), s);
    return s;
}

// Fails at once after an earlier error, so callers can chain it behind a read. The message names
// field, value and bounds, as in "team 5 is outside 1..4".
bool netreader::range(int v, int lo, int hi, const char* what) {
    if (!ok_) return false;
    if (v >= lo && v <= hi) return true;
    return fail(std::string(what) + " " + std::to_string(v) + " is outside " + std::to_string(lo) + ".." +
                std::to_string(hi));
}

bool netreader::fail(const std::string& why) {
    // Keeps the first reason, since later failures only follow from it.
    if (ok_) why_ = why;
    ok_ = false;
    return false;
}

// Bytes left over count as an error just as missing ones do, so a body has to match its layout
// exactly.
bool netreader::done() {
    if (!ok_) return false;
    if (pos_ == b_.size()) return true;
    return fail(std::to_string(b_.size() - pos_) + " bytes after the last field");
}

// Inflates in place, so callers pass a copy they own. An empty body is refused before zlib sees
// it, and NET_MAX_BODY applies to the inflated size.
bool net_inflate(CvBytes& body, std::string& why) {
    if (body.size() == 0 || !body.decompress()) {
        why = "the body is no zlib stream";
        return false;
    }
    if (body.size() > NET_MAX_BODY) {
        why = "the body inflates to " + std::to_string(body.size()) + " bytes";
        return false;
    }
    return true;
}

void net_compress_behind(CvBytes& body, int id, CvBytes& out) {
    out = body;
    out.compress(9);
    // Put in after compressing, so that the identifier stays readable in front of the compressed
    // bytes.
    out.insertByte(uint8_t(id));
}

// ---- Messages of fixed fields -------------------------------------------

namespace {

// The key is id and direction together, because one id can carry different fields each way:
// NET_CLIENTREADY is a flag from a client, but a seat and a flag from the host.
struct layout_entry {
    int id;
    netway way;
    std::vector<netfield> fields;
};

const std::vector<layout_entry>& layouts() {
    // The fields stand in the order in which they are sent, and an empty list means the identifier
    // alone. The longest rows have five fields, which netfields::v must be able to hold. As a
    // static it is built once, so the pointers net_layout returns stay valid.
    static const std::vector<layout_entry> table = {
        {NET_PLAYERTINT, NET_FROM_HOST, {F_PLAYER, F_TINT}},
        {NET_PLAYERTEAM, NET_FROM_HOST, {F_PLAYER, F_TEAM}},
        {NET_PLAYERTEAM, NET_FROM_CLIENT, {F_IGNORED, F_IGNORED}},
        {NET_ASK_PLAYERDATA, NET_FROM_HOST, {}},
        {NET_FUNDSPERBUILDING, NET_FROM_HOST, {F_FUNDS}},
        {NET_SHOWDAMAGE, NET_FROM_HOST, {F_FLAG}},
        {NET_MAPCHANGE, NET_FROM_HOST, {}},
        {NET_MAPLOADED, NET_FROM_CLIENT, {}},
        {NET_CLIENTREADY, NET_FROM_CLIENT, {F_FLAG}},
        {NET_CLIENTREADY, NET_FROM_HOST, {F_CLIENT_SEAT, F_FLAG}},
        {NET_CHARACTER, NET_FROM_CLIENT, {F_IGNORED}},
        {NET_CHARACTER, NET_FROM_HOST, {F_PLAYER, F_ARMY}},
        {NET_STARTINGCASH, NET_FROM_HOST, {F_STARTCASH}},
        {NET_TECHLEVEL, NET_FROM_HOST, {F_TECHLEVEL}},
        {NET_CASHTURNS, NET_FROM_HOST, {F_CASHTURNS}},
        {NET_UNREADYALL, NET_FROM_HOST, {}},
        {NET_GO, NET_FROM_HOST, {}},
        {NET_CLIENT_TINTCYCLE, NET_FROM_CLIENT, {}},
        {NET_UNITHEALTH, NET_FROM_HOST, {F_X, F_Y, F_HEALTH}},
        {NET_FINISHEDSYNC, NET_FROM_HOST, {}},
        {NET_PLAYERGONE, NET_FROM_HOST, {F_PLAYER}},
        {NET_NEWTURN, NET_FROM_HOST, {F_PLAYER}},
        {NET_NEWUNIT, NET_FROM_HOST, {F_PLAYER, F_UNITTYPE, F_X, F_Y, F_CASH}},
        {NET_PLAYERCASH, NET_FROM_HOST, {F_PLAYER, F_CASH}},
        {NET_STANDBY, NET_FROM_HOST, {F_PLAYER, F_SLOT}},
        {NET_DEPLOYPORTAL, NET_FROM_HOST, {F_PLAYER, F_SLOT}},
        {NET_MECHANIC_CAPTURE, NET_FROM_HOST, {F_PLAYER, F_SLOT, F_X, F_Y}},
        {NET_UNLOAD, NET_FROM_HOST, {F_X, F_Y, F_CARGO, F_X, F_Y}},
        {NET_TELEPORT, NET_FROM_HOST, {F_PLAYER, F_SLOT, F_X, F_Y}},
        {NET_CLIENT_ENDTURN, NET_FROM_CLIENT, {}},
        {NET_CLIENT_NEWUNIT, NET_FROM_CLIENT, {F_UNITTYPE, F_X, F_Y}},
        {NET_CLIENT_STANDBY, NET_FROM_CLIENT, {F_PLAYER, F_SLOT}},
        {NET_CLIENT_DEPLOY, NET_FROM_CLIENT, {F_SLOT}},
        {NET_CLIENT_MECHCAP, NET_FROM_CLIENT, {F_SLOT, F_X, F_Y}},
        {NET_CLIENT_UNLOAD, NET_FROM_CLIENT, {F_X, F_Y, F_CARGO, F_X, F_Y}},
        {NET_CLIENT_TELEPORT, NET_FROM_CLIENT, {F_SLOT, F_X, F_Y}},
        {NET_CLIENT_ATTACK, NET_FROM_CLIENT, {F_X, F_Y, F_X, F_Y}},
        {NET_CLIENT_SURRENDER, NET_FROM_CLIENT, {F_PLAYER_OR_NONE}},
        {NET_PLAYER_UPDATE, NET_FROM_HOST, {}},
        {NET_PLAYER_UPDATE, NET_FROM_CLIENT, {F_PLAYER}},  // a returning player's number to a new host
        {NET_PLAYER_SURRENDER, NET_FROM_HOST, {F_PLAYER, F_PLAYER_OR_NONE}},
        {NET_RESUMEGAME, NET_FROM_HOST, {}},
        {NET_NEWCONTROLLER, NET_FROM_HOST, {F_PLAYER, F_CONTROLLER}},
    };
    return table;
}

// The bounds of a one-byte field; false for the wider ones.
bool byte_bounds(netfield f, int& lo, int& hi, const char*& what) {
    struct bound {
        netfield f;
        int lo, hi;
        const char* what;
    };
    static const bound table[] = {
        {F_PLAYER, 0, 3, "player"},         {F_CLIENT_SEAT, 1, 3, "client seat"},
        {F_PLAYER_OR_NONE, -1, 3, "player"}, {F_SLOT, 0, 49, "unit slot"},
        {F_CARGO, 0, 1, "cargo slot"},      {F_TEAM, 1, 4, "team"},
        {F_FLAG, 0, 255, "flag"},           {F_ARMY, -1, 2, "army"},
        {F_FUNDS, 1, 10, "funds"},          {F_STARTCASH, 0, 50, "starting cash"},
        {F_TECHLEVEL, 1, 3, "tech level"},  {F_CASHTURNS, 0, 30, "derrick lifetime"},
        {F_CONTROLLER, 1, 3, "controller"}, {F_IGNORED, 0, 255, "byte"},
    };
    for (const bound& b : table)
        if (b.f == f) {
            lo = b.lo, hi = b.hi, what = b.what;
            return true;
        }
    // These bounds stay out of the static table because the map's size changes with the map: a
    // static table would keep the size it had at the first call.
    switch (f) {
    case F_UNITTYPE: lo = 0, hi = NUM_UNITS - 1, what = "unit type"; return true;
    case F_X: lo = 0, hi = worldmap.l - 1, what = "tile x"; return true;
    case F_Y: lo = 0, hi = worldmap.h - 1, what = "tile y"; return true;
    default: return false;
    }
}

// The two fields whose range includes -1. It travels as 255, which an unsigned read would leave at
// 255 and so out of range.
bool signed_field(netfield f) { return f == F_PLAYER_OR_NONE || f == F_ARMY; }

bool read_field(netreader& r, netfield f, int& v, float& health) {
    int lo = 0, hi = 0;
    const char* what = "";
    // This byte may be missing: NET_PLAYERTEAM from a client is accepted with two, one or no bytes
    // behind its identifier.
    if (f == F_IGNORED) {
        v = 0;
        if (r.left() > 0) r.u8(v);  // the receiver takes its meaning from the connection
        return true;
    }
    if (byte_bounds(f, lo, hi, what)) {
        if (!(signed_field(f) ? r.s8(v) : r.u8(v)) || !r.range(v, lo, hi, what)) return false;
        // Any nonzero byte counts as true and is handed on as 1.
        if (f == F_FLAG) v = v != 0;
        return true;
    }
    if (f == F_HEALTH) {
        v = 0;
        if (!r.f32(health)) return false;
        // Below 0.01 a unit dies, so any lower value is a death.
        if (std::isfinite(health) && health <= 10) return true;
        return r.fail("health " + std::to_string(health) + " is above 10 or no number");
    }
    // What is left are the 4-byte fields: a tint may be any value, cash may not be negative.
    if (!r.i32(v)) return false;
    return f == F_TINT || r.range(v, 0, 2147483647, "cash");
}

}  // namespace

const std::vector<netfield>* net_layout(int id, netway way) {
    for (const layout_entry& e : layouts())
        if (e.id == id && e.way == way) return &e.fields;
    return nullptr;
}

// Writes the identifier and then one entry for each field of the layout. Missing values are sent
// as 0 and surplus ones are dropped. A pair of id and way without a layout yields the identifier
// byte alone, so `way` has to suit the id.
void pack_fields(CvBytes& out, int id, netway way, std::initializer_list<int> values, float health) {
    out.clear();
    out.appendByte(uint8_t(id));
    const std::vector<netfield>* fields = net_layout(id, way);
    if (!fields) return;
    auto v = values.begin();
    for (netfield f : *fields) {
        // The health field uses up a place in `values` too, though its number comes from `health`.
        // pack_unithealth passes just the two coordinates, and the 0 made up here goes unused.
        const int value = v != values.end() ? *v++ : 0;
        if (f == F_HEALTH) {
            out.appendVariable<float>(health);
        } else if (f == F_CASH || f == F_TINT) {
            out.appendVariable<int32_t>(value);
        } else {
            // Only the low byte is sent; -1 becomes 255, which the signed fields read back as -1.
            out.appendByte(uint8_t(value & 0xff));
        }
    }
}

bool read_fields(int id, netway way, const CvBytes& body, netfields& out, std::string& why) {
    const std::vector<netfield>* fields = net_layout(id, way);
    if (!fields) {
        why = std::string(netid_name(id)) + " has no fixed fields";
        return false;
    }
    netreader r(body);
    netfields got;
    // Stops at the first bad field. No result is needed here, because r.done() reports that
    // failure and also catches bytes left over.
    for (netfield f : *fields)
        if (!read_field(r, f, got.v[got.count++], got.health)) break;
    if (!r.done()) {
        why = r.why();
        return false;
    }
    out = got;
    return true;
}

// ---- Moves --------------------------------------------------------------

void pack_moveunit(CvBytes& out, int id, int tx, int ty, const std::vector<int>& steps) {
    out.clear();
    // The step count takes one byte, so a path can have up to 255 steps. The reader gets the body
    // without the identifier.
    for (int v : {id, tx, ty, int(steps.size())}) out.appendByte(uint8_t(v & 0xff));
    for (int d : steps) out.appendByte(uint8_t(d & 0xff));
}

bool read_moveunit(const CvBytes& body, netmove& out, std::string& why) {
    netreader r(body);
    netmove m;
    int n = 0;
    if (r.u8(m.x) && r.range(m.x, 0, worldmap.l - 1, "tile x") && r.u8(m.y) &&
        r.range(m.y, 0, worldmap.h - 1, "tile y") && r.u8(n)) {
        // The steps are the last field, so their count must equal the bytes left: 3 steps in 4
        // bytes are refused.
        if (uint32_t(n) != r.left()) r.fail(std::to_string(n) + " steps in " + std::to_string(r.left()) + " bytes");
        int x = m.x, y = m.y;
        for (int i = 0; i < n && r.ok(); ++i) {
            int d = 0;
            if (!r.u8(d) || !r.range(d, 1, 4, "direction")) break;
            // Directions: 1 is x + 1, 4 is x - 1, 2 is y + 1, 3 is y - 1. From (3, 3) the steps 1,
            // 1, 2 lead to (5, 4).
            x += d == 1 ? 1 : d == 4 ? -1 : 0;
            y += d == 2 ? 1 : d == 3 ? -1 : 0;
            // Checked after each step, so a path that leaves the map and comes back is refused
            // too. The failure ends the loop through r.ok().
            if (!worldmap.in_bounds(x, y)) r.fail("step " + std::to_string(i) + " leaves the map");
            m.steps.push_back(d);
        }
    }
    if (!r.done()) {
        why = r.why();
        return false;
    }
    out = m;
    return true;
}

void pack_attack(CvBytes& out, int ax, int ay, int dx, int dy) {
    pack_fields(out, NET_CLIENT_ATTACK, NET_FROM_CLIENT, {ax, ay, dx, dy});
}

void pack_slot_command(CvBytes& out, int id, int plyr, int slot, int tx, int ty) {
    // A player number of 0 or more selects the host's layout, which names the player; a negative
    // one selects the client's, which has no such field. The id has to belong to that direction.
    if (plyr >= 0)
        pack_fields(out, id, NET_FROM_HOST, {plyr, slot, tx, ty});
    else
        pack_fields(out, id, NET_FROM_CLIENT, {slot, tx, ty});
}

void pack_unload(CvBytes& out, int id, int cx, int cy, int slot, int tx, int ty) {
    pack_fields(out, id, id == NET_UNLOAD ? NET_FROM_HOST : NET_FROM_CLIENT, {cx, cy, slot, tx, ty});
}

void pack_unit_order(CvBytes& out, int id, int plyr, int slot) {
    // NET_CLIENT_STANDBY is the exception: a client sends it, yet its layout includes the player.
    // The direction is therefore taken from the id below; asking for the host's layout would find
    // none and send the identifier alone.
    if (plyr < 0)
        pack_fields(out, id, NET_FROM_CLIENT, {slot});
    else
        pack_fields(out, id, id == NET_CLIENT_STANDBY ? NET_FROM_CLIENT : NET_FROM_HOST, {plyr, slot});
}

void pack_newunit(CvBytes& out, int plyr, int type, int x, int y, int cash) {
    pack_fields(out, NET_NEWUNIT, NET_FROM_HOST, {plyr, type, x, y, cash});
}

void pack_client_newunit(CvBytes& out, int type, int x, int y) {
    pack_fields(out, NET_CLIENT_NEWUNIT, NET_FROM_CLIENT, {type, x, y});
}

void pack_newturn(CvBytes& out, int pturn) { pack_fields(out, NET_NEWTURN, NET_FROM_HOST, {pturn}); }

// ---- Refusals -----------------------------------------------------------

void pack_refusal(CvBytes& out, const CvBytes* refused) {
    out.clear();
    out.appendByte(NET_OHNOYOUDONT);
    // The refused message follows whole, identifier first, so read_refusal finds its id in byte 0.
    if (refused) out.append(*refused);
}

// -1 when the refusal names no message.
int read_refusal(const CvBytes& body) { return body.size() > 0 ? body.getByte(0) : -1; }

// ---- Start-of-turn synchronisation --------------------------------------

void pack_unithealth(CvBytes& out, const _unit& u) {
    pack_fields(out, NET_UNITHEALTH, NET_FROM_HOST, {u.tilex, u.tiley}, u.health);
}

namespace {
// Bytes per tile: burning, burnedfor, set, number and owner, in this order in both functions
// below.
constexpr int TILE_RECORD = 5;
}

void pack_tiledata(CvBytes& out) {
    CvBytes body;
    // Row by row, so the tile at (x, y) is record y * worldmap.l + x: on a map 20 wide, (3, 2) is
    // record 43. read_tiledata returns its vector in this same order.
    for (int y = 0; y < worldmap.h; ++y)
        for (int x = 0; x < worldmap.l; ++x) {
            const _tile& t = worldmap.tile[x][y];
            for (int v : {t.burning ? 1 : 0, int(t.burnedfor), int(t.set), int(t.number), int(t.owner)})
                body.appendByte(uint8_t(v & 0xff));
        }
    net_compress_behind(body, NET_UPDATINGTILES, out);
}

bool read_tiledata(const CvBytes& compressed, std::vector<nettilestate>& out, std::string& why) {
    CvBytes body = compressed;
    if (!net_inflate(body, why)) return false;
    // The length follows from the map loaded here, so both sides need a map of the same size: 20
    // by 15 tiles make 1500 bytes.
    const uint32_t expected = uint32_t(TILE_RECORD * worldmap.l * worldmap.h);
    if (body.size() != expected) {
        why = std::to_string(body.size()) + " bytes of tiles, " + std::to_string(expected) + " expected";
        return false;
    }
    netreader r(body);
    std::vector<nettilestate> tiles(size_t(worldmap.l * worldmap.h));
    for (size_t i = 0; i < tiles.size() && r.ok(); ++i) {
        nettilestate& t = tiles[i];
        int burning = 0;
        if (!r.u8(burning) || !r.range(burning, 0, 1, "burning") || !r.u8(t.burnedfor) || !r.u8(t.set) ||
            !r.u8(t.number) || !r.range(t.number, 0, 99, "tile number") || !r.u8(t.owner))
            break;
        // Set and number combine into one value: set 3, number 7 is 307. The number is held to 99
        // above so that it can't run over into the next set.
        if (!valid_tile_value(t.set * 100 + t.number))
            r.fail("tile " + std::to_string(i) + " is of kind " + std::to_string(t.set * 100 + t.number));
        t.burning = burning != 0;
        // An owner of -1 was masked to a byte when it was packed. Owners are 0 to 3, so everything
        // above becomes -1 again.
        if (t.owner > 3) t.owner = -1;  // 255 is no owner
    }
    if (!r.done()) {
        why = r.why();
        return false;
    }
    out.swap(tiles);
    return true;
}

// ---- Battle outcomes ----------------------------------------------------

namespace {

void put_healths(CvBytes& out, const std::vector<std::pair<_loc, float>>& list) {
    // One byte for the count, so a list can hold up to 255 entries, each taking 6 bytes: x, y and
    // a 4-byte float.
    out.appendByte(uint8_t(list.size()));
    for (const auto& [l, health] : list) {
        out.appendByte(uint8_t(l.x));
        out.appendByte(uint8_t(l.y));
        out.appendVariable<float>(health);
    }
}

bool get_tile(netreader& r, _loc& l, const char* what) {
    if (!r.u8(l.x) || !r.u8(l.y)) return false;
    // The bytes are unsigned, so in effect this tests the upper edges of the map.
    if (worldmap.in_bounds(l.x, l.y)) return true;
    return r.fail(std::string(what) + " tile not on the map");
}

// New healths may fall below 0 (a unit dies below 0.01), but are numbers.
bool get_healths(netreader& r, std::vector<std::pair<_loc, float>>& list) {
    int count = 0;
    if (!r.u8(count)) return false;
    // Tested before the loop: 3 entries need 18 bytes. More may be left, because another list or
    // the trees follow.
    if (uint32_t(count) * 6 > r.left()) return r.fail("body shorter than its health count");
    for (int i = 0; i < count; ++i) {
        _loc l;
        float health = 0;
        if (!get_tile(r, l, "health") || !r.f32(health)) return false;
        if (!std::isfinite(health)) return r.fail("health is not a number");
        list.push_back({l, health});
    }
    return true;
}

}  // namespace

void pack_battledata_body(const battleparams& p, CvBytes& body) {
    body.clear();
    // Seven single bytes come first: both tiles, the counter flag and the two delays, each delay
    // cut to its low byte. read_battledata must read them in this order.
    for (int v : {p.aloc.x, p.aloc.y, p.dloc.x, p.dloc.y, p.counter ? 1 : 0, int(p.a_attackdelay),
                  int(p.d_attackdelay)})
        body.appendByte(uint8_t(v & 0xff));
    put_healths(body, p.healths[0]);
    put_healths(body, p.healths[1]);
    body.appendByte(uint8_t(p.treesburned.size()));
    for (const _loc& l : p.treesburned) {
        body.appendByte(uint8_t(l.x));
        body.appendByte(uint8_t(l.y));
    }
}

void pack_battledata(const battleparams& p, CvBytes& out) {
    CvBytes body;
    pack_battledata_body(p, body);
    net_compress_behind(body, NET_BATTLEDATA, out);
}

bool read_battledata(const CvBytes& body, battleparams& out, std::string& why) {
    netreader r(body);
    battleparams p;
    int counter = 0, adelay = 0, ddelay = 0, trees = 0;
    // The chain follows the packing order and stops at the first failure, which r.done() below
    // then reports.
    if (get_tile(r, p.aloc, "attacker") && get_tile(r, p.dloc, "defender") && r.u8(counter) && r.u8(adelay) &&
        r.u8(ddelay) && get_healths(r, p.healths[0]) && get_healths(r, p.healths[1]) && r.u8(trees)) {
        // Each tree takes two bytes. Too few are refused here; too many are left for r.done() to
        // find.
        if (uint32_t(trees) * 2 > r.left()) r.fail("body shorter than its tree count");
        for (int i = 0; i < trees && r.ok(); ++i) {
            _loc l;
            if (get_tile(r, l, "tree")) p.treesburned.push_back(l);
        }
    }
    if (!r.done()) {
        why = r.why();
        return false;
    }
    p.counter = counter != 0;
    p.a_attackdelay = uint32_t(adelay);
    p.d_attackdelay = uint32_t(ddelay);
    out = p;
    return true;
}

// ---- Statistics ---------------------------------------------------------

void pack_stats(const netstats& s, CvBytes& out) {
    CvBytes body;
    // Plain 32-bit numbers, player by player. The reader walks the same array in the same way, so
    // the array's shape is the layout.
    for (const auto& p : s.v)
        for (int v : p) body.appendVariable<int32_t>(v);
    net_compress_behind(body, NET_STATS, out);
}

bool read_stats(const CvBytes& compressed, netstats& out, std::string& why) {
    CvBytes body = compressed;
    if (!net_inflate(body, why)) return false;
    netreader r(body);
    netstats s;
    for (auto& p : s.v)
        for (int& v : p) r.i32(v);
    if (!r.done()) {
        why = r.why();
        return false;
    }
    out = s;
    return true;
}

namespace {

// Gives access to a figure by number, for reading and for writing. k must be 0 to 4, and this
// order is also the order of the figures in the message, so both ends have to share it.
int* figure(_uselessstats& s, int k) {
    int* f[5] = {&s.raised, &s.spent, &s.produced, &s.killed, &s.lost};
    return f[k];
}

}  // namespace

void stats_message(CvBytes& out) {
    netstats s;
    for (int p = 0; p < 4; ++p)
        for (int k = 0; k < 5; ++k) s.v[p][k] = *figure(player[p].stats, k);
    pack_stats(s, out);
}

bool get_stats(CvBytes& data) {
    // Expects the message with its identifier still in front, unlike read_stats, which takes the
    // body alone. The front byte is removed from a copy, so `data` is left as it was.
    if (data.size() < 1 || data.getByte(0) != NET_STATS) return false;
    CvBytes body = data;
    body.removeFront(1);
    netstats s;
    std::string why;
    if (!read_stats(body, s, why)) {
        ostdebug("Error: statistics refused: " + why);
        return false;
    }
    // Reached only after the whole message was read, so the players' figures change all together
    // or not at all.
    for (int p = 0; p < 4; ++p)
        for (int k = 0; k < 5; ++k) *figure(player[p].stats, k) = s.v[p][k];
    return true;
}
