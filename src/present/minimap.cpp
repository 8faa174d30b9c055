#include "present/minimap.h"

#include "platform/ol.h"

_minimap minimap;

void _minimap::destroy() {
    if (bmp) {
        bmp->Destroy(false);
        delete bmp;
        bmp = nullptr;
    }
}
