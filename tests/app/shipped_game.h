// A game on a shipped map about to start, as the computer-player runs set it up.
#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/gamestart.h"
#include "core/logic.h"
#include "core/map.h"
#include "core/player.h"
#include "menus/gameoptions.h"
#include "game_fixture.h"

namespace game_test {

// Every seat of the map plays army i % 3 on a team of its own with 5000 in
// cash; tech level 3, ten turns of derrick income, no time limit. The caller
// says who controls each seat. False when the map can't be read.
inline bool start_shipped_game(const std::string& name) {
    for (_player& p : player) p.reset();
    if (!load_map(name, ("maps/" + name + ".map").c_str(), true)) return false;
    // Named as the map list and the set-up name it, which a saved game keeps.
    worldmap.set_name("(" + std::to_string(numplayers) + "P) " + name);
    for (int i = 0; i < 4; ++i) {
        player[i].number = i % 3;
        player[i].team = i + 1;  // teams are 1 to 4, as a saved game holds them
        player[i].cash = 5000;
        player[i].reapply_unitstats();
    }
    gameoptions.reset();
    gameoptions.time = NO_TIME_LIMIT;
    game->techlevel = 3;
    game->cashturns = 10;
    game->loaded_from_file = false;
    game->game_just_started = true;
    prepare_game_start();
    return true;
}

// The names of the maps shipped in the folder maps/ under root, in order.
inline std::vector<std::string> shipped_maps(const std::string& root) {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(root + "/maps"))
        if (e.path().extension() == ".map") out.push_back(e.path().stem().string());
    std::sort(out.begin(), out.end());
    return out;
}

// A running game on the shipped content: the pictures its game start and
// its unit types beyond the fixture's make are let go at the end.
class ShippedGame : public Game {
protected:
    void TearDown() override {
        for (int t = TYPES; t < MAX_UNIT_TYPES; ++t) units[t].destroy();
        sidebarbmp.destroy();
        Game::TearDown();
    }
};

}  // namespace game_test
