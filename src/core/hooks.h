// Where a rule makes a sound, an effect or news for others, it calls through
// this table. The presentation and network play fill it at start-up; unset
// entries do nothing, so the rules run unchanged in a process without them.
#pragma once

#include <string>

struct _unit;
struct battleparams;

struct _core_hooks {
    void (*sound)(int effect) = nullptr;                 // a sound effect by its index
    void (*particle)(int x, int y, int kind) = nullptr;  // a particle at world pixel (x, y)
    void (*redraw_tile)(int tx, int ty) = nullptr;       // the tile (tx, ty) with its unit, again
    void (*redraw_unit)(_unit& u) = nullptr;             // the unit, again
    // A particle of a colour, with a text, at world pixel (x, y).
    void (*particle_text)(int x, int y, int kind, int color, const std::string& text) = nullptr;
    // A floating text at line y, centred on x 320 in the normal font.
    void (*banner)(int y, int color, const std::string& text) = nullptr;
    void (*clear_particles)() = nullptr;
    void (*army_music)(int army) = nullptr;  // the music of army 0..2
    void (*minimap_changed)() = nullptr;
    // The view at a turn start: the map drawn when asked, then realigned on its tile.
    void (*turn_view)(bool draw_map) = nullptr;
    // Fire changed a unit's health (the host tells its clients).
    void (*unit_health)(const _unit& u) = nullptr;

    // A battle's view and shots. Unset, the view is already in place and a
    // firing phase ends on its first tick.
    int (*scroll_to)(int tx, int ty) = nullptr;             // one scroll tick; 1 on arrival
    void (*fire)(_unit* a, _unit* d, int btype) = nullptr;  // a's shots at d
    bool (*shots)() = nullptr;                              // one tick of them; true when gone
    // A battle's network side. Unset, this machine decides its battles.
    bool (*network_client)() = nullptr;                            // a client: the host decides
    void (*broadcast_battle)(const battleparams& p) = nullptr;     // the host sends its outcome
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
inline void hook_clear_particles() {
    if (core_hooks.clear_particles) core_hooks.clear_particles();
}
inline void hook_army_music(int army) {
    if (core_hooks.army_music) core_hooks.army_music(army);
}
inline void hook_minimap_changed() {
    if (core_hooks.minimap_changed) core_hooks.minimap_changed();
}
inline void hook_turn_view(bool draw_map) {
    if (core_hooks.turn_view) core_hooks.turn_view(draw_map);
}
inline void hook_unit_health(const _unit& u) {
    if (core_hooks.unit_health) core_hooks.unit_health(u);
}
inline int hook_scroll_to(int tx, int ty) { return core_hooks.scroll_to ? core_hooks.scroll_to(tx, ty) : 1; }
inline void hook_fire(_unit* a, _unit* d, int btype) {
    if (core_hooks.fire) core_hooks.fire(a, d, btype);
}
inline bool hook_shots() { return core_hooks.shots ? core_hooks.shots() : true; }
inline bool hook_network_client() { return core_hooks.network_client && core_hooks.network_client(); }
inline void hook_broadcast_battle(const battleparams& p) {
    if (core_hooks.broadcast_battle) core_hooks.broadcast_battle(p);
}
