// Checks the committed pictures and effects the way a player meets them: unit
// types told apart by their outline, every army's units standing out from
// every ground they can stand on with the game's tint, animation frames that
// move, shallows that fade into the sea, and effects at one loudness without
// a DC offset.
#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "decode.h"


// The game's army tint table (army 0..2, tint 0..3).
int player_color(int army, int tintnum);

namespace {

using assets_test::Pic;
using assets_test::read_png;

const std::string kData = QV_DATA_DIR;
const std::string kGfx = kData + "/graphics";
const int kUnitTypes = 22;

std::string numbered(const std::string& set, int i) {
    char n[16];
    std::snprintf(n, sizeof n, "/%02d.png", i);
    return kGfx + "/" + set + n;
}

std::vector<Pic> read_set(const std::string& set) {
    std::vector<Pic> out;
    for (int i = 0;; ++i) {
        Pic p = read_png(numbered(set, i));
        if (!p.ok) break;
        out.push_back(std::move(p));
    }
    return out;
}

// The picture a unit type shows at full strength, facing +x.
Pic unit_face(int type) { return read_png(numbered("units/unit" + std::to_string(type), type == 0 ? 40 : 0)); }

std::vector<bool> silhouette(const Pic& p) {
    std::vector<bool> s(static_cast<size_t>(p.w) * p.h);
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x) s[static_cast<size_t>(y) * p.w + x] = p.at(x, y)[3] >= 128;
    return s;
}

TEST(Look, EveryUnitTypeHasASilhouetteOfItsOwn) {
    std::vector<std::vector<bool>> sil;
    for (int t = 0; t < kUnitTypes; ++t) {
        Pic p = unit_face(t);
        ASSERT_TRUE(p.ok && p.w == 32 && p.h == 32) << "unit " << t;
        sil.push_back(silhouette(p));
    }
    // Black-filled, two types must differ in a good part of the area they cover.
    double worst = 1;
    for (int a = 0; a < kUnitTypes; ++a)
        for (int b = a + 1; b < kUnitTypes; ++b) {
            int diff = 0, either = 0;
            for (size_t i = 0; i < sil[a].size(); ++i) {
                diff += sil[a][i] != sil[b][i];
                either += sil[a][i] || sil[b][i];
            }
            double share = either ? static_cast<double>(diff) / either : 0;
            worst = std::min(worst, share);
            EXPECT_GE(share, 0.2) << "units " << a << " and " << b << " have nearly the same outline (" << diff << " of "
                                  << either << " pixels differ)";
        }
    RecordProperty("least_silhouette_difference", std::to_string(worst));
    std::printf("least silhouette difference between two unit types: %.2f\n", worst);
}

TEST(Look, TwoFrameUnitsMoveBetweenTheirFrames) {
    for (int t = 0; t < kUnitTypes; ++t) {
        std::vector<Pic> s = read_set("units/unit" + std::to_string(t));
        ASSERT_GE(s.size(), 8u) << "unit " << t;
        // Pictures come in pairs: frame 0 and frame 1 of one look.
        for (size_t i = 0; i + 1 < s.size(); i += 2) {
            int moved = 0;
            for (size_t k = 0; k < s[i].rgba.size() && s[i].rgba.size() == s[i + 1].rgba.size(); k += 4)
                moved += std::abs(s[i].rgba[k] - s[i + 1].rgba[k]) + std::abs(s[i].rgba[k + 3] - s[i + 1].rgba[k + 3]) > 24;
            EXPECT_GE(moved, 6) << "unit " << t << " pictures " << i << " and " << i + 1 << " barely differ";
        }
    }
}

// Which land classes each move type may enter (the game's movement table).
bool passable(int movetype, int land_class) {
    static const bool ok[10][7] = {
        {1, 1, 1, 1, 1, 0, 0}, {1, 1, 1, 1, 1, 0, 0}, {1, 1, 1, 1, 1, 0, 1}, {1, 1, 1, 1, 1, 0, 0}, {1, 0, 0, 1, 1, 0, 0},
        {1, 0, 0, 1, 1, 0, 0}, {1, 1, 1, 1, 1, 0, 0}, {0, 0, 0, 1, 0, 1, 1}, {1, 1, 1, 1, 1, 0, 0}, {0, 0, 0, 0, 0, 0, 0},
    };
    return movetype >= 0 && movetype < 7 && ok[land_class][movetype];
}

int land_class(int set, int number) {
    switch (set) {
        case 4: return 0;
        case 0: return number == 3 ? 1 : (number == 2 || number == 20) ? 3 : number == 4 ? 4 : 6;
        case 3: return number <= 24 ? 2 : 7;
        case 1: return 5;
        case 6: return number == 0 ? 8 : number == 1 ? 9 : 7;
        default: return 7;
    }
}

struct Colour {
    double r = 0, g = 0, b = 0;
};

double distance(Colour a, Colour b) { return std::sqrt((a.r - b.r) * (a.r - b.r) + (a.g - b.g) * (a.g - b.g) + (a.b - b.b) * (a.b - b.b)); }

// Mean colour of a 32x32 frame; `tint` (alpha 0..255) mixes every pixel toward
// it as the game draws units. With `paint_only` only the unit's light paint
// counts, the part the tint colours (not the outline, tracks or glass).
Colour mean(const Pic& p, int x0, int tint, int alpha, bool paint_only) {
    Colour c;
    double tr = (tint >> 16) & 0xff, tg = (tint >> 8) & 0xff, tb = tint & 0xff, k = alpha / 255.0;
    int n = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = x0; x < x0 + 32; ++x) {
            const uint8_t* q = p.at(x, y);
            if (paint_only && (q[3] < 128 || std::min({q[0], q[1], q[2]}) < 150)) continue;
            c.r += q[0] + (tr - q[0]) * k;
            c.g += q[1] + (tg - q[1]) * k;
            c.b += q[2] + (tb - q[2]) * k;
            ++n;
        }
    if (n) c.r /= n, c.g /= n, c.b /= n;
    return c;
}

struct Ground {
    std::string name;
    int land_class;
    Colour colour;
};

// Every ground picture as the map shows it: each frame of a strip, and the
// buildings (unowned) standing on plain land.
std::vector<Ground> grounds() {
    std::vector<Ground> out;
    const std::pair<int, const char*> sets[] = {{0, "tiles/land"}, {1, "tiles/river"}, {2, "tiles/sea"},
                                                {3, "tiles/shoal"}, {4, "tiles/buildings"}, {6, "tiles/special"}};
    Pic plain = read_png(numbered("tiles/land", 3));
    for (const auto& [set, rel] : sets) {
        std::vector<Pic> pics = read_set(rel);
        EXPECT_FALSE(pics.empty()) << rel;
        for (size_t i = 0; i < pics.size(); ++i) {
            Pic p = pics[i];
            if (set == 4 && plain.ok && p.w == 32 && p.h == 32) {
                for (size_t k = 0; k < p.rgba.size(); k += 4) {
                    double a = p.rgba[k + 3] / 255.0;
                    for (int c = 0; c < 3; ++c) p.rgba[k + c] = static_cast<uint8_t>(p.rgba[k + c] * a + plain.rgba[k + c] * (1 - a) + 0.5);
                    p.rgba[k + 3] = 255;
                }
            }
            for (int x0 = 0; x0 + 32 <= p.w && p.h >= 32; x0 += 32)
                out.push_back({std::string(rel) + "/" + std::to_string(i) + " frame " + std::to_string(x0 / 32),
                               land_class(set, static_cast<int>(i)), mean(p, x0, 0, 0, false)});
        }
    }
    return out;
}

// Move types of the unit types, from the settings file.
std::vector<int> move_types() {
    std::string ini = assets_test::slurp(kData + "/ostrel.ini");
    std::vector<int> out(kUnitTypes, -1);
    std::map<std::string, int> index;
    for (int t = 0; t < kUnitTypes; ++t) {
        std::string key = "unit" + std::to_string(t) + " = ";
        size_t at = ini.find("\n" + key);
        if (at == std::string::npos) continue;
        size_t s = at + 1 + key.size();
        index["[" + ini.substr(s, ini.find('\n', s) - s) + "]"] = t;
    }
    for (const auto& [section, t] : index) {
        size_t at = ini.find("\n" + section + "\n");
        size_t mt = at == std::string::npos ? std::string::npos : ini.find("\nmovetype = ", at);
        if (mt != std::string::npos) out[static_cast<size_t>(t)] = std::atoi(ini.c_str() + mt + 12);
    }
    return out;
}

TEST(Look, EveryArmyStandsOutOnEveryGroundItCanStandOn) {
    std::vector<Ground> ground = grounds();
    std::vector<int> mt = move_types();
    const double kLeast = 60;
    double worst = 1e9;
    std::string worst_case;
    for (int t = 0; t < kUnitTypes; ++t) {
        ASSERT_GE(mt[static_cast<size_t>(t)], 0) << "no move type for unit " << t;
        std::vector<Pic> pics = read_set("units/unit" + std::to_string(t));
        for (int army = 0; army < 3; ++army)
            for (int tint = 0; tint < 4; ++tint) {
                int colour = player_color(army, tint);
                double least = 1e9;
                std::string where;
                for (size_t i = 0; i < pics.size(); ++i) {
                    Colour u = mean(pics[i], 0, colour, 100, true);
                    for (const Ground& g : ground) {
                        if (!passable(mt[static_cast<size_t>(t)], g.land_class)) continue;
                        double d = distance(u, g.colour);
                        if (d < least) least = d, where = "picture " + std::to_string(i) + " on " + g.name;
                    }
                }
                EXPECT_GE(least, kLeast) << "unit " << t << " of army " << army << " tint " << tint << ": " << static_cast<int>(least) << " " << where;
                if (least < worst) {
                    worst = least;
                    worst_case = "unit " + std::to_string(t) + " army " + std::to_string(army) + " tint " + std::to_string(tint) + " " + where;
                }
            }
    }
    RecordProperty("least_unit_ground_distance", std::to_string(worst));
    std::printf("least distance of a tinted unit from its ground: %.1f (%s)\n", worst, worst_case.c_str());
}

TEST(Look, TheNukeCloudStaysInsideItsFrames) {
    std::vector<Pic> n = read_set("explosions/nuke");
    ASSERT_EQ(n.size(), 27u);
    for (size_t i = 0; i < n.size(); ++i) {
        int cut = 0;
        for (int x = 0; x < n[i].w; ++x) cut += (n[i].at(x, 0)[3] > 16) + (n[i].at(x, n[i].h - 1)[3] > 16);
        for (int y = 0; y < n[i].h; ++y) cut += (n[i].at(0, y)[3] > 16) + (n[i].at(n[i].w - 1, y)[3] > 16);
        EXPECT_EQ(cut, 0) << "nuke frame " << i << " is cut off at its edge";
    }
}

// A shipped map's ground drawn as the game draws it: each tile's picture of
// its set, bottom-aligned in its cell, animated strips at one frame.
class DrawnMap {
public:
    bool load(const std::string& path) {
        std::ifstream in(path);
        int players = 0;
        if (!(in >> l_ >> h_ >> players) || l_ < 1 || h_ < 1 || l_ > 50 || h_ > 50) return false;
        value_.assign(static_cast<size_t>(l_ * h_), 0);
        for (int& v : value_) {
            int owner = 0;
            if (!(in >> v >> owner) || v < 0) return false;
        }
        return true;
    }
    int l() const { return l_; }
    int h() const { return h_; }
    int value(int x, int y) const { return value_[static_cast<size_t>(y * l_ + x)]; }

    // Colour of map pixel (px, py) in animation frame `frame`.
    Colour pixel(int px, int py, int frame) {
        int v = value(px / 32, py / 32);
        const Pic& p = picture(v / 100, v % 100);
        int frames = std::max(1, p.w / 32), sx = (frame % frames) * 32 + px % 32, sy = py % 32 + p.h - 32;
        if (!p.ok || sy < 0 || sy >= p.h) return {};
        const uint8_t* q = p.at(sx, sy);
        return {static_cast<double>(q[0]), static_cast<double>(q[1]), static_cast<double>(q[2])};
    }

private:
    const Pic& picture(int set, int number) {
        static const std::map<int, std::string> folders = {{0, "land"}, {1, "river"}, {2, "sea"}, {3, "shoal"}, {4, "buildings"}, {6, "special"}};
        auto it = cache_.find(set * 100 + number);
        if (it != cache_.end()) return it->second;
        auto f = folders.find(set);
        return cache_[set * 100 + number] = read_png(numbered("tiles/" + (f == folders.end() ? "shoal" : f->second), number));
    }
    int l_ = 0, h_ = 0;
    std::vector<int> value_;
    std::map<int, Pic> cache_;
};

bool shallows(int v) { return v / 100 == 3 && v % 100 > 24; }
bool sea(int v) { return v / 100 == 2; }

bool water(Colour c) { return c.b - c.r > 50; }

// Where shallows and the sea share a side in a shipped map, the colour runs
// from the one to the other over several pixels: across the edge, no step
// between two neighbouring pixel lines (each averaged along the edge over the
// water, leaving out sand and foam) carries more than a quarter of the whole
// change from the shallows to the open sea.
TEST(Look, ShallowsFadeIntoTheSeaInTheShippedMaps) {
    const char* maps[] = {"Crossroads", "Ford", "Straits", "Triad"};
    const int kDx[4] = {1, -1, 0, 0}, kDy[4] = {0, 0, 1, -1};
    int edges = 0;
    double worst = 0;
    std::string worst_at;
    for (const char* name : maps) {
        DrawnMap m;
        ASSERT_TRUE(m.load(kData + "/../maps/" + name + ".map")) << name;
        for (int y = 0; y < m.h(); ++y)
            for (int x = 0; x < m.l(); ++x)
                for (int d = 0; d < 4; ++d) {
                    int nx = x + kDx[d], ny = y + kDy[d];
                    if (!shallows(m.value(x, y)) || nx < 0 || ny < 0 || nx >= m.l() || ny >= m.h() || !sea(m.value(nx, ny))) continue;
                    // Across the edge, from 8 pixels inside the shallows (i = -8)
                    // to 23 inside the sea tile (i = 0 its first pixel line).
                    auto at = [&](int k, int i, int frame) {
                        int px = kDx[d] ? (kDx[d] > 0 ? nx * 32 + i : x * 32 - 1 - i) : x * 32 + k;
                        int py = kDy[d] ? (kDy[d] > 0 ? ny * 32 + i : y * 32 - 1 - i) : y * 32 + k;
                        return m.pixel(px, py, frame);
                    };
                    // Pixel lines along the edge, each averaged over its water
                    // pixels (not sand or foam) and the four animation frames.
                    std::vector<Colour> line(32);
                    int used = 0;
                    for (int frame = 0; frame < 4; ++frame)
                        for (int k = 0; k < 32; ++k) {
                            bool all_water = true;
                            for (int i = -8; i < 24 && all_water; ++i) all_water = water(at(k, i, frame));
                            if (!all_water) continue;
                            ++used;
                            for (int i = -8; i < 24; ++i) {
                                Colour c = at(k, i, frame);
                                Colour& l = line[static_cast<size_t>(i + 8)];
                                l.r += c.r, l.g += c.g, l.b += c.b;
                            }
                        }
                    if (used < 32) continue;
                    ++edges;
                    for (Colour& l : line) l.r /= used, l.g /= used, l.b /= used;
                    double whole = distance(line.front(), line.back()), step = 0;
                    for (size_t i = 1; i < line.size(); ++i) step = std::max(step, distance(line[i - 1], line[i]));
                    double share = whole > 0 ? step / whole : 0;
                    EXPECT_LE(share, 0.25) << name << ": shallows at (" << x << "," << y << ") meet the sea at (" << nx << "," << ny
                                           << ") in one step of " << static_cast<int>(step) << " of " << static_cast<int>(whole);
                    if (share > worst) worst = share, worst_at = std::string(name) + " (" + std::to_string(x) + "," + std::to_string(y) + ")";
                }
    }
    EXPECT_GT(edges, 0) << "no shipped map has shallows beside the sea";
    RecordProperty("largest_shallows_sea_step_share", std::to_string(worst));
    std::printf("%d shallows-sea edges; the largest one-pixel step is %.2f of the whole change (%s)\n", edges, worst, worst_at.c_str());
}

// Loudness of an effect: the RMS of its loudest 100 ms (the whole effect if
// shorter), in dB of full scale.
double loudness_db(const std::vector<double>& s, size_t window) {
    window = std::min(window, s.size());
    double best = 0;
    for (size_t i = 0; i + window <= s.size(); i += window / 8 + 1) {
        double sum = 0;
        for (size_t k = i; k < i + window; ++k) sum += s[k] * s[k];
        best = std::max(best, sum / window);
    }
    return 10 * std::log10(std::max(best, 1e-20));
}

TEST(Look, EffectsShareOneLoudnessWithoutDcOffset) {
    std::vector<std::pair<std::string, double>> level;
    if (DIR* d = opendir((kData + "/sfx").c_str())) {
        while (dirent* e = readdir(d)) {
            std::string n = e->d_name;
            if (n.size() < 5 || n.compare(n.size() - 4, 4, ".wav") != 0) continue;
            std::vector<double> s = assets_test::read_wav(kData + "/sfx/" + n);
            ASSERT_FALSE(s.empty()) << n;
            double mean = 0;
            for (double v : s) mean += v;
            mean /= static_cast<double>(s.size());
            EXPECT_LT(std::fabs(mean), 0.002) << n << " has a DC offset of " << mean;
            level.push_back({n, loudness_db(s, 2205)});
        }
        closedir(d);
    }
    ASSERT_EQ(level.size(), 22u);
    std::sort(level.begin(), level.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    double mid = (level.front().second + level.back().second) / 2;
    for (const auto& [n, db] : level) EXPECT_NEAR(db, mid, 3.0) << n << " stands out in loudness";
    std::printf("effect loudness %.1f dB (%s) to %.1f dB (%s)\n", level.front().second, level.front().first.c_str(),
                level.back().second, level.back().first.c_str());
}

// Mean brightness (0..255) of a box of a picture.
double brightness(const Pic& p, int x0, int y0, int x1, int y1) {
    double sum = 0;
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x, ++n) {
            const uint8_t* c = p.at(x, y);
            sum += 0.299 * c[0] + 0.587 * c[1] + 0.114 * c[2];
        }
    return n ? sum / n : 0;
}

// The set-up's "Start!" is black text at half opacity until the mouse comes,
// straight on the art; Back is black text on a white box at 0.4 over the art.
// The text must stand out from its ground at least as much as Back's does.
TEST(Look, StartReadsAsWellAsBackOnTheSetUpScreen) {
    Pic p = read_png(numbered("misc", 36));
    ASSERT_TRUE(p.ok && p.w == 800 && p.h == 600);
    const double start_ground = brightness(p, 695, 570, 795, 595);
    const double back_ground = 0.6 * brightness(p, 10, 575, 110, 595) + 0.4 * 255;
    const double start_contrast = start_ground - start_ground * 0.5, back_contrast = back_ground;
    EXPECT_GE(start_contrast, back_contrast) << "Start's ground " << start_ground << ", Back's " << back_ground;
}

// The titles of the options and load screens are art; the Back button at
// (10, 575), 100 x 20, must not cover any of their letters.
TEST(Look, ScreenTitlesStayClearOfBack) {
    for (int i : {7, 8}) {
        Pic p = read_png(numbered("misc", i));
        ASSERT_TRUE(p.ok && p.w == 800 && p.h == 600) << i;
        int lettering = 0;
        for (int y = 573; y < 598; ++y)
            for (int x = 8; x < 113; ++x) {
                const uint8_t* c = p.at(x, y);
                lettering += c[0] > 160 && c[1] > 130 && c[0] - c[2] > 50;  // the titles' amber
            }
        EXPECT_EQ(lettering, 0) << "misc " << i << ": the title reaches under Back";
    }
}

}  // namespace
