/*
 * Queues a translucent dark box first and its border and text after it, because later records are
 * painted over earlier ones. The name and cargo capacity come from the unit's unitstats entry, the
 * health and cargo from the unit itself.
 */
#include "present/draw_stats.h"

#include <cstdio>

#include "core/ostrel.h"
#include "core/units.h"
#include "platform/color.h"
#include "present/draw.h"

void draw_unitstats(const _unit* u, int x, int y) {
    if (u->type < 0 || u->type >= MAX_UNIT_TYPES) return;
    const unitprops& t = unitstats[u->type];
    // Clamped to 0..2, so only load[0] and load[1] are read; the box is 45, 60 or 75 high.
    const int slots = t.loadcapacity < 0 ? 0 : (t.loadcapacity > 2 ? 2 : t.loadcapacity);
    const int height = 45 + 15 * slots;
    const int white = makecol(255, 255, 255);
    buffer_rectfill(x, y, x + 110, y + height, makecol(0, 0, 0), 0.3f);
    buffer_rect(x, y, x + 110, y + height, white, 1.0f);
    buffer_textout_ex(normal, t.name, x + 5, y + 5, white, 1.0f);
    char health[32];
    std::snprintf(health, sizeof health, "Health: %.2f", double(u->health));
    buffer_textout_ex(normal, health, x + 5, y + 20, white, 1.0f);
    for (int i = 0; i < slots; ++i)
        buffer_textout_ex(normal, u->load[i].loaded == 1 ? unit_name(u->load[i].type) : "-", x + 5, y + 35 + 15 * i,
                          white, 1.0f);
}
