// The lobby's data: tags, one listed game's wire form, the "LOBD" answer
// applied to the lists, and the host's "GUPD" listing over loopback.
#include "net/netlobby.h"

#include <functional>

#include "engine_util.h"
#include "listen_util.h"
#include "net_fixture.h"

namespace nettest {
namespace {

// The two lists are globals outside net, so the base fixture does not empty them. They are cleared
// on both sides of a test to keep games and names from leaking into the next one. The helpers
// build the parts of an answer in the order they are read: the count of games, one full or keep
// entry for each, then optionally the player names.
class Lobby : public NetWorld {
protected:
    void SetUp() override {
        NetWorld::SetUp();
        clear_gamelist();
        playerlist.clear();
    }
    void TearDown() override {
        clear_gamelist();
        playerlist.clear();
        NetWorld::TearDown();
    }

    // One game's wire form as a server writes it.
    static CvBytes wire(int players, int maxplayers, int w, int h, const std::string& name,
                        const std::string& mapname = "(2P) Duel", const std::string& address = "10.0.0.7") {
        CvBytes b;
        // The form is four bytes for players, maximum, width and height, then w * h tile sets, w *
        // h tile numbers, and three strings, each behind its length byte.
        for (int v : {players, maxplayers, w, h}) b.appendByte(uint8_t(v));
        for (int i = 0; i < 2 * w * h; ++i) b.appendByte(uint8_t(i % 7));
        for (const std::string* s : {&name, &mapname, &address}) {
            b.appendByte(uint8_t(s->size()));
            b.appendString(*s);
        }
        return b;
    }
    // Marker 1 announces a game sent in full.
    static void full(CvBytes& body, const CvBytes& game) {
        body.appendByte(1);
        body.append(game);
    }
    // Marker 0 carries a name only and refers to a game the receiver already holds.
    static void keep(CvBytes& body, const std::string& name) {
        body.appendByte(0);
        body.appendByte(uint8_t(name.size()));
        body.appendString(name);
    }
    static void names(CvBytes& body, const std::vector<std::string>& list) {
        body.appendVariable(uint16_t(list.size()));
        for (const std::string& n : list) {
            body.appendByte(uint8_t(n.size()));
            body.appendString(n);
        }
    }
    static CvBytes count(int n) {
        CvBytes b;
        b.appendVariable(uint16_t(n));
        return b;
    }
    static std::vector<std::string> listed() {
        std::vector<std::string> out;
        for (const listedgame* g : gamelist) out.push_back(g->name);
        return out;
    }
    // The list is filled through get_lobby_data itself, so the held games are made the way real
    // ones are. There is no player part, so playerlist is left alone.
    static void hold(std::initializer_list<const char*> list) {
        CvBytes body = count(int(list.size()));
        for (const char* n : list) full(body, wire(1, 2, 3, 2, n));
        get_lobby_data(body);
        ASSERT_EQ(gamelist.size(), list.size());
    }
};

TEST_F(Lobby, TagsGoOnEitherEndAndAShortMessageHasNone) {
    CvBytes b;
    b.appendString("body");
    addID(b, "TAIL");
    prependID(b, "LOBD");
    EXPECT_EQ(b.getAsString(), "LOBDbodyTAIL");
    // getID takes the four bytes it returns off the front, so a second call would eat into the
    // body.
    EXPECT_EQ(getID(b), "LOBD");
    EXPECT_EQ(b.getAsString(), "bodyTAIL");
    CvBytes shortone;
    shortone.appendString("ABC");
    EXPECT_EQ(getID(shortone), "AAAA");
    EXPECT_EQ(shortone.size(), 3u) << "the bytes are left";
}

TEST_F(Lobby, AGameReadsBackWhatItWrote) {
    CvBytes in = wire(3, 4, 50, 50, "Bo's game");
    in.appendString("next");
    listedgame g;
    ASSERT_TRUE(g.get_from(in));
    EXPECT_EQ(in.getAsString(), "next") << "only its own bytes are taken";
    EXPECT_EQ(g.players, 3);
    EXPECT_EQ(g.maxplayers, 4);
    EXPECT_EQ(g.get_name(), "Bo's game");
    EXPECT_EQ(g.mapname, "(2P) Duel");
    EXPECT_EQ(g.get_address(), "10.0.0.7");
    EXPECT_EQ(g.preview.l, 50u);
    EXPECT_EQ(g.preview.data_set[1], 1);
    // The numbers follow the 50 * 50 = 2500 sets, so the first number is pattern byte 2500, and
    // 2500 % 7 is 1.
    EXPECT_EQ(g.preview.data_num[0], 2500 % 7);
    CvBytes out;
    g.append_to(out);
    EXPECT_EQ(out.getAsString(), wire(3, 4, 50, 50, "Bo's game").getAsString());
}

TEST_F(Lobby, AGameOutOfRangeOrCutShortIsRefused) {
    struct Case {
        const char* what;
        CvBytes bytes;
    };
    CvBytes cut_tiles = wire(1, 2, 5, 5, "g");
    CvBytes tiles_only;
    // A 5x5 map has 2 * 25 = 50 tile bytes after the four header bytes; this stops one short, at
    // 53.
    tiles_only.append(cut_tiles, 0, 4 + 50 - 1);
    CvBytes cut_name;
    cut_name.append(cut_tiles, 0, 4 + 50 + 1);  // the name's length byte, not its character
    CvBytes no_address;
    // The address is the last string: one length byte and eight characters, so dropping 9 bytes
    // removes it whole and leaves the map name complete.
    no_address.append(cut_tiles, 0, int(cut_tiles.size()) - 9);
    const Case cases[] = {
        {"players 5", wire(5, 4, 3, 3, "g")},     {"maxplayers 5", wire(1, 5, 3, 3, "g")},
        {"mapw 0", wire(1, 2, 0, 3, "g")},        {"mapw 51", wire(1, 2, 51, 3, "g")},
        {"maph 0", wire(1, 2, 3, 0, "g")},        {"maph 51", wire(1, 2, 3, 51, "g")},
        {"three bytes", bytes({1, 2, 3})},        {"tiles cut", tiles_only},
        {"name cut", cut_name},                   {"address missing", no_address},
    };
    for (const Case& c : cases) {
        // get_from takes bytes off its argument, and the table is const, so each case is read from
        // a copy.
        CvBytes b = c.bytes;
        listedgame g;
        EXPECT_FALSE(g.get_from(b)) << c.what;
    }
}

TEST_F(Lobby, LongStringsAreCutAtWhatTheirLengthByteSays) {
    listedgame g;
    const signed char tiles[1] = {0};
    // One length byte can say 255 at most. Writing 300 into it would give 300 - 256 = 44, and the
    // other 256 characters would be read as the strings that follow.
    g.update(1, 2, std::string(300, 'n'), "(2P) Duel", 1, 1, tiles, tiles);
    CvBytes out;
    g.append_to(out);
    listedgame back;
    ASSERT_TRUE(back.get_from(out));
    EXPECT_EQ(back.name, std::string(255, 'n'));
    EXPECT_EQ(back.mapname, "(2P) Duel");
    EXPECT_EQ(back.address, "127.0.0.1");
    EXPECT_EQ(out.size(), 0u);
}

TEST_F(Lobby, AnAnswerReplacesTheListsInItsOrder) {
    playerlist = {"Old"};
    hold({"a", "b"});
    // The count covers entries, not games that end up listed: the third one is dropped and still
    // has to be counted. Game "a" is not mentioned in the answer and so leaves the list.
    CvBytes body = count(3);
    full(body, wire(2, 2, 4, 4, "c"));
    keep(body, "b");
    full(body, bytes({9, 2, 1, 1}));  // dropped; reading goes on after its four bytes
    names(body, {"Ann", "Bo"});
    get_lobby_data(body);
    EXPECT_EQ(listed(), (std::vector<std::string>{"c", "b"}));
    EXPECT_EQ(playerlist, (std::vector<std::string>{"Ann", "Bo"}));
}

TEST_F(Lobby, EdgesOfTheAnswer) {
    struct Case {
        const char* what;
        // These games are listed before the answer that fill writes is applied; games and players
        // are what the two lists must hold afterwards.
        std::vector<const char*> held;
        std::function<void(CvBytes&)> fill;
        std::vector<std::string> games;
        std::vector<std::string> players;
    };
    // The player part needs a two-byte count, so an answer that ends before it leaves the old
    // names standing, while a count of 0 games does empty the game list.
    const Case cases[] = {
        {"no games, no player part: games go, players stay", {"a"}, [](CvBytes& b) { b = count(0); }, {}, {"Old"}},
        {"one byte is no player part", {"a"}, [](CvBytes& b) { b = count(0); b.appendByte(0); }, {}, {"Old"}},
        {"a keep marker for a game not held", {"a"}, [](CvBytes& b) { b = count(1); keep(b, "zz"); }, {}, {"Old"}},
        {"duplicates are kept in turn", {"d", "x", "d"},
         [](CvBytes& b) { b = count(2); keep(b, "d"); keep(b, "d"); }, {"d", "d"}, {"Old"}},
        {"a cut keep marker ends the games", {"a", "b"},
         [](CvBytes& b) { b = count(3); keep(b, "a"); b.appendByte(0); b.appendByte(9); b.appendString("b"); },
         {"a"}, {"Old"}},
        {"fewer entries than counted", {"a"}, [](CvBytes& b) { b = count(40); keep(b, "a"); }, {"a"}, {"Old"}},
        {"a cut name ends the players", {},
         [](CvBytes& b) {
             b = count(0);
             names(b, {"Ann"});
             // Bytes 0 and 1 are the count of games and bytes 2 and 3 the count of names. The next
             // name then claims 20 characters and has two, so only "Ann" is kept.
             b.setByte(3, 3);  // counts three
             b.appendByte(20);
             b.appendString("Bo");
         },
         {}, {"Ann"}},
        {"too short for a count", {"a"}, [](CvBytes& b) { b = bytes({0}); }, {"a"}, {"Old"}},
    };
    for (const Case& c : cases) {
        clear_gamelist();
        CvBytes held = count(int(c.held.size()));
        for (const char* n : c.held) full(held, wire(1, 2, 2, 2, n));
        get_lobby_data(held);
        // Only the case with the duplicates holds three games. Its last "d" is remembered by
        // address, because the names alone cannot tell the two apart.
        listedgame* second_d = c.held.size() == 3 ? gamelist[2] : nullptr;
        playerlist = {"Old"};
        CvBytes body;
        c.fill(body);
        get_lobby_data(body);
        EXPECT_EQ(listed(), c.games) << c.what;
        EXPECT_EQ(playerlist, c.players) << c.what;
        if (second_d) {
            EXPECT_EQ(gamelist[1], second_d) << "the second marker moves the second game";
        }
    }
}

TEST_F(Lobby, TheRequestNamesEachHeldGameWithItsCrc) {
    hold({"a", "bb"});
    CvBytes req = held_games_request();
    // The checksum covers the game's whole wire form, so a change in its players or map shows even
    // when the name is the same.
    CvBytes a;
    gamelist[0]->append_to(a);
    CvBytes want = count(2);
    want.appendByte(1);
    want.appendString("a");
    want.appendVariable(a.crc32());
    // The count takes 2 bytes and the first entry 1 + 1 + 4, so the second entry begins at byte 8.
    EXPECT_EQ(req.getByte(8), 2) << "the second name's length";
    CvBytes head;
    head.append(req, 0, int(want.size()));
    EXPECT_EQ(head.getAsString(), want.getAsString());
    EXPECT_EQ(req.size(), want.size() + 1 + 2 + 4);
}

TEST_F(Lobby, AnImposedNameIsCutToWhatTheNameFieldsCarry) {
    struct Case {
        std::string body, name;
    };
    // Besides the length, the newline, the control byte and 0xff are dropped from a name, and an
    // empty one becomes "Default".
    const Case cases[] = {
        {"Ann2", "Ann2"},
        {std::string(300, 'z'), std::string(NETNAME_MAX, 'z')},
        {"Bo\n\x01\xff!", "Bo!"},
        {"", "Default"},
    };
    for (const Case& c : cases) {
        CvBytes b;
        b.appendString(c.body);
        EXPECT_EQ(imposed_name(b), c.name) << c.body;
    }
}

TEST_F(Lobby, TheHostListsItsMapAndSeatsOnTheLobbyConnection) {
    ASSERT_TRUE(init_networking());
    ASSERT_TRUE(net.init(true));
    netengine server;
    ASSERT_TRUE(server.initialize());
    const int port = listenOnFreePort(server);
    ASSERT_GT(port, 0);
    // The roles are turned round here: the test's engine plays the lobby server, and the host's
    // lobbyengine is the connecting side.
    Link link = connectEngines(server, *net.lobbyengine, port);
    ASSERT_GE(link.clientSlot, 0);
    net.lobbythread = link.clientSlot;

    worldmap.l = 3;
    worldmap.h = 2;
    worldmap.tile[2][1].set = 4;
    worldmap.tile[2][1].number = 2;
    numplayers = 4;
    // Two client entries and the host itself make the three players expected below.
    clients.resize(2);
    send_lobbydata("(4P) Cross");

    CvBytes msg;
    ASSERT_TRUE(waitMessage(server, link.serverSlot, msg));
    EXPECT_EQ(getID(msg), "GUPD");
    // The tag stays outside the compression, so getID has to take it off before the rest can be
    // inflated.
    ASSERT_TRUE(msg.decompress());
    listedgame g;
    ASSERT_TRUE(g.get_from(msg));
    EXPECT_EQ(g.players, 3);
    EXPECT_EQ(g.maxplayers, 4);
    EXPECT_EQ(g.name, "");
    EXPECT_EQ(g.mapname, "(4P) Cross");
    EXPECT_EQ(g.address, "127.0.0.1");
    EXPECT_EQ(g.mapw, 3);
    EXPECT_EQ(g.maph, 2);
    // The map is indexed by column and then row, the preview by y * width + x: tile (2, 1) on a
    // width of 3 is index 5.
    EXPECT_EQ(g.preview.data_set[1 * 3 + 2], 4) << "row-major";
    EXPECT_EQ(g.preview.data_num[1 * 3 + 2], 2);
}

}  // namespace
}  // namespace nettest
