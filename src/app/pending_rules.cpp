// Stand-ins until attack targeting, the explosion queue and network play land.
#include "app/pending_rules.h"

#include "core/battle.h"

int mousetype = 0;

int attackable_unit_here(const _unit*, int, int, bool) { return -1; }
std::vector<_loc> find_attackables(const _unit*) { return {}; }
float total_damage(_unit*, _unit*) { return 0; }
void draw_attackables(const std::vector<_loc>&) {}
void draw_attackrange(const _unit*) {}

bool check_explodes() { return !boom.empty(); }
int do_explodes() {
    boom.clear();
    return 1;
}

void netplayer() {}
