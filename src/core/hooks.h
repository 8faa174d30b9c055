// Where a rule makes a sound or an effect, it calls through this table.
// The presentation fills it at start-up; unset entries do nothing, so the
// rules run unchanged in a process without presentation.
#pragma once

#include <string>

struct _unit;

struct _core_hooks {
    void (*sound)(int effect) = nullptr;                  // a sound effect by its index
    void (*particle)(int x, int y, int kind) = nullptr;   // a particle at world pixel (x, y)
    void (*redraw_tile)(int tx, int ty) = nullptr;        // the tile (tx, ty) with its unit, again
    void (*redraw_unit)(_unit& u) = nullptr;              // the unit, again
    // A particle of a colour, with a text, at world pixel (x, y).
    void (*particle_text)(int x, int y, int kind, int color, const std::string& text) = nullptr;
    // A floating text at line y, centred on x 320 in the normal font.
    void (*banner)(int y, int color, const std::string& text) = nullptr;
    void (*minimap_changed)() = nullptr;  // building ownership changed
};

extern _core_hooks core_hooks;

inline void hook_sound(int effect) {
    if (core_hooks.sound) core_hooks.sound(effect);
}
inline void hook_particle(int x, int y, int kind) {
    if (core_hooks.particle) core_hooks.particle(x, y, kind);
}
inline void hook_redraw_tile(int tx, int ty) {
    if (core_hooks.redraw_tile) core_hooks.redraw_tile(tx, ty);
}
inline void hook_redraw_unit(_unit& u) {
    if (core_hooks.redraw_unit) core_hooks.redraw_unit(u);
}
inline void hook_particle_text(int x, int y, int kind, int color, const std::string& text) {
    if (core_hooks.particle_text) core_hooks.particle_text(x, y, kind, color, text);
}
inline void hook_banner(int y, int color, const std::string& text) {
    if (core_hooks.banner) core_hooks.banner(y, color, text);
}
inline void hook_minimap_changed() {
    if (core_hooks.minimap_changed) core_hooks.minimap_changed();
}
