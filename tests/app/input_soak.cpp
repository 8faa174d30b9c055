// Two humans at one machine on every shipped map (the seats beyond two are
// computer players), played by a seeded stream of clicks on the map, the
// side panel and the menus, keys (Space, Esc, the arrows, Enter) and waits,
// through logic() tick by tick: the tile/unit invariant holds after every
// tick, and every turn-start debug save, and every save from the save menu,
// is read back by the loader. A failing run prints its seed.
//
// A few seeds run in CI. A longer run:
//   QV_INPUT_SOAK_SEEDS=40 QV_INPUT_SOAK_TICKS=20000 build/tests/app/input_soak
// QV_INPUT_SOAK_SEEDS is the number of seeds, QV_INPUT_SOAK_FIRST the first
// (1), QV_INPUT_SOAK_TICKS the ticks per map and seed, QV_INPUT_SOAK_MAPS
// "all" (the default) or a comma-separated list of map names.
#include "game_fixture.h"

#include <algorithm>
#include <cstdlib>
#include <tuple>
#include <deque>
#include <filesystem>
#include <random>
#include <sstream>

#include "core/map.h"
#include "core/savegame.h"
#include "menus/mainmenu.h"
#include "present/sidebar.h"
#include "shipped_content.h"
#include "shipped_game.h"

namespace game_test {
namespace {

int env_int(const char* name, int fallback) {
    const char* v = std::getenv(name);
    const int n = v ? std::atoi(v) : 0;
    return n > 0 ? n : fallback;
}

std::vector<std::string> soak_maps() {
    const char* v = std::getenv("QV_INPUT_SOAK_MAPS");
    if (!v || std::string(v) == "all") return shipped_maps(QV_SOURCE_DIR);
    std::vector<std::string> out;
    std::stringstream list(v);
    for (std::string name; std::getline(list, name, ',');)
        if (!name.empty()) out.push_back(name);
    return out;
}

// What the player does in one tick: the pointer, its buttons, the keys held
// and the keys typed.
struct frame {
    int x = 400, y = 300, buttons = 0;
    std::vector<int> held;
    std::string typed;
};

const int kKeys[] = {KEY_SPACE, KEY_ESC, KEY_LEFT, KEY_RIGHT, KEY_UP, KEY_DOWN, KEY_ENTER};

// The seeded player: each plan is a short run of frames.
class random_player {
public:
    explicit random_player(unsigned seed) : rng_(seed) {}

    frame next() {
        if (frames_.empty()) plan();
        frame f = frames_.front();
        frames_.pop_front();
        last_ = f;
        return f;
    }
    // The save slot a planned click chose, -1 when none is pending.
    int save_slot = -1;

private:
    int roll(int n) { return int(rng_() % unsigned(n)); }
    bool chance(int percent) { return roll(100) < percent; }

    void hold(int x, int y, int buttons, int ticks = 1) {
        for (int i = 0; i < ticks; ++i) {
            frame f;
            f.x = x, f.y = y, f.buttons = buttons;
            frames_.push_back(f);
        }
    }
    void click(int x, int y, int button = 1) {
        hold(x, y, 0, 1 + roll(3));
        hold(x, y, button);
        hold(x, y, 0);
    }
    void keys(std::vector<int> held, int ticks) {
        for (int i = 0; i < ticks; ++i) {
            frame f;
            f.x = last_.x, f.y = last_.y;
            f.held = held;
            frames_.push_back(f);
        }
    }

    static int tile_x(int x) { return (x - worldmap.scroll_x) * MAP_TILE_SIZE + worldmap.offset_x + 16; }
    static int tile_y(int y) { return (y - worldmap.scroll_y) * MAP_TILE_SIZE + worldmap.offset_y + 16; }
    static bool on_view(int x, int y) {
        return x >= worldmap.scroll_x && y >= worldmap.scroll_y && x < worldmap.scroll_x + XTILES &&
               y < worldmap.scroll_y + YTILES;
    }

    // The nearest unit of another team to (x, y), if any.
    static const _unit* nearest_enemy(int x, int y) {
        const _unit* best = nullptr;
        int far = 1 << 30;
        for (const _player& p : player) {
            if (!p.playing || p.team == player[game->pturn].team) continue;
            for (const _unit& u : p.unit) {
                const int d = std::abs(u.tilex - x) + std::abs(u.tiley - y);
                if (u.exists == 1 && d < far) best = &u, far = d;
            }
        }
        return best;
    }
    // A tile of an own empty factory, airfield or shipyard in view.
    bool own_factory(int& x, int& y) {
        std::vector<std::pair<int, int>> found;
        for (int tx = worldmap.scroll_x; tx < worldmap.scroll_x + XTILES && tx < worldmap.l; ++tx)
            for (int ty = worldmap.scroll_y; ty < worldmap.scroll_y + YTILES && ty < worldmap.h; ++ty) {
                const _tile& t = worldmap.tile[tx][ty];
                if (t.is_unit_producing() && t.owned_by(game->pturn) && t.unit == -1) found.push_back({tx, ty});
            }
        if (found.empty()) return false;
        std::tie(x, y) = found[size_t(roll(int(found.size())))];
        return true;
    }

    // A tile worth clicking: an own unit or factory; for the selected unit
    // one near it, the nearest enemy or a step toward it; or any tile.
    void map_click() {
        const int p = game->pturn;
        std::vector<std::pair<int, int>> own;
        for (const _unit& u : player[p].unit)
            if (u.exists == 1 && u.ready == 1 && on_view(u.tilex, u.tiley)) own.push_back({u.tilex, u.tiley});
        int x = worldmap.scroll_x + roll(XTILES), y = worldmap.scroll_y + roll(YTILES);
        const _unit* s = game->state == UNIT_SELECTED ? game->unitselected : nullptr;
        if (s && s->exists != 1) s = nullptr;
        const int pick = roll(10);
        if (s) {
            const _unit* e = nearest_enemy(s->tilex, s->tiley);
            if (pick < 3 && e) {
                x = e->tilex, y = e->tiley;
            } else if (pick < 7 && e) {
                // Up to the unit's move toward the enemy, the row first.
                x = s->tilex, y = s->tiley;
                for (int k = roll(s->move + 1); k > 0; --k) {
                    if (x != e->tilex) x += x < e->tilex ? 1 : -1;
                    else if (y != e->tiley) y += y < e->tiley ? 1 : -1;
                }
            } else if (pick < 9) {
                x = s->tilex + roll(7) - 3;
                y = s->tiley + roll(7) - 3;
            }
        } else if (pick < 7 && !own.empty()) {
            std::tie(x, y) = own[size_t(roll(int(own.size())))];
        } else if (pick < 8) {
            own_factory(x, y);
        }
        if (!on_view(x, y)) return;
        // Along the row, then the column, so that the route follows the pointer.
        if (s && on_view(s->tilex, s->tiley) && chance(80)) {
            int cx = s->tilex, cy = s->tiley;
            while (cx != x) hold(tile_x(cx += cx < x ? 1 : -1), tile_y(cy), 0);
            while (cy != y) hold(tile_x(cx), tile_y(cy += cy < y ? 1 : -1), 0);
        }
        click(tile_x(x), tile_y(y), chance(94) ? 1 : 2);
    }

    void panel_click() {
        static const int spots[][2] = {{720, 397}, {720, 437}, {720, 457}, {720, 477}, {760, 590},
                                       {789, 210}, {789, 310}, {245, 588}, {720, 80}};
        if (chance(8)) {
            click(680, 590);  // End Turn
            return;
        }
        const auto& s = spots[roll(int(std::size(spots)))];
        click(s[0], s[1]);
    }

    void key_press() {
        switch (roll(6)) {
        case 0:  // Space twice, or once
            keys({KEY_SPACE}, 1 + roll(2));
            keys({}, 1 + roll(4));
            if (chance(60)) keys({KEY_SPACE}, 1);
            keys({}, 1);
            break;
        case 1:
            keys({KEY_ESC}, 1);
            keys({}, 1);
            break;
        case 2:
            keys({KEY_ENTER}, 1);
            keys({}, 1);
            break;
        default: {
            const int arrows[] = {KEY_LEFT, KEY_RIGHT, KEY_UP, KEY_DOWN};
            keys({arrows[roll(4)]}, 2 + roll(20));
            keys({}, 1);
        }
        }
    }

    // The buttons of the menu that is open, by their centres.
    bool menu_click() {
        switch (game->state) {
        case IN_GENERAL_MENU: {
            const int pick = roll(100);
            // Quitting and surrendering end the game; they come seldom.
            if (pick < 1) click(320, 330);                           // Quit to Menu
            else if (pick < 4) click(320, 290);                      // Surrender (its panel)
            else if (pick < 30) click(320, 170);                     // Save Game
            else if (pick < 40) click(320, 210);                     // Game Options
            else if (pick < 48) click(320, 250);                     // Help
            else if (pick < 90) click(320, 390);                     // Return to Game / Don't Surrender
            else if (pick < 92) click(320, 170 + 30 * roll(6));      // a surrender panel's choice
            else click(200 + roll(240), 110 + roll(320));
            return true;
        }
        case SAVING_GAME:
            if (chance(80)) {
                const int slot = roll(SAVE_SLOTS);
                hold(320, 150 + 25 * slot, 0);
                hold(320, 150 + 25 * slot, 1);
                // The name box reads what is typed before it opens.
                frame f;
                f.x = 320, f.y = 150 + 25 * slot;
                const bool named = chance(90);
                f.typed = named ? std::string("Soak") + char('0' + slot) + "\r" : "\x1b";
                frames_.push_back(f);
                if (named) save_slot = slot;
            } else {
                click(320, 400);  // Cancel
            }
            return true;
        case IN_OPTIONS_MENU:
            if (chance(70)) click(60, 585);  // Back
            else click(280 + roll(250), 20 + roll(370));
            return true;
        case IN_HELP_SCREEN: click(roll(800), roll(600)); return true;
        case IN_UNIT_BUILD_MENU:
            if (chance(15)) click(179, 91);  // close
            else if (chance(30)) click(249 + 19 * roll(3), 89 + 19 * roll(3));
            else click(240, 155 + 20 * roll(8));
            return true;
        default: return false;
        }
    }

    void plan() {
        save_slot = -1;
        const bool menu = game->state == IN_GENERAL_MENU || game->state == SAVING_GAME ||
                          game->state == IN_OPTIONS_MENU || game->state == IN_HELP_SCREEN ||
                          game->state == IN_UNIT_BUILD_MENU;
        if (menu && chance(75) && menu_click()) return;
        const int pick = roll(100);
        if (pick < 58) map_click();
        else if (pick < 74) panel_click();
        else if (pick < 84) key_press();
        else hold(last_.x, last_.y, 0, 1 + roll(chance(10) ? 60 : 12));
        if (frames_.empty()) hold(last_.x, last_.y, 0);
    }

    std::mt19937 rng_;
    std::deque<frame> frames_;
    frame last_;
};

class InputSoak : public ShippedGame {
protected:
    void start(const std::string& map, std::mt19937& rng) {
        ASSERT_TRUE(start_shipped_game(map)) << map;
        // The set-up names the map by its list label, which a save keeps.
        worldmap.set_name("(" + std::to_string(numplayers) + "P) " + map);
        prepare_game_start();
        worldmap.scroll_x = worldmap.scroll_y = worldmap.offset_x = worldmap.offset_y = 0;
        // The player plans its first input on the new game, not on the last one's state.
        game->reset();
        game->unitselected = nullptr;
        for (int i = 0; i < 4; ++i) {
            player[i].controller = i < 2 ? 0 : 1;
            player[i].team = i + 1;  // teams count from 1, as the set-up gives them
        }
        // Now and then a turn runs out of time.
        gameoptions.time = rng() % 2 ? NO_TIME_LIMIT : int(600 + rng() % 1500);
        game->time = gameoptions.time;
    }

    static void apply(const frame& f) {
        input::set_mouse(f.x, f.y, f.buttons);
        for (int k : kKeys) input::set_key(k, std::find(f.held.begin(), f.held.end(), k) != f.held.end());
        // Keys typed for a name box that never opened are not for the next one.
        if (!f.typed.empty()) input::clear_keybuf();
        for (char c : f.typed) {
            const int scancode = c == '\r' ? KEY_ENTER : c == '\x1b' ? KEY_ESC : KEY_A;
            input::push_key(scancode, c == '\r' ? 13 : c == '\x1b' ? 27 : c);
        }
    }

    static ::testing::AssertionResult reads_back(const std::string& path) {
        if (!std::filesystem::exists(path)) return ::testing::AssertionFailure() << path << " was not written";
        _savedgame s;
        std::string why;
        if (!read_saved_game(path, s, why)) return ::testing::AssertionFailure() << path << " does not load: " << why;
        return ::testing::AssertionSuccess();
    }

    // One seed on one map; false once it failed.
    bool soak(unsigned seed, const std::string& map, int ticks) {
        // A run of one seed on one map is the same alone as in a longer run.
        global = settings_;
        qv_srand(seed);
        input::reset_script();
        input::set_mouse(799, 599, 0);
        do_sidebar(0, nullptr, false, true);
        std::filesystem::remove_all("saves");
        std::filesystem::create_directories("saves");
        std::mt19937 rng(seed);
        random_player who(seed);
        start(map, rng);
        if (HasFatalFailure()) return false;
        const std::string where = "seed " + std::to_string(seed) + " on " + map;
        int games = 1, turns = 0;
        for (int i = 0; i < ticks; ++i) {
            const bool turn_starts = game->game_just_started || (game->new_turn && game->state != TIME_UP_INDICATOR);
            if (turn_starts) std::filesystem::remove(DEBUG_SAVE_PATH);
            const bool saving = game->state == SAVING_GAME;
            apply(who.next());
            const int screen = tick();
            if (HasFailure()) {
                ADD_FAILURE() << "the world broke at tick " << i << ", " << where;
                return false;
            }
            if (turn_starts) {
                ++turns;
                EXPECT_TRUE(reads_back(DEBUG_SAVE_PATH)) << "at tick " << i << ", " << where;
            }
            if (queued_text("The game could not be saved!")) ADD_FAILURE() << "a save was refused";
            if (saving && game->state != SAVING_GAME && who.save_slot >= 0) {
                EXPECT_TRUE(reads_back(savegame_path(who.save_slot))) << "at tick " << i << ", " << where;
                who.save_slot = -1;
            }
            if (HasFailure()) {
                ADD_FAILURE() << "at tick " << i << ", " << where;
                return false;
            }
            // Quit, won or surrendered: a new game of the same map.
            if (screen != SCREEN_GAME || game->state == WINNER) {
                start(map, rng);
                if (HasFatalFailure()) return false;
                ++games;
            }
            if (ticks_ % 1000 == 0) ol::Recorder::Clear();
        }
        std::printf("%s: %d ticks, %d games, %d turns\n", where.c_str(), ticks, games, turns);

        return true;
    }

    _globalsettings settings_;
};

TEST_F(InputSoak, TwoHumansPressingAnythingKeepTheWorldWholeAndEverySaveLoads) {
    ASSERT_NO_FATAL_FAILURE(use_shipped_content(QV_SOURCE_DIR));
    for (int t = TYPES; t < NUM_UNITS; ++t) fill_set(units[t], "units", 50, 32, 32);
    global.battle_animation = 1;
    settings_ = global;  // what the options screen may change
    const int seeds = env_int("QV_INPUT_SOAK_SEEDS", 3), first = env_int("QV_INPUT_SOAK_FIRST", 1);
    const int ticks = env_int("QV_INPUT_SOAK_TICKS", 6000);
    for (int seed = first; seed < first + seeds; ++seed)
        for (const std::string& map : soak_maps()) {
            SCOPED_TRACE("seed " + std::to_string(seed) + " on " + map);
            if (!soak(unsigned(seed), map, ticks)) {
                std::printf("The failing run: QV_INPUT_SOAK_FIRST=%d QV_INPUT_SOAK_SEEDS=1 QV_INPUT_SOAK_TICKS=%d "
                            "QV_INPUT_SOAK_MAPS=%s\n",
                            seed, ticks, map.c_str());
                return;
            }
        }
}

}  // namespace
}  // namespace game_test
