// Battles and the explosions they leave behind.
#pragma once

#include <vector>

// One queued explosion: a killed unit, or a derrick that ran dry.
struct _unitexplosion {
    int tx = 0;
    int ty = 0;
    float frame = 0;
    int exists = 0;
    bool notaunit_oilderrick = false;
};

// Pending explosions, played in the order they were queued.
extern std::vector<_unitexplosion> boom;

void init_explode(int tx, int ty);
