// The bulk messages of the game set-up: rules, map, options, players.
#include <cctype>
#include <memory>

#include "core/ostrel.h"
#include "net/netcodec.h"

namespace {

// Finishes a compressed reader: no bytes may follow the last field.
bool finish(netreader& r, std::string& why) {
    // A failure from any earlier read surfaces here as well, because the first one sticks in the
    // reader. That is why the readers below can ignore the results of single reads and end with
    // this call.
    if (r.done()) return true;
    why = r.why();
    return false;
}

// net_inflate works in place, so the const message is copied first. The netreader built on body
// keeps a reference to it, so body has to outlive the reader.
bool inflate_copy(const CvBytes& compressed, CvBytes& body, std::string& why) {
    body = compressed;
    return net_inflate(body, why);
}

// Text as its length (32 bits) and its bytes.
void put_text32(CvBytes& out, const std::string& s) {
    out.appendVariable<int32_t>(int32_t(s.size()));
    out.appendString(s);
}

// A negative length fails the range test before it can reach text(), and so does one above max.
// What text() is asked for is therefore between 0 and max bytes.
bool get_text32(netreader& r, int max, const char* what, std::string& s) {
    int n = 0;
    return r.i32(n) && r.range(n, 0, max, what) && r.text(n, s);
}

// Text as its length (one byte) and its bytes.
void put_text8(CvBytes& out, const std::string& s) {
    // One byte holds the length, so s must stay below 256 bytes. The readers of these texts accept
    // at most NET_NAME_LIMIT - 1, which is 49.
    out.appendByte(uint8_t(s.size()));
    out.appendString(s);
}

bool get_text8(netreader& r, int max, const char* what, std::string& s) {
    int n = 0;
    return r.u8(n) && r.range(n, 0, max, what) && r.text(n, s);
}

bool printable(const std::string& s) {
    // The unsigned type matters: isprint is undefined for negative values, which a plain char
    // above 127 may be. Empty text passes.
    for (unsigned char c : s)
        if (!std::isprint(c)) return false;
    return true;
}

// ---- NET_INIDATA ----

void put_unit(CvBytes& out, const unitprops& u) {
    put_text32(out, u.name);
    put_text32(out, u.description);
    // The order and widths from here down must match get_unit field by field. The records carry no
    // tags, so a field added on one side alone shifts everything after it.
    for (short v : {u._move, u.movetype, u.attacktype, u.basetype, u._rangemin, u._rangemax})
        out.appendVariable<int16_t>(v);
    out.appendVariable<int32_t>(u._price);
    for (short v : {u.loadcapacity, u.loadtype, u.canhit, u.attackparticle, u.attacksound, u.movesound,
                    u.moveparticle})
        out.appendVariable<int16_t>(v);
    out.appendVariable<bool>(u.cancapture);
    for (bool b : u.isarmy) out.appendVariable<bool>(b);
    out.appendVariable<int16_t>(u.techlevel);
    out.appendVariable<bool>(u.attacksburn);
    out.appendVariable<int16_t>(u.blastradius);
    out.appendVariable<int16_t>(u.attackdelay);
    for (int j = 0; j < 3; ++j) {
        out.appendVariable<int16_t>(u._attack[j]);
        out.appendVariable<int16_t>(u._resist[j]);
    }
}

// A 16-bit field within [lo, hi].
bool get_short(netreader& r, short& out, int lo, int hi, const char* what) {
    // The value is read into an int and stored once it lies in range, so on failure the field
    // keeps what it had.
    int v = 0;
    if (!r.i16(v) || !r.range(v, lo, hi, what)) return false;
    out = short(v);
    return true;
}

bool get_flag(netreader& r, bool& out) {
    int v = 0;
    if (!r.u8(v)) return false;
    out = v != 0;
    return true;
}

// The full span of a short. With these bounds the range test cannot fail, and just a missing field
// is refused.
constexpr int ANY_LO = -32768, ANY_HI = 32767;
constexpr int LAST_SOUND = 21;

// Fields that index a table (move costs, base types, cargo kinds, sounds)
// keep the bounds the settings file's reader gives them.
bool get_unit(netreader& r, unitprops& u) {
    if (!get_text32(r, NET_UNITNAME_MAX, "unit name length", u.name) ||
        !get_text32(r, NET_DESCRIPTION_MAX, "description length", u.description))
        return false;
    // Results are dropped from here on: after a failure the reader stays failed, and r.ok() at the
    // end answers for the whole record. The unit may then be half filled, so the caller must
    // discard it.
    get_short(r, u._move, ANY_LO, ANY_HI, "move");
    get_short(r, u.movetype, 0, 6, "move type");
    get_short(r, u.attacktype, -1, 1, "attack type");
    get_short(r, u.basetype, 0, 2, "base type");
    get_short(r, u._rangemin, ANY_LO, ANY_HI, "minimum range");
    get_short(r, u._rangemax, ANY_LO, ANY_HI, "maximum range");
    r.i32(u._price);
    get_short(r, u.loadcapacity, 0, 2, "load capacity");
    get_short(r, u.loadtype, 0, 2, "load type");
    get_short(r, u.canhit, ANY_LO, ANY_HI, "targets");
    get_short(r, u.attackparticle, ANY_LO, ANY_HI, "attack particle");
    get_short(r, u.attacksound, -1, LAST_SOUND, "attack sound");
    get_short(r, u.movesound, -1, LAST_SOUND, "move sound");
    get_short(r, u.moveparticle, ANY_LO, ANY_HI, "move particle");
    get_flag(r, u.cancapture);
    for (bool& b : u.isarmy) get_flag(r, b);
    get_short(r, u.techlevel, ANY_LO, ANY_HI, "tech level");
    get_flag(r, u.attacksburn);
    get_short(r, u.blastradius, 0, ANY_HI, "blast radius");
    get_short(r, u.attackdelay, 0, ANY_HI, "attack delay");
    // Attack and resist alternate by index, as put_unit writes them: attack 0, resist 0, attack 1
    // and so on.
    for (int j = 0; j < 3; ++j) {
        get_short(r, u._attack[j], ANY_LO, ANY_HI, "attack");
        get_short(r, u._resist[j], ANY_LO, ANY_HI, "resist");
    }
    return r.ok();
}

}  // namespace

void pack_inidata(CvBytes& out) {
    CvBytes body;
    // Nine 32-bit values make 36 bytes an army. The reader expects three armies, so the type count
    // sits at offset 108.
    for (const _armystats& a : armystats) {
        for (int v : {a.pricefraction, a.movemod, a.rangemaxmod}) body.appendVariable<int32_t>(v);
        for (int j = 0; j < 3; ++j) {
            body.appendVariable<int32_t>(a.attackfraction[j]);
            body.appendVariable<int32_t>(a.resistfraction[j]);
        }
    }
    body.appendByte(uint8_t(NUM_UNITS));
    for (int t = 0; t < NUM_UNITS; ++t) put_unit(body, unitstats[t]);
    net_compress_behind(body, NET_INIDATA, out);
}

bool read_inidata(const CvBytes& compressed, netinidata& out, std::string& why) {
    CvBytes body;
    if (!inflate_copy(compressed, body, why)) return false;
    netreader r(body);
    netinidata d;
    for (_armystats& a : d.armies) {
        // A short body is not noticed here, but the failure carries over to the read of the count
        // below, which returns it.
        r.i32(a.pricefraction), r.i32(a.movemod), r.i32(a.rangemaxmod);
        for (int j = 0; j < 3; ++j) r.i32(a.attackfraction[j]), r.i32(a.resistfraction[j]);
    }
    if (!r.u8(d.count) || !r.range(d.count, 0, MAX_UNIT_TYPES, "unit type count")) {
        why = r.why();
        return false;
    }
    // Rules for another set of unit types: the armies still count, the types are not read.
    if (d.count != NUM_UNITS) {
        // This path leaves without finish(), since the unread unit records would count as bytes
        // left over.
        out = d;
        return true;
    }
    d.units.resize(size_t(d.count));
    for (unitprops& u : d.units)
        if (!get_unit(r, u)) break;
    // A record that broke the loop above has left its reason in r, so this one test covers both
    // bad units and trailing bytes. out is assigned after it.
    if (!finish(r, why)) return false;
    out = d;
    return true;
}

// ---- NET_MAPDATA ----

void pack_mapdata(const netmapdata& m, CvBytes& out) {
    CvBytes body;
    for (int v : {m.map.l, m.map.h, m.map.players}) body.appendByte(uint8_t(v));
    // Three bytes a tile, row by row: a value of 305 with owner -1 travels as 3, 5, 255.
    for (int y = 0; y < m.map.h; ++y)
        for (int x = 0; x < m.map.l; ++x)
            for (int v : {m.map.value[x][y] / 100, m.map.value[x][y] % 100, m.map.owner[x][y]})
                body.appendByte(uint8_t(v & 0xff));
    // The count is one byte. Four players with 50 units each make 200, which fits.
    body.appendByte(uint8_t(m.map.units.size()));
    for (const _mapfile::record& u : m.map.units)
        for (int v : {u.type, u.x, u.y, u.player}) body.appendByte(uint8_t(v));
    // The reader takes exactly NUM_UNITS pairs, so both vectors need that many entries. With
    // fewer, it would read the name's bytes as numbers.
    for (size_t t = 0; t < m.weight.size() && t < m.limit.size(); ++t) {
        body.appendVariable<int32_t>(m.weight[t]);
        body.appendVariable<int32_t>(m.limit[t]);
    }
    // The name has no length of its own and runs to the end of the body, so it must stay the last
    // field.
    body.appendString(m.name);
    net_compress_behind(body, NET_MAPDATA, out);
}

namespace {

// Width and height must have passed their range checks before this call, because they bound the
// indexes into the map's arrays.
bool read_map_tiles(netreader& r, _mapfile& m) {
    for (int y = 0; y < m.h && r.ok(); ++y)
        for (int x = 0; x < m.l && r.ok(); ++x) {
            int set = 0, number = 0, owner = 0;
            if (!r.u8(set) || !r.u8(number) || !r.range(number, 0, 99, "tile number") || !r.u8(owner)) break;
            // Holding number to 99 keeps the pair unambiguous: set 3 with number 105 would
            // otherwise give 405, the same as set 4 with number 5. A refused kind ends both loops
            // through r.ok().
            if (!valid_tile_value(set * 100 + number))
                r.fail("tile " + std::to_string(x) + "," + std::to_string(y) + " is of kind " +
                       std::to_string(set * 100 + number));
            m.value[x][y] = set * 100 + number;
            m.owner[x][y] = owner <= 3 ? owner : -1;  // 255 is no owner
        }
    return r.ok();
}

// Units of playing players on free tiles of the map, at most 50 a player.
bool read_map_units(netreader& r, _mapfile& m) {
    int count = 0;
    if (!r.u8(count)) return false;
    // Each unit takes four bytes, so a count of 60 needs at least 240 left. The profile and the
    // name follow, so this is a lower bound that refuses an impossible count before the loop.
    if (uint32_t(count) * 4 > r.left())
        return r.fail(std::to_string(count) + " units in " + std::to_string(r.left()) + " bytes");
    bool taken[MAP_MAX_L][MAP_MAX_H] = {};
    int per_player[4] = {};
    for (int n = 0; n < count; ++n) {
        _mapfile::record u{};
        if (!r.u8(u.type) || !r.range(u.type, 0, NUM_UNITS - 1, "unit type") || !r.u8(u.x) ||
            !r.range(u.x, 0, m.l - 1, "unit x") || !r.u8(u.y) || !r.range(u.y, 0, m.h - 1, "unit y") ||
            !r.u8(u.player) || !r.range(u.player, 0, m.players - 1, "unit owner"))
            return false;
        // x and y have been checked against this map's size by now, which makes them fit to index
        // taken. The player was checked against the map's own count, so a two-player map accepts
        // owners 0 and 1.
        if (taken[u.x][u.y]) return r.fail("two units on tile " + std::to_string(u.x) + "," + std::to_string(u.y));
        // The count is raised before the test: a player's 50th unit passes and the 51st is
        // refused.
        if (++per_player[u.player] > 50) return r.fail("more than 50 units of one player");
        taken[u.x][u.y] = true;
        m.units.push_back(u);
    }
    return true;
}

}  // namespace

bool read_mapdata(const CvBytes& compressed, netmapdata& out, std::string& why) {
    CvBytes body;
    if (!inflate_copy(compressed, body, why)) return false;
    netreader r(body);
    // Everything is read into this scratch object, and out changes after the last check. m refers
    // into it, so it must not be used once *d has been moved from.
    auto d = std::make_unique<netmapdata>();
    _mapfile& m = d->map;
    // The order is needed: the sizes and the player count are checked before the tile and unit
    // readers use them, and && stops at the first failure.
    if (r.u8(m.l) && r.range(m.l, XTILES, MAP_MAX_L, "map width") && r.u8(m.h) &&
        r.range(m.h, YTILES, MAP_MAX_H, "map height") && r.u8(m.players) &&
        r.range(m.players, 2, 4, "player count") && read_map_tiles(r, m) && read_map_units(r, m)) {
        d->weight.resize(size_t(NUM_UNITS));
        d->limit.resize(size_t(NUM_UNITS));
        for (int t = 0; t < NUM_UNITS; ++t) r.i32(d->weight[size_t(t)]), r.i32(d->limit[size_t(t)]);
        // Whatever remains after the profile is the name, so the byte count left is its length,
        // from 0 to 64. Trailing garbage therefore shows up as a name that is too long or not
        // printable.
        if (r.range(int(r.left()), 0, NET_MAPNAME_MAX, "map name length")) d->name = r.rest();
        if (r.ok() && !printable(d->name)) r.fail("the map name holds control bytes");
    }
    if (!finish(r, why)) return false;
    out = std::move(*d);
    return true;
}

// ---- NET_MENUDATA ----

void pack_menudata(const netmenudata& m, CvBytes& out) {
    CvBytes body;
    // Five bytes in the order read_menudata takes them, with no length or tag.
    for (int v : {m.cashturns, m.startcash, m.techlevel, m.funding, m.show_damage ? 1 : 0})
        body.appendByte(uint8_t(v & 0xff));
    net_compress_behind(body, NET_MENUDATA, out);
}

bool read_menudata(const CvBytes& compressed, netmenudata& out, std::string& why) {
    CvBytes body;
    if (!inflate_copy(compressed, body, why)) return false;
    netreader r(body);
    netmenudata m;
    int show = 0;
    // The chain's result is unused: a field that is missing or out of range stops it, and finish()
    // below reports the reason kept in r. A sixth byte is refused there too.
    r.u8(m.cashturns) && r.range(m.cashturns, 0, 30, "derrick lifetime") && r.u8(m.startcash) &&
        r.range(m.startcash, 0, 50, "starting cash") && r.u8(m.techlevel) && r.range(m.techlevel, 1, 3, "tech level") &&
        r.u8(m.funding) && r.range(m.funding, 1, 10, "funds") && r.u8(show);
    m.show_damage = show != 0;
    if (!finish(r, why)) return false;
    out = m;
    return true;
}

// ---- NET_PLAYERDATA ----

void pack_client_playerdata(const std::string& name, CvBytes& out) {
    CvBytes body;
    put_text8(body, name);
    net_compress_behind(body, NET_PLAYERDATA, out);
}

bool read_client_playerdata(const CvBytes& compressed, std::string& name, std::string& why) {
    CvBytes body;
    if (!inflate_copy(compressed, body, why)) return false;
    netreader r(body);
    std::string got;
    // Bytes after the name are allowed: the name's length says where it ends.
    if (get_text8(r, NET_NAME_LIMIT - 1, "name length", got) && got.empty()) r.fail("the name is empty");
    // The test is r.ok() and not finish(), which would refuse the bytes allowed after the name.
    if (!r.ok()) {
        why = r.why();
        return false;
    }
    name = got;
    return true;
}

void pack_playertable(const netplayertable& t, CvBytes& out) {
    CvBytes body;
    body.appendByte(uint8_t(t.placement));
    for (const netseat& s : t.seat) {
        // A zero length is the mark of an empty seat, so a taken seat without a name has to travel
        // as empty too. The byte is still written, which keeps the later seats in their places.
        if (!s.taken || s.name.empty()) {
            body.appendByte(0);
            continue;
        }
        put_text8(body, s.name);
        // An army of -1 goes out as 255, and the reader's signed read turns it back into -1.
        for (int v : {s.army, s.controller, s.team}) body.appendByte(uint8_t(v & 0xff));
        body.appendVariable<int32_t>(s.tint);
        put_text8(body, s.address);
    }
    net_compress_behind(body, NET_PLAYERDATA, out);
}

bool read_playertable(const CvBytes& compressed, netplayertable& out, std::string& why) {
    CvBytes body;
    if (!inflate_copy(compressed, body, why)) return false;
    netreader r(body);
    netplayertable t;
    // Placement 0 is refused: a client's seat is 1 to 3. A break in the loop leaves the failure in
    // r for finish() to report.
    if (r.u8(t.placement) && r.range(t.placement, 1, 3, "placement"))
        for (netseat& s : t.seat) {
            if (!get_text8(r, NET_NAME_LIMIT - 1, "name length", s.name)) break;
            s.taken = !s.name.empty();
            // An empty seat has no further fields, so it keeps the defaults of netseat: army -1,
            // controller 0, team 1.
            if (!s.taken) continue;
            if (!r.s8(s.army) || !r.range(s.army, -1, 2, "army") || !r.u8(s.controller) ||
                !r.range(s.controller, 0, 3, "controller") || !r.u8(s.team) || !r.range(s.team, 1, 4, "team") ||
                !r.i32(s.tint) || !get_text8(r, NET_NAME_LIMIT - 1, "address length", s.address))
                break;
        }
    if (!finish(r, why)) return false;
    out = t;
    return true;
}
