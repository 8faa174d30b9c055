/*
 * Loads, stores and saves the weights and limits that steer purchases, and supplies the working
 * state and damage estimates used when units decide. Loading writes into theai, and defaultai is
 * copied over it whole when a map's profile name is refused or its file can't be opened. The plan
 * built through set_action and the unit lists are globals shared with the turn code, so one
 * deliberation's contents last until something overwrites them. Target valuation runs from
 * ai_attackable through aitarget_here to the two cost functions, which share expected_damage and
 * so stay on one scale.
 */
#include "ai/ai_types.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstdio>
#include <fstream>

#include "core/attackables.h"
#include "core/battle.h"
#include "core/map.h"
#include "core/ostrel.h"
#include "core/player.h"
#include "core/units.h"

_ai_type theai;
_ai_type defaultai;

namespace {

void ai_error(const std::string& line) {
    if (FILE* f = std::fopen("ai_error.txt", "a")) {
        std::fputs(line.c_str(), f);
        std::fclose(f);
    }
}

// Keeps every profile loop within the 30 elements of weight and limit, whatever NUM_UNITS is.
int profile_entries() { return NUM_UNITS < 0 ? 0 : NUM_UNITS > 30 ? 30 : NUM_UNITS; }

}  // namespace

bool safe_profile_name(const std::string& name) {
    if (name.empty() || name.size() > 64 || name[0] == '.' || name.find("..") != std::string::npos) return false;
    // The unsigned char matters: isalnum is undefined for negative values, which a plain char can
    // hold for non-ASCII bytes.
    for (unsigned char c : name)
        if (!std::isalnum(c) && c != ' ' && c != '_' && c != '-' && c != '.' && c != '(' && c != ')') return false;
    return true;
}

void load_ai_from_file(std::string path) {
    std::ifstream in(path);
    if (!in) {
        theai = defaultai;
        ai_error("Couldn't find " + path + ", using default instead.\n");
        return;
    }
    // A value that can't be read, and every one after it, keeps what the
    // profile held before.
    const int n = profile_entries();
    // Each number is stored as soon as it is read, so a file holding "7 3 4" gives type 0 weight 7
    // and limit 3, and type 1 weight 4 with the limit it had before.
    for (int i = 0; i < n; ++i) {
        int w = 0, l = 0;
        if (!(in >> w)) break;
        theai.weight[i] = w;
        if (!(in >> l)) break;
        theai.limit[i] = l;
    }
}

void load_ai(std::string mapname) {
    if (!safe_profile_name(mapname)) {
        theai = defaultai;
        ai_error("Refused the AI profile of map \"" + mapname + "\": not a plain name, using default instead.\n");
        return;
    }
    load_ai_from_file("maps/" + mapname + ".ai");
}

void load_default_ai() { theai = defaultai; }

namespace {

constexpr int DEFAULT_FALLBACK = 5;  // weight and limit of every type without a readable entry
constexpr size_t DEFAULT_LABEL_MAX = 29;

// A label is a single word; one of 30 characters or more counts as unreadable and ends the reading
// of the profile.
bool default_label(std::istream& in) {
    std::string w;
    return bool(in >> w) && w.size() <= DEFAULT_LABEL_MAX;
}

// The whole word must be a number: "12" passes, "12x" fails, and out is untouched on failure.
// errno is cleared first because strtol sets it on overflow but never resets it.
bool default_value(std::istream& in, int& out) {
    std::string w;
    if (!(in >> w)) return false;
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(w.c_str(), &end, 10);
    if (errno != 0 || end == w.c_str() || *end != '\0' || v < INT_MIN || v > INT_MAX) return false;
    out = int(v);
    return true;
}

// Entries of "ai/default.ai" in order: two labels, the weight, a label, the
// limit. The first entry that can't be read and every one after it take the
// fallback; the number of entries read whole.
int read_default_profile(std::istream& in, _ai_type& into, int n) {
    int i = 0;
    for (; i < n; ++i) {
        int w = 0, l = 0;
        // Both numbers go to locals first, so an entry that breaks off after its weight stores
        // nothing and takes the fallback for both.
        if (!default_label(in) || !default_label(in) || !default_value(in, w) || !default_label(in) ||
            !default_value(in, l))
            break;
        into.weight[i] = w;
        into.limit[i] = l;
    }
    for (int k = i; k < n; ++k) into.weight[k] = into.limit[k] = DEFAULT_FALLBACK;
    return i;
}

}  // namespace

void init_default_ai() {
    const int n = profile_entries();
    std::ifstream in("ai/default.ai");
    if (!in) {
        ostdebug("Error loading default AI file, AI will be even stupider than usual!");
        for (int i = 0; i < n; ++i) defaultai.weight[i] = defaultai.limit[i] = DEFAULT_FALLBACK;
    } else {
        const int read = read_default_profile(in, defaultai, n);
        // Types count from 0, so the number of entries read whole is also the index of the first
        // type that failed.
        if (read < n)
            ostdebug("ai/default.ai holds no readable entry for unit type " + std::to_string(read) +
                     "; it and every later type take weight and limit " + std::to_string(DEFAULT_FALLBACK));
    }
    theai = defaultai;
}

void save_new_aiprofile(std::string name) {
    if (!safe_profile_name(name)) {
        ostdebug("Refused to save the AI profile \"" + name + "\": not a plain name");
        return;
    }
    FILE* f = std::fopen(("ai/" + name + ".ai").c_str(), "w");
    if (!f) return;
    // Weight before limit, the order load_ai_from_file reads them in.
    for (int i = 0; i < profile_entries(); ++i) std::fprintf(f, "%d\n%d\n", theai.weight[i], theai.limit[i]);
    std::fclose(f);
}

// ---------------------------------------------------------------------------
// Decisions

_action action[3];
std::vector<_aitarget> targets;
// Both lists point into the player's unit slots, so start_turn empties them before it sorts those
// slots.
std::vector<_unit*> lander;
std::vector<_unit*> need_transport;
_loc capital = NO_LOC;
bool HQ_threat = false;
_action ai_unit_animation;

namespace {

// Callers must rule out the reference -1 before dividing by 100: the division truncates to 0,
// which would pass for player 0.
int team_of(int plyr) { return plyr >= 0 && plyr <= 3 ? player[plyr].team : -1; }

// Damage a is expected to deal to d in tenths of health points, without the
// battle's random spread or its floor on a's health.
float expected_damage(_unit* a, _unit* d) {
    const float e = float(basic_damage(a, d)) * a->health / 10.0f;
    const float b = unitstats[d->type].basetype == 1 ? 0.0f : float(defbonus(d->tilex, d->tiley));
    return e - b * e / 10.0f;
}

}  // namespace

void set_action(int slot, int type, _loc loc) {
    action[slot].type = type;
    action[slot].loc = loc;
}

void set_action(int slot, int type, _loc loc, _loc destination) {
    set_action(slot, type, loc);
    action[slot].destination = destination;
}

const unitprops& unit_props(const _unit* u) { return unitstats[u->type]; }

bool stands_on(const _unit* u, _loc l) { return l.x == u->tilex && l.y == u->tiley; }

int intmin(int a, int b) { return a < b ? a : b; }

// Compares owners, not teams, so an ally's unit counts here, unlike in enemy_within_radius.
bool next_to_enemy(int plyr, int tx, int ty) {
    static const int dx[4] = {1, -1, 0, 0}, dy[4] = {0, 0, 1, -1};
    for (int k = 0; k < 4; ++k) {
        const int ref = any_unit_here(tx + dx[k], ty + dy[k]);
        if (ref != -1 && ref / 100 != plyr) return true;
    }
    return false;
}

bool enemy_within_radius(int plyr, int cx, int cy, int radius) {
    for (int y = cy - radius; y <= cy + radius; ++y)
        for (int x = cx - radius; x <= cx + radius; ++x) {
            // The loops cover a square and the distance test cuts its corners: radius 2 visits 25
            // tiles and keeps 13.
            if (!worldmap.in_bounds(x, y) || tile_distance(cx, cy, x, y) > radius) continue;
            const int ref = any_unit_here(x, y);
            if (ref != -1 && team_of(ref / 100) != team_of(plyr)) return true;
        }
    return false;
}

_unit* ai_attackable(_unit* a, int x, int y) {
    const int ref = any_unit_here(x, y);
    _unit* d = unit_of_reference(ref);
    if (!d || d->type < 0 || d->type >= NUM_UNITS) return nullptr;
    if (ref / 100 == a->owner || team_of(ref / 100) == team_of(a->owner)) return nullptr;
    return type_can_attack(a, d) ? d : nullptr;
}

_aitarget aitarget_here(_unit* a, int x, int y) {
    _aitarget t;
    _unit* d = ai_attackable(a, x, y);
    if (!d) return t;
    t.type = d->type;
    t.health = d->health;
    t.damage_cost = get_damage_cost(a, d);
    t.attacker_cost = get_return_damage_cost(a, d);
    t.loc = _loc{x, y};
    return t;
}

// Expected damage is in tenths of a health point, so the result is a score for comparison, not
// money: price 1000 and damage 28 give 28000.
int get_damage_cost(_unit* a, _unit* d) { return int(float(d->price) * expected_damage(a, d)); }

// The counter-attack is struck with the health d has left, against a on the tile it occupies at
// the call. If d has health 10 and expects 20 tenths, 8 is left; basic damage 50 then gives 40, a
// terrain bonus of 2 cuts it to 32, and a price of 1000 makes it 32000.
int get_return_damage_cost(_unit* a, _unit* d) {
    if (unitstats[d->type].attacktype != 1) return 0;
    const float left = d->health - expected_damage(a, d) / 10.0f;
    if (left < 0.01f) return 0;  // taken to die: no counter-attack
    const float e2 = float(basic_damage(d, a)) * left / 10.0f;
    const float b2 = unitstats[a->type].basetype == 1 ? 0.0f : float(defbonus(a->tilex, a->tiley));
    return int(float(a->price) * (e2 - b2 * e2 / 10.0f));
}
