/*
 * Converts maps and computer-player profiles to and from their plain integer text and checks them
 * against the rules. Reading is strict about form: the readers stop at the first fault, since
 * every later number would lose its place. Checking is about meaning, and collects as many
 * problems as it can. The checks build on each other, from single maps and profiles up to the
 * whole collection, and rely on tile numbers and unit types being tested before they serve as an
 * index.
 */
#include "mapdata.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <sstream>

namespace mapgen {

namespace {

// Whitespace-separated integers, strictly: anything else is refused.
class Tokens {
public:
    explicit Tokens(const std::string& text) : in_(text) {}
    // False means either that the text ended or that the token was no integer; bad_ tells the two
    // apart and stays set, so reason can add the cause to the message.
    bool next(int& out) {
        std::string tok;
        if (!(in_ >> tok)) return false;
        if (parse_int(tok, out)) return true;
        bad_ = true;
        return false;
    }
    // A token was there but was no plain integer.
    bool bad() const { return bad_; }
    // Uses up a token if there is one, so it belongs after the last next. Leftover words count as
    // well as numbers.
    bool at_end() {
        std::string tok;
        return !(in_ >> tok);
    }

private:
    std::istringstream in_;
    bool bad_ = false;
};

bool good_name(const std::string& s) {
    // The length is tested here, while the loop admits ASCII letters and digits in the default
    // locale, so a name with a blank or a dot is refused.
    if (s.empty() || s.size() > 18) return false;
    for (char c : s)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-') return false;
    return true;
}

std::string at(int x, int y) { return "(" + std::to_string(x) + "," + std::to_string(y) + ")"; }

std::string reason(const Tokens& in) { return in.bad() ? " (not a plain integer)" : ""; }

}  // namespace

void MapData::resize(int width, int height) {
    l = width;
    h = height;
    tiles.assign(static_cast<size_t>(width * height), Tile{});
}

// The order is the one read_map expects: width, height, player count, the tiles row by row as
// value and owner, four numbers per unit, and a closing -1. A tile of value 312 without an owner
// is written as "312 -1 ".
std::string write_map(const MapData& map) {
    std::string out;
    out += std::to_string(map.l) + "\n" + std::to_string(map.h) + "\n" + std::to_string(map.players) + "\n";
    for (int y = 0; y < map.h; ++y) {
        for (int x = 0; x < map.l; ++x) {
            const Tile& t = map.at(x, y);
            out += std::to_string(t.value()) + " " + std::to_string(t.owner) + " ";
        }
        out += "\n";
    }
    for (const StartUnit& u : map.units)
        out += std::to_string(u.x) + "\n" + std::to_string(u.y) + "\n" + std::to_string(u.type) + "\n" +
               std::to_string(u.player) + "\n";
    out += "-1\n";
    return out;
}

bool read_map(const std::string& text, MapData& map, Problems& problems) {
    Tokens in(text);
    int l = 0, h = 0, count = 0;
    if (!in.next(l) || !in.next(h) || !in.next(count)) {
        problems.push_back("the header (width, height, player count) cannot be read" + reason(in));
        return false;
    }
    // Tested before resize, so a wild header can neither ask for huge memory nor overflow the
    // product of the sides.
    if (l < 20 || l > 50 || h < 18 || h > 50) {
        problems.push_back("size " + std::to_string(l) + "x" + std::to_string(h) + " is outside 20..50 x 18..50");
        return false;
    }
    map.resize(l, h);
    map.players = count;
    map.units.clear();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < l; ++x) {
            int v = 0, o = 0;
            if (!in.next(v) || !in.next(o)) {
                problems.push_back("tile " + at(x, y) + " cannot be read" + reason(in));
                return false;
            }
            Tile& t = map.at(x, y);
            // The value packs two numbers: 312 splits into set 3 and number 12. Whether such a
            // tile exists is left to check_map.
            t.set = v / 100;
            t.number = v % 100;
            t.owner = o;
            // A negative value would split into misleading parts, -5 giving set 0 and number -5,
            // so the file is refused.
            if (v < 0) {
                problems.push_back("tile " + at(x, y) + " has the negative value " + std::to_string(v));
                return false;
            }
        }
    for (;;) {
        StartUnit u;
        if (!in.next(u.x)) {
            problems.push_back("the unit list does not end with -1" + reason(in));
            return false;
        }
        // The end mark is recognised in the x position only, which is why no unit can have x = -1.
        // The other fields are taken as they come, and check_map tests their range.
        if (u.x == -1) break;
        if (!in.next(u.y) || !in.next(u.type) || !in.next(u.player)) {
            problems.push_back("unit record " + std::to_string(map.units.size() + 1) + " is incomplete" + reason(in));
            return false;
        }
        map.units.push_back(u);
    }
    if (!in.at_end()) {
        problems.push_back("there is more after the closing -1");
        return false;
    }
    return true;
}

std::string write_profile(const Profile& profile) {
    std::string out;
    // Walks by the weights, so limit must have at least as many entries.
    for (size_t i = 0; i < profile.weight.size(); ++i)
        out += std::to_string(profile.weight[i]) + "\n" + std::to_string(profile.limit[i]) + "\n";
    return out;
}

// The file carries no count of its own, so types must match the rules in use. With 30 types
// exactly 60 numbers are accepted; fewer or more is an error, which shows when unit types were
// added without updating the profiles.
bool read_profile(const std::string& text, int types, Profile& profile, Problems& problems) {
    Tokens in(text);
    profile.weight.assign(static_cast<size_t>(types), 0);
    profile.limit.assign(static_cast<size_t>(types), 0);
    for (int i = 0; i < types; ++i)
        if (!in.next(profile.weight[static_cast<size_t>(i)]) || !in.next(profile.limit[static_cast<size_t>(i)])) {
            problems.push_back("there is no weight and limit for unit type " + std::to_string(i) + reason(in));
            return false;
        }
    if (!in.at_end()) {
        problems.push_back("there are more than " + std::to_string(types) + " pairs");
        return false;
    }
    return true;
}

int player_count_by_hqs(const MapData& map) {
    auto has_hq = [&map](int p) {
        return std::any_of(map.tiles.begin(), map.tiles.end(),
                           [p](const Tile& t) { return t.is_building(kHQ) && t.owner == p; });
    };
    // The highest owner of an HQ decides, without looking for gaps: HQs of players 0, 1 and 3 give
    // 4. check_map finds the gap later, when it counts one HQ per player. With neither 2 nor 3
    // present the answer is 2, even if no HQ exists.
    return has_hq(3) ? 4 : has_hq(2) ? 3 : 2;
}

// Players are numbered from 0 in the data and from 1 in the messages. The first two must have an
// HQ; the other two may be absent, but then must own no base and no unit either.
Problems editor_check(const MapData& map) {
    auto owns = [&map](int p, bool hq) {
        return std::any_of(map.tiles.begin(), map.tiles.end(), [p, hq](const Tile& t) {
            return t.set == kBuilding && t.owner == p && (hq ? t.number == kHQ : t.is_base());
        });
    };
    auto has_unit = [&map](int p) {
        return std::any_of(map.units.begin(), map.units.end(), [p](const StartUnit& u) { return u.player == p; });
    };
    Problems p;
    if (!owns(0, true)) p.push_back("Player 1 has no HQ");
    if (!owns(1, true)) p.push_back("Player 2 has no HQ");
    for (int i = 0; i < 4; ++i) {
        // Either a base or a unit is enough for a player with an HQ, as this is the looser test;
        // check_map asks for both.
        if (owns(i, true) && !owns(i, false) && !has_unit(i))
            p.push_back("Player " + std::to_string(i + 1) + " has no bases or units");
        if ((i == 2 || i == 3) && (owns(i, false) || has_unit(i)) && !owns(i, true))
            p.push_back("Player " + std::to_string(i + 1) + " has no HQ");
    }
    return p;
}

Problems check_map(const MapData& map, const Rules& rules) {
    Problems p;
    auto fail = [&p, &map](const std::string& what) { p.push_back(map.name + ": " + what); };
    if (!good_name(map.name)) fail("the name must be 1..18 letters, digits, '_' or '-'");
    // Ends the check at once, because the passes below visit every tile by these sides.
    if (map.l < 20 || map.l > 50 || map.h < 18 || map.h > 50) {
        fail("size outside 20..50 x 18..50");
        return p;
    }
    if (map.players < 2 || map.players > 4) fail("player count outside 2..4");
    // The stored count and the HQs must agree. A header saying 3 on a map with HQs for players 0
    // and 1 is reported as a 2-player map.
    if (player_count_by_hqs(map) != map.players)
        fail("the HQs make it a " + std::to_string(player_count_by_hqs(map)) + "-player map");
    for (const auto& m : editor_check(map)) fail("map check: " + m);

    int hqs[4] = {0, 0, 0, 0}, bases[4] = {0, 0, 0, 0}, units[4] = {0, 0, 0, 0};
    for (int y = 0; y < map.h; ++y)
        for (int x = 0; x < map.l; ++x) {
            const Tile& t = map.at(x, y);
            std::string where = "tile " + at(x, y);
            // max_tile_number is negative for a set that does not exist. Skipping the rest keeps
            // an unknown number out of the building counts.
            if (max_tile_number(t.set) < 0 || t.number < 0 || t.number > max_tile_number(t.set)) {
                fail(where + " has the unknown tile value " + std::to_string(t.value()));
                continue;
            }
            if (t.set != kBuilding && t.owner != -1) fail(where + " is no building but has an owner");
            if (t.set == kBuilding && (t.owner < -1 || t.owner >= map.players)) fail(where + " has an owner out of range");
            // An owner beyond the player count has been reported but is still counted; the limit
            // of 4 keeps the index inside the arrays.
            if (t.set != kBuilding || t.owner < 0 || t.owner >= 4) continue;
            hqs[t.owner] += t.number == kHQ;
            bases[t.owner] += t.is_base();
        }
    for (int y = 0; y < map.h; ++y)
        for (int x = 0; x < map.l; ++x) {
            const Tile& t = map.at(x, y);
            if (t.is_building(kHQ) && t.owner < 0) fail("HQ at " + at(x, y) + " has no owner");
            if (!t.is_base()) continue;
            // A building must have room to place what it makes.
            const int mtype[3] = {4, 3, 5};
            // One of the up to eight neighbours is enough. The move type follows the building, 4
            // for a factory, 3 for an airfield and 5 for a shipyard, and a cost above 98 means
            // that the type cannot enter. A building in a corner has only three neighbours to
            // offer.
            bool room = false;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if ((dx || dy) && map.in_bounds(x + dx, y + dy) &&
                        moves_needed(mtype[t.number - kFactory], map.at(x + dx, y + dy)) <= 98)
                        room = true;
            if (!room) fail("the building at " + at(x, y) + " has no room around it for what it makes");
        }

    std::set<std::pair<int, int>> taken;
    for (const StartUnit& u : map.units) {
        std::string who = "unit at " + at(u.x, u.y);
        // Place, type and player are tested in this order before the map and the rules are
        // consulted with them. A unit that fails one is left out of the counts, so its player may
        // also be reported as having no starting units.
        if (!map.in_bounds(u.x, u.y)) {
            fail(who + " lies off the map");
            continue;
        }
        if (u.type < 0 || u.type >= static_cast<int>(rules.types.size())) {
            fail(who + " has the unknown type " + std::to_string(u.type));
            continue;
        }
        if (u.player < 0 || u.player >= map.players) {
            fail(who + " belongs to player " + std::to_string(u.player) + ", who does not play");
            continue;
        }
        // insert reports whether the place was new, so the first unit on a tile passes and each
        // later one is named. It still counts towards its player's total.
        if (!taken.insert({u.x, u.y}).second) fail(who + " shares its tile");
        ++units[u.player];
        const UnitType& type = rules.types[static_cast<size_t>(u.type)];
        const Tile& t = map.at(u.x, u.y);
        if (moves_needed(type.movetype, t) > 98)
            fail(who + " (" + type.name + ") stands where its move type cannot go");
        // Neutral buildings are refused too, as owner -1 matches no player. Derricks are exempt
        // here because the pass below ties their owner to the unit standing on them.
        if (t.set == kBuilding && t.number != kDerrick && t.owner != u.player)
            fail(who + " stands on a building of another player");
    }
    for (int y = 0; y < map.h; ++y)
        for (int x = 0; x < map.l; ++x) {
            const Tile& t = map.at(x, y);
            if (!t.is_building(kDerrick) || t.owner < 0) continue;
            // A derrick is held only while a capturing unit of its owner stands on it.
            bool held = std::any_of(map.units.begin(), map.units.end(), [&](const StartUnit& u) {
                // The list still holds the units rejected above, so the type has to be tested
                // again before it indexes the rules.
                return u.x == x && u.y == y && u.player == t.owner && u.type >= 0 &&
                       u.type < static_cast<int>(rules.types.size()) &&
                       rules.types[static_cast<size_t>(u.type)].cancapture;
            });
            if (!held) fail("derrick at " + at(x, y) + " is owned but not held");
        }
    for (int i = 0; i < 4; ++i) {
        std::string who = "player " + std::to_string(i + 1);
        if (i < map.players) {
            // Two HQs are as wrong as none, and only this count notices the second; editor_check
            // and player_count_by_hqs just ask whether one exists.
            if (hqs[i] != 1) fail(who + " needs exactly one HQ");
            if (bases[i] == 0) fail(who + " needs a factory, airfield or shipyard");
            if (units[i] == 0) fail(who + " needs starting units");
        }
        if (units[i] > kMaxUnitsPerPlayer) fail(who + " has more than 50 units");
    }
    return p;
}

Problems check_profile(const Profile& profile, const Rules& rules, const std::string& who, const bool needs[3]) {
    Problems p;
    // Without matching lengths the loop below would read past the end of the shorter list, so
    // nothing further is checked.
    if (profile.weight.size() != rules.types.size() || profile.limit.size() != rules.types.size()) {
        p.push_back(who + ": needs one weight and one limit per unit type");
        return p;
    }
    bool wanted[3] = {false, false, false};
    for (size_t i = 0; i < rules.types.size(); ++i) {
        int w = profile.weight[i], l = profile.limit[i];
        if (w < 0 || w > 100 || l < 0 || l > kMaxUnitsPerPlayer)
            p.push_back(who + ": " + rules.types[i].name + " needs a weight in 0..100 and a limit in 0..50");
        // A type is wanted only if both numbers are above zero: weight 40 with limit 0 does not
        // count. The base type picks the entry, in the same order as needs.
        if (w > 0 && l > 0) wanted[rules.types[i].basetype] = true;
    }
    const char* kinds[3] = {"land", "air", "sea"};
    for (int b = 0; b < 3; ++b)
        if (needs[b] && !wanted[b]) p.push_back(who + ": wants no " + std::string(kinds[b]) + " unit");
    return p;
}

// Looks at what the maps offer together. Flags declared here gather over all maps, so trees may
// come from one map and rivers from another; those declared inside the loop start afresh, since
// their features must meet on a single map.
Problems check_collection(const std::vector<MapData>& maps, const Rules& rules) {
    Problems p;
    bool small2 = false, sea2 = false, three = false, big4 = false;
    bool owned[5] = {}, neutral_factory = false, trees = false, mountains = false, river = false, reef = false;
    bool teleports2 = false, rock = false, scorched = false;
    std::vector<bool> type_used(rules.types.size(), false);
    for (const MapData& m : maps) {
        bool beach = false, shallows = false, shipyard = false, lander = false;
        int teleports = 0;
        for (const Tile& t : m.tiles) {
            if (t.set == kBuilding) {
                // The number is limited before it indexes owned, which has one entry for each kind
                // of building up to the shipyard.
                if (t.owner >= 0 && t.number <= kShipyard) owned[t.number] = true;
                if (t.owner < 0 && t.number == kFactory) neutral_factory = true;
                shipyard = shipyard || t.number == kShipyard;
            }
            trees = trees || (t.set == kLand && t.number == 2);
            scorched = scorched || (t.set == kLand && t.number == 20);
            mountains = mountains || (t.set == kLand && t.number == 4);
            river = river || t.set == kRiver;
            reef = reef || (t.set == kSea && t.number == 1);
            rock = rock || (t.set == kSpecial && t.number == 1);
            teleports += t.set == kSpecial && t.number == 0;
            // The shoal set holds two kinds of tile, parted by number: up to 24 counts as beach,
            // from 25 as open shoal.
            beach = beach || (t.set == kShoal && t.number <= 24);
            shallows = shallows || (t.set == kShoal && t.number >= 25);
        }
        // Maps with reported faults arrive here too, so types outside the rules are passed over.
        for (const StartUnit& u : m.units)
            if (u.type >= 0 && u.type < static_cast<int>(rules.types.size())) {
                type_used[static_cast<size_t>(u.type)] = true;
                lander = lander || rules.types[static_cast<size_t>(u.type)].movetype == 6;
            }
        // The teleports must be on the same map; one on each of two maps does not meet the need.
        teleports2 = teleports2 || teleports >= 2;
        small2 = small2 || (m.players == 2 && m.l == 20 && m.h == 18);
        // 20 x 18 is 360 tiles, so a 20 x 19 map with 380 already counts as larger, and one map
        // cannot fill both two-player needs.
        sea2 = sea2 || (m.players == 2 && m.l * m.h > 20 * 18 && beach && shallows && shipyard && lander);
        three = three || m.players == 3;
        big4 = big4 || (m.players == 4 && m.l == 50 && m.h == 50);
    }
    auto need = [&p](bool ok, const std::string& what) {
        if (!ok) p.push_back("no shipped map " + what);
    };
    need(small2, "is a two-player map of 20x18");
    need(sea2, "is a larger two-player map with beaches, open shoal, shipyards and landers");
    need(three, "is a three-player map");
    need(big4, "is a four-player map of 50x50");
    const char* kinds[5] = {"HQ", "derrick", "factory", "airfield", "shipyard"};
    // Derricks are held only by units, so a player's derrick is not asked for.
    for (int k = 0; k < 5; ++k) need(owned[k] || k == kDerrick, std::string("has a player's ") + kinds[k]);
    need(neutral_factory, "has a neutral factory");
    // Any derrick will do, with or without an owner.
    need(std::any_of(maps.begin(), maps.end(),
                     [](const MapData& m) {
                         return std::any_of(m.tiles.begin(), m.tiles.end(),
                                            [](const Tile& t) { return t.is_building(kDerrick); });
                     }),
         "has derricks");
    need(trees && scorched && mountains && river, "has trees, scorched land, mountains and rivers");
    need(reef, "has the special sea tile");
    need(teleports2, "has two teleports");
    need(rock, "has the impassable special tile");
    // Gives one message per unit type that no map starts with, so a type newly added to the rules
    // fails the check until some map places it.
    for (size_t i = 0; i < type_used.size(); ++i) need(type_used[i], "has a starting " + rules.types[i].name);
    return p;
}

}  // namespace mapgen
