/*
 * Turns lists of polygons into shaded pixels and stores finished pictures as numbered PNG files.
 * Shading rasterises each polygon into its own mask and blends it over the parts before it, so
 * list order decides what lies on top. Saving creates the folder first and carries on after a
 * failed picture.
 */
#include "parts.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

namespace qvart {

void draw_parts(Image& img, const std::vector<Part>& parts, int scale) {
    for (const Part& p : parts) {
        Mask m(img.w(), img.h());
        m.poly(p.poly, false);
        double y0 = 1e9, y1 = -1e9;
        for (const Vec& v : p.poly) {
            y0 = std::min(y0, v.y);
            y1 = std::max(y1, v.y);
        }
        int bw = p.bevel * scale;
        for (int y = 0; y < img.h(); ++y) {
            for (int x = 0; x < img.w(); ++x) {
                if (!m.on(x, y)) continue;
                double t = (y1 > y0) ? ((y + 0.5 - y0) / (y1 - y0)) : 0.5;
                // The shift runs from +grad at the polygon's top through 0 at mid-height to -grad
                // at its bottom.
                Rgba c = shade(p.color, p.grad * (0.5 - t) * 2);
                if (bw > 0) {
                    bool lit = false, dark = false;
                    for (int k = 1; k <= bw; ++k) {
                        if (!m.on(x - k, y) || !m.on(x, y - k)) lit = true;
                        if (!m.on(x + k, y) || !m.on(x, y + k)) dark = true;
                    }
                    if (lit && !dark) c = shade(c, p.hi);
                    else if (dark && !lit) c = shade(c, p.lo);
                    else if (dark && lit) c = shade(c, (p.hi + p.lo) * 0.5);
                }
                img.blend(x, y, c);
            }
        }
    }
}

bool make_dirs(const std::string& path) {
    std::string cur;
    for (size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/') {
            // Results are ignored because existing parents make mkdir fail; the final stat
            // decides.
            if (!cur.empty()) mkdir(cur.c_str(), 0755);
        }
        if (i < path.size()) cur += path[i];
    }
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool write_set(const std::string& dir, const std::vector<Image>& pics) {
    if (!make_dirs(dir)) return false;
    // A set of 100 ends at 99, so two digits still suffice.
    int digits = pics.size() > 100 ? 3 : 2;
    bool ok = true;
    for (size_t i = 0; i < pics.size(); ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "%0*zu.png", digits, i);
        if (!pics[i].write_png(dir + "/" + name)) {
            std::fprintf(stderr, "cannot write %s/%s\n", dir.c_str(), name);
            ok = false;
        }
    }
    return ok;
}

}  // namespace qvart
