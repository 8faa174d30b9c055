// The saved-game reader over any file: a save it takes loads whole into the
// world. With QV_FUZZ_SEEDS
// set to a folder, the start writes saved games there with the game's own
// writer: a two-player game on Ford with cargo, fire and a defeated seat, and
// a three-player one on Triad.
#include <memory>

#include "core/logic.h"
#include "core/savegame.h"
#include "menus/mainmenu.h"
#include "reader_fuzz.h"

namespace {

int type_named(const char* name) {
    const int t = unit_type(name);
    if (t < 0) std::abort();
    return t;
}

void game_on(const char* map, int players) {
    const std::string path = reader_fuzz::shipped(std::string("maps/") + map + ".map");
    if (!load_map(std::string("(") + std::to_string(players) + "P) " + map, path.c_str(), true)) std::abort();
    for (int p = 0; p < players; ++p) {
        player[p].number = p % 3;
        player[p].team = p + 1;
        player[p].cash = 1000 * (p + 1);
        player[p].tintcolor = 0x102030 * (p + 1);
    }
    game->pturn = 0;
    game->time = 300;
    game->techlevel = 2;
    game->cashturns = 12;
    gameoptions.funding = 1000;
    gameoptions.time = 2000;
}

void write_seeds(const std::string& folder) {
    game_on("Ford", 2);
    for (_unit& u : player[0].unit) {
        if (u.exists != 1 || unitstats[u.type].loadcapacity == 0) continue;
        u.load[0] = _loadedunit{1, short(type_named("Infantry")), 6.5f, {}};
        break;
    }
    player[1].unit[0].health = 3.5f;
    player[1].unit[0].attackdelay = 1;
    worldmap.tile[0][0].burning = true;
    worldmap.tile[0][0].burnedfor = 2;
    game->pturn = 1;
    if (!write_saved_game(folder + "/ford.sav", "Ford")) std::abort();
    game_on("Triad", 3);
    player[2].clear_units();
    player[2].playing = false;
    if (!write_saved_game(folder + "/triad.sav", "Triad")) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    reader_fuzz::shipped_rules();
    game = gamestate::getinstance();
    if (const char* folder = std::getenv("QV_FUZZ_SEEDS")) write_seeds(folder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    reader_fuzz::between_inputs();
    reader_fuzz::write_input("fuzz.sav", data, size);
    auto s = std::make_unique<_savedgame>();
    std::string why;
    // What load_saved_game does, without reading the file twice: a refused
    // file never reaches the world.
    if (!read_saved_game("fuzz.sav", *s, why)) return 0;
    commit_saved_game(*s);
    reader_fuzz::check_world();
    return 0;
}
