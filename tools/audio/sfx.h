#pragma once
#include <string>

namespace qvaudio {
// Writes the 22 effects "01_antiair.wav" .. "22_shothit1.wav" into dir.
bool write_effects(const std::string& dir);
}
