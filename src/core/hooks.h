// What the rules show, play and tell others. The presentation and network
// play fill these in; a process without them (a headless test, a server)
// runs the rules unchanged and they do nothing.
#pragma once

#include <string>

struct _unit;

struct _rulehooks {
    void (*particle)(int x, int y, int kind) = nullptr;
    // A floating text at line y, centred on x 320 in the normal font.
    void (*banner)(int y, int color, const std::string& text) = nullptr;
    void (*clear_particles)() = nullptr;
    void (*army_music)(int army) = nullptr;
    void (*minimap_changed)() = nullptr;
    // The view at a turn start: the map drawn when asked, then realigned on its tile.
    void (*turn_view)(bool draw_map) = nullptr;
    // Fire changed a unit's health (the host tells its clients).
    void (*unit_health)(const _unit& u) = nullptr;
};

extern _rulehooks rulehooks;

void fx_particle(int x, int y, int kind);
void fx_banner(int y, int color, const std::string& text);
void fx_clear_particles();
void fx_army_music(int army);
void fx_minimap_changed();
void fx_turn_view(bool draw_map);
void fx_unit_health(const _unit& u);
