#include "core/battle.h"

std::vector<_unitexplosion> boom;

void init_explode(int tx, int ty) {
    _unitexplosion e;
    e.tx = tx;
    e.ty = ty;
    e.frame = 0;
    e.exists = 1;
    e.notaunit_oilderrick = false;
    boom.push_back(e);
}
