// Saved games: the file the writer makes, round trips of whole worlds, files
// the reader refuses, saves that fail or are cut short, the save menu and the
// load-game screen.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

#include "menus/ingamemenu.h"
#include "front_end.h"

namespace menustest {
namespace {

// Everything a saved game holds, as text, so that two worlds compare whole.
std::string snapshot(int turn_time) {
    // The turn time is a parameter because it sits in game->time while a game runs, but in
    // loaded_time after a load; the caller passes the one that applies.
    std::ostringstream s;
    s << worldmap.get_name() << " " << worldmap.l << "x" << worldmap.h << " players " << numplayers << "\n";
    for (int y = 0; y < worldmap.h; ++y)
        for (int x = 0; x < worldmap.l; ++x) {
            const _tile& t = worldmap.tile[x][y];
            s << t.set << "." << t.number << "/" << t.owner << "/" << t.burning << "/" << t.burnedfor << "/"
              << t.turnsused << "/" << t.unit << " ";
        }
    for (const _player& p : player) {
        s << "\nP " << p.playing << p.everplaying;
        // A seat that never played has only its two flags in the file, so its other fields can't
        // survive a round trip and must stay out of the comparison.
        if (!p.everplaying) continue;
        s << " " << p.number << " " << p.cash << " " << p.controller << " " << p.team << " " << p.tookturn << " "
          << p.tintcolor << " " << p.stats.raised << " " << p.stats.spent << " " << p.stats.produced << " "
          << p.stats.killed << " " << p.stats.lost;
        for (const _unit& u : p.unit) {
            // Unit slots not in use are left out here just as they are left out of the file; what
            // they hold may differ between two equal worlds.
            if (u.exists != 1) continue;
            s << "\n  U" << u.number << " " << u.type << " " << u.tilex << "," << u.tiley << " " << u.health << " "
              << u.ready << " " << u.attackdelay << " " << u.canmove << " " << u.move << " " << u.price;
            // Holds are printed whether loaded or not, so the type and health of an empty hold
            // must come back unchanged too.
            for (const _loadedunit& l : u.load) {
                s << " [" << l.loaded << " " << l.type << " " << l.health;
                for (const _subload& sl : l.subload) s << " (" << sl.loaded << " " << sl.type << " " << sl.health << ")";
                s << "]";
            }
        }
    }
    s << "\nturn " << game->pturn << " " << gameoptions.funding << " " << gameoptions.show_damage << " "
      << gameoptions.time << " " << turn_time << " " << game->techlevel << " " << game->cashturns;
    return s.str();
}

class SavedGames : public FrontEnd {
protected:
    void SetUp() override {
        // The base fixture goes first; the directories, files and world below are made on top of
        // what it sets up.
        FrontEnd::SetUp();
        std::filesystem::create_directories("saves");
        std::filesystem::create_directories("maps");
        write_file("maps/Duel.ai", "");
        mid_turn_game();
    }

    // A three-seat game in the turn of player 2: cargo two levels deep, a fire,
    // a unit that just fired, a defeated player and one seat that never played.
    void mid_turn_game() {
        worldmap.reset();
        // Width and height differ, so a writer or reader that mixed up x and y would show. The
        // last tile is 23,18, which gets both a terrain type and a unit below to cover the far
        // corner.
        worldmap.l = 24;
        worldmap.h = 19;
        worldmap.set_name("(3P) Duel");
        worldmap.tile[2][3].change_type(4, 0);
        worldmap.tile[2][3].change_owner(0);
        worldmap.tile[7][1].change_type(4, 1);
        worldmap.tile[7][1].change_owner(2);
        // Appears as the fifth and last word of this tile in the file.
        worldmap.tile[7][1].turnsused = 4;
        worldmap.tile[5][5].change_type(0, 12);
        worldmap.tile[5][5].burning = true;
        worldmap.tile[5][5].burnedfor = 2;
        worldmap.tile[23][18].change_type(2, 0);
        numplayers = 3;
        // Runs over all four seats although only three play. Taking p % 3 keeps the army number of
        // the fourth seat within 0 to 2; its other values are filled in to show that they don't
        // reach the file.
        for (int p = 0; p < 4; ++p) {
            player[p].reset();
            player[p].playing = player[p].everplaying = p < 3;
            player[p].number = p % 3;
            player[p].team = p + 1;
            player[p].tintcolor = player_color(p % 3, 1);
            player[p].controller = p == 2 ? 1 : 0;
            player[p].cash = 1000 * (p + 1);
            player[p].tookturn = p;
            // The first figure differs for each player, 10 to 13, so statistics given to the wrong
            // player would be noticed.
            player[p].stats = _uselessstats{10 + p, 20, 3, 4, 5};
        }
        // Must come after the loop, which sets both flags alike. Playing off with everplaying on
        // is what marks a defeated player, and such a player may have no units.
        player[1].playing = false;  // defeated, still counted as ever playing
        player[0].create_unit(INFANTRY, 1, 1, 0);
        const int apc = player[0].create_unit(APC, 2, 3, 0);
        _unit& a = player[0].unit[apc];
        // The inner APC carries an infantry unit of its own, which gives the second level of
        // cargo. The health values 7.5 and 3.5 check that fractions survive being written as text.
        a.load[0] = _loadedunit{1, APC, 7.5f, {_subload{1, INFANTRY, 3.5f}, _subload{0, -1, -1}}};
        a.load[1] = _loadedunit{1, INFANTRY, 10, {}};
        a.ready = 0;
        a.canmove = false;
        // This unit belongs to the player whose turn it is, and its delay, ready state and
        // movement flag are set apart from one another so that each has to be saved.
        const int tank = player[2].create_unit(TANK, 23, 18, 2);
        player[2].unit[tank].health = 3.5f;
        player[2].unit[tank].attackdelay = 2;
        player[2].unit[tank].ready = 1;
        player[2].unit[tank].canmove = true;
        game->pturn = 2;
        // Has to stay within the limit of 2000 set in gameoptions.time below, since the reader
        // refuses a turn time past the limit.
        game->time = 600;
        game->techlevel = 2;
        game->cashturns = 15;
        gameoptions.funding = 3000;
        gameoptions.show_damage = false;
        gameoptions.time = 2000;
    }

    // Another world, so that a load has something to replace.
    static void other_world() {
        // Name, seats, units and turn all differ from the three-seat game, so a load that left one
        // of them alone would show in the snapshot.
        worldmap.reset();
        worldmap.set_name("(2P) Other");
        for (_player& p : player) p.reset();
        player[0].playing = player[0].everplaying = true;
        player[0].create_unit(TANK, 4, 4, 0);
        game->pturn = 0;
        numplayers = 2;
    }
};

TEST_F(SavedGames, FileHoldsHeaderTilesPlayersAndTrailer) {
    ASSERT_TRUE(write_saved_game(savegame_path(3), "Friday"));
    std::istringstream in(read_file("saves/game3.sav"));
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    // A floor for the fixed indexes below: 3 header lines and 19 tile rows already make 22, and
    // the players and trailer follow.
    ASSERT_GT(lines.size(), 30u);
    EXPECT_EQ(lines[0], "Friday");
    EXPECT_EQ(lines[1], "24");
    EXPECT_EQ(lines[2], "19");
    auto words = [](const std::string& line) {
        std::vector<std::string> w;
        std::istringstream in(line);
        for (std::string x; in >> x;) w.push_back(x);
        return w;
    };
    for (int y = 0; y < 19; ++y) ASSERT_EQ(words(lines[size_t(3 + y)]).size(), 24u * 5) << y;
    EXPECT_NE(lines[3].back(), ' ');  // no blank after the last tile
    auto tile = [&](int x, int y) {
        const std::vector<std::string> w = words(lines[size_t(3 + y)]);
        return std::vector<std::string>(w.begin() + 5 * x, w.begin() + 5 * x + 5);
    };
    // The words are tile type, owner, fire flag, fire age and derrick age. The type is the set
    // times 100 plus the number: set 4, number 0 gives 400, and set 0, number 12 gives 12. An
    // owner of -1 means nobody.
    EXPECT_EQ(tile(2, 3), (std::vector<std::string>{"400", "0", "0", "0", "0"}));
    EXPECT_EQ(tile(5, 5), (std::vector<std::string>{"12", "-1", "1", "2", "0"}));
    EXPECT_EQ(tile(7, 1), (std::vector<std::string>{"401", "2", "0", "0", "4"}));
    // The defeated player: its flags, a unit count of 0 and no unit blocks.
    auto at = std::find(lines.begin(), lines.end(), "playing 0");
    // The lines below index from this iterator, so it must point at a real line. Player 0 still
    // plays, which makes the first "playing 0" that of player 1.
    ASSERT_NE(at, lines.end());
    EXPECT_EQ(at[1], "everplaying 1");
    // The count is 5 lines into the block and the next player starts at 14, so eight lines lie
    // between them and none belongs to a unit.
    EXPECT_EQ(at[5], "units 0");
    EXPECT_EQ(at[14], "playing 1");
    // The seat that never played: its two flags only, then the trailer.
    const std::vector<std::string> tail(lines.end() - 10, lines.end());
    // After the turn come funding, the damage display flag, the time limit, the time of this turn,
    // the tech level, the cash turns and the map label, most of them bare values without a key
    // word. Their order alone tells them apart.
    EXPECT_EQ(tail, (std::vector<std::string>{"playing 0", "everplaying 0", "pturn 2", "3000", "0", "2000", "600",
                                              "2", "15", "(3P) Duel"}));
    // The map label ends the file without a newline. The malformed cases rely on this when they
    // cut or replace everything after the last newline.
    EXPECT_NE(read_file("saves/game3.sav").back(), '\n');
    EXPECT_NE(read_file("saves/game3.sav").find("unithealth 3.5\nunitready 1\nunitattackdelay 2\nunitcanmove 1\n"),
              std::string::npos);
    EXPECT_NE(read_file("saves/game3.sav").find("unitload0health 7.5\nunitload0subloaded0 1\n"), std::string::npos);
}

TEST_F(SavedGames, RoundTripGivesBackTheWholeWorld) {
    // Taken before other_world() replaces everything, since the text is all that remains of the
    // saved game to compare with.
    const std::string before = snapshot(game->time);
    ASSERT_TRUE(write_saved_game(savegame_path(0), "Friday"));
    other_world();
    loaded_time = 0;
    std::string why;
    ASSERT_TRUE(load_saved_game(savegame_path(0), why)) << why;
    // loaded_time was set to 0 before the load, so the 600 in this text can only have come from
    // the file.
    EXPECT_EQ(snapshot(loaded_time), before);
    EXPECT_TRUE(game->loaded_from_file);
    EXPECT_TRUE(game->game_just_started);
    EXPECT_FALSE(player[3].playing);
    EXPECT_EQ(currentcharacter[2], character[2]);
    EXPECT_EQ(slot_label(0), "Friday");

    // Saved again from the loaded world, the file is the same.
    game->time = loaded_time;
    // The writer takes the turn time from game->time while the load delivers it in loaded_time,
    // hence the copy just above; without it the two files could differ in that line.
    ASSERT_TRUE(write_saved_game(savegame_path(1), "Friday"));
    EXPECT_EQ(read_file("saves/game1.sav"), read_file("saves/game0.sav"));
}

TEST_F(SavedGames, DebugSaveIsNamedDebuggeryAndLoadsBack) {
    const std::string before = snapshot(game->time);
    debug_savegame();
    // Ten characters are the nine letters and the newline, so the name has to fill the whole first
    // line.
    EXPECT_EQ(read_file(DEBUG_SAVE_PATH).substr(0, 10), "Debuggery\n");
    other_world();
    std::string why;
    ASSERT_TRUE(load_saved_game(DEBUG_SAVE_PATH, why)) << why;
    EXPECT_EQ(snapshot(loaded_time), before);
}

// ---------------------------------------------------------------------------
// Malformed files

// Replaces the first line that starts with `key` by `with` (empty: removes it).
std::string replace_line(std::string text, const std::string& key, const std::string& with) {
    // A key counts only at the start of a line: either at the very start of the text or right
    // after a newline. The first such line is taken, so "team " changes player 0's team and not a
    // later one's.
    size_t at = text.compare(0, key.size(), key) == 0 ? 0 : text.find("\n" + key);
    // A key that matches nothing gives a text unlike any save, so an outdated key shows up as a
    // refusal for the wrong reason rather than passing unnoticed.
    if (at == std::string::npos) return "(no line " + key + ")";
    // The search finds the newline before the key; one step on is the line itself, and the newline
    // stays in place.
    if (at > 0) ++at;
    const size_t end = text.find('\n', at);
    // A replacement leaves the line's own newline alone, while a removal takes one character more
    // so that no blank line remains. For a last line without a newline everything up to the end is
    // replaced.
    text.replace(at, end == std::string::npos ? std::string::npos : end - at + (with.empty() ? 1 : 0), with);
    return text;
}

// The n-th whitespace-separated word becomes `with`.
std::string replace_word(const std::string& text, int n, const std::string& with) {
    size_t at = 0;
    // Counts from 0: in a saved game word 0 is the name, 1 the width and 2 the height. Each pass
    // finds the start of a word and, unless it is the wanted one, moves to the blank or newline
    // behind it.
    for (int i = 0; i <= n; ++i) {
        at = text.find_first_not_of(" \n", at);
        if (i < n) at = text.find_first_of(" \n", at);
    }
    // The word must have a blank or newline after it. For the last word of a text end would be
    // npos, and substr would throw std::out_of_range.
    const size_t end = text.find_first_of(" \n", at);
    return text.substr(0, at) + with + text.substr(end);
}

// Word of tile (x, y), field f, in a 24-wide save.
int tile_word(int x, int y, int f) { return 3 + (y * 24 + x) * 5 + f; }

struct BadSave {
    const char* what;
    // Gets the text of a good save and returns the broken one, so a case states only its
    // difference and follows along when the good file changes.
    std::function<std::string(const std::string&)> change;
    const char* why;  // what the refusal must say
};

class MalformedSaves : public SavedGames, public ::testing::WithParamInterface<BadSave> {};

TEST_P(MalformedSaves, AreRefusedAndChangeNothing) {
    ASSERT_TRUE(write_saved_game(savegame_path(0), "Friday"));
    const std::string good = read_file("saves/game0.sav");
    const std::string bad = GetParam().change(good);
    // Guards against a change that did nothing: a good file would load, and the failure would look
    // like the reader's.
    ASSERT_NE(bad, good);
    write_file("saves/game0.sav", bad);
    other_world();
    gameoptions.reset();
    // Neither 0 nor the 600 in the file, so a refused load that had already stored its turn time
    // would be seen. The options are reset above for the same purpose, as they would otherwise
    // still equal the saved ones.
    loaded_time = 77;
    game->loaded_from_file = false;
    const std::string before = snapshot(loaded_time);
    std::string why;
    EXPECT_FALSE(load_saved_game(savegame_path(0), why));
    // Looks for a part of the message, so the reader may add to it, but a refusal for some other
    // reason fails the case.
    EXPECT_NE(why.find(GetParam().why), std::string::npos) << "refused because " << why;
    EXPECT_EQ(snapshot(loaded_time), before);
    EXPECT_FALSE(game->loaded_from_file);
}

// Keeps the given share of the file, rounded down to whole characters. The shares in the table
// must land in the section their case names, so a change to the saved world's size may move them.
std::string cut(const std::string& t, double part) { return t.substr(0, size_t(double(t.size()) * part)); }

// The first player's 2 units become 51, each with a block of its own on a
// free tile, so that only the count's bound is wrong.
std::string fifty_one_units(const std::string& t) {
    // One unit's block runs from its "unittype " line up to the next one. Player 0's infantry
    // comes first, so the copies carry no cargo.
    const size_t first = t.find("unittype ");
    const size_t second = t.find("unittype ", first + 1);
    const std::string block = t.substr(first, second - first);
    std::string added;
    // The 49 copies and the 2 real units make 51. Copies 0 to 23 fill row 10, 24 to 47 row 11, and
    // copy 48 stands on 0,12, all clear of the units at 1,1, 2,3 and 23,18.
    for (int i = 0; i < 49; ++i)
        added += replace_line(replace_line(block, "unittilex ", "unittilex " + std::to_string(i % 24)), "unittiley ",
                              "unittiley " + std::to_string(10 + i / 24));
    return replace_line(t.substr(0, first) + added + t.substr(first), "units 2", "units 51");
}

// Word numbers come from tile_word: tile 3,3 field 0 is 3 + (3 * 24 + 3) * 5 = 378. Keys with a
// value pick out a later line: "units 0" is the defeated player's count, and "unittilex 2" is the
// APC's place, moved onto the infantry at 1,1. With "units 3" the reader looks for a third block
// and meets the next player's "playing" instead.
INSTANTIATE_TEST_SUITE_P(
    Table, MalformedSaves,
    ::testing::Values(
        BadSave{"empty", [](const std::string&) { return std::string(); },
                "the file ends before the name"},
        BadSave{"cut in the tiles", [](const std::string& t) { return cut(t, 0.1); },
                "the file ends before a fire flag"},
        BadSave{"cut in the units", [](const std::string& t) { return cut(t, 0.8); },
                "the file ends before unit"},
        BadSave{"cut before the map name", [](const std::string& t) { return t.substr(0, t.rfind('\n')); },
                "the map name is missing"},
        BadSave{"too wide", [](const std::string& t) { return replace_line(t, "24", "51"); },
                "the width 51 is out of range"},
        BadSave{"too narrow", [](const std::string& t) { return replace_word(t, 1, "0"); },
                "the width 0 is out of range"},
        BadSave{"width no number", [](const std::string& t) { return replace_word(t, 1, "2x4"); },
                "the width \"2x4\" is no number"},
        BadSave{"huge number", [](const std::string& t) { return replace_word(t, 2, "99999999999999999999"); },
                "the height \"99999999999999999999\" is no number"},
        BadSave{"no tile set 5", [](const std::string& t) { return replace_word(t, tile_word(3, 3, 0), "501"); },
                "tile 501 is no tile"},
        BadSave{"no building 5", [](const std::string& t) { return replace_word(t, tile_word(3, 3, 0), "405"); },
                "tile 405 is no tile"},
        BadSave{"owner 4", [](const std::string& t) { return replace_word(t, tile_word(2, 3, 1), "4"); },
                "a tile owner 4 is out of range"},
        BadSave{"fire flag 2", [](const std::string& t) { return replace_word(t, tile_word(5, 5, 2), "2"); },
                "a fire flag 2 is out of range"},
        BadSave{"negative fire age", [](const std::string& t) { return replace_word(t, tile_word(5, 5, 3), "-1"); },
                "a fire age -1 is out of range"},
        BadSave{"derrick age past 16 bits",
                [](const std::string& t) { return replace_word(t, tile_word(7, 1, 4), "40000"); },
                "a derrick age 40000 is out of range"},
        BadSave{"wrong key word", [](const std::string& t) { return replace_line(t, "everplaying 1", "everplayin 1"); },
                "\"everplayin\" where \"everplaying\" belongs"},
        BadSave{"playing but never played",
                [](const std::string& t) { return replace_line(t, "everplaying 1", "everplaying 0"); },
                "a player plays who never played"},
        BadSave{"army 3", [](const std::string& t) { return replace_line(t, "number ", "number 3"); },
                "number 3 is out of range"},
        BadSave{"controller 4", [](const std::string& t) { return replace_line(t, "controller ", "controller 4"); },
                "controller 4 is out of range"},
        BadSave{"team 0", [](const std::string& t) { return replace_line(t, "team ", "team 0"); },
                "team 0 is out of range"},
        BadSave{"more units than blocks", [](const std::string& t) { return replace_line(t, "units 2", "units 3"); },
                "\"playing\" where \"unittype\" belongs"},
        BadSave{"51 units", fifty_one_units, "units 51 is out of range"},
        BadSave{"defeated with units", [](const std::string& t) { return replace_line(t, "units 0", "units 1"); },
                "a defeated player has units"},
        BadSave{"unknown unit type", [](const std::string& t) { return replace_line(t, "unittype ", "unittype 6"); },
                "unittype 6 is out of range"},
        BadSave{"unit off the map", [](const std::string& t) { return replace_line(t, "unittilex ", "unittilex 24"); },
                "unittilex 24 is out of range"},
        BadSave{"two units on a tile",
                [](const std::string& t) { return replace_line(replace_line(t, "unittilex 2", "unittilex 1"),
                                                               "unittiley 3", "unittiley 1"); },
                "two units stand on tile 1,1"},
        BadSave{"health nan", [](const std::string& t) { return replace_line(t, "unithealth ", "unithealth nan"); },
                "unithealth \"nan\" is out of range"},
        BadSave{"health 11", [](const std::string& t) { return replace_line(t, "unithealth ", "unithealth 11"); },
                "unithealth \"11\" is out of range"},
        BadSave{"health 0", [](const std::string& t) { return replace_line(t, "unithealth ", "unithealth 0"); },
                "a unit has no health"},
        BadSave{"ready 2", [](const std::string& t) { return replace_line(t, "unitready ", "unitready 2"); },
                "unitready 2 is out of range"},
        BadSave{"cargo in a unit that carries none",
                [](const std::string& t) { return replace_line(t, "unitload0loaded 0", "unitload0loaded 1"); },
                "unitload0 holds cargo the carrier can't take"},
        BadSave{"cargo of no type",
                [](const std::string& t) { return replace_line(t, "unitload1type 0", "unitload1type 9"); },
                "unitload1type 9 is out of range"},
        BadSave{"sub-cargo in cargo that carries none",
                [](const std::string& t) { return replace_line(t, "unitload1subloaded0 0", "unitload1subloaded0 1"); },
                "unitload1 sub-cargo 0 can't be carried"},
        BadSave{"turn of nobody", [](const std::string& t) { return replace_line(t, "pturn ", "pturn 4"); },
                "pturn 4 is out of range"},
        BadSave{"turn of the defeated", [](const std::string& t) { return replace_line(t, "pturn ", "pturn 1"); },
                "the player whose turn it is doesn't play"},
        BadSave{"turn time past the limit", [](const std::string& t) { return replace_line(t, "600", "2001"); },
                "the turn time is out of range"},
        BadSave{"tech level 0", [](const std::string& t) { return replace_line(t, "2\n15\n", "0\n15\n"); },
                "the tech level 0 is out of range"},
        BadSave{"map name a path",
                [](const std::string& t) { return t.substr(0, t.rfind('\n') + 1) + "(3P) ../../etc/passwd"; },
                "the map name \"(3P) ../../etc/passwd\" is no map label"},
        BadSave{"map name without its label", [](const std::string& t) { return t.substr(0, t.rfind('\n') + 1) + "Duel"; },
                "the map name \"Duel\" is no map label"},
        BadSave{"name too long", [](const std::string& t) { return replace_line(t, "Friday", "Fridayfridayfriday"); },
                "the name is too long"},
        BadSave{"far too large", [](const std::string& t) { return t + std::string(5 << 20, ' '); },
                "is too large to be a saved game"}),
    [](const ::testing::TestParamInfo<BadSave>& i) {
        // Test names allow no blanks or signs, so "cut in the tiles" becomes "cut_in_the_tiles";
        // the texts must stay distinct after that.
        std::string n = i.param.what;
        for (char& c : n)
            if (!isalnum(static_cast<unsigned char>(c))) c = '_';
        return n;
    });

// ---------------------------------------------------------------------------
// Failed and interrupted saves

TEST_F(SavedGames, AFailedSaveSaysSoAndLeavesTheOldSlot) {
    ASSERT_TRUE(write_saved_game(savegame_path(4), "Old"));
    const std::string old = read_file("saves/game4.sav");
    std::filesystem::create_directories("saves/game4.sav.tmp");  // the temporary file can't be made
    EXPECT_FALSE(write_saved_game(savegame_path(4), "New"));
    // The slot is compared as a whole file, since an equal label alone would not show a damaged
    // body.
    EXPECT_EQ(read_file("saves/game4.sav"), old);
    EXPECT_NE(read_file("ostdebug.txt").find("Couldn't save the game to saves/game4.sav"), std::string::npos);
    // With the directory gone as well, the writer must report failure; it does not make the
    // directory itself.
    std::filesystem::remove_all("saves");
    EXPECT_FALSE(write_saved_game(savegame_path(4), "New"));
}

// A world its own reader would refuse (two units on one tile) is not saved:
// the slot and the debug save keep what they held, and the log says why.
TEST_F(SavedGames, AWorldTheReaderWouldRefuseIsNotSavedAndTheOldSlotStays) {
    ASSERT_TRUE(write_saved_game(savegame_path(4), "Old"));
    // The debug save gets good contents first, so that the refused debug_savegame() below has
    // something it could wrongly replace.
    ASSERT_TRUE(write_saved_game(DEBUG_SAVE_PATH, DEBUG_SAVE_NAME));
    const std::string old = read_file("saves/game4.sav"), old_debug = read_file(DEBUG_SAVE_PATH);
    player[2].create_unit(INFANTRY, 1, 1, 2);  // where player 0's infantry stands
    EXPECT_FALSE(write_saved_game(savegame_path(4), "New"));
    debug_savegame();
    EXPECT_EQ(read_file("saves/game4.sav"), old);
    EXPECT_EQ(read_file(DEBUG_SAVE_PATH), old_debug);
    // A refused save must leave no temporary file beside the slot either.
    EXPECT_FALSE(std::filesystem::exists("saves/game4.sav.tmp"));
    EXPECT_FALSE(std::filesystem::exists(std::string(DEBUG_SAVE_PATH) + ".tmp"));
    const std::string log = read_file("ostdebug.txt");
    // The reason after the second colon is worded as the reader words it for the same fault in a
    // file, so the log names the tile.
    EXPECT_NE(log.find("Couldn't save the game to saves/game4.sav: it would not load again: two units stand on tile 1,1"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find(std::string("Couldn't save the game to ") + DEBUG_SAVE_PATH), std::string::npos);
}

TEST_F(SavedGames, NamesThatWouldNotReadBackAreRefused) {
    // "Empty" is what an unused slot shows, so a save of that name would look like none. Blanks,
    // tabs and newlines would break the name line, and sixteen characters are one more than
    // allowed.
    for (const char* name : {"", "Empty", "two words", "tab\there", "sixteen_letters_", "line\n"})
        EXPECT_FALSE(write_saved_game(savegame_path(0), name)) << name;
    EXPECT_FALSE(std::filesystem::exists("saves/game0.sav"));
    // Fifteen characters are the longest name accepted. This also shows that the refusals above
    // were due to the names and not to the world.
    EXPECT_TRUE(write_saved_game(savegame_path(0), "fifteen_letters"));
}

// A save killed at any moment leaves the slot holding one whole game.
TEST_F(SavedGames, ASaveKilledWhileWritingLeavesTheOldSlotReadable) {
    ASSERT_TRUE(write_saved_game(savegame_path(2), "Old"));
    for (int round = 0; round < 12; ++round) {
        const pid_t child = fork();
        // Must stop here if fork fails: the pid would be -1, and kill with -1 signals every
        // process this one is allowed to signal.
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The loop has no end, so the child never returns into the test runner and only the
            // kill below stops it. Two names in turn keep the slot changing between rounds.
            for (int n = 0;; ++n) write_saved_game(savegame_path(2), n % 2 ? "Odd" : "Even");
        }
        // Multiplication and remainder go left to right, so the delay is 3 + (7 * round) % 23: 3,
        // 10, 17, 24, 8 and so on. The twelve rounds all differ and lie between 3 and 24
        // milliseconds, which spreads the kills over different moments of a write.
        std::this_thread::sleep_for(std::chrono::milliseconds(3 + 7 * round % 23));
        kill(child, SIGKILL);
        // Waits until the child is really gone, so nothing writes to the slot while it is read,
        // and no dead process is left behind.
        waitpid(child, nullptr, 0);
        _savedgame s;
        std::string why;
        // The slot may hold Old, Even or Odd, depending on how far the child came; what counts is
        // that the reader accepts it as whole.
        ASSERT_TRUE(read_saved_game(savegame_path(2), s, why)) << "round " << round << ": " << why;
    }
}

// ---------------------------------------------------------------------------
// The save menu

class SaveMenu : public SavedGames {
protected:
    // The menu's result is 1 while it stays open and 0 once it has closed, whether by a save or by
    // a cancel.
    int tick() { return do_savemenu(); }
};

TEST_F(SaveMenu, SlotTakesTheTypedNameAndCloses) {
    ASSERT_TRUE(write_saved_game(savegame_path(1), "Before"));
    mouse_at(320, 245, 0);
    // A first tick with the pointer away from the slots opens and draws the menu, so the labels
    // can be checked before something is clicked.
    EXPECT_EQ(tick(), 1);
    EXPECT_TRUE(shows("Before"));
    EXPECT_TRUE(shows("Empty"));
    // Slot 1 offers its old name; Backspace six times and a new one.
    for (int i = 0; i < 6; ++i) input::push_key(KEY_BACKSPACE, 8);
    // All keys are queued before the click because the name is asked for and answered within the
    // click's own ticks; there is no later point at which to type.
    for (char c : std::string("Later")) input::push_key(KEY_A, c);
    input::push_key(KEY_ENTER, 13);
    // The slots are 25 pixels apart: slot 0 is clicked at 150 and slot 1 at 175. The first tick of
    // the click still reports an open menu, the second the finished save.
    EXPECT_EQ(click(300, 175, [&] { return tick(); }), (std::vector<int>{1, 0}));
    EXPECT_EQ(slot_label(1), "Later");
}

TEST_F(SaveMenu, EmptyIsNoNameAndCancelKeepsTheSlot) {
    mouse_at(320, 245, 0);
    tick();
    // Enter on "Empty" is refused, and the prompt stays up for another try. The stored label is
    // "Real" and not "EmptyReal", so the refused text must have been dropped.
    for (char c : std::string("Empty")) input::push_key(KEY_A, c);
    input::push_key(KEY_ENTER, 13);
    for (char c : std::string("Real")) input::push_key(KEY_A, c);
    input::push_key(KEY_ENTER, 13);
    EXPECT_EQ(click(300, 150, [&] { return tick(); }).back(), 0);
    EXPECT_EQ(slot_label(0), "Real");

    mouse_at(320, 245, 0);
    tick();
    // Escape leaves the name prompt without a save. The menu still closes with 0, so the label is
    // what tells a cancel from a save.
    input::push_key(KEY_ESC, 27);
    EXPECT_EQ(click(300, 150, [&] { return tick(); }).back(), 0);
    EXPECT_EQ(slot_label(0), "Real");
}

TEST_F(SaveMenu, AFailedSaveKeepsTheMenuOpenAndSaysSo) {
    // Without the directory the temporary file can't be created, which makes the write fail after
    // a valid name was typed.
    std::filesystem::remove_all("saves");
    mouse_at(320, 245, 0);
    tick();
    for (char c : std::string("Lost")) input::push_key(KEY_A, c);
    input::push_key(KEY_ENTER, 13);
    EXPECT_EQ(click(300, 150, [&] { return tick(); }).back(), 1);
    // The message is looked for on a fresh tick after the click, with the pointer moved off the
    // slot.
    mouse_at(320, 245, 0);
    EXPECT_EQ(tick(), 1);
    EXPECT_TRUE(shows("The game could not be saved!"));
    EXPECT_EQ(click(300, 395, [&] { return tick(); }).back(), 0);  // Cancel
}

TEST_F(SaveMenu, AGameThatWouldNotLoadAgainIsNotSavedAndTheMenuSaysSo) {
    ASSERT_TRUE(write_saved_game(savegame_path(0), "Before"));
    // Player 0's infantry already stands on 1,1, so the writer's check refuses this world although
    // the disk and the typed name are fine.
    player[2].create_unit(INFANTRY, 1, 1, 2);  // two units on one tile
    mouse_at(320, 245, 0);
    tick();
    // Six Backspaces clear the offered "Before", so the new name is valid and can't be the cause
    // of the failure.
    for (int i = 0; i < 6; ++i) input::push_key(KEY_BACKSPACE, 8);
    for (char c : std::string("After")) input::push_key(KEY_A, c);
    input::push_key(KEY_ENTER, 13);
    EXPECT_EQ(click(300, 150, [&] { return tick(); }).back(), 1) << "the menu stays open";
    mouse_at(320, 245, 0);
    EXPECT_EQ(tick(), 1);
    EXPECT_TRUE(shows("The game could not be saved!"));
    EXPECT_EQ(slot_label(0), "Before");
}

// ---------------------------------------------------------------------------
// The load-game screen

class LoadScreen : public SavedGames {
protected:
    // MENU_LOAD means the screen stays open, and 1 that a game was loaded and play goes on.
    int tick() { return do_gameload(); }
    void TearDown() override {
        // Leave the screen so that the next test builds it afresh.
        if (do_gameload() == MENU_LOAD) click(20, 580, [] { return do_gameload(); });
        // Comes last, because the screen above is still run and clicked with what the base
        // fixtures provide.
        SavedGames::TearDown();
    }
};

TEST_F(LoadScreen, ChosenSlotContinuesTheGame) {
    const std::string before = snapshot(game->time);
    ASSERT_TRUE(write_saved_game(savegame_path(2), "Friday"));
    other_world();
    mouse_at(799, 599, 0);
    EXPECT_EQ(tick(), MENU_LOAD);
    EXPECT_TRUE(shows("Friday"));
    // Load slots are 40 pixels apart from 90 on, so slot 2 is at 90 + 2 * 40 = 170.
    EXPECT_EQ(click(300, 170, [&] { return tick(); }), (std::vector<int>{MENU_LOAD, 1}));
    EXPECT_EQ(snapshot(loaded_time), before);
}

TEST_F(LoadScreen, EmptySlotsCanNotBeChosen) {
    mouse_at(799, 599, 0);
    tick();
    // Both ticks of the click report an open screen: a slot without a file does not react at all.
    EXPECT_EQ(click(300, 90, [&] { return tick(); }), (std::vector<int>{MENU_LOAD, MENU_LOAD}));
}

TEST_F(LoadScreen, ABadFileLeavesScreenAndWorldWithAMessage) {
    // The width and height are in range, but the first tile has three of its five words, so the
    // reader fails only after it has begun to take in the map.
    write_file("saves/game0.sav", "Broken\n20\n18\n1 2 3\n");
    other_world();
    mouse_at(799, 599, 0);
    tick();  // the screen starts from the default options
    // Has to follow the first tick, which resets the options; taken earlier, it would differ from
    // the later snapshot without any load being at fault.
    const std::string before = snapshot(loaded_time);
    EXPECT_EQ(click(300, 90, [&] { return tick(); }).back(), MENU_LOAD);
    EXPECT_TRUE(shows("That saved game can't be loaded."));
    EXPECT_EQ(snapshot(loaded_time), before);
    EXPECT_NE(read_file("ostdebug.txt").find("Couldn't load saves/game0.sav"), std::string::npos);
}

TEST_F(LoadScreen, DeleteAsksFirst) {
    ASSERT_TRUE(write_saved_game(savegame_path(0), "Keepme"));
    mouse_at(799, 599, 0);
    tick();
    click(460, 90, [&] { return tick(); });  // Delete of slot 0
    // The question appears on the tick after the click, so one more is needed before its text can
    // be checked.
    tick();
    EXPECT_TRUE(shows("Delete \"Keepme\"?"));
    click(460, 310, [&] { return tick(); });  // Keep it
    EXPECT_TRUE(std::filesystem::exists("saves/game0.sav"));
    // Asked a second time after Keep, which shows that keeping the file leaves the screen able to
    // delete it later.
    click(460, 90, [&] { return tick(); });
    click(330, 310, [&] { return tick(); });  // Delete it
    EXPECT_FALSE(std::filesystem::exists("saves/game0.sav"));
    mouse_at(799, 599, 0);
    tick();
    EXPECT_TRUE(shows("Empty"));
    // Together with the label "Empty" this shows that the screen reads the slots again after a
    // delete instead of showing the old name.
    EXPECT_FALSE(shows("Keepme"));
}

TEST_F(LoadScreen, ZLoadsTheDebugSaveAndWithoutOneNothingHappens) {
    mouse_at(799, 599, 0);
    // The key is held rather than pressed once, so it acts on both ticks below: the first finds no
    // debug save and stays silent, the second loads it without a click.
    input::set_key(KEY_Z, true);
    EXPECT_EQ(tick(), MENU_LOAD);
    EXPECT_FALSE(shows("That saved game can't be loaded."));
    debug_savegame();
    EXPECT_EQ(tick(), 1);
    // Released before the test ends, as TearDown runs the screen once more and a held Z would load
    // the debug save again.
    input::set_key(KEY_Z, false);
    EXPECT_EQ(worldmap.get_name(), "(3P) Duel");
}

}  // namespace
}  // namespace menustest
