// The map check, its message box, and saving the map with its AI profile.
#include <cstdio>
#include <sstream>

#include "core/map.h"
#include "core/mapunit.h"
#include "core/ostrel.h"
#include "core/savegame.h"
#include "menus/mapedit.h"
#include "menus/mapedit_parts.h"
#include "platform/color.h"
#include "platform/input.h"
#include "present/draw.h"
#include "present/draw_map.h"
#include "present/particle.h"

namespace {

// Units of one player past this count are dropped on saving, in list order, so the later entries
// go. The message in drop_unloadable_units spells the number out as "fifty" and has to change
// along with it.
constexpr int kMaxUnitsPerPlayer = 50;

int black() { return makecol(0, 0, 0); }

// Whether a tile inside the map passes `test` for player `plyr`.
template <class Test>
bool owns_tile(int plyr, Test test) {
    // Bounded by the map's size and by the array's size, so a size beyond the array can't read
    // past its end.
    for (int y = 0; y < worldmap.h && y < MAP_MAX_H; ++y)
        for (int x = 0; x < worldmap.l && x < MAP_MAX_L; ++x) {
            const _tile& t = worldmap.tile[x][y];
            if (test(t) && t.owned_by(plyr)) return true;
        }
    return false;
}

void draw_editor_view() {
    worldmap.draw_tiles(0, 0, XTILES, YTILES, false);
    draw_units(worldmap.scroll_x, worldmap.scroll_y);
}

// Writes width, height and player count first, one to a line; read_header in maplist.cpp reads
// them back in that order. The tiles follow row by row, then the starting units.
std::string map_file_text() {
    std::ostringstream out;
    // The highest seat with an HQ decides the count: an HQ of player 4 gives 4 even when player 3
    // has none. It is at least 2, whatever HQs are there.
    out << worldmap.l << "\n" << worldmap.h << "\n" << (HQ_exists(3) ? 4 : HQ_exists(2) ? 3 : 2) << "\n";
    for (int y = 0; y < worldmap.h; ++y) {
        for (int x = 0; x < worldmap.l; ++x) {
            const _tile& t = worldmap.tile[x][y];
            // Set and picture share one number: set 2 with picture 7 is written as 207. That can
            // be taken apart again as long as picture numbers stay below 100.
            out << t.set * 100 + t.number << " " << t.owner << " ";
        }
        out << "\n";
    }
    int n = 0;
    // The list ends at the first entry not in use, so units must lie in mapunit without gaps. The
    // closing -1 is left out when the array is full.
    for (; n < MAX_MAP_UNITS && mapunit[n].exist == 1; ++n)
        out << mapunit[n].x << "\n" << mapunit[n].y << "\n" << mapunit[n].type << "\n" << mapunit[n].player << "\n";
    if (n < MAX_MAP_UNITS) out << "-1\n";
    return out.str();
}

// A weight and a limit for each unit type, with neither names nor a count: the place in the file
// tells which type a pair belongs to.
std::string ai_file_text() {
    std::ostringstream out;
    for (int i = 0; i < NUM_UNITS && i < MAX_UNIT_TYPES; ++i)
        out << editor_ai.weight[i] << "\n" << editor_ai.limit[i] << "\n";
    return out.str();
}

std::string units_text(int n) { return std::to_string(n) + (n == 1 ? " unit" : " units"); }

// The lines of a save: what went wrong or what was dropped; none when all
// went well.
std::vector<std::string> try_save() {
    const std::string name = worldmap.get_name();
    if (name.empty()) return {"The map needs a name"};
    if (!plain_file_name(name)) return {"The map's name may hold only letters, digits, blanks, _ and -"};
    ostdebug("Saving map:");
    ostdebug(name);
    buffer_rectfill(390, 446, 640, 453, makecol(192, 192, 192), 1.0f);
    // Has to come before write_map_files, which writes mapunit as it stands. The dropped units
    // stay gone from the editor even if the write fails.
    std::vector<std::string> lines = drop_unloadable_units();
    std::string why;
    if (!write_map_files(name, why)) {
        ostdebug("Unable to save " + name + ": " + why);
        // The failure goes above the lines about dropped units; the reason itself goes to the
        // debug log.
        lines.insert(lines.begin(), "Unable to save " + name);
        return lines;
    }
    // Reached when both files were written; after a failure the map still counts as changed.
    map_changed = false;
    // An empty result tells save_map that there is nothing to report, so this line is added just
    // when units were dropped.
    if (!lines.empty()) lines.push_back("The map was saved");
    return lines;
}

std::vector<std::string> display;  // the lines of the message box
bool checked = false;              // the map check of this visit has run
bool showing = false;              // a save's message waits for Enter

}  // namespace

void reset_check_and_save() {
    display.clear();
    checked = showing = false;
}

// Three uses in one: "CLEAR" empties the box, "-" draws it, and other text is added as a line.
// Since the box is drawn afresh each tick, adding a line shows nothing until the next "-".
void map_message(std::string message) {
    if (message == "CLEAR") {
        display.clear();
        return;
    }
    if (message != "-") {
        display.push_back(message);
        return;
    }
    buffer_rectfill(140, 100, 500, 350, makecol(128, 128, 128), 1.0f);
    buffer_rect(140, 100, 500, 350, black(), 1.0f);
    buffer_textout_centre_ex(normal, "Map Errors:", 320, 120, makecol(255, 0, 0), 1.0f);
    buffer_textout_centre_ex(normal, "Press Enter", 320, 330, black(), 1.0f);
    for (size_t i = 0; i < display.size(); ++i)
        buffer_textout_centre_ex(normal, display[i], 320, 145 + 12 * int(i), black(), 1.0f);
}

bool HQ_exists(int playernum) {
    return owns_tile(playernum, [](const _tile& t) { return t.is_HQ(); });
}

bool base_exists(int playernum) {
    return owns_tile(playernum, [](const _tile& t) { return t.is_unit_producing(); });
}

// Called once a tick while the check is on screen. The search runs on the first tick and its lines
// stay in display; later ticks just redraw them until Enter is pressed.
int mcheck() {
    draw_editor_view();
    if (!checked) {
        ostdebug("Checking map for problems...");
        map_message("CLEAR");
        if (!HQ_exists(0)) map_message("Player 1 has no HQ");
        if (!HQ_exists(1)) map_message("Player 2 has no HQ");
        for (int i = 0; i < 4; ++i) {
            // Seats 3 and 4 may be empty: with no HQ, base or unit they get no message. With a
            // unit but no HQ, player 3 is reported, as is a player whose HQ stands alone.
            const bool hq = HQ_exists(i), base = base_exists(i), units = munit_exists(i);
            if (hq && !base && !units) map_message("Player " + std::to_string(i + 1) + " has no bases or units");
            if ((i == 2 || i == 3) && (base || units) && !hq)
                map_message("Player " + std::to_string(i + 1) + " has no HQ");
        }
        // An empty box would leave the player guessing whether the check ran.
        if (display.empty()) map_message("This map has no errors.");
        ostdebug("Finished checking map");
        checked = true;
    }
    map_message("-");
    if (input::pressed(KEY_ENTER)) {
        // Makes the next visit search again, as the map may have been changed in between.
        checked = false;
        return EDIT_PAINT;
    }
    return EDIT_CHECK;
}

std::vector<std::string> drop_unloadable_units() {
    int outside = 0;
    int beyond[4] = {0, 0, 0, 0};
    int kept[4] = {0, 0, 0, 0};
    for (int i = 0; i < MAX_MAP_UNITS && mapunit[i].exist == 1;) {
        const setunit& u = mapunit[i];
        const bool on_map = worldmap.in_bounds(u.x, u.y);
        const bool seat = u.player >= 0 && u.player <= 3;
        // The test of seat must come before kept is indexed, as a player number outside 0 to 3 has
        // no place in that array.
        if (on_map && seat && kept[u.player] < kMaxUnitsPerPlayer) {
            ++kept[u.player];
            ++i;
            continue;
        }
        // Counted before the removal, because u refers to entry i, which holds something else
        // afterwards. A unit with an impossible player number is counted as outside, since beyond
        // has just four places.
        if (!on_map || !seat)
            ++outside;
        else
            ++beyond[u.player];
        remove_unit(i);  // the later entries move down: look at entry i again
    }
    std::vector<std::string> lines;
    if (outside > 0) lines.push_back("Dropped " + units_text(outside) + " outside the map");
    for (int p = 0; p < 4; ++p)
        if (beyond[p] > 0)
            lines.push_back("Dropped " + units_text(beyond[p]) + " of player " + std::to_string(p + 1) +
                            " beyond fifty");
    for (const std::string& l : lines) ostdebug(l);
    return lines;
}

bool write_map_files(const std::string& name, std::string& why) {
    if (!plain_file_name(name)) {
        why = "\"" + name + "\" is not a plain name";
        return false;
    }
    // The second file is tried once the first has succeeded. A failure of either makes the whole
    // save fail, with the reason left in why.
    return replace_file("maps/" + name + ".map", map_file_text(), why) &&
           replace_file("maps/" + name + ".ai", ai_file_text(), why);
}

int save_map() {
    // Each visit saves once; a message stays until Enter, without saving again.
    if (!showing) {
        const std::vector<std::string> lines = try_save();
        counter.store(0);  // the ticks the disk took are not replayed
        if (lines.empty()) {
            create_particle(320 - normal.Width("Map Saved") / 2, 200, PARTICLE_SCREEN_TEXT, makecol(255, 255, 255),
                            "Map Saved");
            // Draws the painting screen within this tick, after the particle has been made; the
            // status it returns is not used.
            medit();
            return EDIT_PAINT;
        }
        // The box is shared with the map check, whose lines may still be in it.
        map_message("CLEAR");
        for (const std::string& l : lines) map_message(l);
        showing = true;
    }
    worldmap.draw_tiles(true);
    buffer_rectfill(0, 385, 640, 480, makecol(192, 192, 192), 1.0f);
    buffer_hline(0, 384, 640, black(), 1.0f);
    draw_units(worldmap.scroll_x, worldmap.scroll_y);
    map_message("-");
    if (input::pressed(KEY_ENTER)) {
        showing = false;
        return EDIT_PAINT;
    }
    return EDIT_SAVE;
}
