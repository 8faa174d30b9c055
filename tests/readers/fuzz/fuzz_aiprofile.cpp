// The AI-profile reader over any file, and the computer player buying units
// by what it read: nothing it reads may make the purchase read or write past
// its tables. Seeds: the shipped profiles.
#include "ai/ai_build.h"
#include "ai/ai_types.h"
#include "core/logic.h"
#include "reader_fuzz.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    reader_fuzz::shipped_rules();
    const std::string ford = reader_fuzz::shipped("maps/Ford.map");
    if (!load_map("Ford", ford.c_str(), true)) std::abort();
    // Purchases ask the game's tech level.
    game = gamestate::getinstance();
    game->techlevel = 3;
    for (int p = 0; p < 2; ++p) {
        player[p].number = p;
        player[p].team = p + 1;
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    reader_fuzz::between_inputs();
    reader_fuzz::write_input("fuzz.ai", data, size);
    load_default_ai();
    load_ai_from_file("fuzz.ai");
    bool had[50];
    for (int s = 0; s < 50; ++s) had[s] = player[0].unit[s].exists == 1;
    player[0].cash = 50000;
    player[0].stats.reset();  // what it spent would add up over the inputs
    for (int round = 0; round < 3 && make_new_units(0); ++round) {
    }
    reader_fuzz::check_world();
    // Ford as it was for the next input: the bought units go.
    for (int s = 0; s < 50; ++s) {
        _unit& u = player[0].unit[s];
        if (had[s] || u.exists != 1) continue;
        worldmap.tile[u.tilex][u.tiley].unit = -1;
        u.exists = 0;
    }
    return 0;
}
