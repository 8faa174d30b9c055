// The map editor's table of starting units.
#pragma once

struct setunit {
    int x = 0, y = 0;
    int player = 0;
    int type = 0;
    int exist = 0;
};

constexpr int MAX_MAP_UNITS = 200;

// The entries in use always run unbroken from entry 0.
extern setunit mapunit[MAX_MAP_UNITS];

void new_unit(int x, int y, int type, int player);
void new_unit(int x, int y, int type, int player, int sound);
void remove_unit(int n);
int check_for_unit(int x, int y);
int find_free_unit();
bool munit_exists(int playernum);
int units_for_player(int plyr);
void clear_all_units();
