// The hotseat set-up: the map, the seats (army, team, colour, human or
// computer) and the game options, then the start of the game.
#pragma once

#include <string>

#include "present/button.h"

struct _character;

// The seats' Human/AI buttons; the caption holds the choice until Start.
extern _button opt[10];

// Sub-screen 11: 11 to stay, 10 after Back, 1 after Start.
int do_load();

// Gives seat p the tint colors[p] of its army, or the next one no other seat
// of the map wears. Seat p's army must not be random.
void assign_tintcolor(int p, int* colors);
// Queues the name and description of army c, "Random army" for -1.
void description(int c, int x, int y, bool centeredtext);
void description(_character* c, int x, int y, bool centeredtext);
void list_players(int numplayers);

// The number of armies a seat can choose from.
int army_count();

// The set-up screens' map summary at (620, 384): the world map's name, its
// player count and its minimap. A map that can't be read has none of these:
// its list entry, "This map can't be read" and the reason are shown instead.
void draw_map_summary();
void draw_unreadable_map(const std::string& entry, const std::string& why);
// The map reader's reason for refusing the map file at `path`.
std::string unreadable_reason(const std::string& path);
