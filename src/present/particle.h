// Short-lived visual effects: sparks, smoke, flashes, floating texts.
#pragma once

#include <list>
#include <string>

// Particle kinds; unit types name them by number in the settings file.
enum particle_kind {
    PARTICLE_SPARK = 0,
    PARTICLE_DUST = 1,
    PARTICLE_SMOKE = 2,
    PARTICLE_GLINT = 3,
    PARTICLE_SPRAY = 4,
    PARTICLE_SHRAPNEL = 5,
    PARTICLE_SCREEN_TEXT = 6,  // screen pixels
    PARTICLE_FLASH = 7,
    PARTICLE_BEAM = 8,
    PARTICLE_BLAST = 9,
    PARTICLE_CASH = 10,
    PARTICLE_FLAME = 11,
    PARTICLE_NUKE = 12,
    PARTICLE_REPAIR = 13,
    PARTICLE_CAPTURE = 14,
    PARTICLE_SCREEN_ICON = 15,  // screen pixels
    PARTICLE_KINDS
};

struct _particle {
    short life = 0;
    short type = 0;
    short exists = 0;
    int color = 0;
    float x = 0, y = 0;
    float xv = 0, yv = 0;
    float xa = 0, ya = 0;
    std::string text;

    void create(int _x, int _y, int _type, int _color, std::string _text);
    void move();
    void draw();
};

// Live particles, newest first.
extern std::list<_particle> p_effects;

// Positions are world pixels, except the two screen kinds.
void create_particle(int x, int y, int type, int color, std::string text);
void create_particle(int x, int y, int type);
void do_particles();
void clear_particles();
