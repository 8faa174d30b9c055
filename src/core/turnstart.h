// The start of a turn: ready units, income, derricks, healing, the cash cap,
// repairs and fire.
#pragma once

constexpr int CASH_CAP = 1000000;

// Sets up the turn of game->pturn. Run by the running game once per turn.
void init_logic();
// Tiles owned by plyr that are an HQ or a derrick.
int money_producing_buildings_owned(int plyr);
// Units of plyr on its own buildings that suit them get up to 2 health back, paid for.
void repair_units(int plyr);
// A derrick belongs to the player whose capturing unit stands on it, to nobody when empty.
void update_cities();
