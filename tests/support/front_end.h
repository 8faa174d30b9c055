// The small world of the world tests with what the front end draws with: the
// three fonts, the pictures of the menus and side panel, three armies, and
// helpers that write maps and drive ticks through the input facade.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "core/beaches.h"
#include "core/savegame.h"
#include "menus/mainmenu.h"
#include "menus/maplist.h"
#include "present/draw.h"
#include "present/mouse.h"
#include "drawn_world.h"

namespace menustest {

using world::APC;
using world::INFANTRY;
using world::TANK;

struct MapUnit {
    int x, y, type, player;
};

// A map file as the editor writes it: land everywhere but the tiles given.
inline std::string map_text(int l, int h, int players, const std::vector<std::pair<_loc, int>>& tiles = {},
                            const std::vector<MapUnit>& units = {}) {
    std::vector<std::vector<int>> v(size_t(l), std::vector<int>(size_t(h), 3));
    for (const auto& t : tiles) v[size_t(t.first.x)][size_t(t.first.y)] = t.second;
    std::ostringstream s;
    s << l << "\n" << h << "\n" << players << "\n";
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < l; ++x) s << v[size_t(x)][size_t(y)] << " " << (v[size_t(x)][size_t(y)] / 100 == 4 ? 0 : -1) << " ";
        s << "\n";
    }
    for (const MapUnit& u : units) s << u.x << "\n" << u.y << "\n" << u.type << "\n" << u.player << "\n";
    s << "-1\n";
    return s.str();
}

class FrontEnd : public world::DrawnWorld {
protected:
    void SetUp() override {
        DrawnWorld::SetUp();
        static bool fonts = false;
        if (!fonts) {
            ASSERT_TRUE(med.Load("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 13, 14));
            fonts = true;
        }
        recording_kit::fill_set(statbmp, "stat", 14, 8, 8);
        recording_kit::fill_set(mouse, "mouse", 2, 4, 4);
        for (int a = 0; a < 3; ++a) {
            _character* c = new _character;
            c->name = "Army" + std::to_string(a);
            c->description = "The army " + std::to_string(a);
            c->picture = new ol::Bitmap(80, 80, ol::Rgba(a, 1, 1, 255));
            character.push_back(c);
        }
        unitstats[APC].loadcapacity = 2;
        unitstats[APC].loadtype = 1;
        global.networking = false;
        global.maporder = 0;
        global.lastmap.clear();
        gameoptions.reset();
        numplayers = 4;
        mouse_at(799, 599, 0);
    }
    void TearDown() override {
        for (_character* c : character) delete c;
        character.clear();
        for (_character*& c : currentcharacter) c = nullptr;
        statbmp.destroy();
        mouse.destroy();
        sidebarbmp.destroy();
        DrawnWorld::TearDown();
    }

    // The start of one tick of the main loop with the mouse there.
    static void mouse_at(int x, int y, int buttons) {
        input::set_mouse(x, y, buttons);
        reset_mouse_counter();
        check_mouse_stuff();
        drawqueue.clear();
    }
    // A left (or right) click: pressed in one tick, released in the next;
    // `tick` runs the screen once per tick and its results are returned.
    template <class F>
    static std::vector<int> click(int x, int y, F tick, int button = 1) {
        std::vector<int> r;
        mouse_at(x, y, button);
        r.push_back(tick());
        mouse_at(x, y, 0);
        r.push_back(tick());
        return r;
    }
    static std::vector<std::string> texts() {
        std::vector<std::string> out;
        for (const drawthing& d : drawqueue)
            if (!d.str.empty()) out.push_back(d.str);
        return out;
    }
    static bool shows(const std::string& text) {
        for (const std::string& t : texts())
            if (t == text) return true;
        return false;
    }
};

}  // namespace menustest
