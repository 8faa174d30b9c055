/*
 * Appends debug messages to a log file and stderr, and writes the players' units and the map's
 * tile values out as text files. The other ostdebug overloads turn their argument into a
 * std::string and hand it to the first, which does the writing. The dumps go through write_dump,
 * which takes a callable that prints the content and handles the file around it. The map dumps
 * share write_map_dump as well and differ only in the text they give for a tile. Dumping reads the
 * game state and changes none of it.
 */
#include "core/ostrel.h"

#include <cstdio>

#include "core/map.h"
#include "core/player.h"

// ---------------------------------------------------------------------------
// Debug log and dumps

void ostdebug(const std::string& text) {
    if (text == "-CLEAR-") {
        if (FILE* f = std::fopen("ostdebug.txt", "w")) std::fclose(f);
        return;
    }
    // Opened and closed for each message, so a line is handed to the system before the game goes
    // on and survives a crash just after it. If the file can't be opened, the message still
    // reaches stderr.
    if (FILE* f = std::fopen("ostdebug.txt", "a")) {
        std::fprintf(f, "%s\n", text.c_str());
        std::fclose(f);
    }
    std::fprintf(stderr, "%s\n", text.c_str());
}

// The explicit std::string picks the first overload; passing the pointer on would call this
// function again without end. A null pointer logs an empty line.
void ostdebug(const char* text) { ostdebug(std::string(text ? text : "")); }

void ostdebug(int i) { ostdebug(std::to_string(i)); }

void ostdebug(float f) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%f", double(f));
    ostdebug(std::string(buf));
}

namespace {

// %g drops trailing zeros: 10.0 gives "10" and 7.5 gives "7.5".
std::string health_text(float h) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", double(h));
    return buf;
}

// A dump is written beside its file and then put in its place, so whoever
// reads it (a held Ctrl+D writes it again on every frame) never sees half of one.
template <class F>
void write_dump(const char* file, F write) {
    const std::string part = std::string(file) + ".part";
    FILE* f = std::fopen(part.c_str(), "w");
    if (!f) return;
    write(f);
    // Asked before fclose, after which the stream may no longer be used. fclose can still fail on
    // the last buffered bytes, so its result counts too.
    const bool written = !std::ferror(f);
    if (std::fclose(f) == 0 && written && std::rename(part.c_str(), file) == 0) return;
    std::remove(part.c_str());
}

template <class F>
void write_map_dump(const char* file, F value_text) {
    write_dump(file, [&](FILE* f) {
        for (int y = 0; y < worldmap.h; ++y) {
            for (int x = 0; x < worldmap.l; ++x) std::fputs(value_text(worldmap.tile[x][y]).c_str(), f);
            std::fputs("\n", f);
        }
    });
}

}  // namespace

void save_debug_info() {
    write_dump("ostreldump.txt", [](FILE* f) {
        for (int p = 0; p < 4; ++p) {
            if (!player[p].playing) continue;
            std::fprintf(f, "PLAYER %d\n", p);
            // Every slot is written, also those whose unit doesn't exist, so a slot is found at
            // the same place for each player.
            for (int s = 0; s < 50; ++s) {
                const _unit& u = player[p].unit[s];
                std::fprintf(f, "  UNIT %d\n", s);
                std::fprintf(f, "    exists:         %d\n", u.exists);
                std::fprintf(f, "    type:           %s\n", unit_name(u.type).c_str());
                std::fprintf(f, "    tilex:          %d\n", u.tilex);
                std::fprintf(f, "    tiley:          %d\n", u.tiley);
                std::fprintf(f, "    ready:          %d\n", u.ready);
                std::fprintf(f, "    owner:          %d\n", u.owner);
                std::fprintf(f, "    number:         %d\n", u.number);
                std::fprintf(f, "    health:         %s\n", health_text(u.health).c_str());
                // The type indexes unitstats, so an unknown one skips the loads. The bound of 2 on
                // k holds whatever the capacity says.
                if (u.type >= 0 && u.type < NUM_UNITS) {
                    for (int k = 0; k < unitstats[u.type].loadcapacity && k < 2; ++k) {
                        const _loadedunit& l = u.load[k];
                        std::fprintf(f, "      UNIT LOAD %d\n", k);
                        std::fprintf(f, "        loaded:  %d\n", l.loaded);
                        std::fprintf(f, "        type:    %s\n", unit_name(l.type).c_str());
                        std::fprintf(f, "        health:  %s\n", health_text(l.health).c_str());
                        for (int m = 0; m < 2; ++m) {
                            const _subload& sl = l.subload[m];
                            if (sl.loaded != 1) continue;
                            std::fprintf(f, "          UNIT LOAD %d SUBLOAD\n", k);
                            std::fprintf(f, "            loaded:  %d\n", sl.loaded);
                            std::fprintf(f, "            type:    %s\n", unit_name(sl.type).c_str());
                            std::fprintf(f, "            health:  %s\n", health_text(sl.health).c_str());
                        }
                    }
                }
                std::fprintf(f, "\n");
            }
            std::fprintf(f, "\n");
        }
    });
}

void save_pathmap_info() {
    write_map_dump("pathmap.txt", [](const _tile& t) {
        // Pads to four characters with the spare space behind: 5 gives " 5  ", 42 gives "42  " and
        // 120 gives "120 ".
        int v = t.step;
        std::string s = v <= 9 ? " " : "";
        s += std::to_string(v) + " ";
        if (v <= 98) s += " ";
        return s;
    });
}

namespace {
// Pads in front so that columns line up: 7 gives "  7 ", 42 gives " 42 " and 305 gives "305 ". -1
// already has two characters, so it gets one space less than 7 does.
std::string four_wide(int v) {
    std::string s;
    if (v <= 99 && v != -1) s += " ";
    if (v <= 9) s += " ";
    return s + std::to_string(v) + " ";
}
}  // namespace

void save_unitmap_info() {
    write_map_dump("unitmap.txt", [](const _tile& t) { return four_wide(t.unit); });
}

void save_ownermap_info() {
    write_map_dump("ownermap.txt", [](const _tile& t) { return four_wide(t.owner); });
}

