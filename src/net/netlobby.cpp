/*
 * Builds, sends and reads the messages of one connection to a lobby server, and keeps the received
 * games and players in global lists. Incoming data comes out of lobby_message, which cuts off the
 * four-character tag; a game list body then goes to get_lobby_data, which rebuilds the lists.
 * Outgoing data passes through lobby_send, which puts the tag in front, or drops the message when
 * the connection is down. Readers take bytes off the front of the buffer, so their order of reads
 * has to match the order in which the writers append.
 */
#include "net/netlobby.h"

#include <algorithm>

#include "core/map.h"
#include "core/ostrel.h"
#include "net/networkhost.h"
#include "net/networking.h"

const char* const LOBBY_VERSION = "1.1.00";

std::vector<listedgame*> gamelist;
std::vector<std::string> playerlist;
std::string MOTD;
std::string connectmsg;
std::string connectaddr;

namespace {

constexpr int TAG_SIZE = 4;
constexpr unsigned MAX_MAP_SIDE = 50;
constexpr unsigned MAX_PLAYERS = 4;
constexpr size_t MAX_SHORT_STRING = 255;  // what one length byte can say

// A length byte and then that many characters; false when either is missing.
bool take_short_string(CvBytes& bytes, std::string& out) {
    if (bytes.size() < 1) return false;
    const uint8_t n = bytes.getByte(0);
    bytes.removeFront(1);
    // The length byte is already gone here, so a failed read doesn't restore the buffer. With a
    // length of 5 and two characters left, 2 < 5 fails and out keeps its old value.
    if (bytes.size() < n) return false;
    out.assign(reinterpret_cast<const char*>(bytes.bytes()), n);
    bytes.removeFront(n);
    return true;
}

// Counterpart of take_short_string. A text of 300 bytes goes out as length 255 and its first 255
// bytes; without the cut, the cast would write 44 as the length.
void put_short_string(CvBytes& bytes, const std::string& s) {
    const size_t n = std::min(s.size(), MAX_SHORT_STRING);
    bytes.appendByte(uint8_t(n));
    bytes.appendBytes(reinterpret_cast<const uint8_t*>(s.data()), uint32_t(n));
}

// Moves the first game of `from` named `name` to the back of `to`.
void keep_game(std::vector<listedgame*>& from, std::vector<listedgame*>& to, const std::string& name) {
    // Names need not be unique: one marker takes one game, so two games of the same name need two
    // markers.
    auto it = std::find_if(from.begin(), from.end(), [&](const listedgame* g) { return g->name == name; });
    if (it == from.end()) return;
    to.push_back(*it);
    // Ownership moves with the pointer. Left in both lists, the game would be freed with the old
    // one while still listed in the new one.
    from.erase(it);
}

void delete_games(std::vector<listedgame*>& games) {
    for (listedgame* g : games) delete g;
    games.clear();
}

// The entries of a "LOBD" body: full games and keep markers, in order.
std::vector<listedgame*> read_games(CvBytes& body, uint16_t count) {
    std::vector<listedgame*> fresh;
    // The count is an upper bound; the loop also ends when the body runs out.
    for (unsigned i = 0; i < count && body.size() > 0; ++i) {
        const uint8_t flag = body.getByte(0);
        body.removeFront(1);
        if (flag != 0) {
            auto* g = new listedgame;
            if (g->get_from(body))
                fresh.push_back(g);
            else
                delete g;  // reading goes on from where it stopped
            continue;
        }
        std::string name;
        if (!take_short_string(body, name)) break;  // a cut-off marker ends the list
        keep_game(gamelist, fresh, name);
    }
    return fresh;
}

void read_players(CvBytes& body) {
    uint16_t count = 0;
    body.tryExtractVariable(0, count);
    body.removeFront(2);
    // The old names go even when the new list is cut short; the names read before the cut stay.
    playerlist.clear();
    for (unsigned i = 0; i < count; ++i) {
        std::string name;
        if (!take_short_string(body, name)) break;
        playerlist.push_back(name);
    }
}

}  // namespace

// tag must have at least four readable characters; no terminator is written.
void addID(CvBytes& bytes, const char* tag) {
    bytes.appendBytes(reinterpret_cast<const uint8_t*>(tag), TAG_SIZE);
}

void prependID(CvBytes& bytes, const char* tag) { bytes.insertString(std::string(tag, TAG_SIZE)); }

std::string getID(CvBytes& bytes) {
    if (bytes.size() < TAG_SIZE) {
        ostdebug("Couldn't get message ID: data size is < 4\n");
        return "AAAA";
    }
    std::string tag(reinterpret_cast<const char*>(bytes.bytes()), TAG_SIZE);
    bytes.removeFront(TAG_SIZE);
    return tag;
}

void map_preview::set_tiles(unsigned w, unsigned hh, const signed char* sets, const signed char* numbers) {
    l = w;
    h = hh;
    // sets and numbers must each hold w * hh values.
    data_set.assign(sets, sets + size_t(w) * hh);
    data_num.assign(numbers, numbers + size_t(w) * hh);
    picture.reset();
}

void listedgame::update(int p, int maxp, const std::string& n, const std::string& map, int w, int h,
                        const signed char* sets, const signed char* numbers) {
    // The wire form has one byte for each of these numbers, so 256 would become 0.
    players = uint8_t(p);
    maxplayers = uint8_t(maxp);
    mapw = uint8_t(w);
    maph = uint8_t(h);
    name = n;
    mapname = map;
    address = "127.0.0.1";
    // Takes the narrowed sides, so that the stored tiles agree with the sides that append_to
    // writes.
    preview.set_tiles(mapw, maph, sets, numbers);
}

bool listedgame::get_from(CvBytes& bytes) {
    if (bytes.size() < 4) return false;
    players = bytes.getByte(0);
    maxplayers = bytes.getByte(1);
    mapw = bytes.getByte(2);
    maph = bytes.getByte(3);
    bytes.removeFront(4);
    if (players > MAX_PLAYERS || maxplayers > MAX_PLAYERS) return false;
    // Limits the tiles to 50 * 50 = 2500 before any are copied, and rules out an empty map.
    if (mapw < 1 || mapw > MAX_MAP_SIDE || maph < 1 || maph > MAX_MAP_SIDE) return false;
    const uint32_t tiles = uint32_t(mapw) * maph;
    // Both arrays must be complete before raw is read: a map of 20 by 10 needs 2 * 200 = 400
    // bytes.
    if (bytes.size() < 2 * tiles) return false;
    const auto* raw = reinterpret_cast<const signed char*>(bytes.bytes());
    // Copies the tiles while raw still points into the buffer; removeFront has to come after.
    preview.set_tiles(mapw, maph, raw, raw + tiles);
    bytes.removeFront(int32_t(2 * tiles));
    for (std::string* s : {&name, &mapname, &address})
        if (!take_short_string(bytes, *s)) return false;
    return true;
}

// The field order is the one get_from reads. held_games_request takes its CRC over these bytes, so
// a change of order or padding changes the CRC too.
void listedgame::append_to(CvBytes& bytes) const {
    bytes.appendByte(players);
    bytes.appendByte(maxplayers);
    bytes.appendByte(mapw);
    bytes.appendByte(maph);
    const size_t tiles = size_t(mapw) * maph;
    // A game read from the wire always has its tiles; one never filled has none.
    for (const std::vector<signed char>* v : {&preview.data_set, &preview.data_num})
        for (size_t i = 0; i < tiles; ++i) bytes.appendByte(uint8_t(i < v->size() ? (*v)[i] : 0));
    put_short_string(bytes, name);
    put_short_string(bytes, mapname);
    put_short_string(bytes, address);
}

void clear_gamelist() { delete_games(gamelist); }

void get_lobby_data(CvBytes& body) {
    if (body.size() < 2) return;
    uint16_t count = 0;
    body.tryExtractVariable(0, count);
    body.removeFront(2);
    // Reads the new list before freeing the old one, because keep markers move games out of
    // gamelist. Holding A, B and C, a body with a marker for B and a full D leaves B and D; A and
    // C are then deleted. Pointers to dropped games end here.
    std::vector<listedgame*> fresh = read_games(body, count);
    delete_games(gamelist);
    gamelist = std::move(fresh);
    // The players are optional: with fewer than two bytes left, the old player list stays.
    if (body.size() > 1) read_players(body);
}

bool lobby_connected() {
    // The order matters: the engine pointer and the slot's range are checked before isConnected is
    // called with them.
    return net.lobbyengine && net.lobbythread >= 0 && net.lobbythread < net.lobbyengine->getMaxConnections() &&
           net.lobbyengine->isConnected(net.lobbythread);
}

// body is a copy, so the tag goes in front without changing the caller's bytes.
void lobby_send(const char* tag, CvBytes body) {
    if (!lobby_connected()) return;
    prependID(body, tag);
    net.lobbyengine->sendTCP(net.lobbythread, body);
}

void lobby_send(const char* tag, const std::string& body) {
    CvBytes b;
    b.appendString(body);
    lobby_send(tag, b);
}

CvBytes held_games_request() {
    CvBytes body;
    // Capped at 65535 to fit 16 bits; the loop has the same bound, so the count and the entries
    // agree.
    body.appendVariable(uint16_t(std::min<size_t>(gamelist.size(), 0xFFFF)));
    for (size_t i = 0; i < gamelist.size() && i < 0xFFFF; ++i) {
        CvBytes wire;
        gamelist[i]->append_to(wire);
        put_short_string(body, gamelist[i]->name);
        body.appendVariable(wire.crc32());
    }
    return body;
}

bool lobby_message(std::string& tag, CvBytes& body) {
    if (!lobby_connected()) return false;
    body.clear();
    if (!net.lobbyengine->getMessage(net.lobbythread, body)) return false;
    // A message shorter than four bytes still counts as received: its tag is "AAAA" and its bytes
    // stay in body.
    tag = getID(body);
    return true;
}

std::string imposed_name(const CvBytes& body) { return network_name(body.getAsString()); }

std::string renamed_line(const std::string& name) {
    return "There is already someone on the server with your name.  You are now " + name + ".";
}

CvBytes lobbydata(const std::string& mapname) {
    // get_from refuses sides above 50, so a map of 60 by 40 is listed with its first 50 columns
    // and all 40 rows.
    const int w = std::clamp(worldmap.l, 0, int(MAX_MAP_SIDE)), h = std::clamp(worldmap.h, 0, int(MAX_MAP_SIDE));
    std::vector<signed char> sets, numbers;
    // Rows outside, columns inside, to give the y*l + x order of map_preview.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            sets.push_back(static_cast<signed char>(worldmap.tile[x][y].set));
            numbers.push_back(static_cast<signed char>(worldmap.tile[x][y].number));
        }
    listedgame g;
    // The host holds a seat besides its clients: two clients make 3 players.
    g.update(int(clients.size()) + 1, numplayers, "", mapname, w, h, sets.data(), numbers.data());
    CvBytes body;
    g.append_to(body);
    return body;
}

void send_lobbydata(std::string mapname) {
    CvBytes body = lobbydata(mapname);
    // Compressed before lobby_send adds the tag, so the tag itself travels uncompressed.
    if (!body.compress(9)) {
        ostdebug("Couldn't compress the game's listing: " + body.getErrMsg());
        return;
    }
    lobby_send("GUPD", body);
}
