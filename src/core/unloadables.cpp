#include "core/unloadables.h"

int rounded_health(float h) {
    const int whole = int(h);
    const int part = int((h - float(whole)) * 10);
    if (whole == 0 && h > 0) return 1;
    if (whole == 10) return 10;
    if (part > 4) return whole + 1;
    return whole;
}
