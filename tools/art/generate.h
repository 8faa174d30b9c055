#pragma once
#include <string>
#include <vector>

namespace qvart {
// Writes the chosen sets (all when `only` is empty) under data_dir/graphics.
// The font is read from data_dir/rock.ttf.
bool generate_all(const std::string& data_dir, const std::vector<std::string>& only);
// Lays every PNG of a folder side by side into one picture.
bool contact_sheet(const std::string& dir, const std::string& out, int scale);
// Stacks pictures ("file@x,y" places one) over the first, for review.
bool overlay(const std::string& out, const std::vector<std::string>& layers);
// Draws a map file with the committed tiles and units, for review.
bool render_map(const std::string& data_dir, const std::string& map_file, const std::string& out);
// The names of every set generate_all knows, in order.
std::vector<std::string> set_names();
}
