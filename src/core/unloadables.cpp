#include "core/unloadables.h"

#include "core/player.h"

int rounded_health(float h) {
    const int whole = int(h);
    const int part = int((h - float(whole)) * 10);
    if (whole == 0 && h > 0) return 1;
    if (whole == 10) return 10;
    if (part > 4) return whole + 1;
    return whole;
}

int unit_here_thorough(int plyr, int tx, int ty, int ignore_n) {
    if (plyr < 0 || plyr > 3) return -1;
    for (int s = 0; s < 50; ++s) {
        const _unit& u = player[plyr].unit[s];
        if (s != ignore_n && u.exists == 1 && u.tilex == tx && u.tiley == ty) return s;
    }
    return -1;
}
