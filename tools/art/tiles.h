/*
 * Declares the builders of the tile picture sets, each returned as a vector of images.
 */
#pragma once
#include <vector>

#include "canvas.h"

namespace qvart {
std::vector<Image> land_tiles();
std::vector<Image> river_tiles();
std::vector<Image> sea_tiles();
std::vector<Image> shoal_tiles();
std::vector<Image> building_tiles();
std::vector<Image> special_tiles();
}
