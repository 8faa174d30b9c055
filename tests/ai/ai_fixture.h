// Fixture maps for the computer player, drawn as text, with a handful of
// unit types whose fights are easy to reckon.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ai/ai.h"
#include "ai/ai_path.h"
#include "ai/ai_types.h"
#include "core/beaches.h"
#include "world_fixture.h"

namespace aitest {

enum { INF, TANK, ARTY, APC, TCOPTER, LANDER, GUNSHIP, ODDCARRIER, TYPES };

class Ai : public world::World {
protected:
    void SetUp() override {
        World::SetUp();
        NUM_UNITS = TYPES;
        kind(INF, "Infantry", 3, 0, 0, 1, 100, 10);
        unitstats[INF].cancapture = true;
        kind(TANK, "Light Tank", 6, 1, 0, 1, 700, 45);
        kind(ARTY, "Artillery", 5, 1, 0, 0, 600, 10);
        unitstats[ARTY]._rangemin = 2;
        unitstats[ARTY]._rangemax = 3;
        kind(APC, "APC", 6, 1, 0, -1, 500, 10);
        carrier(APC, 1, 1);
        kind(TCOPTER, "T_Copter", 6, 3, 1, -1, 800, 10);
        carrier(TCOPTER, 1, 1);
        kind(LANDER, "Lander", 6, 6, 2, -1, 900, 10);
        carrier(LANDER, 2, 2);
        kind(GUNSHIP, "Gunship", 6, 3, 1, 1, 900, 10);
        kind(ODDCARRIER, "Odd carrier", 6, 1, 0, -1, 500, 10);
        carrier(ODDCARRIER, 1, 0);  // room, but for nothing
        numplayers = 2;
        capital = NO_LOC;
        HQ_threat = false;
        lander.clear();
        need_transport.clear();
        targets.clear();
        teleports.clear();
        beaches.clear();
        for (_action& a : action) a = _action();
    }

    // A unit type: every attack kind 50 on the first, resists r on each.
    static void kind(int t, const char* name, int move, int mtype, int base, int atk, int price, int r) {
        unitprops& u = unitstats[t];
        u = unitprops();
        u.name = name;
        u._move = short(move);
        u.movetype = short(mtype);
        u.basetype = short(base);
        u.attacktype = short(atk);
        u.canhit = atk == -1 ? 0 : 7;
        u._price = price;
        u._rangemin = u._rangemax = 1;
        u._attack[0] = atk == -1 ? 0 : 50;
        for (short& v : u._resist) v = short(r);
    }
    static void carrier(int t, int capacity, int loadtype) {
        unitstats[t].loadcapacity = short(capacity);
        unitstats[t].loadtype = short(loadtype);
    }

    // The map, one string per row:
    //   .  plain      o  road       ^  mountain   r  rough    ~  sea    s  shoal
    //   T  teleport   #  wall
    //   buildings, upper case player 0's, lower case player 1's, digits unowned:
    //   H h 0  HQ     D d 1  derrick    F f 2  factory    A a 3  airfield    Y y 4  shipyard
    static void draw(const std::vector<std::string>& rows) {
        worldmap.reset();
        worldmap.h = int(rows.size());
        worldmap.l = int(rows[0].size());
        for (int y = 0; y < worldmap.h; ++y)
            for (int x = 0; x < worldmap.l; ++x) paint(x, y, rows[size_t(y)][size_t(x)]);
        get_connected_beaches();
        get_teleports();
    }
    static void paint(int x, int y, char c) {
        _tile& t = worldmap.tile[x][y];
        const std::string buildings = "HDFAY", theirs = "hdfay", unowned = "01234";
        int set = 0, number = 3, owner = -1;
        switch (c) {
        case '.': number = 0; break;
        case 'o': break;
        case '^': number = 4; break;
        case 'r': number = 2; break;
        case '~': set = 2, number = 0; break;
        case 's': set = 3, number = 0; break;
        case 'T': set = 6, number = 0; break;
        case '#': set = 6, number = 1; break;
        default:
            set = 4;
            if (buildings.find(c) != std::string::npos) number = int(buildings.find(c)), owner = 0;
            else if (theirs.find(c) != std::string::npos) number = int(theirs.find(c)), owner = 1;
            else number = int(unowned.find(c));
        }
        t.change_type(set, number);
        t.owner = short(owner);
    }

    static _unit* place(int plyr, int type, int x, int y, float health = 10) {
        const int s = player[plyr].create_unit(type, x, y, plyr);
        _unit* u = &player[plyr].unit[s];
        u->ready = 1;
        u->canmove = true;
        u->health = health;
        return u;
    }
    static void load(_unit* c, int slot, int type) {
        c->load[slot].loaded = 1;
        c->load[slot].type = short(type);
        c->load[slot].health = 10;
    }

    // The deciding unit's path map, as the turn builds it before a deliberation.
    static void pathmap_for(const _unit* u) {
        worldmap.create_pathmap(u->owner, unitstats[u->type].movetype, u->tilex, u->tiley);
    }
    static _actionset decide(_unit* u) {
        pathmap_for(u);
        targets.clear();
        return ponder_action(u);
    }

    // The check labels of the log since it was last cleared.
    static std::vector<std::string> check_lines() {
        std::ifstream in("ostdebug.txt");
        std::vector<std::string> out;
        for (std::string line; std::getline(in, line);)
            if (line.rfind("Check", 0) == 0) out.push_back(line);
        return out;
    }
};

inline std::string text(_loc l) { return "(" + std::to_string(l.x) + "," + std::to_string(l.y) + ")"; }

inline std::string text(const _action& a) {
    if (a.type == AI_NONE) return "none";
    return std::to_string(a.type) + "@" + text(a.loc);
}

}  // namespace aitest
