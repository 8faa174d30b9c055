// A unit: one slot of a player's table of fifty.
#pragma once

#include <vector>

struct _subload {
    short loaded = 0;
    short type = -1;
    float health = -1;
};

struct _loadedunit {
    short loaded = 0;
    short type = -1;
    float health = -1;
    _subload subload[2];
};

struct _unit {
    float frame = 0;
    short x = 0, y = 0;
    std::vector<int> mlist;
    short moving = 0;
    short destx = 0, desty = 0;
    bool canmove = false;
    bool shielding = false;
    short otherunit = -1;
    short type = -1;
    short owner = -1;
    short number = -1;
    short ready = 0;
    float health = -1;
    short exists = 0;
    short tilex = -1, tiley = -1;
    short direction = 1;
    short attackdelay = 0;
    short move = -1;
    short rangemin = 0, rangemax = 0;
    short attack[3] = {0, 0, 0};
    short resist[3] = {0, 0, 0};
    int price = 0;
    int rotation = 0;
    _loadedunit load[2];

    // Makes the slot a fresh unit of type utype for player towner on tile (tx, ty).
    void create(int utype, int tx, int ty, int towner, int tnum);
    void do_move();
    void do_movement();
    // Defined in present/draw_map.cpp, as the other drawing members.
    void draw() { draw(true); }
    void draw(bool increment_frame);
    void set_moves(std::vector<int> list) { mlist = std::move(list); }
    std::vector<int> get_movelist() const { return mlist; }
    void erase_movelist() { mlist.clear(); }
    bool is_moving() const { return moving != 0; }
    void kill();

    // Transport. Whether this carrier can take u aboard: same owner, a free
    // usable slot, a kind it carries, and no cargo of u's that would be lost.
    bool can_load_unit(const _unit* u) const;
    // 0 when u was stored in a slot, -1 when it can't be.
    int load_unit(const _unit* u);
    // Whether slot n holds a unit that can be set down beside this carrier now.
    bool can_unload_unit(int n) const;
    // Sets the unit of slot unum down on (tx, ty); false, with the world
    // unchanged, for a bad or empty slot, a tile that unit_unloadable_here
    // refuses (off the map, taken, not beside the carrier, impassable), or an
    // owner without a free unit slot.
    bool unload_unit(int unum, int tx, int ty);
    int units_loaded() const;
    void set_tiles(int tx, int ty);
    void reposition(int offset_x, int offset_y) {
        x = short(x + offset_x);
        y = short(y + offset_y);
    }
};

// While set, units are drawn see-through so the ground under them shows.
extern bool translucent_units;
// True while the computer player plays its own teleport animation.
extern bool ai_unit_animating;

int angle(int dir);
int angle_direction(int rot);
bool shieldgen_nearby(int tx, int ty, int team, bool ignore_shieldstatus);
int unit_price(int type, int army);

// The unit a reference (player*100 + slot) names, or null for -1 and for
// references that name no slot.
_unit* unit_of_reference(int ref);
