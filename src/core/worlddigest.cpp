#include "core/worlddigest.h"

#include <cstdio>
#include <cstring>

#include "core/logic.h"
#include "core/map.h"
#include "core/ostrel.h"
#include "core/player.h"
#include "core/units.h"

namespace {

class fnv1a {
public:
    void add(int64_t v) {
        for (int i = 0; i < 8; ++i) {
            h_ ^= uint64_t(v >> (8 * i)) & 0xff;
            h_ *= 0x100000001b3ull;
        }
    }
    // The bits of the value, so that 7.33333 and 7.33334 differ; both zeros are one.
    void add(float f) {
        if (f == 0) f = 0;
        uint32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        add(int64_t(bits));
    }
    uint64_t value() const { return h_; }

private:
    uint64_t h_ = 0xcbf29ce484222325ull;
};

// Cargo the dump leaves out (slots past the type's capacity, sub-cargo not
// aboard) may hold stale values that differ between machines: left out here too.
void add_cargo(fnv1a& h, const _unit& u) {
    if (u.type < 0 || u.type >= NUM_UNITS) return;
    for (int k = 0; k < unitstats[u.type].loadcapacity && k < 2; ++k) {
        const _loadedunit& l = u.load[k];
        h.add(int64_t(l.loaded));
        h.add(int64_t(l.type));
        h.add(l.health);
        for (const _subload& s : l.subload) {
            if (s.loaded != 1) continue;
            h.add(int64_t(s.type));
            h.add(s.health);
        }
    }
}

// An empty slot keeps what its last unit or a slot sort left in it, which no
// rule reads and machines need not share: only that it is empty counts.
void add_unit(fnv1a& h, const _unit& u) {
    if (u.exists == 0) {
        h.add(int64_t(0));
        return;
    }
    for (int v : {int(u.exists), int(u.type), int(u.tilex), int(u.tiley), int(u.ready), int(u.owner), int(u.number),
                  int(u.canmove), int(u.attackdelay), int(u.move), int(u.rangemin), int(u.rangemax), u.price})
        h.add(int64_t(v));
    for (int k = 0; k < 3; ++k) {
        h.add(int64_t(u.attack[k]));
        h.add(int64_t(u.resist[k]));
    }
    h.add(u.health);
    add_cargo(h, u);
}

// What the turn start, the purchases and the fire read of a tile; its
// drawing (frames, the last drawn type) and path maps are left out.
void add_tile(fnv1a& h, const _tile& t) {
    for (int v : {int(t.unit), int(t.owner), int(t.set), int(t.number), int(t.burning), int(t.burnedfor),
                  int(t.turnsused)})
        h.add(int64_t(v));
}

int turns_logged = 0;

}  // namespace

uint64_t world_digest() {
    fnv1a h;
    // The rules of the game in force, and whose turn it is.
    for (int v : {game->pturn, game->techlevel, game->cashturns, gameoptions.funding}) h.add(int64_t(v));
    for (int p = 0; p < 4; ++p) {
        if (!player[p].playing) continue;
        const _player& pl = player[p];
        // The controller is left out: each machine sees its own seat as its own.
        for (int v : {p, pl.cash, pl.team, pl.number}) h.add(int64_t(v));
        for (const _unit& u : pl.unit) add_unit(h, u);
    }
    h.add(int64_t(worldmap.l));
    h.add(int64_t(worldmap.h));
    for (int y = 0; y < worldmap.h && y < MAP_MAX_H; ++y)
        for (int x = 0; x < worldmap.l && x < MAP_MAX_L; ++x) add_tile(h, worldmap.tile[x][y]);
    return h.value();
}

std::string digest_text(uint64_t digest) {
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(digest));
    return buf;
}

void log_turn_digest() {
    ++turns_logged;
    ostdebug("World digest, turn " + std::to_string(turns_logged) + ": " + digest_text(world_digest()));
}

void reset_turn_digests() { turns_logged = 0; }
