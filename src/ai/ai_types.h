// The computer player's records, working state and profiles.
#pragma once

#include <string>
#include <vector>

#include "core/structs.h"

struct _unit;

// What a computer player buys: a weight (preference) and a limit per unit type.
struct _ai_type {
    std::string name;
    int weight[30] = {};
    int limit[30] = {};
};

extern _ai_type theai;      // the profile in force
extern _ai_type defaultai;  // the fall-back when a profile can't be read

// Profiles are files of whitespace-separated integers: for each unit type
// its weight, then its limit. Entries a file lacks keep their values; a
// file that can't be opened gives the default, noted in "ai_error.txt".
void load_ai(std::string mapname);           // "maps/<mapname>.ai"
void load_ai_from_file(std::string path);
void load_default_ai();
// Fills the default profile from "ai/default.ai" (per unit type two labels,
// the weight, a label, the limit) and puts it in force. Without the file, or
// for the types it has no readable entry for, weight and limit are 5.
// Nothing calls it: the default profile otherwise stays empty.
void init_default_ai();
void save_new_aiprofile(std::string name);   // "ai/<name>.ai"

// Names that become file names: letters, digits, blanks and _ - . ( ) only,
// not starting with a dot and without "..".
bool safe_profile_name(const std::string& name);

// ---------------------------------------------------------------------------
// Decisions

// The kinds of _action::type.
enum ai_action_kind {
    AI_NONE = -1,
    AI_MOVE = 0,
    AI_ATTACK = 1,
    AI_BOARD = 3,    // the move before it, onto the transport, does the boarding
    AI_UNLOAD0 = 4,  // cargo slot 0 onto loc
    AI_UNLOAD1 = 5,
    AI_STAY = 6,
    AI_MERGE = 7,    // the move before it does the merge
    AI_TELEPORT = 8,
};

constexpr _loc NO_LOC{-1, -1};
inline bool same_loc(_loc a, _loc b) { return a.x == b.x && a.y == b.y; }
inline bool is_loc(_loc a) { return a.x != -1 || a.y != -1; }

struct _action {
    int type = AI_NONE;
    _loc loc = NO_LOC;
    _loc destination = NO_LOC;  // a move's goal, which it may reach only later
};

struct _actionset {
    _action action[3];
};

// One attack candidate, valued in price-weighted damage.
struct _aitarget {
    int type = -1;  // the target's unit type; -1 for no target
    float health = 0;
    int damage_cost = 0;    // what the attacker deals
    int attacker_cost = 0;  // what it takes back
    _loc loc = NO_LOC;
};

// Working state of one deliberation and one turn (main thread only).
extern _action action[3];
extern std::vector<_aitarget> targets;
extern std::vector<_unit*> lander;          // the player's landers, found at turn start
extern std::vector<_unit*> need_transport;  // land units left without an action this turn
extern _loc capital;                        // the player's HQ, NO_LOC when it owns none
extern bool HQ_threat;
extern _action ai_unit_animation;  // the teleport being played (ai_unit_animating in core/units.h)

// Slot 0..2 of action becomes the action; the first form keeps the destination.
void set_action(int slot, int type, _loc loc);
void set_action(int slot, int type, _loc loc, _loc destination);
// The unit's type record.
const unitprops& unit_props(const _unit* u);
bool stands_on(const _unit* u, _loc l);

int intmin(int a, int b);
// A unit not owned by plyr on a neighbour of (tx, ty).
bool next_to_enemy(int plyr, int tx, int ty);
// A unit of another team within Manhattan distance radius of (cx, cy).
bool enemy_within_radius(int plyr, int cx, int cy, int radius);

// The unit on (x, y) when a may attack it (another team, a kind a can hit),
// else null. The costs are not estimated.
_unit* ai_attackable(_unit* a, int x, int y);
// The unit on (x, y) as a's target, type -1 when a may not attack it.
_aitarget aitarget_here(_unit* a, int x, int y);
// Price-weighted damage a deals to d, and what d's counter-attack deals back.
int get_damage_cost(_unit* a, _unit* d);
int get_return_damage_cost(_unit* a, _unit* d);
