#pragma once
#include <vector>

#include "canvas.h"

namespace qvart {
std::vector<Image> explosion_frames();  // 30 frames, 32x32
std::vector<Image> nuke_frames();       // 27 frames, 224x232, blast point at (112, 200)
std::vector<Image> mouse_pointers();    // 0 pointer, 1 over an own factory
Image fire_frame(int k);                // 32x32, k 0..2
Image missile_body();                   // points up
Image heal_mark();
Image target_marker();
Image unit_marker(bool hover);
}
