// Every game message's packer and its checked reader, side by side. A packer
// builds the whole message, identifier first. A reader takes the body
// without its identifier, checks the length before each field and the range
// of every value against the world model (players, slots, unit types, tiles
// on the map), and on failure says why and leaves its output alone; the
// caller logs and drops the message.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/map.h"
#include "core/structs.h"
#include "corvel/lowlevel/CvBytes.h"
#include "net/networking.h"

struct battleparams;
struct _unit;

// The most bytes a compressed body may inflate to; the largest, a full map,
// is under 9 KB.
constexpr uint32_t NET_MAX_BODY = 64 * 1024;
// Names and addresses in a table of players are shorter than this.
constexpr int NET_NAME_LIMIT = 50;
// Unit-type texts of the rules message.
constexpr int NET_UNITNAME_MAX = 64;
constexpr int NET_DESCRIPTION_MAX = 1024;
// A map's name in its message.
constexpr int NET_MAPNAME_MAX = 64;

// Reads a received body front to back; each read first asks whether the
// bytes are there. The first failure sticks and keeps its reason.
class netreader {
public:
    explicit netreader(const CvBytes& body) : b_(body) {}
    bool u8(int& v);
    bool s8(int& v);
    bool i16(int& v);
    bool i32(int& v);
    bool f32(float& v);
    bool text(int count, std::string& s);
    // The rest of the body as text.
    std::string rest();
    // A value read before, tested against [lo, hi].
    bool range(int v, int lo, int hi, const char* what);
    bool fail(const std::string& why);
    // Fails when bytes remain.
    bool done();
    uint32_t left() const { return ok_ ? b_.size() - pos_ : 0; }
    bool ok() const { return ok_; }
    const std::string& why() const { return why_; }

private:
    bool need(uint32_t n, const char* what);
    const CvBytes& b_;
    uint32_t pos_ = 0;
    bool ok_ = true;
    std::string why_;
};

// Inflates a compressed body in place; false (with why) when it is no zlib
// stream or inflates past NET_MAX_BODY.
bool net_inflate(CvBytes& body, std::string& why);
// The body compressed at level 9 behind its identifier.
void net_compress_behind(CvBytes& body, int id, CvBytes& out);

// ---- Messages of fixed fields -------------------------------------------
// Most messages are a short list of fields after the identifier; their
// layout is one table, read by one packer and one reader. Some identifiers
// have a client's form (to the host) and a host's form (to the clients).
enum netway { NET_FROM_HOST, NET_FROM_CLIENT };

enum netfield {
    F_PLAYER,       // u8 0..3
    F_CLIENT_SEAT,  // u8 1..3
    F_PLAYER_OR_NONE,  // signed byte -1..3
    F_SLOT,         // u8 0..49
    F_UNITTYPE,     // u8 below NUM_UNITS
    F_X,            // u8 on the map
    F_Y,
    F_CARGO,        // u8 0..1
    F_TEAM,         // u8 1..4
    F_FLAG,         // u8, any non-zero is 1
    F_ARMY,         // signed byte -1..2
    F_FUNDS,        // u8 1..10 (thousands)
    F_STARTCASH,    // u8 0..50 (thousands)
    F_TECHLEVEL,    // u8 1..3
    F_CASHTURNS,    // u8 0..30
    F_CONTROLLER,   // u8 1..3
    F_CASH,         // i32 0 or more
    F_TINT,         // i32 packed colour
    F_HEALTH,       // float, a number up to 10
    F_IGNORED,      // a byte the receiver does not read
};

constexpr int NET_MAX_FIELDS = 6;

struct netfields {
    int v[NET_MAX_FIELDS] = {};  // the values in layout order; a float field leaves its place 0
    float health = 0;
    int count = 0;
};

// The layout of id in that direction; null when it is no fixed-field
// message there (bulk, variable or unknown).
const std::vector<netfield>* net_layout(int id, netway way);
// The message id with these values in layout order (a float field takes
// `health`). Values wider than their field keep their low bits.
void pack_fields(CvBytes& out, int id, netway way, std::initializer_list<int> values, float health = 0);
bool read_fields(int id, netway way, const CvBytes& body, netfields& out, std::string& why);

// ---- Moves: NET_MOVEUNIT and NET_CLIENT_MOVEUNIT ------------------------
struct netmove {
    int x = 0, y = 0;
    std::vector<int> steps;  // 1 +x, 2 +y, 3 -y, 4 -x
};
void pack_moveunit(CvBytes& out, int id, int tx, int ty, const std::vector<int>& steps);
bool read_moveunit(const CvBytes& body, netmove& out, std::string& why);

// Shorthands the running game packs its commands with.
void pack_attack(CvBytes& out, int ax, int ay, int dx, int dy);
// NET_MECHANIC_CAPTURE and NET_TELEPORT lead with the player;
// NET_CLIENT_MECHCAP and NET_CLIENT_TELEPORT leave it out (plyr -1).
void pack_slot_command(CvBytes& out, int id, int plyr, int slot, int tx, int ty);
void pack_unload(CvBytes& out, int id, int cx, int cy, int slot, int tx, int ty);
// NET_STANDBY, NET_CLIENT_STANDBY and NET_DEPLOYPORTAL: the player, the unit's
// slot. NET_CLIENT_DEPLOY leaves the player out (plyr -1).
void pack_unit_order(CvBytes& out, int id, int plyr, int slot);
// NET_NEWUNIT: the buyer, the type, the tile, the buyer's cash afterwards.
void pack_newunit(CvBytes& out, int plyr, int type, int x, int y, int cash);
// NET_CLIENT_NEWUNIT: the type and the tile.
void pack_client_newunit(CvBytes& out, int type, int x, int y);
// NET_NEWTURN: the player whose turn it is now.
void pack_newturn(CvBytes& out, int pturn);

// ---- NET_OHNOYOUDONT: the id alone, or the refused message behind it ----
void pack_refusal(CvBytes& out, const CvBytes* refused);
// The identifier of the echoed message, -1 when none was echoed.
int read_refusal(const CvBytes& body);

// ---- Start-of-turn synchronisation --------------------------------------
void pack_unithealth(CvBytes& out, const _unit& u);
// NET_UPDATINGTILES from the world map.
void pack_tiledata(CvBytes& out);
struct nettilestate {
    bool burning = false;
    int burnedfor = 0, set = 0, number = 0, owner = -1;
};
// One record per tile of the receiver's map, row by row.
bool read_tiledata(const CvBytes& compressed, std::vector<nettilestate>& out, std::string& why);

// ---- NET_BATTLEDATA -----------------------------------------------------
void pack_battledata(const battleparams& p, CvBytes& out);
// The plain body, before compression.
void pack_battledata_body(const battleparams& p, CvBytes& body);
// The plain body (inflated); every tile named lies on the map, every health
// is a number, and nothing follows the last field.
bool read_battledata(const CvBytes& body, battleparams& out, std::string& why);

// ---- NET_STATS ----------------------------------------------------------
struct netstats {
    int v[4][5] = {};  // per player: raised, spent, produced, killed, lost
};
void pack_stats(const netstats& s, CvBytes& out);
bool read_stats(const CvBytes& compressed, netstats& out, std::string& why);
// The whole message from the four players' statistics.
void stats_message(CvBytes& out);
// A received message with its identifier: the players' figures are replaced
// only when it inflates to all twenty of them; false (logged) otherwise.
bool get_stats(CvBytes& data);

// ---- Set-up bulk messages -----------------------------------------------
// NET_INIDATA: the armies, then the unit types when their count is ours.
struct netinidata {
    _armystats armies[3];
    int count = 0;  // the sender's number of unit types
    std::vector<unitprops> units;  // empty when count differs from NUM_UNITS
};
void pack_inidata(CvBytes& out);
bool read_inidata(const CvBytes& compressed, netinidata& out, std::string& why);

// NET_MAPDATA: size, tiles, starting units, the AI profile and the name.
struct netmapdata {
    _mapfile map;  // players = the map's player count
    std::vector<int> weight, limit;  // NUM_UNITS each
    std::string name;
};
void pack_mapdata(const netmapdata& m, CvBytes& out);
bool read_mapdata(const CvBytes& compressed, netmapdata& out, std::string& why);

// NET_MENUDATA: the game options.
struct netmenudata {
    int cashturns = 0, startcash = 0, techlevel = 1, funding = 1;  // cash and funds in thousands
    bool show_damage = true;
};
void pack_menudata(const netmenudata& m, CvBytes& out);
bool read_menudata(const CvBytes& compressed, netmenudata& out, std::string& why);

// NET_PLAYERDATA from a client: its name. An empty name is refused.
void pack_client_playerdata(const std::string& name, CvBytes& out);
bool read_client_playerdata(const CvBytes& compressed, std::string& name, std::string& why);

// NET_PLAYERDATA from the host: the receiver's seat and the table of players.
struct netseat {
    bool taken = false;  // a name travels; an empty seat is one zero byte
    std::string name;
    int army = -1, controller = 0, team = 1, tint = 0;
    std::string address;
};
struct netplayertable {
    int placement = 1;
    netseat seat[4];
};
void pack_playertable(const netplayertable& t, CvBytes& out);
bool read_playertable(const CvBytes& compressed, netplayertable& out, std::string& why);
