/*
 * Loads armies and unit types from the parsed rules file, checks them, and answers how costly a
 * tile is to enter. load_rules reports absent keys and malformed numbers but carries on; whether
 * the values make sense is left to check_rules, which works on the loaded result. check_settings
 * reads the file itself, since it also judges the order of keys and sections. Both checks return a
 * list of messages, and an empty list means success. The terrain functions stand apart and use
 * none of the loaded rules.
 */
#include "rules.h"

#include <algorithm>
#include <set>

namespace mapgen {

namespace {

// These are section names and also the names the armies must carry, as check_rules compares the
// two. The position is the army's index, so army1_name belongs to Crimson.
const char* const kArmySections[3] = {"Crimson", "Cobalt", "Pine"};
// Endings of the attackfraction_ and resistfraction_ keys, in the order of Army's two arrays.
const char* const kKinds[3] = {"BULLET", "FIRE", "EXPLODE"};

// The type list is fixed: pictures, maps and profiles are made for it.
const char* const kFixedNames[] = {
    "Infantry",  "Mechanic",          "Flamer",           "Scout",    "APC",       "Light Tank",
    "Heavy Tank", "Artillery",        "Rocket Launcher",  "Anti Air", "Shield Generator",
    "Deployable Portal", "Warhead Launcher", "T Copter", "Gunship", "Fighter", "Bomber",
    "Lander", "Patrol Boat", "Submarine", "Cruiser", "Battleship"};
// A type's position in the list is its identity in check_rules: 7 is the Artillery, 12 the Warhead
// Launcher. Inserting a name shifts those numbers and the movetypes table there.
constexpr int kFixedCount = sizeof(kFixedNames) / sizeof(kFixedNames[0]);

// Every key of a unit-type section, in the order the game reads them.
const char* const kTypeKeys[] = {
    "move", "movetype", "attacktype", "basetype", "rangemin", "rangemax", "price", "description",
    "loadcapacity", "loadtype", "canhit", "attackparticle", "attacksound", "movesound",
    "moveparticle", "cancapture", "isarmy1", "isarmy2", "isarmy3", "techlevel", "attacksburn",
    "healthdepdraw", "blastradius", "attackdelay", "attack0", "attack1", "attack2", "resist0",
    "resist1", "resist2"};

// The order of the table counts as well: check_settings demands the keys in the file in the same
// order.
struct SettingDefault {
    const char* key;
    const char* value;  // nullptr: checked separately
};
const SettingDefault kSettings[] = {
    {"mousespeed", "2"}, {"sfxvolume", "50"},      {"musicvolume", "50"},  {"fullscreen", "0"},
    {"particles", "1"},  {"maporder", "0"},        {"windowedres", "0"},   {"scrolldivider", "4"},
    {"AIscrolldivider", "2"}, {"battleanimation", "1"}, {"netname", "Default"},
    {"netlobby", nullptr}, {"lastmap", ""}};

// Reads one section and reports problems instead of stopping, so a single load lists all its
// missing or malformed keys. It keeps references to the file and the problem list, which must
// outlive it.
class Reader {
public:
    Reader(const IniFile& ini, std::string section, Problems& problems)
        : ini_(ini), section_(std::move(section)), problems_(problems) {}

    // A missing key yields 0 along with the problem. For many keys 0 is a valid value, so the
    // problem list has to be consulted, not the result.
    int integer(const std::string& key) {
        const std::string* v = ini_.get(section_, key);
        int out = 0;
        if (!v) problems_.push_back("[" + section_ + "] lacks \"" + key + "\"");
        else if (!parse_int(*v, out))
            problems_.push_back("[" + section_ + "] \"" + key + "\" is not a plain integer: \"" + *v + "\"");
        return out;
    }
    std::string text(const std::string& key) {
        const std::string* v = ini_.get(section_, key);
        if (!v) {
            problems_.push_back("[" + section_ + "] lacks \"" + key + "\"");
            return {};
        }
        return *v;
    }
    // Keys other than the expected ones are most likely typing errors.
    void only(const std::vector<std::string>& expected) {
        // This finds surplus keys; absent ones are reported by integer and text when they are
        // read.
        for (const auto& k : ini_.keys(section_))
            if (std::find(expected.begin(), expected.end(), k) == expected.end())
                problems_.push_back("[" + section_ + "] has an unknown key \"" + k + "\"");
    }

private:
    const IniFile& ini_;
    std::string section_;
    Problems& problems_;
};

// A section "Light_Tank" becomes "Light Tank", the form that kFixedNames uses.
std::string display_name(std::string s) {
    std::replace(s.begin(), s.end(), '_', ' ');
    return s;
}

// Bytes above 126 fail whether char is signed or not, since as negative values they lie below 32.
// An empty string passes, so callers test for that themselves.
bool printable(const std::string& s) {
    for (char c : s)
        if (c < 32 || c > 126 || c == '=' || c == '"' || c == '#') return false;
    return true;
}

// A host name of letters, digits and hyphens in dot-separated labels that is
// not a numeric address.
bool host_name(const std::string& s) {
    // 253 here and 63 below are the DNS limits for a whole name and for one label.
    if (s.empty() || s.size() > 253) return false;
    bool any_alpha = false;
    size_t start = 0;
    // The <= lets the loop run once more after a closing dot: for "lobby." start becomes 6, the
    // length, so the label is empty and the name is refused.
    while (start <= s.size()) {
        size_t dot = s.find('.', start);
        std::string label = s.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
        for (char c : label) {
            // The cast is needed because isalpha and isdigit are undefined for negative char
            // values.
            if (std::isalpha(static_cast<unsigned char>(c))) any_alpha = true;
            else if (!std::isdigit(static_cast<unsigned char>(c)) && c != '-') return false;
        }
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    return any_alpha;
}

}  // namespace

// Takes the section name or the shown name. The first match wins, and -1 means there is none.
int Rules::type_index(const std::string& name) const {
    for (size_t i = 0; i < types.size(); ++i)
        if (types[i].section == name || types[i].name == name) return static_cast<int>(i);
    return -1;
}

// Returns whatever could be read; `problems` tells whether something was wrong. Types keep the
// order of the file, because check_rules and the profiles refer to them by index.
Rules load_rules(const IniFile& ini, Problems& problems) {
    Rules rules;
    {
        Reader armies(ini, "armies", problems);
        std::vector<std::string> keys;
        for (int n = 1; n <= 3; ++n) {
            std::string k = "army" + std::to_string(n);
            rules.armies[n - 1].name = armies.text(k + "_name");
            rules.armies[n - 1].description = armies.text(k + "_description");
            keys.push_back(k + "_name");
            keys.push_back(k + "_description");
        }
        armies.only(keys);
    }
    for (int a = 0; a < 3; ++a) {
        Reader r(ini, kArmySections[a], problems);
        Army& army = rules.armies[a];
        // The list grows along with the reads, so that only() at the end accepts exactly the keys
        // asked for.
        std::vector<std::string> keys = {"pricefraction", "movemod", "rangemaxmod"};
        army.pricefraction = r.integer("pricefraction");
        army.movemod = r.integer("movemod");
        army.rangemaxmod = r.integer("rangemaxmod");
        for (int k = 0; k < 3; ++k) {
            keys.push_back(std::string("attackfraction_") + kKinds[k]);
            keys.push_back(std::string("resistfraction_") + kKinds[k]);
            // The attack key was pushed just before the resist key, which makes it the last but
            // one.
            army.attackfraction[k] = r.integer(keys[keys.size() - 2]);
            army.resistfraction[k] = r.integer(keys.back());
        }
        r.only(keys);
    }

    // The list ends at the first missing key or "-", as the game reads it.
    std::vector<std::string> name_keys;
    for (int i = 0; i < kMaxUnitTypes; ++i) {
        std::string key = "unit" + std::to_string(i);
        const std::string* v = ini.get("unitnames", key);
        if (!v || *v == "-") break;
        name_keys.push_back(key);
        UnitType t;
        t.section = *v;
        t.name = display_name(*v);
        rules.types.push_back(t);
    }
    // A gap in the numbering shows up here: with unit0, unit1 and unit3 the list ends at the
    // missing unit2, and unit3 is reported as unknown.
    Reader(ini, "unitnames", problems).only(name_keys);

    for (UnitType& t : rules.types) {
        // Without this test a missing section would give a message for each of its keys. The type
        // stays in the list with its defaults, so later types keep their indexes.
        if (!ini.has_section(t.section)) {
            problems.push_back("unit type section [" + t.section + "] is missing");
            continue;
        }
        Reader r(ini, t.section, problems);
        // A key added to kTypeKeys needs a read below as well, or it is accepted and ignored; a
        // read without an entry there makes only() reject the key.
        r.only(std::vector<std::string>(std::begin(kTypeKeys), std::end(kTypeKeys)));
        t.move = r.integer("move");
        t.movetype = r.integer("movetype");
        t.attacktype = r.integer("attacktype");
        t.basetype = r.integer("basetype");
        t.rangemin = r.integer("rangemin");
        t.rangemax = r.integer("rangemax");
        t.price = r.integer("price");
        t.description = r.text("description");
        t.loadcapacity = r.integer("loadcapacity");
        t.loadtype = r.integer("loadtype");
        t.canhit = r.integer("canhit");
        t.attackparticle = r.integer("attackparticle");
        t.attacksound = r.integer("attacksound");
        t.movesound = r.integer("movesound");
        t.moveparticle = r.integer("moveparticle");
        t.cancapture = r.integer("cancapture");
        // The keys isarmy1..3 count from 1, while attack0..2 and resist0..2 match their array
        // index.
        for (int a = 0; a < 3; ++a) t.isarmy[a] = r.integer("isarmy" + std::to_string(a + 1));
        t.techlevel = r.integer("techlevel");
        t.attacksburn = r.integer("attacksburn");
        t.healthdepdraw = r.integer("healthdepdraw");
        t.blastradius = r.integer("blastradius");
        t.attackdelay = r.integer("attackdelay");
        for (int k = 0; k < 3; ++k) t.attack[k] = r.integer("attack" + std::to_string(k));
        for (int k = 0; k < 3; ++k) t.resist[k] = r.integer("resist" + std::to_string(k));
    }
    return rules;
}

Problems check_settings(const IniFile& ini) {
    Problems p;
    std::vector<std::string> keys;
    for (const auto& s : kSettings) {
        const std::string* v = ini.get("ostrelsettings", s.key);
        // An empty "lastmap" may be left out: the game reads a missing key as
        // empty, and drops an empty one when it writes the settings back.
        if (!v && std::string(s.key) == "lastmap") continue;
        // Collects the keys the file ought to hold, in table order, for the comparison after the
        // loop.
        keys.push_back(s.key);
        // The order of these tests matters: *v is read after v is known to exist, and s.value is
        // compared after it is known not to be null, which a std::string must not be compared
        // with.
        if (!v) p.push_back("[ostrelsettings] lacks \"" + std::string(s.key) + "\"");
        else if (s.value && *v != s.value)
            p.push_back("[ostrelsettings] \"" + std::string(s.key) + "\" is \"" + *v + "\", not the default \"" +
                        s.value + "\"");
        else if (!s.value && !host_name(*v))
            p.push_back("[ostrelsettings] \"netlobby\" must be a host name, not \"" + *v + "\"");
    }
    // Comparing whole lists catches surplus, lacking and misplaced keys at once. A lacking key
    // therefore gives two messages, its own and this one.
    if (ini.keys("ostrelsettings") != keys)
        p.push_back("[ostrelsettings] must hold exactly the thirteen settings in their order");
    std::vector<std::string> expected = {"ostrelsettings", "armies", "Crimson", "Cobalt", "Pine", "unitnames"};
    // The min keeps the range inside a file with fewer than six sections; the shorter head then
    // differs from `expected`. Sections after the sixth are not judged.
    std::vector<std::string> head(ini.sections().begin(),
                                  ini.sections().begin() + std::min(ini.sections().size(), expected.size()));
    if (head != expected)
        p.push_back("the file must open with the sections ostrelsettings, armies, Crimson, Cobalt, Pine, unitnames");
    return p;
}

// Works in stages: the armies, the list of types, each type by itself, the roles tied to a
// position, and what the types cover together. The later stages index types by position, so they
// run after the list has proved right.
Problems check_rules(const Rules& rules) {
    Problems p;
    auto fail = [&p](const std::string& who, const std::string& what) { p.push_back(who + ": " + what); };

    // Armies.
    for (int a = 0; a < 3; ++a) {
        const Army& army = rules.armies[a];
        std::string who = std::string("army ") + kArmySections[a];
        if (army.name != kArmySections[a]) fail(who, "is named \"" + army.name + "\"");
        // The set-up screens show it as one line in a 280x30 tooltip.
        if (army.description.empty() || army.description.size() > 45 || !printable(army.description))
            fail(who, "description must be 1..45 plain characters");
        if (army.pricefraction < 50 || army.pricefraction > 150) fail(who, "pricefraction outside 50..150");
        if (army.movemod < -2 || army.movemod > 2) fail(who, "movemod outside -2..2");
        if (army.rangemaxmod < -1 || army.rangemaxmod > 2) fail(who, "rangemaxmod outside -1..2");
        for (int k = 0; k < 3; ++k)
            if (army.attackfraction[k] < 80 || army.attackfraction[k] > 120 || army.resistfraction[k] < 80 ||
                army.resistfraction[k] > 120)
                fail(who, "attack and resist fractions must lie in 80..120");
        // Comparing with earlier armies looks at each pair once and gives the message to the later
        // one.
        for (int b = 0; b < a; ++b) {
            const Army& o = rules.armies[b];
            if (o.pricefraction == army.pricefraction && o.movemod == army.movemod &&
                o.rangemaxmod == army.rangemaxmod && o.attackfraction == army.attackfraction &&
                o.resistfraction == army.resistfraction)
                fail(who, std::string("has the same modifiers as ") + kArmySections[b]);
        }
    }

    const auto& T = rules.types;
    // Everything below indexes T up to kFixedCount - 1, so a list of another length has to end the
    // check here.
    if (static_cast<int>(T.size()) != kFixedCount) {
        p.push_back("there must be " + std::to_string(kFixedCount) + " unit types, not " + std::to_string(T.size()));
        return p;
    }
    for (int i = 0; i < kFixedCount; ++i)
        if (T[i].name != kFixedNames[i])
            fail("unit" + std::to_string(i), "must be \"" + std::string(kFixedNames[i]) + "\", not \"" + T[i].name + "\"");
    // Problems with the armies count here too. Any of them stops the check as a wrong name does,
    // and further messages may appear once they are gone.
    if (!p.empty()) return p;

    auto bit = [](int v) { return v == 0 || v == 1; };
    for (const UnitType& t : T) {
        const std::string& w = t.name;
        if (t.move < 1 || t.move > 12) fail(w, "move outside 1..12");
        if (t.movetype < 0 || t.movetype > 6) fail(w, "movetype outside 0..6");
        bool air = t.movetype == 3, sea = t.movetype == 5 || t.movetype == 6;
        // Movetype 3 flies and needs base type 1, 5 and 6 sail and need 2, and the others need 0.
        if (t.basetype != (air ? 1 : sea ? 2 : 0)) fail(w, "basetype does not suit its movetype");
        if (t.price < 1 || t.price > 99999) fail(w, "price outside 1..99999");
        if (t.description.empty() || t.description.size() > 150 || !printable(t.description))
            fail(w, "description must be 1..150 plain characters");
        if (t.loadtype < 0 || t.loadtype > 2) fail(w, "loadtype outside 0..2");
        // The first test wants loadtype and capacity both zero or both set, so loadtype 1 with
        // capacity 0 fails. The others bound the capacity: loadtype 1 with capacity -1 would pass
        // the first.
        if ((t.loadtype == 0) != (t.loadcapacity == 0) || t.loadcapacity < 0 || t.loadcapacity > 2)
            fail(w, "a carrier needs a loadtype and a capacity of 1..2, anything else neither");
        if (t.loadtype != 0 && t.attacktype != -1) fail(w, "a carrier must not attack");
        if (t.canhit < 0 || t.canhit > 7) fail(w, "canhit outside 0..7");
        if (t.movesound < 0 || t.movesound >= kSoundEffects) fail(w, "movesound outside 0..21");
        if (t.moveparticle != 0 && t.moveparticle != 1 && t.moveparticle != 3 && t.moveparticle != 4)
            fail(w, "moveparticle must be 0, 1, 3 or 4");
        if (t.attackparticle < 0 || t.attackparticle >= kShotTypes) fail(w, "attackparticle outside 0..8");
        if (!bit(t.cancapture) || !bit(t.attacksburn) || !bit(t.healthdepdraw) || !bit(t.isarmy[0]) ||
            !bit(t.isarmy[1]) || !bit(t.isarmy[2]))
            fail(w, "flags must be 0 or 1");
        if (t.isarmy[0] + t.isarmy[1] + t.isarmy[2] == 0) fail(w, "no army may build it");
        if (t.techlevel < 1 || t.techlevel > 3) fail(w, "techlevel outside 1..3");
        if (t.blastradius < 0 || t.blastradius > 3) fail(w, "blastradius outside 0..3");
        if (t.attackdelay < 0 || t.attackdelay > 3) fail(w, "attackdelay outside 0..3");
        for (int k = 0; k < 3; ++k)
            if (t.attack[k] < 0 || t.attack[k] > 100 || t.resist[k] < 1 || t.resist[k] > 100)
                fail(w, "attacks must lie in 0..100 and resists in 1..100");
        if (t.cancapture && t.movetype != 0 && t.movetype != 4) fail(w, "only foot units capture");
        // An attacktype of -1 is no attack, 0 is ranged and 1 is direct. The two attackers share
        // the tests for targets, strength and sound and differ in their range.
        switch (t.attacktype) {
        case -1:
            // The sound must be -1 rather than 0 because 0 is a valid sound number.
            if (t.canhit || t.rangemin || t.rangemax || t.attack[0] || t.attack[1] || t.attack[2] ||
                t.attacksound != -1 || t.blastradius || t.attacksburn || t.attackdelay)
                fail(w, "a unit that never attacks needs no targets, range, attack, attack sound or effects");
            break;
        case 0:
        case 1:
            if (t.attacktype == 1 && (t.rangemin != 1 || t.rangemax != 1)) fail(w, "a direct attacker has range 1..1");
            if (t.attacktype == 0 && (t.rangemin < 2 || t.rangemax < t.rangemin || t.rangemax > 8))
                fail(w, "a ranged attacker needs 2 <= rangemin <= rangemax <= 8");
            if (t.canhit == 0) fail(w, "an attacker needs targets (canhit)");
            if (t.attack[0] + t.attack[1] + t.attack[2] == 0) fail(w, "an attacker needs an attack");
            if (t.attacksound < 0 || t.attacksound >= kSoundEffects) fail(w, "attacksound outside 0..21");
            break;
        default:
            fail(w, "attacktype must be -1, 0 or 1");
        }
        for (int a = 0; a < 3; ++a) {
            const Army& army = rules.armies[a];
            // The fraction is a percentage, and the change is cut off towards zero: a price of 3
            // at 50 percent gives 3 + (-150 / 100) = 3 - 1 = 2, and 150 at 80 percent gives 150 -
            // 30 = 120. For a price within its limits the product stays below 5 million, well
            // inside an int.
            if (t.price + t.price * (army.pricefraction - 100) / 100 < 1) fail(w, "costs nothing for an army");
        }
    }

    // The fixed facts that pictures and the computer player rely on.
    auto type = [&T](int i) -> const UnitType& { return T[i]; };
    // The message goes out under the type's own name; i is its position in kFixedNames, which the
    // comparison of names above has made reliable.
    auto need = [&](bool ok, int i, const std::string& what) {
        if (!ok) fail(type(i).name, what);
    };
    // -2: a land vehicle on wheels or tracks.
    const int movetypes[kFixedCount] = {0, 0, 4, 1, -2, 2, 2, -2, -2, -2, -2, -2, -2, 3, 3, 3, 3, 6, 5, 5, 5, 5};
    for (int i = 0; i < kFixedCount; ++i) {
        int mt = type(i).movetype;
        need(movetypes[i] == -2 ? (mt == 1 || mt == 2) : mt == movetypes[i], i, "has the wrong movetype for its kind");
        // Comparing the flag with a condition works both ways: the type named must have it, and
        // all others must not. The next two tests do the same.
        need(type(i).healthdepdraw == (i == 0), i, "healthdepdraw belongs to Infantry alone");
        need(type(i).cancapture == (i == 0 || i == 2), i, "only Infantry and Flamer capture");
        need((type(i).attackdelay > 0) == (i == 12), i, "only the Warhead Launcher has an attack delay");
    }
    // The numbers are positions in kFixedNames: 1 Mechanic, 2 Flamer, 4 APC, 7 Artillery, 8 Rocket
    // Launcher, 9 Anti Air, 10 Shield Generator, 11 Deployable Portal, 12 Warhead Launcher, 13 T
    // Copter, 17 Lander.
    need(type(2).attacksburn == 1, 2, "must burn what it attacks");
    need(type(4).attacktype == -1 && type(4).basetype == 0 && type(4).loadtype == 1, 4, "must be a land carrier");
    need(type(13).attacktype == -1 && type(13).basetype == 1 && type(13).loadtype == 1, 13, "must be an air carrier");
    need(type(17).attacktype == -1 && type(17).basetype == 2 && type(17).loadtype == 2 && type(17).movetype == 6, 17,
         "must be a lander");
    for (int i : {7, 8, 12}) need(type(i).attacktype == 0, i, "must be a ranged attacker");
    need(type(8).rangemin > type(7).rangemin, 8, "needs a longer rangemin than the Artillery");
    need(type(12).blastradius > 0, 12, "needs a blast radius");
    // canhit is a set of bits in which 2 stands for air units, so 2, 3, 6 and 7 pass.
    need((type(9).canhit & 2) != 0, 9, "must hit air units");
    for (int i : {1, 10, 11}) need(type(i).attacktype == -1, i, "has a role instead of an attack");

    // Between them the types exercise every rule.
    std::set<int> movetype_set, techlevels, ranged_min;
    bool direct = false, ranged = false, blast = false, burn = false, delay = false, restricted = false;
    // The flags blast and burn may be met by two different types, whereas blast_burn needs both
    // features in one.
    bool blast_burn = false, capacity2 = false, capacity1 = false;
    for (const UnitType& t : T) {
        movetype_set.insert(t.movetype);
        techlevels.insert(t.techlevel);
        direct = direct || t.attacktype == 1;
        if (t.attacktype == 0) {
            ranged = true;
            // A set keeps distinct values, so its size tells how many different minimum ranges the
            // ranged attackers have.
            ranged_min.insert(t.rangemin);
        }
        blast = blast || t.blastradius > 0;
        burn = burn || t.attacksburn;
        blast_burn = blast_burn || (t.attacksburn && t.blastradius > 0);
        delay = delay || t.attackdelay > 0;
        restricted = restricted || !(t.isarmy[0] && t.isarmy[1] && t.isarmy[2]);
        capacity1 = capacity1 || t.loadcapacity == 1;
        capacity2 = capacity2 || t.loadcapacity == 2;
    }
    auto cover = [&](bool ok, const std::string& what) {
        if (!ok) p.push_back("no unit type " + what);
    };
    for (int m = 0; m <= 6; ++m) cover(movetype_set.count(m) != 0, "has movetype " + std::to_string(m));
    for (int l = 1; l <= 3; ++l) cover(techlevels.count(l) != 0, "has techlevel " + std::to_string(l));
    cover(direct && ranged, "attacks directly and from range");
    cover(ranged_min.size() >= 2, "set differs in rangemin among the ranged attackers");
    cover(blast && burn && delay, "has a blast radius, burns and has an attack delay");
    cover(blast_burn, "burns trees with a blast");
    cover(restricted, "is kept from some army");
    cover(capacity1 && capacity2, "carries one and two units");

    for (int a = 0; a < 3; ++a) {
        for (int base = 0; base < 3; ++base) {
            // at_three counts all tech levels, since 3 is the highest. That is when the build menu
            // is longest, so it is the count held against kBuildMenuRows.
            int at_one = 0, at_three = 0;
            for (const UnitType& t : T) {
                if (t.basetype != base || !t.isarmy[a]) continue;
                at_one += t.techlevel == 1;
                ++at_three;
            }
            std::string who = std::string("army ") + kArmySections[a];
            // Base type and building kind differ by 2: base type 0 is reported as building kind 2.
            if (at_one == 0) fail(who, "can build nothing at tech level 1 in building kind " + std::to_string(base + 2));
            if (at_three > kBuildMenuRows) fail(who, "has more types than one build menu lists");
        }
        bool capturer = false;
        // The capture flag, the army and tech level 1 must meet in a single type; a capturing unit
        // of level 2 does not help.
        for (const UnitType& t : T) capturer = capturer || (t.cancapture && t.isarmy[a] && t.techlevel == 1);
        if (!capturer) fail(std::string("army ") + kArmySections[a], "has no capturing unit at tech level 1");
    }
    return p;
}

// --- terrain -------------------------------------------------------------

int max_tile_number(int set) {
    // These limits go with the pictures make_tile in plan.cpp hands out: 82 is the sea's last
    // rounded shore and 44 the last shallows corner. A picture added there needs its limit raised
    // here. An unknown set gives -1, below all picture numbers.
    switch (set) {
    case kLand: return 23;
    case kRiver: return 15;
    case kSea: return 82;
    case kShoal: return 44;
    case kBuilding: return 4;
    case kSpecial: return 3;
    default: return -1;
    }
}

// Returns the row of the table in moves_needed. It goes by the picture number, so the variants of
// one terrain must share a class.
int land_class(const Tile& t) {
    switch (t.set) {
    case kBuilding: return 0;
    case kLand:
        if (t.number == 3) return 1;
        // Trees (2) and scorched ground (20) cost the same. What is left after mountains (4),
        // namely roads, bridges, rough ground, farms and ruins, shares class 6.
        if (t.number == 2 || t.number == 20) return 3;
        if (t.number == 4) return 4;
        return 6;
    // Up to 24 it is beach, decorations included. From 25 on it is shallows, which belong to the
    // same class as open sea.
    case kShoal: return t.number <= 24 ? 2 : 7;
    case kRiver: return 5;
    case kSpecial:
        // 0 is the teleport and 1 the rock; deep water and whirlpools fall through to the class of
        // the sea.
        if (t.number == 0) return 8;
        if (t.number == 1) return 9;
        return 7;
    default: return 7;
    }
}

// Gives the move points for entering a tile, with 99 meaning impassable. check_rules caps move at
// 12 and movemod at 2, and even the sum of 14 stays far below it.
int moves_needed(int movetype, const Tile& t) {
    // Rows are land classes and columns movetypes. Trees (row 3) cost movetype 1 three points and
    // movetype 2 two. Beach (row 2) admits movetype 6 but not 5, so a lander reaches the sand and
    // other ships do not. Rock (row 9) stops aircraft too.
    static const int grid[10][7] = {
        {1, 1, 1, 1, 1, 99, 99}, {1, 1, 1, 1, 1, 99, 99},  {1, 1, 1, 1, 1, 99, 1},   {1, 3, 2, 1, 1, 99, 99},
        {2, 99, 99, 1, 2, 99, 99}, {2, 99, 99, 1, 1, 99, 99}, {1, 1, 1, 1, 1, 99, 99}, {99, 99, 99, 1, 99, 1, 1},
        {1, 1, 1, 1, 1, 99, 99}, {99, 99, 99, 99, 99, 99, 99}};
    // This has to come before the lookup, as the table has seven columns.
    if (movetype < 0 || movetype > 6) return 99;
    // Row 0 bars ships from buildings, so the shipyard must be let through before the table is
    // asked.
    if ((movetype == 5 || movetype == 6) && t.is_building(kShipyard)) return 1;
    return grid[land_class(t)][movetype];
}

}  // namespace mapgen
