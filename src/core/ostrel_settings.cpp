/*
 * Defines the game's shared variables, fills the settings, armies and unit types from the
 * configuration, and writes the settings back. use_settings_file comes first: it picks the
 * configuration the loaders read through Allegro and remembers the path and whether the file was
 * refused, which save_global_settings needs later. Most numbers are forced into a range as they
 * are read, so the rest of the game can use them as indexes and factors. load_unit_settings also
 * sets NUM_UNITS, the bound for the lookups by type and by name, which find nothing before it has
 * run.
 */
#include "core/ostrel.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <sstream>

#include "core/ini_text.h"
#include "core/player.h"
#include "platform/alleg.h"
#include "platform/color.h"
#include "platform/ol.h"

std::atomic<int> counter{0};
_globalsettings global;
gamestate* game = nullptr;
// How many entries of unitstats are filled; a type is valid from 0 up to one below this.
int NUM_UNITS = 0;
_armystats armystats[3];
unitprops unitstats[MAX_UNIT_TYPES];

namespace {

const char* const kSettings = "ostrelsettings";

// Where save_global_settings writes. It must name the file the configuration was read from, so
// use_settings_file sets both together.
std::string settings_path = "data/ostrel.ini";
bool settings_refused = false;  // the file was not valid text: keep it as it is

// False only when the file can't be opened, and out is then untouched; an empty file gives true
// and an empty text. Binary mode keeps line ends as they are, so a later comparison is byte for
// byte.
bool read_whole(const std::string& path, std::string& out) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    std::ostringstream ss;
    ss << f.rdbuf();
    out = ss.str();
    return true;
}

const char* const kNotText = " is not valid UTF-8 text";

// Allegro keeps only the low bits of a number too long for an int, so a huge
// value could wrap into range: the text is read here, saturating at int's ends.
int config_int(const char* section, const char* key, int def) {
    const std::string s = alleg::get_config_string(section, key, "");
    if (s.empty()) return def;
    // Base 0 also takes "0x1F" as 31 and, with its leading zero, "010" as 8. Text that doesn't
    // start with a number gives 0, not the default.
    const long long v = std::strtoll(s.c_str(), nullptr, 0);
    // 4294967298 is 2 in its low 32 bits and would pass as a sensible setting; here it becomes
    // INT_MAX, which the range checks then catch.
    return int(std::max<long long>(INT_MIN, std::min<long long>(INT_MAX, v)));
}

// A value outside [lo, hi] is taken as the nearest end, with a log line: the
// rules multiply these, and an absurd one would overflow or mean nothing.
int read_bounded(const std::string& section, const std::string& key, int def, int lo, int hi) {
    const int v = config_int(section.c_str(), key.c_str(), def);
    if (v >= lo && v <= hi) return v;
    // A sfxvolume of 250 in 0..100 becomes 100. Only the returned value changes here; the
    // configuration keeps 250 until the settings are saved.
    const int c = v < lo ? lo : hi;
    ostdebug(section + ": " + key + " " + std::to_string(v) + " is outside " + std::to_string(lo) + ".." +
             std::to_string(hi) + ", using " + std::to_string(c));
    return c;
}

}  // namespace

void use_settings_file(const std::string& path) {
    settings_path = path;
    // Cleared on each call, so a good file chosen after a refused one can be saved again.
    settings_refused = false;
    std::string text;
    // A file that can't be opened is not refused: it goes on to Allegro below, and a later save
    // may create it.
    if (read_whole(path, text) && !valid_settings_text(text)) {
        // Allegro's reader can loop for ever on such bytes, so it never sees them.
        ostdebug("The settings file " + path + kNotText + ", so it is treated as missing and left as it is");
        settings_refused = true;
        alleg::set_config_text("");
        return;
    }
    alleg::set_config_file(path);
}

// ---------------------------------------------------------------------------
// Settings, armies and unit types

void load_global_settings() {
    // Each value within what the options screen can set, so what is written
    // back is one the game can show and use.
    global.mspeed = read_bounded(kSettings, "mousespeed", 2, 1, 9);
    global.volume = read_bounded(kSettings, "sfxvolume", 50, 0, 100);
    global.music_volume = read_bounded(kSettings, "musicvolume", 50, 0, 100);
    global.fullscreen = read_bounded(kSettings, "fullscreen", 0, 0, 1);
    global.particles = read_bounded(kSettings, "particles", 1, 0, 1);
    global.maporder = read_bounded(kSettings, "maporder", 0, 0, 2);
    global.windowed_resolution = read_bounded(kSettings, "windowedres", 0, 0, 2);
    global.scroll_divider = config_int(kSettings, "scrolldivider", 4);
    global.AI_scroll_divider = config_int(kSettings, "AIscrolldivider", 2);
    global.battle_animation = read_bounded(kSettings, "battleanimation", 1, 0, 1);
    // Filtered before it is kept, so the name written back can't hold a line break that would
    // split its line in the file.
    global.orignetname = network_name(alleg::get_config_string(kSettings, "netname", "Default"));
    global.netlobby = alleg::get_config_string(kSettings, "netlobby", "localhost");
    global.lastmap = alleg::get_config_string(kSettings, "lastmap", "");

    // Unlike the bounded settings, a divider outside 1..16 goes back to its default, not to the
    // nearest end: 40 becomes 4, not 16. The correction is also put into Allegro's configuration,
    // which save_global_settings flushes.
    if (global.scroll_divider < 1 || global.scroll_divider > 16) {
        global.scroll_divider = 4;
        alleg::set_config_int(kSettings, "scrolldivider", 4);
    }
    if (global.AI_scroll_divider < 1 || global.AI_scroll_divider > 16) {
        global.AI_scroll_divider = 2;
        alleg::set_config_int(kSettings, "AIscrolldivider", 2);
    }
}

void save_global_settings() {
    // A lost display saves from the thread that finds it gone and then ends the
    // process: it must neither interleave with the shutdown's own save nor cut
    // it off half way.
    static std::mutex saving;
    // Held until the function returns, on the early returns too, so a second caller waits for the
    // whole save and then compares against the finished file.
    const std::lock_guard<std::mutex> hold(saving);
    // A correction Allegro holds reaches the file first; then every setting, empty
    // ones too, goes in through our own writer, which leaves the file untouched
    // when nothing changed.
    alleg::flush_config_file();
    if (settings_refused) return;
    const std::vector<std::pair<std::string, std::string>> values = {
        {"mousespeed", std::to_string(global.mspeed)},
        {"sfxvolume", std::to_string(global.volume)},
        {"musicvolume", std::to_string(global.music_volume)},
        {"fullscreen", std::to_string(global.fullscreen)},
        {"particles", std::to_string(global.particles)},
        {"maporder", std::to_string(global.maporder)},
        {"windowedres", std::to_string(global.windowed_resolution)},
        {"scrolldivider", std::to_string(global.scroll_divider)},
        {"AIscrolldivider", std::to_string(global.AI_scroll_divider)},
        {"battleanimation", std::to_string(global.battle_animation)},
        {"netname", global.orignetname},
        {"lastmap", global.lastmap},
    };
    std::string old;
    // Read afresh, because the flush above or an editor may have changed the file since start-up.
    // That is also why its text is checked again before anything is merged into it.
    const bool existed = read_whole(settings_path, old);
    if (existed && !valid_settings_text(old)) {
        ostdebug("The settings file " + settings_path + kNotText + ", so the settings are not written into it");
        return;
    }
    const std::string text = with_ini_values(old, kSettings, values);
    if (existed && text == old) return;
    // Written aside and renamed, so the file is never left half written.
    const std::string part = settings_path + ".part";
    {
        // The inner block closes the stream before the rename below, since Windows refuses to
        // rename a file that is still open.
        std::ofstream f(part, std::ios::binary | std::ios::trunc);
        f << text;
        // Flushing brings out errors such as a full disk while the old file is still in place. A
        // failed open ends up here too, as the stream then stays in its failed state.
        if (!f.flush()) {
            std::remove(part.c_str());
            ostdebug("Couldn't write the settings into " + settings_path);
            return;
        }
    }
    if (std::rename(part.c_str(), settings_path.c_str()) != 0) {
        std::remove(part.c_str());
        ostdebug("Couldn't write the settings into " + settings_path);
    }
}

void load_army_settings() {
    // The order is the army's index everywhere: Pine is army 2, which moves_needed tests for and
    // player_color gives the green tints.
    static const char* const sections[3] = {"Crimson", "Cobalt", "Pine"};
    // The place in this list is the index into attackfraction and resistfraction, so
    // "attackfraction_FIRE" fills attackfraction[1].
    static const char* const kinds[3] = {"BULLET", "FIRE", "EXPLODE"};
    for (int a = 0; a < 3; ++a) {
        const char* s = sections[a];
        _armystats& st = armystats[a];
        st.pricefraction = read_bounded(s, "pricefraction", 100, 0, 1000);
        st.movemod = read_bounded(s, "movemod", 0, -100, 100);
        st.rangemaxmod = read_bounded(s, "rangemaxmod", 0, -100, 100);
        for (int k = 0; k < 3; ++k)
            st.attackfraction[k] = read_bounded(s, "attackfraction_" + std::string(kinds[k]), 100, 0, 1000);
        for (int k = 0; k < 3; ++k)
            st.resistfraction[k] = read_bounded(s, "resistfraction_" + std::string(kinds[k]), 100, 0, 1000);
    }
}

namespace {

short read_short(const std::string& section, const char* key, int def) {
    return short(alleg::get_config_int(section.c_str(), key, def));
}

// Sound effects are indexed 0..21; -1 is "none".
short bounded_sound(const std::string& section, const char* key, int def) {
    short v = read_short(section, key, def);
    // Turned into "none" and not into the nearest end, which would be an unrelated effect: 30
    // gives -1, not 21.
    if (v < -1 || v > 21) {
        ostdebug("Unit type " + section + ": " + key + " " + std::to_string(v) + " is not a sound effect, ignored");
        return -1;
    }
    return v;
}

}  // namespace

// Works in two passes: the first collects the section names and settles NUM_UNITS, the second
// fills one unitstats entry from each section. A type's number is its place in the "unitnames"
// list, so reordering that list renumbers the types.
void load_unit_settings() {
    std::vector<std::string> sections;
    NUM_UNITS = 0;
    // Stops at the first missing key, so the numbering must have no gaps: without unit4, unit5 is
    // never read. The bound keeps the second pass inside unitstats, and further names are ignored.
    while (NUM_UNITS <= MAX_UNIT_TYPES - 1) {
        std::string key = "unit" + std::to_string(NUM_UNITS);
        std::string v = alleg::get_config_string("unitnames", key.c_str(), "-");
        if (v == "-") break;
        sections.push_back(v);
        ++NUM_UNITS;
    }
    ostdebug(NUM_UNITS);

    for (int t = 0; t < NUM_UNITS; ++t) {
        const std::string& s = sections[size_t(t)];
        unitprops& u = unitstats[t];
        // Starts from a blank entry, so loading again leaves nothing over from the type that held
        // this number before.
        u = unitprops();
        u._move = read_short(s, "move", 0);
        u.movetype = read_short(s, "movetype", 0);
        // Selects a column of movegrid, which has seven, 0 to 6.
        if (u.movetype < 0 || u.movetype > 6) {
            ostdebug("Unit type " + s + ": movetype " + std::to_string(u.movetype) + " is out of range, using 0");
            u.movetype = 0;
        }
        // Both pick bits and table columns in the rules.
        u.attacktype = short(read_bounded(s, "attacktype", 0, -1, 1));
        u.basetype = short(read_bounded(s, "basetype", 0, 0, 2));
        u._rangemin = read_short(s, "rangemin", 0);
        u._rangemax = read_short(s, "rangemax", 0);
        u._price = read_bounded(s, "price", 0, 0, 1000000);
        u.description = alleg::get_config_string(s.c_str(), "description", "");
        u.loadcapacity = read_short(s, "loadcapacity", 0);
        // A unit has two load places, so the capacity is held to 0..2.
        if (u.loadcapacity < 0) u.loadcapacity = 0;
        if (u.loadcapacity > 2) u.loadcapacity = 2;
        u.loadtype = read_short(s, "loadtype", 0);
        // Has to follow the capacity's own lines, since it overrides them: a type with
        // loadcapacity 2 but no loadtype carries nothing.
        if (u.loadtype == 0) u.loadcapacity = 0;
        u.canhit = read_short(s, "canhit", 0);
        u.attackparticle = read_short(s, "attackparticle", 0);
        u.attacksound = bounded_sound(s, "attacksound", 0);
        u.movesound = bounded_sound(s, "movesound", 5);
        u.moveparticle = read_short(s, "moveparticle", 0);
        u.cancapture = alleg::get_config_int(s.c_str(), "cancapture", 0) != 0;
        // The keys count armies from 1 and the array from 0. A missing key means yes, so a type
        // that names no army is open to all three.
        u.isarmy[0] = alleg::get_config_int(s.c_str(), "isarmy1", 1) != 0;
        u.isarmy[1] = alleg::get_config_int(s.c_str(), "isarmy2", 1) != 0;
        u.isarmy[2] = alleg::get_config_int(s.c_str(), "isarmy3", 1) != 0;
        u.techlevel = read_short(s, "techlevel", 2);
        u.attacksburn = alleg::get_config_int(s.c_str(), "attacksburn", 0) != 0;
        u.healthdrawhack = alleg::get_config_int(s.c_str(), "healthdepdraw", 0) != 0;
        u.blastradius = read_short(s, "blastradius", 0);
        if (u.blastradius < 0) u.blastradius = 0;
        u.attackdelay = read_short(s, "attackdelay", 0);
        if (u.attackdelay < 0) u.attackdelay = 0;
        for (int k = 0; k < 3; ++k) u._attack[k] = read_short(s, ("attack" + std::to_string(k)).c_str(), 0);
        for (int k = 0; k < 3; ++k) u._resist[k] = read_short(s, ("resist" + std::to_string(k)).c_str(), 0);
        // Section names use underscores where the shown name has spaces: "heavy_tank" becomes
        // "heavy tank". unit_type compares with the shown form, so it must be given the spaces.
        // The section name itself stays as it was for the reads.
        u.name = s;
        for (char& c : u.name)
            if (c == '_') c = ' ';
        ostdebug("loaded " + u.name);
    }
}

std::string army_picture(int n) { return "data/graphics/army" + std::to_string(n) + ".png"; }

// Appends the three armies in order, so on an empty list army 1 lands at index 0. Meant to be
// called once, as each call adds three more. The objects are made with new and stay alive behind
// the pointers in the list. A missing name or description gets a placeholder, and the result is 0
// in every case.
int load_characters() {
    character.reserve(3);
    for (int n = 1; n <= 3; ++n) {
        _character* c = new _character;
        character.push_back(c);
        c->name = alleg::get_config_string("armies", ("army" + std::to_string(n) + "_name").c_str(), "army");
        c->description =
            alleg::get_config_string("armies", ("army" + std::to_string(n) + "_description").c_str(), "-");
        c->picture = new ol::Bitmap(army_picture(n).c_str(), 0);
    }
    return 0;
}

std::string network_name(const std::string& typed) {
    std::string out;
    for (char c : typed)
        if (c >= 32 && c <= 126 && int(out.size()) < NETNAME_MAX) out += c;
    return out.empty() ? "Default" : out;
}

// Takes any number, so the dumps can pass a load's type unchecked; an unknown one gives "-".
std::string unit_name(int type) {
    if (type < 0 || type >= NUM_UNITS) return "-";
    return unitstats[type].name;
}

// Needs an exact match, case included, and the first of two equal names wins. An unknown name
// gives -1, which unit_name in turn shows as "-".
int unit_type(const std::string& name) {
    for (int t = 0; t < NUM_UNITS; ++t)
        if (unitstats[t].name == name) return t;
    return -1;
}

int player_color(int army, int tintnum) {
    static const int tints[3][4][3] = {
        {{255, 0, 0}, {255, 120, 0}, {255, 200, 30}, {255, 0, 100}},
        {{0, 0, 255}, {0, 255, 255}, {0, 100, 255}, {115, 0, 255}},
        {{0, 200, 0}, {180, 200, 0}, {0, 200, 90}, {140, 230, 65}},
    };
    // An army outside 0..2 has no row in the table and gets black.
    if (army < 0 || army > 2) return makecol(0, 0, 0);
    // Army 1 with tint 7 takes the fourth entry of its row, 115, 0, 255.
    int t = (tintnum >= 0 && tintnum <= 2) ? tintnum : 3;
    return makecol(tints[army][t][0], tints[army][t][1], tints[army][t][2]);
}

