#include "app/gamestart.h"

#include "ai/ai_types.h"
#include "core/battle.h"
#include "core/beaches.h"
#include "core/map.h"
#include "core/ostrel.h"
#include "menus/maplist.h"
#include "present/draw.h"
#include "present/particle.h"

void prepare_game_start() {
    load_ai(map_name_of(worldmap.get_name()));
    create_sidebars();
    get_connected_beaches();
    get_teleports();
    clear_particles();
    // Clearing the world before the new one queued the old units' explosions.
    boom.clear();
}
