// The host's and the client's set-up screens, tick by tick through the input
// facade, against peers that are real engines in this process on loopback.
// The screens use the game's fixed ports, so each test runs in a network
// namespace of its own (see CMakeLists.txt).
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>

#include "ai/ai_types.h"
#include "app/netscreens.h"
#include "app/netsetup_parts.h"
#include "core/fire.h"
#include "core/units.h"
#include "front_end.h"
#include "loopback.h"
#include "net/netcodec.h"
#include "net/netlobby.h"
#include "net/networkclient.h"
#include "net/networkhost.h"
#include "net/networking.h"
#include "shipped_content.h"

namespace menustest {
namespace {

// ---- Peers --------------------------------------------------------------

// One end of a game link and a chat link: a scripted client of the host
// screen, or a scripted host of the client screen.
struct Peer {
    netengine game, chat;
    int slot = -1, chatslot = -1;
    bool hosting = false;
    std::vector<CvBytes> got;  // the other side's messages, in order

    Peer() {
        for (netengine* e : {&game, &chat}) {
            e->setMaxConnections(NET_GAME_SLOTS);
            e->initialize();
        }
    }
    bool connect() {
        return game.connectToHost("127.0.0.1", NET_GAME_PORT) && chat.connectToHost("127.0.0.1", NET_CHAT_PORT);
    }
    bool listen() {
        hosting = true;
        return game.enableTCPListen(NET_GAME_PORT) && chat.enableTCPListen(NET_CHAT_PORT);
    }
    // Connecting or accepting; true once both links are up.
    bool poll() {
        int index = -1;
        if (!hosting) {
            if (slot < 0) slot = game.checkConnection(index);
            if (chatslot < 0) chatslot = chat.checkConnection(index);
        }
        for (int i = 0; hosting && i < NET_GAME_SLOTS; ++i) {
            if (game.acceptClient(i)) slot = i;
            if (chat.acceptClient(i)) chatslot = i;
        }
        if (slot >= 0) {
            CvBytes m;
            while (game.isConnected(slot) && game.getMessage(slot, m)) got.push_back(m);
        }
        return slot >= 0 && chatslot >= 0;
    }
    void send(CvBytes m) { game.sendTCP(slot, m); }
    void send_fields(int id, netway way, std::initializer_list<int> v) {
        CvBytes m;
        pack_fields(m, id, way, v);
        send(m);
    }
    void drop() {
        game.disconnectHost(slot);
        chat.disconnectHost(chatslot);
    }
    std::vector<int> ids() const {
        std::vector<int> out;
        for (const CvBytes& m : got) out.push_back(m.getByte(0));
        return out;
    }
    // The last message with that identifier, without it; empty when none came.
    CvBytes last(int id) const {
        for (auto m = got.rbegin(); m != got.rend(); ++m)
            if (m->getByte(0) == id) {
                CvBytes b = *m;
                b.removeFront(1);
                return b;
            }
        return CvBytes();
    }
    bool has(int id) const { return count(id) > 0; }
    int count(int id) const {
        int n = 0;
        for (int i : ids()) n += i == id;
        return n;
    }
};

netfields fields_of(int id, netway way, const CvBytes& body) {
    netfields f;
    std::string why;
    EXPECT_TRUE(read_fields(id, way, body, f, why)) << netid_name(id) << ": " << why;
    return f;
}

bool drawn_picture(int picture, int x, int y) {
    for (const drawthing& d : drawqueue)
        if (d.bmp && d.bmp == glb.bmp(picture) && d.x == x && d.y == y) return true;
    return false;
}

class NetSetup : public FrontEnd {
protected:
    void SetUp() override {
        FrontEnd::SetUp();
        net = _netstuff();
        clients.clear();
        global.netname = "Ann";
        ASSERT_TRUE(init_networking());
    }
    void TearDown() override {
        net = _netstuff();
        clients.clear();
        FrontEnd::TearDown();
    }

    // Ticks `screen` (one tick of the main loop each) and polls the peers
    // until `done` holds; false when it never did and neither a peer nor the
    // screen's list of clients saw anything new for 30 s (a busy machine may
    // be slow, never that quiet).
    template <class Screen>
    bool pump(Screen screen, std::vector<Peer*> peers, const std::function<bool()>& done, int* result = nullptr) {
        using clock = std::chrono::steady_clock;
        size_t seen = 0;
        clock::time_point last_news = clock::now();
        for (;;) {
            mouse_at(799, 599, 0);
            const int r = screen();
            if (result) *result = r;
            for (Peer* p : peers) p->poll();
            if (done()) return true;
            size_t now = clients.size();
            for (const Peer* p : peers) now += p->got.size();
            if (now != seen) {
                seen = now;
                last_news = clock::now();
            }
            if (clock::now() - last_news > std::chrono::seconds(30)) return false;
            usleep(2000);
        }
    }
};

// ---- The host's screen --------------------------------------------------

class HostScreen : public NetSetup {
protected:
    Peer* a = nullptr;
    Peer* b = nullptr;
    std::unique_ptr<Peer> pa, pb;

    void SetUp() override {
        NetSetup::SetUp();
        // The host reads its rules from the settings file.
        ASSERT_NO_FATAL_FAILURE(use_shipped_content(QV_SOURCE_DIR));
        std::filesystem::remove_all("maps");  // two maps of our own, rows 0 and 1 of the list
        write_file("maps/Duel.map", map_text(20, 18, 2, {{{1, 1}, 400}, {{18, 16}, 400}}, {{2, 2, INFANTRY, 0}}));
        write_file("maps/Trio.map", map_text(20, 18, 3, {{{1, 1}, 400}, {{18, 16}, 400}, {{9, 9}, 400}},
                                            {{2, 2, INFANTRY, 0}, {3, 2, TANK, 0}, {9, 8, TANK, 2}}));
        global.lastmap = "(3P) Trio";
        ASSERT_TRUE(net.init(true));
        ASSERT_TRUE(net.engine->enableTCPListen(NET_GAME_PORT));
        ASSERT_TRUE(net.chatengine->enableTCPListen(NET_CHAT_PORT));
        pa = std::make_unique<Peer>();
        pb = std::make_unique<Peer>();
        a = pa.get();
        b = pb.get();
        tick();
    }
    void TearDown() override {
        if (!left) mouse_tick(50, 585);  // Back, so that the next test sets the screen up again
        pa.reset();
        pb.reset();
        NetSetup::TearDown();
    }
    bool left = false;
    int tick() {
        const int r = net_hostgame();
        left = left || r != NET_HOST;
        return r;
    }
    bool pump_until(const std::function<bool()>& done, int* result = nullptr) {
        return pump([this] { return tick(); }, {a, b}, done, result);
    }
    // One more tick, so that the screen is read as the host draws it now, not
    // as it was drawn in the tick whose message the peer has just read.
    void redraw() {
        mouse_at(799, 599, 0);
        tick();
    }
    // A peer joins and, when named, sends its name; back once the host has it.
    void join(Peer& p, const std::string& name) {
        const size_t before = clients.size();
        ASSERT_TRUE(p.connect());
        ASSERT_TRUE(pump_until([&] { return p.poll() && clients.size() > before && p.has(NET_MAPDATA); }));
        if (name.empty()) return;
        CvBytes m;
        pack_client_playerdata(name, m);
        p.send(m);
        ASSERT_TRUE(pump_until([&] { return player[before + 1].name == name && p.has(NET_PLAYERDATA); }));
    }
    // Sends a request and waits for the announcement that answers it.
    void ask(Peer& p, int id, std::initializer_list<int> v, int answer) {
        const int had = p.count(answer);
        p.send_fields(id, NET_FROM_CLIENT, v);
        ASSERT_TRUE(pump_until([&] { return p.count(answer) > had; })) << netid_name(id);
    }
    void mouse_tick(int x, int y, int button = 1) { click(x, y, [this] { return tick(); }, button); }
    bool shows_part(const std::string& part) {
        for (const std::string& t : texts())
            if (t.find(part) != std::string::npos) return true;
        return false;
    }
    std::string map_sent(const Peer& p) {
        netmapdata m;
        std::string why;
        EXPECT_TRUE(read_mapdata(p.last(NET_MAPDATA), m, why)) << why;
        return m.name;
    }
    bool start_offered() {
        mouse_at(799, 599, 0);
        tick();
        return shows("Start!");
    }
};

TEST_F(HostScreen, ClientsJoinNameThemselvesAndAskForArmyTeamColourAndReady) {
    ASSERT_NO_FATAL_FAILURE(join(*a, ""));
    EXPECT_EQ(a->ids(), (std::vector<int>{NET_ASK_PLAYERDATA, NET_UNREADYALL, NET_INIDATA, NET_MENUDATA,
                                          NET_MAPCHANGE, NET_MAPDATA}))
        << "what a new client learns first, in order";
    netmapdata map;
    std::string why;
    ASSERT_TRUE(read_mapdata(a->last(NET_MAPDATA), map, why)) << why;
    EXPECT_EQ(map.name, "(3P) Trio");
    EXPECT_EQ(map.map.units.size(), 3u);
    redraw();
    EXPECT_TRUE(shows("Getting Player Data..."));

    CvBytes name;
    pack_client_playerdata("Bo", name);
    a->send(name);
    ASSERT_TRUE(pump_until([&] { return a->has(NET_PLAYERDATA); }));
    netplayertable t;
    ASSERT_TRUE(read_playertable(a->last(NET_PLAYERDATA), t, why)) << why;
    EXPECT_EQ(t.placement, 1);
    EXPECT_EQ(t.seat[0].name, "Ann");
    EXPECT_EQ(t.seat[0].controller, 2) << "the host plays at another machine for the client";
    EXPECT_EQ(t.seat[1].name, "Bo");
    redraw();
    EXPECT_FALSE(shows("Getting Player Data..."));

    ASSERT_NO_FATAL_FAILURE(join(*b, "Cy"));
    ASSERT_TRUE(read_playertable(b->last(NET_PLAYERDATA), t, why)) << why;
    EXPECT_EQ(t.placement, 2);
    EXPECT_EQ(t.seat[1].name, "Bo");

    // Requests name no seat: the host changes the one the connection holds.
    a->got.clear();
    b->got.clear();
    ASSERT_NO_FATAL_FAILURE(ask(*a, NET_CHARACTER, {3}, NET_PLAYERTINT));
    EXPECT_EQ(player[1].number, 1);
    // The same announcement reaches b over a connection of its own, which
    // need not have delivered it by the time a has its answer.
    ASSERT_TRUE(pump_until([&] { return b->has(NET_PLAYERTINT); }));
    EXPECT_EQ(b->ids(), (std::vector<int>{NET_UNREADYALL, NET_CHARACTER, NET_PLAYERTINT}));
    netfields f = fields_of(NET_CHARACTER, NET_FROM_HOST, b->last(NET_CHARACTER));
    EXPECT_EQ(f.v[0], 1);
    EXPECT_EQ(f.v[1], 1);
    ASSERT_NO_FATAL_FAILURE(ask(*a, NET_PLAYERTEAM, {3, 2}, NET_PLAYERTEAM));
    EXPECT_EQ(player[1].team, 3);
    const int tint = player[1].tintcolor;
    ASSERT_NO_FATAL_FAILURE(ask(*a, NET_CLIENT_TINTCYCLE, {}, NET_PLAYERTINT));
    EXPECT_NE(player[1].tintcolor, tint);
    EXPECT_EQ(player[1].tintcolor, player_color(1, 1));

    ASSERT_NO_FATAL_FAILURE(ask(*a, NET_CLIENTREADY, {1}, NET_CLIENTREADY));
    EXPECT_TRUE(clients[0].ready);
    mouse_at(799, 599, 0);
    tick();
    EXPECT_TRUE(drawn_picture(28, 275, 72 + 116)) << "the ready mark on seat 1";
    EXPECT_FALSE(shows("Start!")) << "seat 2 is not ready";
    ASSERT_NO_FATAL_FAILURE(ask(*b, NET_CLIENTREADY, {1}, NET_CLIENTREADY));
    EXPECT_TRUE(start_offered());

    // An option clears every ready flag before its value goes out.
    a->got.clear();
    mouse_tick(400, 415);
    ASSERT_TRUE(pump_until([&] { return a->has(NET_STARTINGCASH); }));
    const std::vector<int> got = a->ids();
    ASSERT_GE(got.size(), 2u);
    EXPECT_EQ(std::vector<int>(got.end() - 2, got.end()), (std::vector<int>{NET_UNREADYALL, NET_STARTINGCASH}));
    EXPECT_EQ(fields_of(NET_STARTINGCASH, NET_FROM_HOST, a->last(NET_STARTINGCASH)).v[0], 5);
    EXPECT_TRUE(shows("Starting Cash: 5000"));
    EXPECT_FALSE(clients[0].ready || clients[1].ready);
    EXPECT_FALSE(start_offered());
    mouse_tick(400, 499, 2);  // derrick lifetime 10 - 5
    ASSERT_TRUE(pump_until([&] { return a->has(NET_CASHTURNS); }));
    EXPECT_EQ(game->cashturns, 5);
    EXPECT_TRUE(shows("Derricks Last: 5 Turns"));
}

TEST_F(HostScreen, AComputerSeatCompletesTheMapAndStartHandsTheSeatsToTheGame) {
    ASSERT_NO_FATAL_FAILURE(join(*a, "Bo"));
    ASSERT_NO_FATAL_FAILURE(ask(*a, NET_CLIENTREADY, {1}, NET_CLIENTREADY));
    mouse_at(799, 599, 0);
    tick();
    EXPECT_TRUE(shows("Not enough players for this map."));
    EXPECT_FALSE(shows("Start!"));

    a->got.clear();
    mouse_tick(300, 218 + 116);  // "Toggle AI" of seat 2
    ASSERT_TRUE(pump_until([&] { return a->has(NET_PLAYERDATA); }));
    ASSERT_EQ(clients.size(), 2u);
    EXPECT_TRUE(clients[1].isai);
    netplayertable t;
    std::string why;
    ASSERT_TRUE(read_playertable(a->last(NET_PLAYERDATA), t, why)) << why;
    EXPECT_EQ(t.seat[2].name, "AI");
    EXPECT_EQ(t.seat[2].controller, 3) << "the host's computer player runs elsewhere for the client";
    EXPECT_TRUE(clients[0].ready) << "a computer seat leaves the ready flags alone";

    mouse_tick(84, 82, 2);  // the host's own army: back from the first to none
    ASSERT_TRUE(pump_until([&] { return player[0].number == -1 && a->has(NET_CHARACTER); }));
    ASSERT_NO_FATAL_FAILURE(ask(*a, NET_CLIENTREADY, {1}, NET_CLIENTREADY));
    ASSERT_TRUE(start_offered());

    a->got.clear();
    int result = 0;
    mouse_at(720, 580, 1);
    tick();
    mouse_at(720, 580, 0);
    result = tick();
    ASSERT_EQ(result, NET_PLAY);
    ASSERT_TRUE(pump([] { return NET_PLAY; }, {a}, [&] { return a->has(NET_GO); }));
    EXPECT_EQ(a->ids().back(), NET_GO);
    EXPECT_GE(player[0].number, 0) << "the seat without army was given one";
    EXPECT_EQ(fields_of(NET_CHARACTER, NET_FROM_HOST, a->last(NET_CHARACTER)).v[1], player[0].number);
    EXPECT_EQ(currentcharacter[0], character[size_t(player[0].number)]);

    EXPECT_EQ(player[0].controller, 0);
    EXPECT_EQ(player[1].controller, 2);
    EXPECT_EQ(player[2].controller, 1);
    for (int p = 0; p < 4; ++p) EXPECT_EQ(player[p].playing, p < 3) << p;
    EXPECT_EQ(net.address[1], "127.0.0.1");
    EXPECT_TRUE(net.server);
    EXPECT_EQ(net.hostnum, 0);
    EXPECT_EQ(gameoptions.time, -999) << "a network game has no turn limit";
    EXPECT_EQ(global.lastmap, "(3P) Trio");
    EXPECT_TRUE(game->game_just_started);
    EXPECT_FALSE(game->loaded_from_file);
    EXPECT_TRUE(boom.empty()) << "no explosion of the units the map changes cleared";
    // The starting units carry the armies their seats start with.
    for (const _unit& u : player[0].unit)
        if (u.exists == 1) {
            EXPECT_EQ(u.price, unit_price(u.type, player[0].number));
        }

    // Nobody can join any more.
    Peer late;
    ASSERT_TRUE(late.game.connectToHost("127.0.0.1", NET_GAME_PORT));
    int index = -1, r = -1;
    loopback::eventually([&] { return (r = late.game.checkConnection(index)) != -1; });
    EXPECT_LT(r, -1);
}

TEST_F(HostScreen, ALeavingClientsSeatGoesAndAKickedOneFollows) {
    ASSERT_NO_FATAL_FAILURE(join(*a, "Bo"));
    ASSERT_NO_FATAL_FAILURE(join(*b, "Cy"));
    const int bslot = net.clientthread[1];
    b->got.clear();
    a->drop();
    ASSERT_TRUE(pump_until([&] { return clients.size() == 1 && b->has(NET_PLAYERDATA); }));
    EXPECT_EQ(b->ids(), (std::vector<int>{NET_PLAYER_UPDATE, NET_UNREADYALL, NET_PLAYERDATA}));
    netplayertable t;
    std::string why;
    ASSERT_TRUE(read_playertable(b->last(NET_PLAYERDATA), t, why)) << why;
    EXPECT_EQ(t.placement, 1) << "the later client moves up a seat";
    EXPECT_EQ(t.seat[1].name, "Cy");
    EXPECT_FALSE(t.seat[2].taken);
    EXPECT_EQ(player[1].name, "Cy");
    EXPECT_EQ(net.clientthread[0], bslot);
    EXPECT_EQ(net.clientthread[1], -1);
    mouse_at(799, 599, 0);
    tick();  // the chat box is drawn before the connections are looked at
    EXPECT_TRUE(shows_part("Player Bo has left the game (Player 2 disconnected)"));

    mouse_tick(300, 218);  // "Kick!" of seat 1
    ASSERT_TRUE(pump_until([&] { return clients.empty() && !b->game.isConnected(b->slot); }));
    EXPECT_TRUE(shows_part("Cy has been shown the door (Player 2 kicked)"));
    EXPECT_FALSE(player[1].playing);
}

// A chat connection speaks for the client whose game connection has its slot
// and address: one from another address is closed at once, one without a game
// connection once its game connection had its time to come.
TEST_F(HostScreen, AChatConnectionUnpairedWithItsClientsGameConnectionIsClosed) {
    join(*a, "Bo");
    ASSERT_TRUE(b->game.connectToHost("127.0.0.1", NET_GAME_PORT));
    ASSERT_TRUE(pump_until([&] { return clients.size() == 2; }));
    net.address[2] = "10.9.9.9";  // as if its game connection had come from there
    ASSERT_TRUE(b->chat.connectToHost("127.0.0.1", NET_CHAT_PORT));
    b->chatslot = -1;  // under way: a slot once made, -3 when the host closed it first
    EXPECT_TRUE(pump_until([&] { return b->chatslot < -1 || (b->chatslot >= 0 && !b->chat.isConnected(b->chatslot)); }))
        << "chat from another address";
    for (int j = 0; j < NET_GAME_SLOTS; ++j)
        EXPECT_EQ(net.chatengine->isConnected(j), j == a->chatslot) << "the host's chat slot " << j;

    Peer x;  // chat alone
    ASSERT_TRUE(x.chat.connectToHost("127.0.0.1", NET_CHAT_PORT));
    int index = -1;
    ASSERT_TRUE(pump_until([&] { return (x.chatslot = std::max(-1, x.chat.checkConnection(index))) >= 0; }));
    EXPECT_TRUE(pump_until([&] { return !x.chat.isConnected(x.chatslot); })) << "chat without a game connection";
    EXPECT_TRUE(a->chat.isConnected(a->chatslot)) << "the paired one stays";
}

TEST_F(HostScreen, ComputerSeatsCountAgainstTheThreeSoAFurtherClientIsTurnedAway) {
    mouse_tick(300, 218);        // "Toggle AI" of seat 1
    mouse_tick(300, 218 + 116);  // and of seat 2
    ASSERT_EQ(clients.size(), 2u);
    ASSERT_NO_FATAL_FAILURE(join(*a, "Bo"));
    ASSERT_TRUE(b->connect());
    // Closed at once: during the handshake or right after it.
    ASSERT_TRUE(pump_until([&] { return b->slot < -1 || (b->slot >= 0 && !b->game.isConnected(b->slot)); }));
    EXPECT_FALSE(b->has(NET_ASK_PLAYERDATA)) << "nothing is sent to it";
    EXPECT_EQ(clients.size(), 3u);
    EXPECT_EQ(player[3].name, "Bo");
    EXPECT_TRUE(a->game.isConnected(a->slot));

    // Toggle AI on the first computer seat removes it; the others move up.
    mouse_tick(300, 218);
    ASSERT_EQ(clients.size(), 2u);
    EXPECT_TRUE(clients[0].isai);
    EXPECT_EQ(player[2].name, "Bo");
}

TEST_F(HostScreen, TheMapListOpenHoldsOptionsAndStartBackAndOnlyOkChangesTheClientsMap) {
    ASSERT_NO_FATAL_FAILURE(join(*a, "Bo"));
    ASSERT_NO_FATAL_FAILURE(ask(*a, NET_CLIENTREADY, {1}, NET_CLIENTREADY));
    mouse_tick(400, 549);  // "Change map"
    mouse_tick(400, 416);  // row 0: (2P) Duel
    mouse_at(799, 599, 0);
    tick();
    EXPECT_EQ(worldmap.get_name(), "(2P) Duel") << "the host sees the map it points at";
    EXPECT_FALSE(shows_part("Starting Cash"));
    EXPECT_FALSE(shows("Start!"));

    // A client that joins meanwhile is sent the map in the world.
    ASSERT_NO_FATAL_FAILURE(join(*b, "Cy"));
    EXPECT_EQ(map_sent(*b), "(2P) Duel");
    a->got.clear();
    b->got.clear();
    mouse_tick(478, 588);  // Cancel
    ASSERT_TRUE(pump_until([&] { return b->has(NET_MAPDATA) && a->has(NET_MAPDATA); }));
    EXPECT_EQ(worldmap.get_name(), "(3P) Trio");
    EXPECT_EQ(map_sent(*b), "(3P) Trio") << "Cancel takes the shown map back from whoever was sent it";
    EXPECT_EQ(b->ids(), (std::vector<int>{NET_UNREADYALL, NET_MAPDATA}));

    ASSERT_NO_FATAL_FAILURE(ask(*a, NET_CLIENTREADY, {1}, NET_CLIENTREADY));
    a->got.clear();
    mouse_tick(400, 549);
    mouse_tick(400, 416);
    mouse_tick(388, 588);  // OK
    ASSERT_TRUE(pump_until([&] { return a->has(NET_MAPDATA); }));
    EXPECT_EQ(a->ids(), (std::vector<int>{NET_UNREADYALL, NET_MAPDATA})) << "no NET_MAPCHANGE before a broadcast map";
    EXPECT_EQ(map_sent(*a), "(2P) Duel");
    EXPECT_FALSE(clients[0].ready || clients[0].maploaded);
    EXPECT_EQ(global.lastmap, "(3P) Trio") << "kept until a game starts";
    EXPECT_TRUE(shows("Too many players for this map."));
}

TEST_F(HostScreen, TheGameIsListedOnTheLobbyServerUntilTheHostLeavesIt) {
    mouse_at(799, 599, 0);
    tick();
    EXPECT_TRUE(shows("Error: Lost connection to server, your game won't be listed!"));
    netengine lobby;
    ASSERT_TRUE(lobby.initialize());
    ASSERT_TRUE(lobby.enableTCPListen(NET_LOBBY_PORT));
    ASSERT_TRUE(net.lobbyengine->connectToHost("127.0.0.1", NET_LOBBY_PORT));
    int index = -1, slot = -1;
    ASSERT_TRUE(loopback::eventually([&] {
        if (net.lobbythread < 0) net.lobbythread = net.lobbyengine->checkConnection(index);
        for (int i = 0; i < lobby.getMaxConnections(); ++i)
            if (lobby.acceptClient(i)) slot = i;
        return net.lobbythread >= 0 && slot >= 0;
    }));
    std::vector<std::string> tags;
    ASSERT_TRUE(pump_until([&] {
        CvBytes m;
        if (lobby.getMessage(slot, m)) tags.push_back(getID(m));
        return !tags.empty();
    }));
    EXPECT_EQ(tags, (std::vector<std::string>{"GUPD"}));
    CvBytes eprt;
    addID(eprt, "EPRT");
    lobby.sendTCP(slot, eprt);
    ASSERT_TRUE(pump_until([&] { return shows_part("make sure those ports are forwarded"); }));
    EXPECT_FALSE(shows_part("Lost connection to server"));

    mouse_tick(50, 585);  // Back leaves the lobby too
    EXPECT_TRUE(loopback::eventually([&] { return !lobby.isConnected(slot); }));
}

// ---- The client's screen ------------------------------------------------

class ClientScreen : public NetSetup {
protected:
    std::unique_ptr<Peer> host;

    void SetUp() override {
        NetSetup::SetUp();
        host = std::make_unique<Peer>();
        ASSERT_TRUE(host->listen());
        ASSERT_TRUE(net.init(false));
        ASSERT_TRUE(net.engine->connectToHost("127.0.0.1", NET_GAME_PORT));
        ASSERT_TRUE(net.chatengine->connectToHost("127.0.0.1", NET_CHAT_PORT));
        int index = -1;
        ASSERT_TRUE(loopback::eventually([&] {
            if (net.thread < 0) net.thread = net.engine->checkConnection(index);
            if (net.chatthread < 0) net.chatthread = net.chatengine->checkConnection(index);
            host->poll();
            return net.thread >= 0 && net.chatthread >= 0 && host->poll();
        }));
        // The host's rules and map, as the client's world will hold them.
        std::filesystem::create_directories("maps");
        write_file("maps/Trio.map", map_text(20, 18, 3, {{{1, 1}, 400}, {{10, 8}, 400}, {{5, 5}, 400}},
                                            {{2, 2, INFANTRY, 0}, {3, 2, TANK, 1}, {6, 5, TANK, 2}}));
        ASSERT_TRUE(load_map("(3P) Trio", "maps/Trio.map", true));
        mapmsg = mapdata();
        worldmap.reset();
        for (_player& p : player) p.clear_units();
        tick();
    }
    void TearDown() override {
        if (!left) {
            host->drop();
            pump_until([&] { return left; });
        }
        host.reset();
        NetSetup::TearDown();
    }
    CvBytes mapmsg;
    bool left = false;
    int last = NET_CLIENT;
    int tick() {
        last = net_joingame();
        left = left || last != NET_CLIENT;
        return last;
    }
    bool pump_until(const std::function<bool()>& done) {
        return pump([this] { return tick(); }, {host.get()}, done);
    }
    // Sends and runs the screen until it has read the message.
    void deliver(CvBytes m, const std::function<bool()>& done) {
        host->send(m);
        ASSERT_TRUE(pump_until(done));
    }
    void deliver_fields(int id, std::initializer_list<int> v) {
        CvBytes m;
        pack_fields(m, id, NET_FROM_HOST, v);
        host->send(m);
        // A message is read in the tick after it arrives; a marker behind it says when.
        CvBytes marker;
        marker.appendByte(uint8_t(NET_ASK_PLAYERDATA));
        const int had = host->count(NET_PLAYERDATA);
        deliver(marker, [&] { return host->count(NET_PLAYERDATA) > had || left; });
    }
    static netplayertable table(int placement) {
        netplayertable t;
        t.placement = placement;
        t.seat[0] = {true, "Hostess", 0, 2, 1, player_color(0, 0), ""};
        t.seat[1] = {true, "AI", 1, 3, 2, player_color(1, 0), "10.0.0.7"};
        t.seat[2] = {true, "Ann", 2, 2, 3, player_color(2, 0), "127.0.0.1"};
        return t;
    }
    void deliver_table(int placement) {
        CvBytes m;
        pack_playertable(table(placement), m);
        deliver(m, [] { return net.client_pnum != -1; });
    }
};

TEST_F(ClientScreen, FollowsTheHostsFirstMessagesAndAsksForItsOwnSeat) {
    EXPECT_TRUE(shows("Loading map..."));
    EXPECT_TRUE(shows("Loading..."));
    // The first messages, in the order a host sends them.
    CvBytes ask;
    ask.appendByte(uint8_t(NET_ASK_PLAYERDATA));
    deliver(ask, [&] { return host->has(NET_PLAYERDATA); });
    std::string name, why;
    ASSERT_TRUE(read_client_playerdata(host->last(NET_PLAYERDATA), name, why)) << why;
    EXPECT_EQ(name, "Ann");

    deliver_fields(NET_UNREADYALL, {});
    const _armystats ours = armystats[1];
    armystats[1].movemod = 2;
    CvBytes rules;
    pack_inidata(rules);
    armystats[1] = ours;
    host->send(rules);
    game->cashturns = 20;
    game->techlevel = 2;
    gameoptions.funding = 7000;
    for (_player& p : player) p.cash = 15000;
    host->send(menudata());
    game->cashturns = 0;
    deliver_fields(NET_MAPCHANGE, {});
    EXPECT_EQ(armystats[1].movemod, 2) << "the host's rules";
    EXPECT_EQ(game->cashturns, 20);
    EXPECT_TRUE(shows("Derricks Last: 20 Turns"));
    EXPECT_TRUE(shows("Loading map..."));

    deliver(mapmsg, [&] { return host->has(NET_MAPLOADED); });
    EXPECT_EQ(worldmap.get_name(), "(3P) Trio");
    EXPECT_EQ(worldmap.h, 18);
    EXPECT_EQ(numplayers, 3);
    EXPECT_EQ(player[2].units_in_play(), 1);
    mouse_at(799, 599, 0);
    tick();
    EXPECT_TRUE(shows("3 Players"));

    deliver_table(2);
    mouse_at(799, 599, 0);
    tick();
    EXPECT_TRUE(shows("Hostess"));
    EXPECT_TRUE(drawn_picture(55, 200, 70 + 116)) << "the host's computer seat";
    EXPECT_FALSE(shows("Loading..."));

    // The own army: asked for, covered until the host answers.
    click(84, 81 + 232, [this] { return tick(); });
    ASSERT_TRUE(pump_until([&] { return host->has(NET_CHARACTER); }));
    EXPECT_EQ(host->last(NET_CHARACTER).getByte(0), 2) << "the own seat";
    size_t covers = recording_kit::queued(DRAW_RECT_ROUNDED).size();
    deliver_fields(NET_CHARACTER, {2, -1});
    EXPECT_EQ(player[2].number, -1);
    EXPECT_EQ(currentcharacter[2], nullptr);
    mouse_at(799, 599, 0);
    tick();
    EXPECT_LT(recording_kit::queued(DRAW_RECT_ROUNDED).size(), covers) << "the wait is over";

    // Ready, and every ready flag cleared by the host.
    click(700, 580, [this] { return tick(); });
    ASSERT_TRUE(pump_until([&] { return host->has(NET_CLIENTREADY); }));
    EXPECT_EQ(host->last(NET_CLIENTREADY).getByte(0), 1);
    EXPECT_TRUE(shows("Ready!"));
    deliver_fields(NET_UNREADYALL, {});
    EXPECT_TRUE(shows("Ready?"));

    // Bodies that name no seat, army or value of ours change nothing.
    const int team = player[1].team, tint = player[0].tintcolor;
    CvBytes bad;
    bad.appendByte(uint8_t(NET_PLAYERTEAM));
    bad.appendByte(1);
    bad.appendByte(9);
    host->send(bad);
    bad.clear();
    bad.appendByte(uint8_t(NET_PLAYERTINT));
    bad.appendByte(7);
    host->send(bad);
    CvBytes shortmap;
    shortmap.append(mapmsg, 0, int32_t(mapmsg.size()) / 2);
    host->send(shortmap);
    deliver_fields(NET_TECHLEVEL, {1});
    EXPECT_EQ(player[1].team, team);
    EXPECT_EQ(player[0].tintcolor, tint);
    EXPECT_EQ(worldmap.get_name(), "(3P) Trio");
    EXPECT_EQ(game->techlevel, 1);
    EXPECT_EQ(last, NET_CLIENT);

    // The start: this machine plays its seat, the others stay remote.
    CvBytes go;
    go.appendByte(uint8_t(NET_GO));
    deliver(go, [&] { return left; });
    EXPECT_EQ(last, NET_PLAY);
    EXPECT_EQ(player[2].controller, 0);
    EXPECT_EQ(player[0].controller, 2);
    EXPECT_EQ(player[1].controller, 3);
    for (int p = 0; p < 4; ++p) EXPECT_EQ(player[p].playing, p < 3) << p;
    EXPECT_EQ(net.address[0], "127.0.0.1") << "the host as this machine reaches it";
    EXPECT_EQ(net.address[1], "10.0.0.7");
    EXPECT_EQ(net.hostnum, 0);
    EXPECT_FALSE(net.server);
    EXPECT_EQ(gameoptions.time, -999);
    EXPECT_TRUE(game->game_just_started);
    EXPECT_TRUE(boom.empty());
    for (const _player& p : player) EXPECT_EQ(p.cash, 15000);
}

TEST_F(ClientScreen, NetGoBeforeASeatIsRefused) {
    deliver(mapmsg, [&] { return host->has(NET_MAPLOADED); });
    CvBytes go;
    go.appendByte(uint8_t(NET_GO));
    host->send(go);
    deliver_fields(NET_UNREADYALL, {});
    EXPECT_EQ(last, NET_CLIENT);
    EXPECT_EQ(net.client_pnum, -1);
    deliver_table(1);
    deliver(go, [&] { return left; });
    EXPECT_EQ(last, NET_PLAY);
    EXPECT_EQ(player[1].controller, 0);
}

TEST_F(ClientScreen, TheHostLostOrOtherRulesSendTheClientToTheLobby) {
    host->drop();
    ASSERT_TRUE(pump_until([&] { return left; }));
    EXPECT_EQ(last, NET_LOBBY);
    EXPECT_EQ(connectmsg, "Lost connection to game's host");
    EXPECT_TRUE(loopback::eventually([&] {
        return !net.engine->isConnected(net.thread) && !net.chatengine->isConnected(net.chatthread);
    }));
}

TEST_F(ClientScreen, AnotherNumberOfUnitTypesEndsTheJoin) {
    const int ours = NUM_UNITS;
    NUM_UNITS = ours - 1;
    armystats[2].movemod = 3;
    CvBytes rules;
    pack_inidata(rules);
    NUM_UNITS = ours;
    armystats[2].movemod = 0;
    deliver(rules, [&] { return left; });
    EXPECT_EQ(last, NET_LOBBY);
    EXPECT_EQ(connectmsg, "Couldn't join game: You have a different number of units, crashing would be certain!");
    EXPECT_EQ(armystats[2].movemod, 3) << "the armies were taken before the count was seen";
    EXPECT_TRUE(loopback::eventually([&] { return !host->game.isConnected(host->slot); })) << "the client hung up";
}

}  // namespace
}  // namespace menustest
