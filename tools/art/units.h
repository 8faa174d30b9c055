#pragma once
#include <vector>

#include "canvas.h"

namespace qvart {
constexpr int kUnitTypes = 22;
// Sprite set of a unit type: two frames per facing (+x, +y, -y, -x) and the
// extra frames of capturing, reloading and health-dependent types.
std::vector<Image> unit_sprites(int type);
// About 100x100 portrait of a unit type for the side panel and build menu.
Image unit_portrait(int type);
// One soldier-sized figure drawn on the help pages and title art.
Image unit_preview(int type, int facing, int scale);
}
