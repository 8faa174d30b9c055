/*
 * Makes the game's pictures by set name and offers tools that work on finished PNG files. A table
 * pairs each name with a maker function; generate_all runs the chosen makers and writes their
 * pictures below data_dir/graphics. The other tools read PNGs back through one shared loader:
 * overlay stacks layers, render_map draws a map from tiles and units, and contact_sheet lists a
 * directory in one picture. render_map depends on the tile and unit sets already being on disk.
 */
#include "generate.h"

#include <dirent.h>
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>

#include "parts.h"
#include "tiles.h"
#include "units.h"
#include "fx.h"
#include "text.h"
#include "ui.h"

namespace qvart {

namespace {

// The name is both what a caller selects and the path below graphics; one ending in ".png" stands
// for a single file, others for a set of pictures. A maker signals failure by returning no
// pictures.
struct SetGen {
    std::string name;
    std::function<std::vector<Image>(const std::string& data_dir)> make;
};

std::vector<SetGen> registry() {
    std::vector<SetGen> v = {
        {"tiles/land", [](const std::string&) { return land_tiles(); }},
        {"tiles/river", [](const std::string&) { return river_tiles(); }},
        {"tiles/sea", [](const std::string&) { return sea_tiles(); }},
        {"tiles/shoal", [](const std::string&) { return shoal_tiles(); }},
        {"tiles/buildings", [](const std::string&) { return building_tiles(); }},
        {"tiles/special", [](const std::string&) { return special_tiles(); }},
    };
    // The font is opened when the maker runs, not when the table is built, so listing names or
    // making other sets does not need it.
    v.push_back({"misc", [](const std::string& d) {
                     Font f(d + "/rock.ttf");
                     return f.ok() ? misc_pictures(f) : std::vector<Image>{};
                 }});
    v.push_back({"stats", [](const std::string& d) {
                     Font f(d + "/rock.ttf");
                     return f.ok() ? stats_pictures(f) : std::vector<Image>{};
                 }});
    v.push_back({"mouse", [](const std::string&) { return mouse_pointers(); }});
    v.push_back({"explosions/explode1", [](const std::string&) { return explosion_frames(); }});
    v.push_back({"explosions/nuke", [](const std::string&) { return nuke_frames(); }});
    // The loop variable is captured by value because the makers run long after the loop has ended.
    // Emblem 0 is stored as army1.png.
    for (int a = 0; a < 3; ++a)
        v.push_back({"army" + std::to_string(a + 1) + ".png", [a](const std::string&) { return std::vector<Image>{army_emblem(a)}; }});
    for (int t = 0; t < kUnitTypes; ++t)
        v.push_back({"units/unit" + std::to_string(t), [t](const std::string&) { return unit_sprites(t); }});
    v.push_back({"units/big", [](const std::string&) {
                     std::vector<Image> big;
                     for (int t = 0; t < kUnitTypes; ++t) big.push_back(unit_portrait(t));
                     return big;
                 }});
    return v;
}

bool read_png(const std::string& path, Image& out) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // Errors inside libpng come back to this point, where both the reader and the file are
    // released. The out image is assigned only after a complete read, so a failure leaves it as it
    // was.
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_read_info(png, info);
    // These conversions bring palette, grey, 16-bit and alpha-less files to 8-bit RGBA, with alpha
    // 255 where the file has none. They must be set before png_read_update_info, because the
    // buffer below counts on 4 bytes per pixel.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
    png_read_update_info(png, info);
    int w = static_cast<int>(png_get_image_width(png, info)), h = static_cast<int>(png_get_image_height(png, info));
    std::vector<uint8_t> buf(static_cast<size_t>(w) * h * 4);
    std::vector<png_bytep> rows(static_cast<size_t>(h));
    // libpng fills rows through pointers, each aimed at its own slice of the single buffer.
    for (int y = 0; y < h; ++y) rows[static_cast<size_t>(y)] = buf.data() + static_cast<size_t>(y) * w * 4;
    png_read_image(png, rows.data());
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    out = Image(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = buf.data() + (static_cast<size_t>(y) * w + x) * 4;
            out.set(x, y, Rgba(p[0], p[1], p[2], p[3]));
        }
    return true;
}

}  // namespace

std::vector<std::string> set_names() {
    std::vector<std::string> n;
    for (const SetGen& g : registry()) n.push_back(g.name);
    return n;
}

bool generate_all(const std::string& data_dir, const std::vector<std::string>& only) {
    bool ok = true;
    int done = 0;
    for (const SetGen& g : registry()) {
        // An empty list selects everything.
        if (!only.empty() && std::find(only.begin(), only.end(), g.name) == only.end()) continue;
        std::vector<Image> pics = g.make(data_dir);
        if (pics.empty()) {
            std::fprintf(stderr, "qv_artgen: nothing made for %s (is %s/rock.ttf there?)\n", g.name.c_str(), data_dir.c_str());
            // A failed set does not stop the run; the remaining sets are still made and the final
            // result is false.
            ok = false;
            continue;
        }
        // The length test protects the unsigned subtraction from wrapping on short names.
        if (g.name.size() > 4 && g.name.compare(g.name.size() - 4, 4, ".png") == 0) {
            // The earlier ok stands last, so this picture is still written after a previous
            // failure, and that failure is kept.
            ok = make_dirs(data_dir + "/graphics") && pics.size() == 1 &&
                 pics[0].write_png(data_dir + "/graphics/" + g.name) && ok;
        } else {
            ok = write_set(data_dir + "/graphics/" + g.name, pics) && ok;
        }
        ++done;
    }
    if (!only.empty() && done != static_cast<int>(only.size())) {
        std::fprintf(stderr, "qv_artgen: unknown set name among the arguments\n");
        return false;
    }
    return ok;
}

bool overlay(const std::string& out, const std::vector<std::string>& layers) {
    Image base;
    // The first layer is a plain path and fixes the size of the result; parts of later layers
    // outside it are cut off.
    if (layers.empty() || !read_png(layers[0], base)) return false;
    for (size_t i = 1; i < layers.size(); ++i) {
        std::string n = layers[i];
        int x = 0, y = 0;
        size_t at = n.find('@');
        if (at != std::string::npos) {
            // A layer may carry its position after an @ sign: "top.png@12,-4" is placed at x = 12,
            // y = -4. Without one it goes to 0, 0.
            std::sscanf(n.c_str() + at + 1, "%d,%d", &x, &y);
            n = n.substr(0, at);
        }
        Image top;
        if (!read_png(n, top)) return false;
        base.blit(top, x, y);
    }
    return base.write_png(out);
}

bool render_map(const std::string& data_dir, const std::string& map_file, const std::string& out) {
    FILE* f = std::fopen(map_file.c_str(), "r");
    if (!f) return false;
    int l = 0, h = 0, players = 0;
    // The 50-cell limit bounds the picture at 1600 by 1600 pixels.
    if (std::fscanf(f, "%d %d %d", &l, &h, &players) != 3 || l < 1 || h < 1 || l > 50 || h > 50) {
        std::fclose(f);
        return false;
    }
    // Indexed by the hundreds of a cell value; the null entry at 5 has no pictures, and such cells
    // keep the background.
    const char* sets[7] = {"tiles/land", "tiles/river", "tiles/sea", "tiles/shoal", "tiles/buildings", nullptr, "tiles/special"};
    std::map<std::string, Image> cache;
    // Loads each picture once. A file that cannot be read is cached as an empty image, which draws
    // nothing and is not tried again. References into a std::map stay valid when entries are
    // added, which the building case below needs, as it holds t while asking for the land tile.
    auto pic = [&](const std::string& rel) -> const Image& {
        auto it = cache.find(rel);
        if (it == cache.end()) {
            Image im;
            read_png(data_dir + "/graphics/" + rel, im);
            it = cache.emplace(rel, im).first;
        }
        return it->second;
    };
    static const Rgba tints[4] = {Rgba(255, 0, 0), Rgba(0, 0, 255), Rgba(0, 200, 0), Rgba(255, 200, 30)};
    auto tinted = [](const Image& src, Rgba t, double a) {
        Image o = src;
        for (int y = 0; y < o.h(); ++y)
            for (int x = 0; x < o.w(); ++x) {
                // Mixing toward the opaque tint would also raise the alpha, so the original alpha
                // is put back; transparent pixels are left alone.
                Rgba c = o.get(x, y);
                if (c.a) o.set(x, y, with_alpha(mix(c, t, a), c.a));
            }
        return o;
    };
    Image img(l * 32, h * 32, Rgba(0, 50, 0));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < l; ++x) {
            int v = 0, owner = -1;
            if (std::fscanf(f, "%d %d", &v, &owner) != 2) break;
            // A value of 407 means set 4, picture 7, which is tiles/buildings/07.png.
            int set = v / 100, num = v % 100;
            if (set < 0 || set > 6 || !sets[set]) continue;
            char name[16];
            std::snprintf(name, sizeof name, "/%02d.png", num);
            const Image& t = pic(std::string(sets[set]) + name);
            // Buildings get a land tile underneath and are drawn at full size, tinted when the
            // owner is 0 to 3. Other tiles are cut to their top left 32x32 pixels so they stay
            // inside the cell.
            if (set == 4) {
                img.blit(pic("tiles/land/03.png"), x * 32, y * 32);
                img.blit(owner >= 0 && owner < 4 ? tinted(t, tints[owner], 150 / 255.0) : t, x * 32, y * 32);
            } else {
                img.blit(t.crop(0, 0, 32, 32), x * 32, y * 32);
            }
        }
    int ux, uy, ut, up;
    // Units follow the cells as x, y, type and player; a negative x or the end of the file ends
    // the list.
    while (std::fscanf(f, "%d", &ux) == 1 && ux >= 0 && std::fscanf(f, "%d %d %d", &uy, &ut, &up) == 3) {
        // The player indexes the four tints, so a record out of range is skipped before it is
        // used.
        if (up < 0 || up > 3 || ut < 0 || ut > 29) continue;
        const Image& s = pic("units/unit" + std::to_string(ut) + (ut == 0 ? "/40.png" : "/00.png"));
        img.blit(tinted(s, tints[up], 100 / 255.0), ux * 32, uy * 32);
    }
    std::fclose(f);
    return img.write_png(out);
}

bool contact_sheet(const std::string& dir, const std::string& out, int scale) {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string n = e->d_name;
            if (n.size() > 4 && n.substr(n.size() - 4) == ".png") names.push_back(n);
        }
        closedir(d);
    }
    // readdir promises no order, so sorting makes the sheet repeatable. The order is by text:
    // two-digit names come out in number order, but "10.png" would precede "2.png".
    std::sort(names.begin(), names.end());
    std::vector<Image> pics;
    for (const std::string& n : names) {
        Image im;
        if (read_png(dir + "/" + n, im)) pics.push_back(im.scaled_nearest(scale));
    }
    if (pics.empty()) return false;
    const int maxw = 1200;
    int x = 0, y = 0, rowh = 0, W = 0;
    std::vector<std::pair<int, int>> pos;
    for (const Image& p : pics) {
        // Pictures fill rows from left to right. The x > 0 test lets one wider than maxw have a
        // row of its own instead of leaving an empty row before it. At 128 pixels plus the gap of
        // 4, nine fit in a row.
        if (x > 0 && x + p.w() > maxw) {
            x = 0;
            y += rowh + 4;
            rowh = 0;
        }
        pos.push_back({x, y});
        x += p.w() + 4;
        W = std::max(W, x);
        rowh = std::max(rowh, p.h());
    }
    // The bright background shows in the gaps and marks where each picture ends.
    Image sheet(W, y + rowh, Rgba(255, 0, 255));
    for (size_t i = 0; i < pics.size(); ++i) {
        sheet.fill_rect(pos[i].first, pos[i].second, pics[i].w(), pics[i].h(), Rgba(40, 40, 40));
        for (int yy = 0; yy < pics[i].h(); yy += 8)
            for (int xx = 0; xx < pics[i].w(); xx += 8)
                if (((xx + yy) / 8) % 2) sheet.fill_rect(pos[i].first + xx, pos[i].second + yy, 8, 8, Rgba(60, 60, 60));
        sheet.blit(pics[i], pos[i].first, pos[i].second);
    }
    return sheet.write_png(out);
}

}  // namespace qvart
