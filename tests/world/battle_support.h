// Helpers for the battle tests: placing units, scripting the rule stream's
// rolls, and a check that tiles and units agree.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/battle.h"
#include "core/map.h"
#include "core/player.h"
#include "platform/random.h"
#include "tests/world/world_fixture.h"

namespace world {

inline _unit* place(int type, int x, int y, int p) {
    const int s = player[p].create_unit(type, x, y, p);
    EXPECT_NE(s, -1);
    return &player[p].unit[s];
}

inline void set_attack(_unit* u, int a0, int a1, int a2) {
    u->attack[0] = short(a0);
    u->attack[1] = short(a1);
    u->attack[2] = short(a2);
}
inline void set_resist(_unit* u, int r0, int r1, int r2) {
    u->resist[0] = short(r0);
    u->resist[1] = short(r1);
    u->resist[2] = short(r2);
}

// Seeds a stream so that its next rolls, mod m, are `want`; the seed is found
// by trying, then set again so the rolls are still to come.
inline void script_rolls(void (*seed)(unsigned), int (*roll)(), const std::vector<int>& want, int m) {
    for (unsigned s = 1; s < 5000000; ++s) {
        seed(s);
        bool ok = true;
        for (int w : want) ok = ok && roll() % m == w;
        if (ok) {
            seed(s);
            return;
        }
    }
    ADD_FAILURE() << "no seed gives those rolls";
}
inline void script_rule_rolls(const std::vector<int>& mod10) { script_rolls(qv_rule_srand, qv_rule_rand, mod10, 10); }
// The shots' jitter: rand() mod 6 - 3.
inline void script_looks_rolls(const std::vector<int>& mod6) { script_rolls(qv_srand, qv_rand, mod6, 6); }

// Every tile names a unit standing on it, and every living unit's tile names it.
inline std::string world_disagreement() {
    for (int x = 0; x < worldmap.l; ++x)
        for (int y = 0; y < worldmap.h; ++y) {
            const int ref = worldmap.tile[x][y].unit;
            if (ref == -1) continue;
            const _unit* u = unit_of_reference(ref);
            if (!u || u->tilex != x || u->tiley != y)
                return "tile " + std::to_string(x) + "," + std::to_string(y) + " names a unit elsewhere";
        }
    for (int p = 0; p < 4; ++p)
        for (const _unit& u : player[p].unit)
            if (u.exists && worldmap.tile[u.tilex][u.tiley].unit != p * 100 + u.number)
                return "unit " + std::to_string(p * 100 + u.number) + " is not on its tile";
    return "";
}

// The fields a battle may change, as text.
inline std::string battle_digest() {
    std::string out;
    for (int p = 0; p < 4; ++p) {
        const _uselessstats& s = player[p].stats;
        out += "P" + std::to_string(p) + " killed " + std::to_string(s.killed) + " lost " + std::to_string(s.lost) + "\n";
        for (const _unit& u : player[p].unit) {
            if (u.type < 0) continue;
            char line[160];
            std::snprintf(line, sizeof line, " %d exists %d health %.6f delay %d ready %d at %d,%d\n", u.number,
                          u.exists, double(u.health), u.attackdelay, u.ready, u.tilex, u.tiley);
            out += line;
        }
    }
    for (int x = 0; x < worldmap.l; ++x)
        for (int y = 0; y < worldmap.h; ++y)
            if (worldmap.tile[x][y].burning) out += "burning " + std::to_string(x) + "," + std::to_string(y) + "\n";
    out += "explosions " + std::to_string(boom.size()) + "\n";
    return out;
}

// The world of the battle tests: attackers that may hit everything.
class Battle : public World {
protected:
    void SetUp() override {
        World::SetUp();
        for (int t = 0; t < TYPES; ++t) unitstats[t].canhit = 7;
        netparams = battleparams();
        global.netgame = false;
        global.battle_animation = 0;
        battle_hooks = _battle_hooks();
    }
    void TearDown() override {
        battle_hooks = _battle_hooks();
        World::TearDown();
    }
};

// An attacker at (5, 5) and its foe next to it at (6, 5).
class Duel : public Battle {
protected:
    _unit* a = nullptr;
    _unit* d = nullptr;
    void SetUp() override {
        Battle::SetUp();
        a = place(TANK, 5, 5, 0);
        d = place(TANK, 6, 5, 1);
    }
};

}  // namespace world
