// Shapes drawn as shaded pixel-art parts: each part is a polygon with a
// base colour, lit from the top left in screen space (a light rim on the
// upper-left edges, a dark rim on the lower-right ones and a soft vertical
// gradient), so art rotated into any facing keeps one consistent light.
#pragma once
#include <string>
#include <vector>

#include "canvas.h"

namespace qvart {

struct Part {
    Poly poly;
    Rgba color;
    int bevel = 1;       // rim width in (unscaled) pixels, 0 = flat
    double hi = 0.35;    // light rim amount
    double lo = -0.35;   // dark rim amount
    double grad = 0.12;  // top-to-bottom gradient amount
};

// Draws parts in order into img; coordinates are already in image pixels.
// `scale` widens the rims for enlarged drawings.
void draw_parts(Image& img, const std::vector<Part>& parts, int scale = 1);

// Writes a numbered set: dir/00.png, dir/01.png ... (at least two digits).
bool write_set(const std::string& dir, const std::vector<Image>& pics);
bool make_dirs(const std::string& path);

}  // namespace qvart
