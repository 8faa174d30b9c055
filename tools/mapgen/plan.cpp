/*
 * Turns the text of a map plan into a map of numbered tile pictures, a list of starting units and
 * an AI profile. A parser walks the lines once and keeps the grid and units blocks as text until
 * the whole plan is read, since the legend may come after them. Grid characters then become
 * glyphs, and a second pass picks a picture for each glyph by testing which neighbours are water,
 * sand, land or road. Failures are appended to the caller's problem list and the result is false.
 * Presets go through the same parser but hold a lone profile block.
 */
#include "plan.h"

#include <map>
#include <sstream>

namespace mapgen {

namespace {

// What a grid character stands for, before a picture is chosen. Several cells share one tile set
// in the finished map: Trees, Road and Bridge all become kLand tiles told apart by number. A new
// cell needs a word in kCellWords, a case in make_tile and a place in the neighbour tests below.
enum class Cell {
    Plain, Trees, Mountains, Scorched, Rough, Farm, Ruins, Road, Bridge, River,
    Sea, Reef, Beach, Shallows, Teleport, Rock, Deep, Whirlpool, Building
};

// The kind and owner matter for Cell::Building alone; make_tile ignores them otherwise. An owner
// of -1 on a building means nobody holds it.
struct Glyph {
    Cell cell = Cell::Plain;
    int kind = -1;   // building kind
    int owner = -1;  // building owner, 0-based
};

const std::map<std::string, Cell> kCellWords = {
    {"plain", Cell::Plain},       {"trees", Cell::Trees},     {"mountains", Cell::Mountains},
    {"scorched", Cell::Scorched}, {"rough", Cell::Rough},     {"farm", Cell::Farm},
    {"ruins", Cell::Ruins},       {"road", Cell::Road},       {"bridge", Cell::Bridge},
    {"river", Cell::River},       {"sea", Cell::Sea},         {"reef", Cell::Reef},
    {"beach", Cell::Beach},       {"shallows", Cell::Shallows}, {"teleport", Cell::Teleport},
    {"rock", Cell::Rock},         {"deep", Cell::Deep},       {"whirlpool", Cell::Whirlpool}};
const std::map<std::string, int> kBuildingWords = {
    {"hq", kHQ}, {"derrick", kDerrick}, {"factory", kFactory}, {"airfield", kAirfield}, {"shipyard", kShipyard}};

// A plan starts from this legend, and its legend block replaces entries by character. The building
// letters have no owner, so an owned factory needs a line such as "G factory 2", which stores
// owner 1.
std::map<char, Glyph> default_legend() {
    std::map<char, Glyph> g;
    const std::pair<char, Cell> cells[] = {
        {'.', Cell::Plain}, {'T', Cell::Trees},  {'^', Cell::Mountains}, {'x', Cell::Scorched},
        {',', Cell::Rough}, {':', Cell::Farm},   {'&', Cell::Ruins},     {'=', Cell::Road},
        {'#', Cell::Bridge}, {'~', Cell::River}, {'w', Cell::Sea},       {'r', Cell::Reef},
        {'b', Cell::Beach}, {'o', Cell::Shallows}, {'@', Cell::Teleport}, {'X', Cell::Rock},
        {'*', Cell::Deep},  {'%', Cell::Whirlpool}};
    for (const auto& c : cells) g[c.first] = Glyph{c.second, -1, -1};
    for (int p = 0; p < 4; ++p) g[static_cast<char>('1' + p)] = Glyph{Cell::Building, kHQ, p};
    g['D'] = Glyph{Cell::Building, kDerrick, -1};
    g['F'] = Glyph{Cell::Building, kFactory, -1};
    g['A'] = Glyph{Cell::Building, kAirfield, -1};
    g['Y'] = Glyph{Cell::Building, kShipyard, -1};
    return g;
}

// A bridge counts as water here so that a river runs on beneath it instead of ending at a bank.
bool waterway(Cell c) {
    return c == Cell::River || c == Cell::Bridge || c == Cell::Sea || c == Cell::Reef || c == Cell::Shallows ||
           c == Cell::Deep || c == Cell::Whirlpool;
}
// Bridges are left out so that they do not mislead each other. In the middle of a long east-west
// bridge, bridge tiles lie east and west and water north and south; counted as water, they would
// tie with the real water and turn the picture to north-south.
bool open_water(Cell c) { return waterway(c) && c != Cell::Bridge; }
// Roads, buildings, teleports and rocks fall in here too, and shape a coast just as plain land
// does.
bool landish(Cell c) { return !waterway(c) && c != Cell::Beach; }
bool sandy(Cell c) { return landish(c) || c == Cell::Beach; }
bool roadish(Cell c) { return c == Cell::Road || c == Cell::Bridge || c == Cell::Building; }

// Side bits as the tile pictures number them: 1 north, 2 east, 4 south,
// 8 west. Corner bits: 1 north-east, 2 south-east, 4 south-west, 8 north-west.
enum { kN = 1, kE = 2, kS = 4, kW = 8 };
// Entry k is the step for side bit 1 << k, with y growing southwards. Corner k lies between side k
// and side (k + 1) % 4; free_corners, sea_picture and beach_picture rely on that pairing, so the
// four tables must keep their order.
const int kSideDx[4] = {0, 1, 0, -1};
const int kSideDy[4] = {-1, 0, 1, 0};
const int kCornerDx[4] = {1, 1, -1, -1};
const int kCornerDy[4] = {-1, 1, 1, -1};

class Grid {
public:
    Grid(int l, int h, std::vector<Glyph> cells) : l_(l), h_(h), cells_(std::move(cells)) {}
    // There is no range check; mask tests the neighbour's position before calling this.
    const Glyph& at(int x, int y) const { return cells_[static_cast<size_t>(y * l_ + x)]; }
    // The sides (or corners) whose neighbour passes the test; a neighbour
    // off the map counts as `edge`.
    template <class Test>
    int mask(int x, int y, Test test, bool edge, bool corners = false) const {
        int m = 0;
        for (int d = 0; d < 4; ++d) {
            int nx = x + (corners ? kCornerDx : kSideDx)[d], ny = y + (corners ? kCornerDy : kSideDy)[d];
            bool in = nx >= 0 && ny >= 0 && nx < l_ && ny < h_;
            // With `edge` true, the tile at (0, 0) gets at least north and west, 1 + 8 = 9.
            if (in ? test(at(nx, ny).cell) : edge) m |= 1 << d;
        }
        return m;
    }

private:
    int l_, h_;
    std::vector<Glyph> cells_;
};

// An edge family of pictures: `first` + sides - 1 for the fifteen side
// masks, then four pictures for a single corner; `plain` when neither.
template <class Test>
int edge_picture(const Grid& g, int x, int y, Test other, int plain, int first) {
    // Sides win over corners. With `first` 2, land to the north and east is mask 3 and gives
    // picture 2 + 3 - 1 = 4.
    int sides = g.mask(x, y, other, false);
    if (sides) return first + sides - 1;
    int corners = g.mask(x, y, other, false, true);
    // If several corners pass, the lowest bit decides: north-east and south-west together give the
    // north-east picture.
    for (int d = 0; d < 4; ++d)
        if (corners & (1 << d)) return first + 15 + d;
    return plain;
}

// Corners not next to one of `sides`.
int free_corners(int sides) {
    // A corner is dropped when either side touching it is in the mask. North alone (1) leaves
    // south-east and south-west, 2 + 4 = 6.
    int c = 0;
    for (int k = 0; k < 4; ++k)
        if (!(sides & (1 << k)) && !(sides & (1 << ((k + 1) % 4)))) c |= 1 << k;
    return c;
}

// Open sea fades into the shallows beside it. A coast along a side keeps
// its picture. Shallows on two sides with sand or land in the corner between
// them: their shore rounds that corner (79..82). A coast corner takes
// shallows at one other corner (67..78). Else 21..66 number every shallows
// sides mask with each set of the corners it leaves free, in ascending
// order of sides, then corners.
int sea_picture(const Grid& g, int x, int y) {
    auto shallows = [](Cell c) { return c == Cell::Shallows; };
    // The result is 0 for no land, 2..16 for a coast along sides and 17..20 for a coast at a
    // corner, so 17 + k names corner k in the tests below.
    int land = edge_picture(g, x, y, landish, 0, 2);
    if (land != 0 && land < 17) return land;
    // A corner next to a shallows side is masked out, since the fade along that side covers it.
    // Otherwise the corners == 0 test below would fail wherever the shallows run on past the tile.
    int sides = g.mask(x, y, shallows, false), corners = g.mask(x, y, shallows, false, true) & free_corners(sides);
    // Shallows to the north and east with sand to the north-east is k = 0 and gives picture 79.
    for (int k = 0; k < 4 && corners == 0; ++k)
        if (sides == ((1 << k) | (1 << ((k + 1) % 4))) && (g.mask(x, y, sandy, false, true) & (1 << k)) &&
            (land == 0 || land == 17 + k))
            return 79 + k;
    // Each coast corner has three pictures, one for each other corner, in ascending order. Coast
    // at the south-east (land 18) and shallows at the north-west (c = 3) give 67 + 3 + 3 - 1 = 72.
    if (land != 0 && sides == 0)
        for (int c = 0; c < 4; ++c)
            if ((corners & (1 << c)) && c != land - 17) return 67 + (land - 17) * 3 + c - (c > land - 17);
    // A coast corner that matched no combined picture keeps its own, and sea with neither land nor
    // shallows around it stays 0.
    if (land != 0 || (sides == 0 && corners == 0)) return land;
    int n = 21;
    // Skips the numbers used by smaller sides masks; a mask with f free corners uses 2^f of them.
    // North and east (3) start after 16 + 4 + 4 = 24.
    for (int s = 0; s < sides; ++s) n += 1 << __builtin_popcount(free_corners(s));
    // Within one sides mask the corner sets count up as the free bits do.
    int rank = 0, bit = 0;
    // Packs the bits of the free corners together. For sides 3 the one free corner is the
    // south-west, so shallows there give rank 1 and picture 21 + 24 + 1 - 1 = 45.
    for (int k = 0; k < 4; ++k)
        if (free_corners(sides) & (1 << k)) rank |= ((corners >> k) & 1) << bit++;
    return n + rank - 1;  // the plain sea takes no number here
}

// A beach shows the sea and rivers reaching in. Shallows draw their own
// shore, so the beach stays sand beside them, and also at a corner between
// two shallows tiles, where the sea tile rounds their shore.
int beach_picture(const Grid& g, int x, int y) {
    auto water = [](Cell c) { return open_water(c) && c != Cell::Shallows; };
    int sides = g.mask(x, y, water, false);
    // Side masks are pictures 1..15 and corners 16..19; 0 means no water in reach, which make_tile
    // may replace with a decoration.
    if (sides) return sides;
    int shallows = g.mask(x, y, [](Cell c) { return c == Cell::Shallows; }, false);
    int corners = g.mask(x, y, water, false, true);
    for (int k = 0; k < 4; ++k) {
        // The two sides that meet at corner k; for k = 3 these are west and north, 8 + 1 = 9.
        int between = (1 << k) | (1 << ((k + 1) % 4));
        if ((corners & (1 << k)) && (shallows & between) != between) return 16 + k;
    }
    return 0;
}

int road_picture(int m) {
    switch (m) {
    case kN | kS: return 1;
    case kN | kE | kS | kW: return 5;
    case kN | kE: return 6;
    case kE | kS: return 7;
    case kS | kW: return 8;
    case kW | kN: return 9;
    case kE | kS | kW: return 10;
    case kN | kS | kW: return 11;
    case kN | kE | kW: return 12;
    case kN | kE | kS: return 13;
    case kN: return 16;
    case kE: return 17;
    case kS: return 18;
    case kW: return 19;
    default: return 0;  // east-west, or a road on its own
    }
}

// Picture numbers: the tiles that join their neighbours get the variant
// that fits them.
Tile make_tile(const Grid& g, int x, int y) {
    // The number chosen here must stay within max_tile_number and agree with land_class in
    // rules.cpp, which tells terrains apart by it. For a building the number is its kind.
    const Glyph& c = g.at(x, y);
    switch (c.cell) {
    case Cell::Plain: return {kLand, 3, -1};
    case Cell::Trees: return {kLand, 2, -1};
    case Cell::Mountains: return {kLand, 4, -1};
    case Cell::Scorched: return {kLand, 20, -1};
    case Cell::Rough: return {kLand, 21, -1};
    case Cell::Farm: return {kLand, 22, -1};
    case Cell::Ruins: return {kLand, 23, -1};
    case Cell::Road: return {kLand, road_picture(g.mask(x, y, roadish, false)), -1};
    case Cell::Bridge: {
        // A bridge spans the water beside it: with water east or west it
        // carries the road north to south (15), else east to west (14).
        int m = g.mask(x, y, open_water, false);
        // A tie counts as across: one water tile east and one north give 15. With no open water
        // beside it the bridge falls back to 14.
        int across = ((m & kE) != 0) + ((m & kW) != 0), along = ((m & kN) != 0) + ((m & kS) != 0);
        return {kLand, across >= along && across > 0 ? 15 : 14, -1};
    }
    // Rivers run on into other water and off the map.
    case Cell::River: return {kRiver, g.mask(x, y, waterway, true), -1};
    // The sea shows the coast where land meets it directly, and fades into
    // shallows.
    case Cell::Sea: return {kSea, sea_picture(g, x, y), -1};
    case Cell::Reef: return {kSea, 1, -1};
    // A beach shows the water reaching in; shallows show the sand.
    case Cell::Beach: {
        int n = beach_picture(g, x, y);
        // Sand away from the water: a few pebbles, dunes, shells and driftwood.
        int variety = (x * 7 + y * 3) % 9;
        // The choice depends on the position alone, so the same plan gives the same map. At (4, 0)
        // variety is 28 % 9 = 1 and the picture 21; at (2, 1) it is 17 % 9 = 8 and the sand stays
        // bare.
        return {kShoal, n == 0 && variety < 5 ? 20 + variety : n, -1};
    }
    // Shallows use 25..44 of kShoal, above the beach's 0..24. land_class splits the set there, so
    // neither range may grow into the other.
    case Cell::Shallows: return {kShoal, edge_picture(g, x, y, sandy, 25, 26), -1};
    case Cell::Teleport: return {kSpecial, 0, -1};
    case Cell::Rock: return {kSpecial, 1, -1};
    case Cell::Deep: return {kSpecial, 2, -1};
    case Cell::Whirlpool: return {kSpecial, 3, -1};
    case Cell::Building: return {kBuilding, c.kind, c.owner};
    }
    return {};
}

std::vector<std::string> words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    std::string w;
    while (in >> w) out.push_back(w);
    return out;
}

bool blank_or_comment(const std::string& line) {
    auto w = words(line);
    return w.empty() || w[0][0] == '#';
}

// Holds the text as lines and a cursor that moves forward. Methods that return false have already
// added a problem, so callers pass the failure on without a message of their own. next_directive
// is the exception: its false just means the end of the text.
class Parser {
public:
    Parser(const std::string& text, const Rules& rules, Problems& problems)
        : rules_(rules), problems_(problems) {
        std::istringstream in(text);
        std::string line;
        while (std::getline(in, line)) lines_.push_back(line);
    }

    // pos_ has already moved past the line last read, which makes it that line's number counted
    // from 1.
    bool error(const std::string& what) { return error_at(static_cast<int>(pos_), what); }
    bool error_at(int line, const std::string& what) {
        problems_.push_back("line " + std::to_string(line) + ": " + what);
        return false;
    }

    // The lines of a block up to its "end", comments skipped unless raw.
    bool block(std::vector<std::pair<int, std::string>>& out, bool raw) {
        while (pos_ < lines_.size()) {
            const std::string& line = lines_[pos_++];
            if (words(line) == std::vector<std::string>{"end"}) return true;
            // Grid rows must be read raw: '#' is the bridge character, and a row starting with a
            // bridge would be dropped as a comment. The legend block is filtered, so it cannot
            // give '#' another meaning.
            if (!raw && blank_or_comment(line)) continue;
            out.emplace_back(static_cast<int>(pos_), line);
        }
        return error("block without \"end\"");
    }

    bool next_directive(std::vector<std::string>& w) {
        while (pos_ < lines_.size()) {
            const std::string& line = lines_[pos_++];
            if (blank_or_comment(line)) continue;
            w = words(line);
            return true;
        }
        return false;
    }

    // Expects the "ai" line to be consumed already. A bad line does not stop it, so one run names
    // all wrong, repeated and lacking types; their entries in `out` stay 0.
    bool profile(Profile& out) {
        std::vector<std::pair<int, std::string>> body;
        if (!block(body, false)) return false;
        size_t n = rules_.types.size();
        out.weight.assign(n, 0);
        out.limit.assign(n, 0);
        std::vector<bool> given(n, false);
        bool ok = true;
        for (const auto& [lineno, line] : body) {
            auto w = words(line);
            // A wrong word count gives type -1, and the || below then stops before touching w[1]
            // or w[2]. As words split at blanks, a type whose shown name has a blank must be
            // written by its section name.
            int type = w.size() == 3 ? rules_.type_index(w[0]) : -1;
            int weight = 0, limit = 0;
            std::string tag = "line " + std::to_string(lineno) + ": ";
            if (type < 0 || !parse_int(w[1], weight) || !parse_int(w[2], limit)) {
                problems_.push_back(tag + "expected \"<unit type> <weight> <limit>\"");
                ok = false;
            } else if (given[static_cast<size_t>(type)]) {
                problems_.push_back(tag + w[0] + " is given twice");
                ok = false;
            } else {
                given[static_cast<size_t>(type)] = true;
                out.weight[static_cast<size_t>(type)] = weight;
                out.limit[static_cast<size_t>(type)] = limit;
            }
        }
        for (size_t i = 0; i < n; ++i)
            if (!given[i]) {
                problems_.push_back("the ai block lacks " + rules_.types[i].section);
                ok = false;
            }
        return ok;
    }

    // Blocks may come in any order. A further grid or units block adds to the earlier one, while a
    // later players line or ai block replaces it.
    bool plan(Plan& plan) {
        std::map<char, Glyph> legend = default_legend();
        std::vector<std::pair<int, std::string>> grid, units;
        bool have_ai = false, have_grid = false, have_units = false;
        std::vector<std::string> w;
        while (next_directive(w)) {
            if (w.size() == 2 && w[0] == "players") {
                if (!parse_int(w[1], plan.map.players)) return error("bad player count");
            } else if (w.size() == 1 && w[0] == "legend") {
                std::vector<std::pair<int, std::string>> body;
                if (!block(body, false)) return false;
                for (const auto& [lineno, line] : body)
                    if (!legend_entry(lineno, words(line), legend)) return false;
            } else if (w.size() == 1 && w[0] == "grid") {
                if (!block(grid, true)) return false;
                have_grid = true;
            } else if (w.size() == 1 && w[0] == "units") {
                if (!block(units, false)) return false;
                have_units = true;
            } else if (w.size() == 1 && w[0] == "ai") {
                if (!profile(plan.profile)) return false;
                have_ai = true;
            } else {
                return error("unknown directive \"" + w[0] + "\"");
            }
        }
        if (!have_grid || !have_units || !have_ai) return error("a plan needs a grid, units and an ai block");
        // Runs last, when the legend is complete. Units are not looked at until the grid is
        // accepted, so a bad grid hides problems in the units block.
        return cells(grid, legend, plan.map) && place(units, plan.map);
    }

    // Cells take two words and buildings three, so a cell with an owner or a building without one
    // ends as an unknown entry. Plans count owners from 1, tiles from 0.
    bool legend_entry(int line, const std::vector<std::string>& w, std::map<char, Glyph>& legend) {
        if (w.size() < 2 || w[0].size() != 1) return error_at(line, "expected \"<character> <kind> [owner]\"");
        Glyph g;
        if (kCellWords.count(w[1]) && w.size() == 2) {
            g.cell = kCellWords.at(w[1]);
        } else if (kBuildingWords.count(w[1]) && w.size() == 3) {
            g.cell = Cell::Building;
            g.kind = kBuildingWords.at(w[1]);
            int owner = 0;
            if (w[2] == "-") g.owner = -1;
            else if (parse_int(w[2], owner) && owner >= 1 && owner <= 4) g.owner = owner - 1;
            else return error_at(line, "a building's owner is 1..4 or -");
        } else {
            return error_at(line, "unknown legend entry");
        }
        legend[w[0][0]] = g;
        return true;
    }

    bool cells(const std::vector<std::pair<int, std::string>>& grid, const std::map<char, Glyph>& legend,
               MapData& map) {
        int h = static_cast<int>(grid.size());
        int l = h ? static_cast<int>(grid[0].second.size()) : 0;
        // An empty grid has no first row to name, so the last line read stands in; its size of 0
        // by 0 then fails the range test.
        int first = h ? grid[0].first : static_cast<int>(pos_);
        if (l < 20 || l > 50 || h < 18 || h > 50)
            return error_at(first, "the grid must be 20..50 wide and 18..50 high");
        std::vector<Glyph> glyphs;
        for (const auto& [lineno, line] : grid) {
            if (static_cast<int>(line.size()) != l) return error_at(lineno, "grid rows differ in length");
            for (char c : line) {
                auto it = legend.find(c);
                if (it == legend.end()) return error_at(lineno, std::string("'") + c + "' is not in the legend");
                glyphs.push_back(it->second);
            }
        }
        // All rows must be glyphs before a picture is chosen, because a tile also looks at the row
        // below it.
        Grid g(l, h, std::move(glyphs));
        map.resize(l, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < l; ++x) map.at(x, y) = make_tile(g, x, y);
        return true;
    }

    bool place(const std::vector<std::pair<int, std::string>>& units, MapData& map) {
        for (const auto& [lineno, line] : units) {
            auto w = words(line);
            int player = 0;
            int type = w.size() >= 4 ? rules_.type_index(w[1]) : -1;
            // An even word count means complete pairs: "1 Infantry 3 4 5 6" has six words and
            // gives two units for player index 0.
            if (type < 0 || w.size() % 2 != 0 || !parse_int(w[0], player) || player < 1 || player > 4)
                return error_at(lineno, "expected \"<player 1..4> <unit type> <x> <y> [<x> <y> ...]\"");
            for (size_t i = 2; i < w.size(); i += 2) {
                StartUnit u;
                u.type = type;
                u.player = player - 1;
                if (!parse_int(w[i], u.x) || !parse_int(w[i + 1], u.y)) return error_at(lineno, "bad coordinates");
                // Coordinates are stored as read, without comparing them with the grid's size.
                map.units.push_back(u);
            }
        }
        return true;
    }

private:
    const Rules& rules_;
    Problems& problems_;
    std::vector<std::string> lines_;
    size_t pos_ = 0;
};

}  // namespace

bool parse_plan(const std::string& name, const std::string& text, const Rules& rules, Plan& plan,
                Problems& problems) {
    // Nothing of an earlier parse survives. After a failure the plan may be partly filled.
    plan = Plan{};
    plan.map.name = name;
    return Parser(text, rules, problems).plan(plan);
}

bool parse_preset(const std::string& text, const Rules& rules, Profile& profile, Problems& problems) {
    Parser p(text, rules, problems);
    std::vector<std::string> w;
    if (!p.next_directive(w) || w != std::vector<std::string>{"ai"}) return p.error("a preset is one \"ai\" block");
    if (!p.profile(profile)) return false;
    // Blank lines and comments may still follow, as next_directive skips them.
    if (p.next_directive(w)) return p.error("nothing may follow the \"ai\" block");
    return true;
}

}  // namespace mapgen
