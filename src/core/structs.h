// Shared records of the game: settings, unit types, army modifiers.
#pragma once

#include <string>

struct _loc {
    int x = 0, y = 0;
};

// A network name travels with a one-byte length that a host takes only below 50.
constexpr int NETNAME_MAX = 49;

struct _globalsettings {
    bool networking = false;
    bool sound = false;
    bool netgame = false;
    short surrenderval = 0;
    int gamestatus = 0;
    int mspeed = 0, volume = 0, music_volume = 0, fullscreen = 0, particles = 0, maporder = 0,
        windowed_resolution = 0;
    int current_resolution = 0;
    int screen_width = 0, screen_height = 0;
    int scroll_divider = 0, AI_scroll_divider = 0, battle_animation = 0;
    std::string orignetname;
    std::string netname;
    std::string netlobby;
    std::string lastmap;
};

struct _armystats {
    int pricefraction = 0;
    int attackfraction[3] = {0, 0, 0};
    int resistfraction[3] = {0, 0, 0};
    int movemod = 0;
    int rangemaxmod = 0;
};

struct unitprops {
    short _move = 0, movetype = 0, attacktype = 0, basetype = 0, _rangemin = 0, _rangemax = 0,
          loadcapacity = 0, loadtype = 0, canhit = 0, attackparticle = 0, attacksound = 0, movesound = 0,
          moveparticle = 0;
    short _attack[3] = {0, 0, 0};
    short _resist[3] = {0, 0, 0};
    short techlevel = 0, blastradius = 0, attackdelay = 0;
    bool isarmy[3] = {false, false, false};
    bool cancapture = false, attacksburn = false, healthdrawhack = false;
    int _price = 0;
    std::string name, description;
};

constexpr int MAX_UNIT_TYPES = 30;

inline int intmax(int a, int b) { return a > b ? a : b; }

// The options of the game being played.
struct _ingameoptions {
    bool show_damage = true;
    int funding = 4000;  // per HQ or derrick and turn
    int time = -999;     // turn time limit in ticks; -999 for none

    void reset() { *this = _ingameoptions(); }
};
