// The four player seats.
#pragma once

#include <string>
#include <vector>

#include "core/units.h"

namespace ol {
class Bitmap;
}

struct _uselessstats {
    int raised = 0, spent = 0, produced = 0, killed = 0, lost = 0;
    void reset() { *this = _uselessstats(); }
};

struct _player {
    bool playing = false;
    bool everplaying = false;
    int number = 0;
    int cash = 0;
    int controller = 0;
    int team = 0;
    int tookturn = 0;
    int tintcolor = 0;
    _unit unit[50];
    std::string name;
    _uselessstats stats;
    ol::Bitmap* sidebar1 = nullptr;
    ol::Bitmap* sidebar2 = nullptr;

    void reset();
    // The lowest free slot becomes the unit; -1 when all fifty are in use.
    int create_unit(int type, int x, int y, int plyr);
    void clear_units();
    void ready_units();
    void reapply_unitstats();
    int units_in_play() const;
    bool defeated(int plyr) const;
    void sort_units() { mergesort_units(0, 49); }
    void mergesort_units(int a, int b);
};

// The order in which a computer player moves its units: ranged attackers
// first, then direct attackers, then capturers, then the unarmed.
int move_priority(const _unit* u);

// An army's presentation.
struct _character {
    std::string name;
    std::string description;
    ol::Bitmap* picture = nullptr;

    _character() = default;
    ~_character() { destroy(); }
    _character(const _character&) = delete;
    _character& operator=(const _character&) = delete;

    void setname(const char* n) { name = n ? n : ""; }
    void setdescription(const char* d) { description = d ? d : ""; }
    const char* getname() const { return name.c_str(); }
    const char* getdescription() const { return description.c_str(); }
    void destroy();
};

extern _player player[4];
extern _character* currentcharacter[4];
extern std::vector<_character*> character;
