// The network screens driven tick by tick through the input facade and drawn
// through the recording backend, against a lobby server scripted here on a
// real engine: connecting to the lobby, the lobby itself, and connecting to a
// chosen game's host. The screens use the fixed ports, so every test runs in a
// network namespace of its own (see CMakeLists.txt).
#include <chrono>
#include <thread>

#include "app/netscreens.h"
#include "app/ostrel.h"
#include "core/beaches.h"
#include "net/netlobby.h"
#include "net/networkhost.h"
#include "net/networking.h"
#include "present/particle.h"
#include "front_end.h"

namespace menustest {
namespace {

using Clock = std::chrono::steady_clock;

// The lobby server's side: one engine listening on the lobby port.
struct ScriptedLobby {
    netengine e;
    // Index of the connection accepted last, -1 before the first. The sending methods pass it on
    // as it is, so a test has to tick until the client has been accepted before it sends.
    int slot = -1;
    // pump() only ever appends here, so count() gives totals since the struct was built and tests
    // compare against an earlier total or include the messages of the connecting phase.
    std::vector<std::pair<std::string, std::string>> got;  // tag and body, in order

    bool listen(int port = NET_LOBBY_PORT) { return e.initialize() && e.enableTCPListen(port); }
    // Takes new connections on every slot, then reads all that has come in on the latest one. It
    // does not wait: with nothing pending it returns at once, so step() can call it in every tick.
    void pump() {
        for (int s = 0; s < e.getMaxConnections(); ++s)
            if (e.acceptClient(s)) slot = s;
        if (slot < 0) return;
        CvBytes m;
        while (e.getMessage(slot, m)) {
            // getID takes the tag off the front of m, so it has to run before the rest is stored:
            // for a name message this leaves "NAME" in tag and "Ann" in m.
            const std::string tag = getID(m);
            got.emplace_back(tag, m.getAsString());
            m.clear();
        }
    }
    // Works on its own copy of body. Compression comes before the tag is put in front, so the tag
    // travels in plain form and just the part behind it is compressed.
    void send(const char* tag, CvBytes body, bool compressed = false) {
        if (compressed) body.compress(9);
        prependID(body, tag);
        e.sendTCP(slot, body);
    }
    void send(const char* tag, const std::string& text = "") {
        CvBytes b;
        b.appendString(text);
        send(tag, b);
    }
    // A message too short to hold a tag.
    void send_raw(const std::string& bytes) {
        CvBytes b;
        b.appendString(bytes);
        e.sendTCP(slot, b);
    }
    int count(const std::string& tag) const {
        int n = 0;
        for (const auto& m : got) n += m.first == tag;
        return n;
    }
    std::vector<std::string> tags() const {
        std::vector<std::string> out;
        for (const auto& m : got) out.push_back(m.first);
        return out;
    }
    std::string last(const std::string& tag) const {
        for (auto it = got.rbegin(); it != got.rend(); ++it)
            if (it->first == tag) return it->second;
        return "<none>";
    }
};

// "LOBD" bodies: games named g0.. on maps of w x h, then the players.
CvBytes lobd(int games, const std::vector<std::string>& players = {"Ann", "Bo"}, int w = 4, int h = 3) {
    // Layout: a two-byte number of games, the games, a two-byte number of players, then a length
    // byte and the letters for each name. lobd(0) is thus 2 + 2 + (1 + 3) + (1 + 2) = 11 bytes. A
    // name has to fit its length byte, so at most 255 letters.
    CvBytes b;
    b.appendVariable(uint16_t(games));
    for (int i = 0; i < games; ++i) {
        listedgame g;
        // One entry per map cell in both vectors, so w * h must be at least 1 for the writes to
        // cell 0 below.
        std::vector<signed char> sets(size_t(w * h), 0), nums(size_t(w * h), 1);
        sets[0] = 4;  // an HQ in the corner
        nums[0] = 0;
        // The 1 and the 2 come back in the lobby as "Players: 1 / 2".
        g.update(1, 2, "g" + std::to_string(i), "(2P) Duel", w, h, sets.data(), nums.data());
        g.address = "127.0.0." + std::to_string(i + 1);
        // This byte stands before each game's own data. With the two bytes of the count it puts
        // the first game's data at offset 3, which the test of the malformed list relies on.
        b.appendByte(1);
        g.append_to(b);
    }
    b.appendVariable(uint16_t(players.size()));
    for (const std::string& p : players) {
        b.appendByte(uint8_t(p.size()));
        b.appendString(p);
    }
    return b;
}

// Fixture that resets the global state the screens work on and owns the scripted server. The
// screens keep state between calls, so a test that moves from one screen to another must keep
// leave_ in step with the screen it is on.
class NetScreens : public FrontEnd {
protected:
    ScriptedLobby lobby;

    void SetUp() override {
        FrontEnd::SetUp();
        // Being a static, this runs once per process; later tests in the same process reuse the
        // first result.
        static const bool started = init_networking();
        ASSERT_TRUE(started);
        global.networking = true;
        // The configured name and the current one differ, so the checks on "NAME" and on netname
        // can tell which of the two was used.
        global.orignetname = "Ann";
        global.netname = "Someone";
        global.netlobby = "127.0.0.1";
        net = _netstuff();
        clients.clear();
        clear_gamelist();
        playerlist.clear();
        MOTD.clear();
        connectmsg.clear();
        connectaddr.clear();
    }
    void TearDown() override {
        // Runs before net is reset, because leaving a screen works on the engines net holds. A
        // test that has already left sets leave_ to null; otherwise the click here would start
        // that screen anew.
        if (leave_) leave_();
        net = _netstuff();
        clear_gamelist();
        FrontEnd::TearDown();
    }

    // How the test leaves the screen it is on, so that the next test finds
    // every screen ready to be built again.
    std::function<void()> leave_;

    // One tick with the mouse at (x, y), the server polled after it.
    template <class F>
    int step(F screen, int x = 799, int y = 599, int buttons = 0) {
        // The mouse is placed before begin_tick so that the screen sees it in this same tick. The
        // server is polled last, so a condition checked after step() already knows what had
        // arrived by then.
        mouse_at(x, y, buttons);
        input::begin_tick();
        const int r = screen();
        input::end_tick();
        lobby.pump();
        return r;
    }
    // Ticks until done() holds, a millisecond apart; false once the lobby has
    // heard nothing new for 30 s (a busy machine may be slow, never that quiet).
    template <class F, class P>
    bool until(F screen, P done) {
        // Progress is measured by messages logged at the lobby and nothing else: one that arrives
        // after 20 s moves the limit to 50 s, while a test whose server hears nothing has a flat
        // 30 s.
        size_t heard = lobby.got.size();
        Clock::time_point last_news = Clock::now();
        while (Clock::now() - last_news < std::chrono::seconds(30)) {
            // The tick comes before the check, so the screen runs at least once and done() can
            // look at what that tick returned or drew.
            step(screen);
            if (done()) return true;
            if (lobby.got.size() != heard) {
                heard = lobby.got.size();
                last_news = Clock::now();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    // One tick with the button down, one with it up. A braced list is evaluated from left to
    // right, so [0] is the result of the press and [1] that of the release. The buttons act on
    // release, which is why tests look at [1].
    template <class F>
    std::vector<int> click_on(int x, int y, F screen) {
        return {step(screen, x, y, 1), step(screen, x, y, 0)};
    }

    // The lobby-server screen up to its connection, the four messages sent.
    void connect_to_lobby() {
        ASSERT_TRUE(lobby.listen());
        // Set before the first tick, so that a failed assertion further down still gets the screen
        // cancelled in TearDown.
        leave_ = [this] { click_on(400, 310, net_serverconnect); };
        EXPECT_EQ(step(net_serverconnect), NET_FIRST);
        EXPECT_TRUE(shows("Starting up networking..."));
        // "QLOB" is the last of the four opening messages, so once it is here the other three have
        // been logged too.
        ASSERT_TRUE(until(net_serverconnect, [&] { return lobby.count("QLOB") == 1; }));
    }
    // Connected and answered: the lobby screen built on its first tick.
    void enter_lobby(int games = 2) {
        connect_to_lobby();
        MOTD.clear();
        lobby.send("MOTD", "Welcome");
        lobby.send("LOBD", lobd(games), true);
        int r = NET_FIRST;
        // until() drops the screen's return value, so the first lambda keeps it in r for the
        // second one to test.
        ASSERT_TRUE(until([&] { return r = net_serverconnect(); }, [&] { return r == NET_LOBBY; }));
        leave_ = [this] { click_on(50, 585, net_lobby); };
        // This first tick sets the lobby up. Exactly one is run here, and the test that counts
        // ticks to the next list request starts counting from it.
        EXPECT_EQ(step(net_lobby), NET_LOBBY);
    }
    // Ticks the lobby until the client has sent n messages of tag.
    bool lobby_sends(const std::string& tag, int n) {
        // n is a total that includes the connecting phase: lobby_sends("CVER", 2) waits for one
        // answer beyond the "CVER" sent on connecting.
        return until(net_lobby, [&] { return lobby.count(tag) >= n; });
    }
    static bool drawn_sprite_of(int picture) {
        // Compares bitmap pointers. The null check keeps entries without a bitmap from matching a
        // picture that is not loaded.
        for (const drawthing& d : drawqueue)
            if (d.bmp && d.bmp == glb.bmp(picture)) return true;
        return false;
    }
    static std::vector<std::string> listed() {
        std::vector<std::string> out;
        for (const listedgame* g : gamelist) out.push_back(g->name);
        return out;
    }
};

// ---------------------------------------------------------------------------
// Connecting to the lobby server

TEST_F(NetScreens, TheLobbyOpensOnlyOnceBothTheListAndTheMessageOfTheDayCame) {
    for (bool list_first : {true, false}) {
        SCOPED_TRACE(list_first ? "LOBD first" : "MOTD first");
        // Ended and built again at the same address, so the fixture still destroys a live object
        // at its end. The second round needs the lobby port free for listen(), an empty log and
        // slot back at -1.
        lobby.~ScriptedLobby();
        new (&lobby) ScriptedLobby;
        connect_to_lobby();
        EXPECT_EQ(lobby.tags(), (std::vector<std::string>{"NAME", "CVER", "MOTD", "QLOB"}));
        EXPECT_EQ(lobby.last("NAME"), "Ann") << "the configured name";
        EXPECT_EQ(lobby.last("CVER"), "1.1.00");
        EXPECT_EQ(global.netname, "Ann");

        // Sent ahead of either answer: the new name must be taken while connecting, and the notice
        // about it must still appear once the lobby is open.
        lobby.send("NAME", "Ann2");
        if (list_first)
            lobby.send("LOBD", lobd(1), true);
        else
            lobby.send("MOTD", "Hello there");
        // Waits until the name and the first answer have both been handled, so the 50 ticks below
        // really test the state with one answer missing.
        ASSERT_TRUE(until(net_serverconnect, [&] { return global.netname == "Ann2" && (list_first ? gamelist.size() == 1 : MOTD == "Hello there"); }));
        for (int t = 0; t < 50; ++t) EXPECT_EQ(step(net_serverconnect), NET_FIRST) << "one answer is not enough";
        EXPECT_TRUE(shows("Retrieving data..."));

        if (list_first)
            lobby.send("MOTD", "Hello there");
        else
            lobby.send("LOBD", lobd(1), true);
        int r = NET_FIRST;
        ASSERT_TRUE(until([&] { return r = net_serverconnect(); }, [&] { return r == NET_LOBBY; }));
        EXPECT_EQ(listed(), (std::vector<std::string>{"g0"}));
        EXPECT_EQ(playerlist, (std::vector<std::string>{"Ann", "Bo"}));

        leave_ = [this] { click_on(50, 585, net_lobby); };
        step(net_lobby);
        EXPECT_TRUE(shows("Hello there"));
        EXPECT_TRUE(shows("There is already someone on the server with your name.  You are now Ann2."));
        EXPECT_EQ(click_on(50, 585, net_lobby)[1], NET_QUIT);
        leave_ = nullptr;
    }
}

TEST_F(NetScreens, AnImposedNameIsCutToWhatTheGameCarries) {
    connect_to_lobby();
    // The control character stands behind 200 letters, so it is gone with the cut.
    // connect_to_lobby() has left netname at "Ann", so a change from that can only come from this
    // message.
    lobby.send("NAME", std::string(200, 'x') + "\x01");
    ASSERT_TRUE(until(net_serverconnect, [&] { return global.netname != "Ann"; }));
    EXPECT_EQ(global.netname, std::string(NETNAME_MAX, 'x'));
}

TEST_F(NetScreens, NoServerShowsTheErrorUntilCancelled) {
    // Nothing listens on the lobby port in this namespace.
    ASSERT_EQ(step(net_serverconnect), NET_FIRST);
    leave_ = [this] { click_on(400, 310, net_serverconnect); };
    ASSERT_TRUE(until(net_serverconnect, [] { return shows("Error connecting to server"); }));
    for (int t = 0; t < 20; ++t) EXPECT_EQ(step(net_serverconnect), NET_FIRST);
    EXPECT_TRUE(shows("Error connecting to server"));
    EXPECT_TRUE(shows("Lobby server tried: 127.0.0.1"));
    EXPECT_TRUE(shows("(the netlobby setting in data/ostrel.ini)"));
    EXPECT_EQ(click_on(400, 310, net_serverconnect)[1], NET_QUIT);
    leave_ = nullptr;
    EXPECT_NE(net.lobbyengine, nullptr) << "Cancel does not destroy the engines";
}

TEST_F(NetScreens, ALobbyWhoseNameIsNotKnownIsNamedWithTheSettingThatNamesIt) {
    // Names under .invalid are reserved and never resolve, so this fails at the name lookup and
    // not at the connection.
    global.netlobby = "no-such-lobby.invalid";
    ASSERT_EQ(step(net_serverconnect), NET_FIRST);
    leave_ = [this] { click_on(400, 310, net_serverconnect); };
    ASSERT_TRUE(until(net_serverconnect, [] { return shows("Error connecting to server"); }));
    EXPECT_TRUE(shows("Lobby server tried: no-such-lobby.invalid"));
    EXPECT_TRUE(shows("(the netlobby setting in data/ostrel.ini)"));
    EXPECT_EQ(click_on(400, 310, net_serverconnect)[1], NET_QUIT);
    leave_ = nullptr;
}

TEST_F(NetScreens, ALostServerBeforeTheAnswersIsAnError) {
    connect_to_lobby();
    // The four requests have arrived but nothing was answered, so the screen is still waiting when
    // the link goes.
    lobby.e.disconnectHost(lobby.slot);
    ASSERT_TRUE(until(net_serverconnect, [] { return shows("Error connecting to server"); }));
}

TEST_F(NetScreens, TheStateMachineGoesFromTheLobbyBackToTheTitleMenu) {
    ASSERT_TRUE(lobby.listen());
    int state = NET_FIRST;
    // network_frame changes state through the reference and returns the main loop's screen, so the
    // test watches both values.
    auto frame = [&] { return network_frame(state); };
    leave_ = [&] {};
    EXPECT_EQ(step(frame), SCREEN_NETWORK);
    ASSERT_TRUE(until(frame, [&] { return lobby.count("QLOB") == 1; }));
    lobby.send("MOTD", "m");
    // A list without games still counts as an answer, so the lobby opens.
    lobby.send("LOBD", lobd(0), true);
    ASSERT_TRUE(until(frame, [&] { return state == NET_LOBBY; }));
    input::set_key(KEY_ESC, true);
    // Leaving takes two frames: this one sets state to NET_QUIT and still returns SCREEN_NETWORK,
    // the next returns SCREEN_MENU and puts state back to NET_FIRST for another visit.
    EXPECT_EQ(step(frame), SCREEN_NETWORK);
    input::set_key(KEY_ESC, false);
    EXPECT_EQ(state, NET_QUIT);
    EXPECT_EQ(net.engine, nullptr) << "leaving the lobby destroys the engines";
    EXPECT_EQ(step(frame), SCREEN_MENU);
    EXPECT_EQ(state, NET_FIRST);
}

TEST_F(NetScreens, StartingTheNetworkGameSetsTheGameUp) {
    worldmap.tile[3][3].change_type(6, 0);  // a teleport
    // The flags start at the opposite of what is expected and one particle exists, so no check
    // below can hold unless the start did its work.
    game->game_just_started = false;
    game->loaded_from_file = true;
    global.netgame = false;
    create_particle(10, 10, 7);
    int state = NET_PLAY;
    EXPECT_EQ(network_frame(state), SCREEN_GAME);
    EXPECT_EQ(state, NET_FIRST);
    EXPECT_TRUE(game->game_just_started);
    EXPECT_FALSE(game->loaded_from_file);
    EXPECT_TRUE(global.netgame);
    EXPECT_EQ(teleports.size(), 1u);
    EXPECT_TRUE(p_effects.empty());
    // A state the machine does not know keeps the network screen and is left unchanged.
    state = 99;
    EXPECT_EQ(network_frame(state), SCREEN_NETWORK);
    EXPECT_EQ(state, 99);
}

// ---------------------------------------------------------------------------
// The lobby

TEST_F(NetScreens, TheLobbyAnswersTheServersQuestionsAndDropsWhatIsNotForIt) {
    enter_lobby();
    // Changed after connecting, so the answer to "QNAM" shows that the configured name is sent and
    // not the current one.
    global.netname = "Imposed";
    lobby.send("QNAM");
    lobby.send("QVER");
    lobby.send("EPRT");
    lobby.send_raw("XY");
    ASSERT_TRUE(lobby_sends("CVER", 2));
    EXPECT_EQ(lobby.last("NAME"), "Ann") << "the configured name";
    EXPECT_EQ(lobby.last("CVER"), "1.1.00");
    // "EPRT" and the short message were sent after the question answered above, so these ticks
    // give them time to arrive and be dropped.
    for (int t = 0; t < 20; ++t) EXPECT_EQ(step(net_lobby), NET_LOBBY);
    EXPECT_EQ(lobby.count("NAME"), 2);
    EXPECT_EQ(listed().size(), 2u);
}

TEST_F(NetScreens, TheLobbyShowsTheMessageOfTheDayAndItsChat) {
    // Set before connecting, since the connecting screen copies it to the current name, which then
    // stands in front of the chat line.
    global.orignetname = "Default";
    enter_lobby();
    EXPECT_TRUE(shows("Your version of Quorvane is 1.1.00"));
    EXPECT_TRUE(shows("Welcome"));
    EXPECT_TRUE(shows("You still have the default multiplayer name.  Might want to change that."));
    EXPECT_TRUE(shows("Bo"));
    // Both letters use the same key code; the text typed comes from the character alone.
    for (const char* c : {"h", "i"}) input::push_key(KEY_H, c[0]);
    input::push_key(KEY_ENTER, '\r');
    ASSERT_TRUE(lobby_sends("CHAT", 1));
    EXPECT_EQ(lobby.last("CHAT"), "Default: hi");
    lobby.send("TEXT", "Bo: hello");
    ASSERT_TRUE(until(net_lobby, [] { return shows("Bo: hello"); }));
}

TEST_F(NetScreens, AMalformedListChangesNothingAndABadEntryIsDropped) {
    enter_lobby(3);
    CvBytes junk;
    junk.appendString("not a zlib stream");
    lobby.send("LOBD", junk);
    // Messages on one connection arrive in order, so once this text is shown the junk before it
    // has been handled.
    lobby.send("TEXT", "after the junk");
    ASSERT_TRUE(until(net_lobby, [] { return shows("after the junk"); }));
    EXPECT_EQ(listed(), (std::vector<std::string>{"g0", "g1", "g2"}));

    CvBytes bad = lobd(2, {"Cy"});
    // Bytes 0 and 1 are the number of games and byte 2 the mark before the first game, so byte 3
    // is the first field of its data.
    bad.setByte(3, 5);  // the first game's players: 5
    lobby.send("LOBD", bad, true);
    // Waits for any size other than 3. The checks below are bounds, at most 4 players in a game
    // and 255 letters in a name, and do not fix how many entries remain.
    ASSERT_TRUE(until(net_lobby, [] { return gamelist.size() != 3; }));
    for (int t = 0; t < 5; ++t) step(net_lobby);
    for (const listedgame* g : gamelist) EXPECT_LE(g->players, 4);
    for (const std::string& p : playerlist) EXPECT_LE(p.size(), 255u);
}

TEST_F(NetScreens, TheListIsAskedForAgainAfterAnAnswerOrAfterSilence) {
    enter_lobby();
    const int before = lobby.count("QLOB");
    // 100 ticks after the set-up, the first request; its answer never comes.
    for (int t = 1; t < 100; ++t) step(net_lobby);
    // Tick 100 after the set-up, the one that sends the request; the loop above ran 99.
    step(net_lobby);
    ASSERT_TRUE(until([] { return NET_LOBBY; }, [&] { return lobby.count("QLOB") == before + 1; }));
    CvBytes req;
    req.appendString(lobby.last("QLOB"));
    uint16_t held = 0;
    // The body begins with a two-byte count, here the 2 games enter_lobby() listed.
    ASSERT_TRUE(req.tryExtractVariable(0, held));
    EXPECT_EQ(held, 2) << "the request names the games held";
    for (int t = 0; t < 750; ++t) step(net_lobby);
    // Gives a request sent too early the time to arrive, so that the unchanged count means
    // something. The next request is due on tick 751, run below.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    lobby.pump();
    EXPECT_EQ(lobby.count("QLOB"), before + 1) << "nothing more while the answer may still come";
    step(net_lobby);
    ASSERT_TRUE(until([] { return NET_LOBBY; }, [&] { return lobby.count("QLOB") == before + 2; }))
        << "re-asked 750 ticks after the unanswered request";
    lobby.send("LOBD", lobd(1), true);
    ASSERT_TRUE(until(net_lobby, [] { return gamelist.size() == 1; }));
    ASSERT_TRUE(lobby_sends("QLOB", before + 3)) << "an answer lets the next request go after 100 ticks";
}

TEST_F(NetScreens, ALostConnectionIsShownAndOnlyBackLeaves) {
    enter_lobby();
    lobby.e.disconnectHost(lobby.slot);
    ASSERT_TRUE(until(net_lobby, [] { return shows("Lost connection to server"); }));
    EXPECT_TRUE(gamelist.empty());
    for (int t = 0; t < 10; ++t) EXPECT_EQ(step(net_lobby), NET_LOBBY);
    EXPECT_EQ(click_on(50, 585, net_lobby)[1], NET_QUIT);
    leave_ = nullptr;
    EXPECT_EQ(net.lobbyengine, nullptr);
}

TEST_F(NetScreens, HostingNeedsAMap) {
    enter_lobby();
    click_on(735, 580, net_lobby);
    step(net_lobby);
    EXPECT_TRUE(shows("Can't host game.  You don't have any maps!"));
    EXPECT_FALSE(net.server);
    std::filesystem::create_directories("maps");
    write_file("maps/Duel.map", map_text(20, 18, 2, {{{1, 1}, 400}}));
    // The same click as before now succeeds, so the maps are looked for again after the lobby was
    // set up.
    EXPECT_EQ(click_on(735, 580, net_lobby)[1], NET_HOST);
    leave_ = nullptr;
    EXPECT_TRUE(net.server);
    EXPECT_TRUE(gamelist.empty());
    netengine probe;
    // Checked by itself, so that the failure expected next is about the port and not about
    // starting the engine.
    ASSERT_TRUE(probe.initialize());
    EXPECT_FALSE(probe.enableTCPListen(NET_GAME_PORT)) << "the game port is taken by the host";
}

TEST_F(NetScreens, EscLeavesTheLobbyLikeBack) {
    enter_lobby();
    input::set_key(KEY_ESC, true);
    // Esc acts in the tick that finds the key down, unlike a button, which waits for the release.
    EXPECT_EQ(step(net_lobby), NET_QUIT);
    input::set_key(KEY_ESC, false);
    leave_ = nullptr;
    EXPECT_EQ(net.engine, nullptr);
    EXPECT_TRUE(gamelist.empty());
    ASSERT_TRUE(until([] { return NET_LOBBY; }, [&] {
        return !lobby.e.isConnected(lobby.slot);
    })) << "the lobby connection is closed";
}

TEST_F(NetScreens, GamesArePagedSixAtATimeAndThePageFollowsAShrinkingList) {
    enter_lobby(3);
    step(net_lobby);
    EXPECT_FALSE(drawn_sprite_of(56)) << "no arrows for one page";
    EXPECT_FALSE(drawn_sprite_of(57));
    EXPECT_TRUE(shows("g2"));
    EXPECT_FALSE(shows("Players: 1 / 2"));
    step(net_lobby, 100, 130);
    EXPECT_TRUE(shows("Players: 1 / 2")) << "over a game";

    lobby.send("LOBD", lobd(8), true);
    ASSERT_TRUE(until(net_lobby, [] { return gamelist.size() == 8; }));
    // One more tick, so that what is read below was drawn with the new list. The same step follows
    // each later change of the list or the page.
    step(net_lobby);
    EXPECT_TRUE(drawn_sprite_of(56));
    EXPECT_TRUE(shows("g5"));
    EXPECT_FALSE(shows("g6"));
    // Eight games make two pages, g0 to g5 and g6 to g7.
    click_on(590, 340, net_lobby);  // down
    step(net_lobby);
    EXPECT_TRUE(shows("g6"));
    EXPECT_TRUE(shows("g7"));
    EXPECT_FALSE(shows("g0"));
    click_on(590, 340, net_lobby);  // inactive on the last page
    step(net_lobby);
    EXPECT_TRUE(shows("g7"));

    // Four games fit on one page, so the second page, still open here, no longer exists.
    lobby.send("LOBD", lobd(4), true);
    ASSERT_TRUE(until(net_lobby, [] { return gamelist.size() == 4; }));
    step(net_lobby);
    EXPECT_TRUE(shows("g0")) << "the page left behind is clamped to the last one";
    EXPECT_TRUE(shows("g3"));
    // When the list grows again the view stays on the first page and does not jump back to the
    // second.
    lobby.send("LOBD", lobd(8), true);
    ASSERT_TRUE(until(net_lobby, [] { return gamelist.size() == 8; }));
    step(net_lobby);
    EXPECT_TRUE(shows("g0"));
    click_on(590, 340, net_lobby);
    click_on(590, 90, net_lobby);  // and up again
    step(net_lobby);
    EXPECT_TRUE(shows("g0"));
}

TEST_F(NetScreens, AListedGameIsDrawnWithItsMapPicture) {
    enter_lobby(1);
    step(net_lobby);
    const drawthing* pic = nullptr;
    for (const drawthing& d : drawqueue)
        if (d.bmp && recording_kit::picture_of(glb, d.bmp) < 0 && d.x == 20 + (150 - 12) / 2 + 15) pic = &d;
    // The map of 4 x 3 cells gives a picture of 12 x 9, three pixels a cell. It is found as a
    // bitmap that is none of the loaded pictures, at x = 20 + 69 + 15 = 104; y is 50 + 70 + 9 =
    // 129, as 141 / 2 rounds down to 70.
    ASSERT_NE(pic, nullptr);
    EXPECT_EQ(pic->y, 50 + (150 - 9) / 2 + 9);
    EXPECT_EQ(pic->bmp->Width(), 12);
    EXPECT_EQ(pic->bmp->Height(), 9);
}

TEST_F(NetScreens, ClickingAGameJoinsItsHost) {
    enter_lobby(2);
    EXPECT_EQ(click_on(300, 130, net_lobby)[1], NET_HOST_CONNECT);
    leave_ = nullptr;
    ASSERT_TRUE(until([] { return NET_LOBBY; }, [&] { return lobby.count("JOIN") == 1; }));
    EXPECT_EQ(connectaddr, "127.0.0.2");
    EXPECT_FALSE(net.server);
    EXPECT_TRUE(gamelist.empty());
}

// ---------------------------------------------------------------------------
// Connecting to a game's host

class JoinHost : public NetScreens {
protected:
    // The two listening ends of a game's host. Inside this class the name game means this engine
    // and hides the global game pointer.
    netengine game, chat;

    // The lobby, then a click on the first game, whose host is this machine.
    void choose_game(bool game_listens, bool chat_listens) {
        enter_lobby(1);
        gamelist[0]->address = "127.0.0.1";
        ASSERT_EQ(click_on(100, 130, net_lobby)[1], NET_HOST_CONNECT);
        leave_ = [this] { click_on(400, 310, net_connect_to_host); };
        // The listeners go up after the click but before net_connect_to_host has had its first
        // tick, so each link finds its port open or closed as the test asked.
        ASSERT_TRUE(game.initialize());
        ASSERT_TRUE(chat.initialize());
        if (game_listens) {
            ASSERT_TRUE(game.enableTCPListen(NET_GAME_PORT));
        }
        if (chat_listens) {
            ASSERT_TRUE(chat.enableTCPListen(NET_CHAT_PORT));
        }
    }
    int tick() {
        const int r = step(net_connect_to_host);
        // Accepts on both engines after the screen's tick, as no other code here takes the
        // incoming links. Which slot was used does not matter, so the results are dropped.
        for (netengine* e : {&game, &chat})
            for (int s = 0; s < e->getMaxConnections(); ++s) e->acceptClient(s);
        return r;
    }
    static bool error_shown(const std::string& text) {
        return shows("Error connecting to host") && shows(text);
    }
};

TEST_F(JoinHost, BothLinksUpOpenTheClientsSetUp) {
    choose_game(true, true);
    int r = NET_HOST_CONNECT;
    ASSERT_TRUE(until([&] { return r = tick(); }, [&] { return r != NET_HOST_CONNECT; }));
    EXPECT_EQ(r, NET_CLIENT);
    leave_ = nullptr;
    EXPECT_GE(net.thread, 0);
    EXPECT_GE(net.chatthread, 0);
    EXPECT_TRUE(connectaddr.empty());
}

TEST_F(JoinHost, FailedLinksShowTheirEnginesErrorAndCancelGoesBackToTheLobby) {
    struct Case {
        const char* what;
        bool game_listens, chat_listens;
        bool game_text;  // whose error text is shown
    };
    // With both links failing the game engine's error is shown; with the game port open the
    // failure is the chat link's, so its text is.
    for (const Case& c : {Case{"nothing listens", false, false, true}, Case{"only the game port", true, false, false}}) {
        SCOPED_TRACE(c.what);
        // The lobby and both host engines are rebuilt in place, because each case listens on the
        // same fixed ports and counts messages from zero.
        lobby.~ScriptedLobby();
        new (&lobby) ScriptedLobby;
        game.~netengine();
        new (&game) netengine;
        chat.~netengine();
        new (&chat) netengine;
        choose_game(c.game_listens, c.chat_listens);
        ASSERT_TRUE(until([&] { return tick(); }, [] { return shows("Error connecting to host"); }));
        for (int t = 0; t < 30; ++t) EXPECT_EQ(tick(), NET_HOST_CONNECT) << "never the client's set-up";
        const std::string shown = (c.game_text ? net.engine : net.chatengine)->getErrMsg();
        EXPECT_TRUE(error_shown(shown)) << shown;
        int boxes = 0;
        for (const std::string& t : texts()) boxes += t == "Error connecting to host";
        EXPECT_EQ(boxes, 1) << "one error box";
        // Taken before Cancel, so that the list request sent on the way back can be told from the
        // earlier ones.
        const int join_msgs = lobby.count("QLOB");
        EXPECT_EQ(click_on(400, 310, net_connect_to_host)[1], NET_LOBBY);
        ASSERT_TRUE(until([] { return NET_LOBBY; }, [&] { return lobby.count("QLOB") > join_msgs; }));
        EXPECT_EQ(lobby.count("INLB"), 1);
        leave_ = [this] { click_on(50, 585, net_lobby); };
        // The lobby needs one tick to be set up again before Back can be clicked.
        step(net_lobby);
        click_on(50, 585, net_lobby);
        leave_ = nullptr;
    }
}

TEST_F(JoinHost, CancelWithTheLobbyGoneReconnectsToIt) {
    choose_game(false, false);
    lobby.e.disconnectHost(lobby.slot);
    // Waits until the client itself has noticed the loss, since Cancel chooses by it: NET_LOBBY
    // while the lobby link is up, NET_FIRST to connect again once it is gone.
    ASSERT_TRUE(until([&] { return tick(); }, [] { return !lobby_connected(); }));
    EXPECT_EQ(click_on(400, 310, net_connect_to_host)[1], NET_FIRST);
    leave_ = nullptr;
}

}  // namespace
}  // namespace menustest
