/*
 * Turns a battle's outcome into a flat byte body and back. battledata_body writes the fields in a
 * fixed order, and read_battledata parses the same order, checking lengths, tiles and numbers as
 * it goes. take_battledata also requires a living unit on both tiles before it publishes the
 * result in netparams and sets the game's attacker and defender. Writer and reader must change
 * together, since the body carries no field names or version.
 */
#include <cmath>
#include <cstring>

#include "core/battle.h"
#include "core/logic.h"
#include "core/map.h"
#include "core/ostrel.h"
#include "core/units.h"

namespace {

constexpr size_t HEAD_BYTES = 7;   // two tiles, counter, two delays
constexpr size_t ENTRY_BYTES = 6;  // tile and a four-byte float
constexpr size_t TREE_BYTES = 2;

void put_float(std::vector<uint8_t>& out, float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    // Highest byte first, whatever the machine's own byte order: 1.0f has the bits 3F800000 and
    // goes out as 3F 80 00 00.
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(bits >> shift));
}

float get_float(const uint8_t* p) {
    // Each byte is widened to unsigned before the shift; as a plain int, a first byte of 128 or
    // more would be shifted into the sign bit.
    const uint32_t bits = uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

void put_list(std::vector<uint8_t>& out, const std::vector<std::pair<_loc, float>>& list) {
    // The count is a single byte, so a list must stay within 255 entries for the reader to find
    // its end.
    out.push_back(uint8_t(list.size()));
    for (const auto& [l, health] : list) {
        out.push_back(uint8_t(l.x));
        out.push_back(uint8_t(l.y));
        put_float(out, health);
    }
}

// Reads the body front to back; every read first asks whether the bytes are there.
class reader {
public:
    // Keeps a reference, not a copy: the body must outlive the reader.
    explicit reader(const std::vector<uint8_t>& b) : b_(b) {}
    // pos_ never passes the size as long as each read is covered by an earlier has, so the
    // subtraction cannot wrap below zero.
    bool has(size_t n) const { return b_.size() - pos_ >= n; }
    // byte and number do not check the length themselves; the caller must have asked has for the
    // bytes first.
    uint8_t byte() { return b_[pos_++]; }
    float number() {
        const float f = get_float(&b_[pos_]);
        pos_ += 4;
        return f;
    }
    bool at_end() const { return pos_ == b_.size(); }

private:
    const std::vector<uint8_t>& b_;
    size_t pos_ = 0;
};

bool on_map(_loc l) { return worldmap.in_bounds(l.x, l.y); }

bool read_tile(reader& r, _loc& l, const char* what, std::string& why) {
    l.x = r.byte();
    l.y = r.byte();
    if (on_map(l)) return true;
    why = std::string(what) + " tile not on the map";
    return false;
}

bool read_list(reader& r, std::vector<std::pair<_loc, float>>& list, std::string& why) {
    if (!r.has(1)) {
        why = "body ends before a health count";
        return false;
    }
    const size_t count = r.byte();
    // One check covers the whole list, so the loop reads without asking again: a count of 3 needs
    // 18 bytes.
    if (!r.has(count * ENTRY_BYTES)) {
        why = "body shorter than its health count";
        return false;
    }
    for (size_t i = 0; i < count; ++i) {
        _loc l;
        if (!read_tile(r, l, "health", why)) return false;
        const float health = r.number();
        // Any four bytes form some float, NaN and infinity included, and neither could be used as
        // a health.
        if (!std::isfinite(health)) {
            why = "health is not a number";
            return false;
        }
        list.push_back({l, health});
    }
    return true;
}

// The unit that stands on a tile and is alive, or null.
_unit* living_unit(_loc l) {
    _unit* u = unit_of_reference(any_unit_here(l.x, l.y));
    return u && u->exists && u->type >= 0 && u->type < NUM_UNITS ? u : nullptr;
}

}  // namespace

std::vector<uint8_t> battledata_body(const battleparams& p) {
    std::vector<uint8_t> out;
    for (int v : {p.aloc.x, p.aloc.y, p.dloc.x, p.dloc.y}) out.push_back(uint8_t(v));
    out.push_back(p.counter ? 1 : 0);
    // Each delay travels as its low eight bits, so only 0 to 255 arrives unchanged.
    out.push_back(uint8_t(p.a_attackdelay));
    out.push_back(uint8_t(p.d_attackdelay));
    put_list(out, p.healths[0]);
    put_list(out, p.healths[1]);
    // burn_tree stops at MAX_TREES_BURNED, which keeps this count within its byte.
    out.push_back(uint8_t(p.treesburned.size()));
    for (const _loc& l : p.treesburned) {
        out.push_back(uint8_t(l.x));
        out.push_back(uint8_t(l.y));
    }
    return out;
}

bool read_battledata(const std::vector<uint8_t>& body, battleparams& out, std::string& why) {
    reader r(body);
    battleparams p;
    // Covers every read down to d_attackdelay: four tile bytes, the counter flag and two delays.
    if (!r.has(HEAD_BYTES)) {
        why = "body shorter than its head";
        return false;
    }
    if (!read_tile(r, p.aloc, "attacker", why) || !read_tile(r, p.dloc, "defender", why)) return false;
    p.counter = r.byte() != 0;
    p.a_attackdelay = r.byte();
    p.d_attackdelay = r.byte();
    if (!read_list(r, p.healths[0], why) || !read_list(r, p.healths[1], why)) return false;
    if (!r.has(1)) {
        why = "body ends before the tree count";
        return false;
    }
    const size_t trees = r.byte();
    if (!r.has(trees * TREE_BYTES)) {
        why = "body shorter than its tree count";
        return false;
    }
    for (size_t i = 0; i < trees; ++i) {
        _loc l;
        if (!read_tile(r, l, "tree", why)) return false;
        p.treesburned.push_back(l);
    }
    // Leftover bytes mean that the counts and the body disagree, so the whole body is refused.
    if (!r.at_end()) {
        why = "body longer than its counts";
        return false;
    }
    // The only write to out: a refused body leaves the caller's battleparams as it was.
    out = p;
    return true;
}

bool take_battledata(const std::vector<uint8_t>& body) {
    battleparams p;
    std::string why;
    // Both stay null when parsing fails, so the one test below catches a malformed body as well as
    // an empty tile, with why already holding the reason.
    _unit* a = nullptr;
    _unit* d = nullptr;
    if (read_battledata(body, p, why)) {
        a = living_unit(p.aloc);
        d = living_unit(p.dloc);
        if (!a || !d) why = "no unit on the attacker's or the defender's tile";
    }
    if (!a || !d) {
        ostdebug("Error: battle data refused: " + why);
        return false;
    }
    // No shared state changes before this point. A network client's do_battle copies netparams on
    // its first tick, so it has to be in place by then.
    netparams = p;
    game->attacker = a;
    game->defender = d;
    return true;
}
