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
};
