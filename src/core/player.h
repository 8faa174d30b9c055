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
};

// An army's presentation.
struct _character {
    std::string name;
    std::string description;
    ol::Bitmap* picture = nullptr;
    void destroy();
};

extern _player player[4];
extern _character* currentcharacter[4];
extern std::vector<_character*> character;
