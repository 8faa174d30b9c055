#pragma once
#include <string>
#include <vector>

#include "canvas.h"

namespace qvart {
class Font;
std::vector<Image> misc_pictures(const Font& f);   // the `glb` set, 0..57
std::vector<Image> stats_pictures(const Font& f);  // the side panel set, 0..13
Image army_emblem(int army);                       // 0 Crimson, 1 Cobalt, 2 Pine; 80x80
}
