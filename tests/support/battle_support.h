// Helpers for the battle tests: placing units, scripting the rolls of the
// game's random numbers and of the looks', and a digest of what a battle
// changes. The fixtures take the world they run in: World for the rules
// alone, DrawnWorld where the battle is shown.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "core/battle.h"
#include "core/map.h"
#include "core/player.h"
#include "core/units.h"
#include "platform/random.h"
#include "world_fixture.h"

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

// The next rolls of the game's random numbers, mod 10, are `mod10`.
inline void script_rule_rolls(const std::vector<int>& mod10) { qv_script_rand(mod10); }

// The shots' jitter: rand() mod 6 - 3, from the looks' own numbers. They have
// no script: the seed is found by trying, then set again so the rolls are
// still to come.
inline void script_looks_rolls(const std::vector<int>& mod6) {
    for (unsigned s = 1; s < 5000000; ++s) {
        qv_look_srand(s);
        bool ok = true;
        for (int w : mod6) ok = ok && qv_look_rand() % 6 == w;
        if (ok) {
            qv_look_srand(s);
            return;
        }
    }
    ADD_FAILURE() << "no seed gives those rolls";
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
template <class Base>
class BattleIn : public Base {
protected:
    void SetUp() override {
        Base::SetUp();
        for (int t = 0; t < TYPES; ++t) unitstats[t].canhit = 7;
        netparams = battleparams();
        global.netgame = false;
        global.battle_animation = 0;
        qv_script_rand({});
    }
    void TearDown() override {
        qv_script_rand({});
        Base::TearDown();
    }
};
using Battle = BattleIn<World>;

// An attacker at (5, 5) and its foe next to it at (6, 5).
template <class Base>
class DuelIn : public BattleIn<Base> {
protected:
    _unit* a = nullptr;
    _unit* d = nullptr;
    void SetUp() override {
        BattleIn<Base>::SetUp();
        a = place(TANK, 5, 5, 0);
        d = place(TANK, 6, 5, 1);
    }
};
using Duel = DuelIn<World>;

}  // namespace world
