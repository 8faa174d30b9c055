#include "core/hooks.h"

_rulehooks rulehooks;

void fx_particle(int x, int y, int kind) {
    if (rulehooks.particle) rulehooks.particle(x, y, kind);
}
void fx_banner(int y, int color, const std::string& text) {
    if (rulehooks.banner) rulehooks.banner(y, color, text);
}
void fx_clear_particles() {
    if (rulehooks.clear_particles) rulehooks.clear_particles();
}
void fx_army_music(int army) {
    if (rulehooks.army_music) rulehooks.army_music(army);
}
void fx_minimap_changed() {
    if (rulehooks.minimap_changed) rulehooks.minimap_changed();
}
void fx_turn_view(bool draw_map) {
    if (rulehooks.turn_view) rulehooks.turn_view(draw_map);
}
void fx_unit_health(const _unit& u) {
    if (rulehooks.unit_health) rulehooks.unit_health(u);
}
