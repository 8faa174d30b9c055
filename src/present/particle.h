// Short-lived visual effects: sparks, smoke, flashes, floating texts.
#pragma once

#include <list>
#include <string>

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

// Positions are world pixels, except kinds 6 and 15 which take screen pixels.
void create_particle(int x, int y, int type, int color, std::string text);
void create_particle(int x, int y, int type);
void do_particles();
void clear_particles();
