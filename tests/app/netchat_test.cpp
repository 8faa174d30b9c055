// Chat of a network game on real engines over loopback: the host relays each
// client's line once to everyone in the sender's own name, runs its own
// commands, and the in-game overlay fades when nobody talks.
#include <string>
#include <vector>

#include "app/netchat.h"
#include "drawn_world.h"
#include "net_fixture.h"
#include "net/netcodec.h"
#include "app/logic_handlers.h"
#include "present/listbox.h"
#include "present/scrolling.h"
#include "present/textline.h"

namespace {

using nettest::NetWorld;

// Everything the box holds, row by row.
std::vector<std::string> rows(const _listbox& box) {
    std::vector<std::string> out;
    for (int i = 0; i < box.size(); ++i) out.push_back(box.getitem(i));
    return out;
}

CvBytes line_bytes(const std::string& s) {
    CvBytes b;
    b.appendString(s);
    return b;
}

// A client machine: its game and chat links to the host.
struct remote {
    netengine game, chat;
    int game_slot = -1, chat_slot = -1;  // the links on the client's side
};

// The host (net) with two clients, Bob playing 1 and Cat playing 2.
class ChatHub : public NetWorld {
protected:
    remote clients_[2];
    _listbox box;

    void SetUp() override {
        NetWorld::SetUp();
        ASSERT_TRUE(init_networking());
        ASSERT_TRUE(net.init(true));
        const int game_port = listenOnFreePort(*net.engine);
        const int chat_port = listenOnFreePort(*net.chatengine);
        ASSERT_GT(game_port, 0);
        ASSERT_GT(chat_port, 0);
        for (int i = 0; i < 2; ++i) {
            remote& r = clients_[i];
            for (netengine* e : {&r.game, &r.chat}) {
                ASSERT_TRUE(e->setMaxConnections(2));
                ASSERT_TRUE(e->initialize());
            }
            const Link g = connectEngines(*net.engine, r.game, game_port);
            const Link c = connectEngines(*net.chatengine, r.chat, chat_port);
            ASSERT_GE(g.serverSlot, 0);
            // A client's chat link has the slot number of its game link.
            ASSERT_EQ(c.serverSlot, g.serverSlot);
            net.clientthread[i] = g.serverSlot;
            r.game_slot = g.clientSlot;
            r.chat_slot = c.clientSlot;
        }
        numplayers = 4;
        player[0].name = "Ann";
        player[1].name = "Bob";
        player[2].name = "Cat";
        for (int p = 0; p < 4; ++p) player[p].controller = p == 0 ? 0 : 2;
        box.init(0, 0, 620, 121);
    }
    void TearDown() override {
        net.unload();
        NetWorld::TearDown();
    }

    void client_says(int i, const std::string& line) {
        CvBytes b = line_bytes(line);
        clients_[i].chat.sendTCP(clients_[i].chat_slot, b);
    }
    // Host ticks with nothing typed until a line came from a client.
    bool host_receives() {
        return loopback::eventually([&] { return do_hostchat(&box, textline_nothing); });
    }
    // The next chat line client i receives, "" when none comes.
    std::string heard(int i) {
        CvBytes b;
        return waitMessage(clients_[i].chat, clients_[i].chat_slot, b) ? b.getAsString() : "";
    }
    // The next game message client i receives, as its bytes.
    std::vector<int> game_message(int i) {
        CvBytes b;
        std::vector<int> v;
        if (!waitMessage(clients_[i].game, clients_[i].game_slot, b)) return v;
        for (uint32_t k = 0; k < b.size(); ++k) v.push_back(b.getByte(int32_t(k)));
        return v;
    }
    // Nothing reached a client on either link before a marker the host sends
    // now: TCP keeps the order, so the marker comes first.
    void expect_nothing_sent() {
        broadcast_chat_message("(marker)");
        CvBytes mark;
        pack_fields(mark, NET_RESUMEGAME, NET_FROM_HOST, {});
        net_broadcast(mark);
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(heard(i), "(marker)") << "client " << i;
            EXPECT_EQ(game_message(i), std::vector<int>{NET_RESUMEGAME}) << "client " << i;
        }
    }
};

TEST_F(ChatHub, AClientsLineIsRelayedOnceToEveryoneTheSenderIncluded) {
    client_says(0, "Bob: hello");
    ASSERT_TRUE(host_receives());
    EXPECT_EQ(rows(box), std::vector<std::string>{"Bob: hello"});
    for (int i = 0; i < 2; ++i) EXPECT_EQ(heard(i), "Bob: hello") << "client " << i;

    // The host's own line goes to everyone directly; false, nothing came in.
    EXPECT_FALSE(do_hostchat(&box, "hi all"));
    EXPECT_EQ(rows(box), (std::vector<std::string>{"Bob: hello", "Ann: hi all"}));
    for (int i = 0; i < 2; ++i) EXPECT_EQ(heard(i), "Ann: hi all") << "client " << i;

    // No line typed sends nothing.
    EXPECT_FALSE(do_hostchat(&box, textline_nothing));
    EXPECT_FALSE(do_hostchat(&box, ""));
    expect_nothing_sent();
}

TEST_F(ChatHub, LinesInAnotherNameAreRefusedAndLogged) {
    const struct {
        int from;
        const char* line;
    } spoofs[] = {
        {0, "Cat: I give up"},  // another client
        {0, "Ann: /AIify 1"},   // the host
        {1, "Bob: hi"},
        {0, "Bobby: hi"},       // a longer name that begins with the sender's
        {0, "Bob:hi"},
        {0, "hi"},
    };
    for (const auto& s : spoofs) client_says(s.from, s.line);
    client_says(0, "Bob: it's me");
    ASSERT_TRUE(host_receives());
    // Lines a slot sent earlier are taken first, so all the spoofs have been read.
    loopback::within(200, [&] { return do_hostchat(&box, textline_nothing); });
    EXPECT_EQ(rows(box), std::vector<std::string>{"Bob: it's me"});
    for (int i = 0; i < 2; ++i) EXPECT_EQ(heard(i), "Bob: it's me") << "client " << i;
    EXPECT_EQ(player[1].controller, 2);
    const std::string log = read_file("ostdebug.txt");
    for (const auto& s : spoofs) EXPECT_NE(log.find(s.line), std::string::npos) << s.line;
    expect_nothing_sent();
}

TEST_F(ChatHub, AClientWhoseNameTheHostDoesNotKnowYetIsNotHeard) {
    player[2].name.clear();
    client_says(1, ": hi");
    client_says(1, "Cat: hi");
    EXPECT_TRUE(loopback::staysFalseFor(300, [&] { return do_hostchat(&box, textline_nothing); }));
    EXPECT_TRUE(rows(box).empty());
    expect_nothing_sent();
}

TEST_F(ChatHub, AReceivedLineIsCutToTwoHundredFiftyCharactersWithoutControlCharacters) {
    const std::string body = "Bob: a\x01" "b\x1b[1m\x7f" + std::string(400, 'x') + "\n";
    client_says(0, body);
    ASSERT_TRUE(host_receives());
    std::string expected;
    for (char c : body.substr(0, 250))
        if (c >= 32 && c != 127) expected += c;
    ASSERT_EQ(expected.size(), 247u);
    ASSERT_GE(box.size(), 1);
    EXPECT_EQ(std::string(box.getname(0)), expected);
    EXPECT_EQ(std::string(box.getname(box.size() - 1)), expected);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(heard(i), expected) << "client " << i;
}

// Names may hold blanks, so a client's line can open with a command word.
TEST_F(ChatHub, ARelayedCommandIsChatNeverACommand) {
    player[1].name = "/AIify 2";
    player[2].name = "/list";
    client_says(0, "/AIify 2: please");
    ASSERT_TRUE(host_receives());
    client_says(1, "/list: me");
    ASSERT_TRUE(host_receives());
    EXPECT_EQ(rows(box), (std::vector<std::string>{"/AIify 2: please", "/list: me"}));
    EXPECT_EQ(player[2].controller, 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(heard(i), "/AIify 2: please");
        EXPECT_EQ(heard(i), "/list: me");
    }
    expect_nothing_sent();
}

TEST_F(ChatHub, ListShowsOneRowPerConnectedClientAndIsNeverSent) {
    for (const char* cmd : {"/list", "/list all of them"}) {
        box.clear();
        EXPECT_FALSE(do_hostchat(&box, cmd)) << cmd;
        EXPECT_EQ(rows(box), (std::vector<std::string>{"Network slot 0: Bob", "Network slot 1: Cat"})) << cmd;
    }
    expect_nothing_sent();

    // Only the command word counts.
    box.clear();
    do_hostchat(&box, "/listing");
    EXPECT_EQ(rows(box), std::vector<std::string>{"Ann: /listing"});
    for (int i = 0; i < 2; ++i) EXPECT_EQ(heard(i), "Ann: /listing");
}

TEST_F(ChatHub, AIifyHandsAPlayerToTheComputerAndTellsEachClientItsView) {
    const struct {
        const char* cmd;
        int player;
        int host_record;
        int to_bob, to_cat;  // the controller each client is sent
    } cases[] = {
        {"/AIify 2", 2, 3, 3, 1},   // Cat's machine runs Cat's player
        {"/AIify   1", 1, 3, 1, 3},
        {"/AIify 0", 0, 1, 3, 3},   // the host's own player, run by the host
        {"/AIify 3 now", 3, 3, 3, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cmd);
        EXPECT_FALSE(do_hostchat(&box, c.cmd));
        EXPECT_EQ(player[c.player].controller, c.host_record);
        EXPECT_EQ(game_message(0), (std::vector<int>{NET_NEWCONTROLLER, c.player, c.to_bob}));
        EXPECT_EQ(game_message(1), (std::vector<int>{NET_NEWCONTROLLER, c.player, c.to_cat}));
    }
    EXPECT_TRUE(rows(box).empty());
    expect_nothing_sent();
}

TEST_F(ChatHub, AIifyWithoutAGoodNumberShowsTheFormatAndChangesNothing) {
    numplayers = 3;
    const char* const hint = "Can't AIify slot, number given was bad.  The format is \"/AIify <player (0-3)>\"";
    for (const char* cmd : {"/AIify", "/AIify ", "/AIify two", "/AIify 9", "/AIify -1", "/AIify 3",
                            "/AIify 99999999999999999999"}) {
        box.clear();
        EXPECT_FALSE(do_hostchat(&box, cmd)) << cmd;
        ASSERT_GE(box.size(), 1) << cmd;
        EXPECT_EQ(std::string(box.getname(0)), hint) << cmd;
    }
    for (int p = 1; p < 4; ++p) EXPECT_EQ(player[p].controller, 2);
    EXPECT_EQ(player[0].controller, 0);
    expect_nothing_sent();
}

TEST_F(ChatHub, AIifyOfAComputerPlayerDoesNothing) {
    player[1].controller = 3;
    player[0].controller = 1;
    for (const char* cmd : {"/AIify 1", "/AIify 0"}) EXPECT_FALSE(do_hostchat(&box, cmd));
    EXPECT_EQ(player[1].controller, 3);
    EXPECT_EQ(player[0].controller, 1);
    EXPECT_TRUE(rows(box).empty());
    expect_nothing_sent();
}

// This machine (net) is a client, Ann, linked to a scripted host.
class ChatClient : public NetWorld {
protected:
    netengine host;
    int host_slot = -1;  // the client's link on the host's side
    _listbox box;

    void SetUp() override {
        NetWorld::SetUp();
        ASSERT_TRUE(init_networking());
        ASSERT_TRUE(net.init(false));
        ASSERT_TRUE(host.setMaxConnections(6));
        ASSERT_TRUE(host.initialize());
        const int port = listenOnFreePort(host);
        ASSERT_GT(port, 0);
        const Link c = connectEngines(host, *net.chatengine, port);
        ASSERT_GE(c.clientSlot, 0);
        net.chatthread = c.clientSlot;
        host_slot = c.serverSlot;
        box.init(0, 0, 620, 121);
    }
    void TearDown() override {
        net.unload();
        NetWorld::TearDown();
    }
    void host_sends(const std::string& line) {
        CvBytes b = line_bytes(line);
        host.sendTCP(host_slot, b);
    }
    bool client_receives() {
        return loopback::eventually([&] { return do_clientchat(&box, textline_nothing); });
    }
};

TEST_F(ChatClient, OwnLineIsShownOnlyOnceTheHostRelaysIt) {
    EXPECT_FALSE(do_clientchat(&box, "hello"));
    EXPECT_TRUE(rows(box).empty());
    CvBytes got;
    ASSERT_TRUE(waitMessage(host, host_slot, got));
    EXPECT_EQ(got.getAsString(), "Ann: hello");

    host_sends("Ann: hello");
    ASSERT_TRUE(client_receives());
    EXPECT_EQ(rows(box), std::vector<std::string>{"Ann: hello"});
}

TEST_F(ChatClient, TakesOneLinePerCallCutAndCleaned) {
    host_sends("(Player 3 was disconnected)");
    host_sends("Bob: \x07" + std::string(600, 'y'));
    ASSERT_TRUE(client_receives());
    EXPECT_EQ(rows(box), std::vector<std::string>{"(Player 3 was disconnected)"});
    ASSERT_TRUE(client_receives());
    ASSERT_GE(box.size(), 2);
    EXPECT_EQ(std::string(box.getname(1)), "Bob: " + std::string(244, 'y'));
}

TEST_F(ChatClient, NoLineTypedSendsNothing) {
    EXPECT_FALSE(do_clientchat(&box, textline_nothing));
    EXPECT_FALSE(do_clientchat(&box, ""));
    EXPECT_FALSE(do_clientchat(&box, "ping"));
    CvBytes got;
    ASSERT_TRUE(waitMessage(host, host_slot, got));
    EXPECT_EQ(got.getAsString(), "Ann: ping");
}

}  // namespace

namespace {

// The in-game overlay on the host of the hub, one call per tick.
class Overlay : public ChatHub {
protected:
    void SetUp() override {
        ChatHub::SetUp();
        input::set_key(KEY_ENTER, false);
        logic_netchat("(game on)");  // a row to see the box's opacity by
        tick();  // forgets an Enter an earlier test left held
    }
    // One tick; the opacity the box's newest row was drawn at, -1 when none.
    float tick() {
        drawqueue.clear();
        input::begin_tick();
        logic_netchat("");
        input::end_tick();
        newest.clear();
        for (const drawthing& d : drawqueue)
            if (d.type == DRAW_TEXT_CLIPPED) {
                newest = d.str;
                return d.alpha;
            }
        return -1;
    }
    // The opacity of the chat line's background this tick.
    static float line_alpha() {
        for (const drawthing& d : drawqueue)
            if (d.type == DRAW_RECTFILL && d.y == 563) return d.alpha;
        return -1;
    }
    void open_line() {
        input::set_key(KEY_ENTER, true);
        tick();
        input::set_key(KEY_ENTER, false);
        ASSERT_TRUE(game->typingchat);
    }
    static void type_line(const std::string& s) {
        for (char c : s) input::push_key(KEY_A, c);
        input::push_key(KEY_ENTER, 13);
    }
    // Ticks until the box's opacity reaches 0.
    void fade_out() {
        for (int i = 0; i < 600 && tick() != 0; ++i) {
        }
        ASSERT_EQ(tick(), 0.0f);
    }
    std::string newest;
};

TEST_F(Overlay, ALineTypedStaysBrightTwoHundredFiftyOneTicksThenFades) {
    input::push_key(KEY_Q, 'q');  // typed while the line is closed: dropped
    tick();
    EXPECT_FLOAT_EQ(line_alpha(), 0.2f);
    ASSERT_NO_FATAL_FAILURE(open_line());
    for (char c : std::string("hello")) input::push_key(KEY_A, c);
    tick();
    EXPECT_FLOAT_EQ(line_alpha(), 0.8f);
    input::push_key(KEY_ENTER, 13);
    input::set_key(KEY_ENTER, true);
    tick();
    EXPECT_FALSE(game->typingchat);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(heard(i), "Ann: hello");

    // The Enter that ended the line, still held, opens no new one.
    std::vector<float> alphas;
    alphas.push_back(tick());
    EXPECT_FALSE(game->typingchat);
    EXPECT_EQ(newest, "Ann: hello");
    input::set_key(KEY_ENTER, false);
    while (alphas.size() < 251 + 260) alphas.push_back(tick());
    for (int i = 0; i < 251; ++i) ASSERT_FLOAT_EQ(alphas[size_t(i)], 1.0f) << "tick " << i;
    EXPECT_NEAR(alphas[251], 0.996f, 1e-5);
    EXPECT_NEAR(alphas[251 + 248], 0.004f, 1e-4);
    EXPECT_NEAR(alphas[251 + 249], 0.0f, 1e-4);
    for (size_t i = 251 + 250; i < alphas.size(); ++i) ASSERT_EQ(alphas[i], 0.0f);
    for (size_t i = 252; i < alphas.size(); ++i) ASSERT_LE(alphas[i], alphas[i - 1]);
    EXPECT_EQ(newest, "Ann: hello");
}

// A loaded machine may run no tick while Enter is down, nor until more keys
// came: the tap opens the line all the same, and the keys after it are the line's.
TEST_F(Overlay, AnEnterTappedBetweenTwoTicksOpensTheLineWithTheKeysTypedAfterIt) {
    input::push_key(KEY_Q, 'q');
    input::set_key(KEY_ENTER, true);
    input::push_key(KEY_ENTER, 13);
    input::set_key(KEY_ENTER, false);
    for (char c : std::string("hi")) input::push_key(KEY_A, c);
    tick();
    ASSERT_TRUE(game->typingchat);
    input::push_key(KEY_ENTER, 13);
    tick();
    EXPECT_FALSE(game->typingchat);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(heard(i), "Ann: hi");
}

TEST_F(Overlay, ALineFromAClientBrightensTheFadedBox) {
    ASSERT_NO_FATAL_FAILURE(fade_out());
    client_says(0, "Bob: hey");
    ASSERT_TRUE(loopback::eventually([&] { return tick() >= 0 && newest == "Bob: hey"; }));
    EXPECT_EQ(tick(), 1.0f);
    EXPECT_EQ(heard(0), "Bob: hey");
}

TEST_F(Overlay, AnEmptyLineClosesTheLineBrightensAndSendsNothing) {
    ASSERT_NO_FATAL_FAILURE(fade_out());
    ASSERT_NO_FATAL_FAILURE(open_line());
    type_line("");
    tick();
    EXPECT_FALSE(game->typingchat);
    EXPECT_EQ(tick(), 1.0f);
    expect_nothing_sent();
}

TEST_F(Overlay, AnAnnouncementAfterASilenceBrightensButFadesOnAtOnce) {
    ASSERT_NO_FATAL_FAILURE(fade_out());
    drawqueue.clear();
    logic_netchat("(Player 3 was disconnected)");
    EXPECT_TRUE(drawqueue.empty());
    EXPECT_NEAR(tick(), 0.996f, 1e-5);
    EXPECT_EQ(newest, "(Player 3 was disconnected)");
    expect_nothing_sent();
}

TEST_F(Overlay, WhileALineIsTypedTheGameLeavesEscapeAndTheArrowsAlone) {
    recording_kit::fill_set(sidebarbmp, "sidebar", 12, 8, 8);
    recording_kit::fill_set(statbmp, "stats", 12, 8, 8);
    global.netgame = true;
    worldmap.l = 40;
    worldmap.h = 40;
    for (bool typing : {true, false}) {
        SCOPED_TRACE(typing ? "typing" : "not typing");
        game->typingchat = typing;
        game->state = NOTHING_HAPPENING;
        worldmap.scroll_x = worldmap.offset_x = 0;
        input::set_key(KEY_ESC, true);
        input::set_key(KEY_RIGHT, true);
        do_sidebar(0, nullptr, false, false);
        check_scrolling();
        input::set_key(KEY_ESC, false);
        input::set_key(KEY_RIGHT, false);
        EXPECT_EQ(game->state == IN_GENERAL_MENU, !typing);
        EXPECT_EQ(worldmap.scroll_x + worldmap.offset_x > 0, !typing);
    }
    global.netgame = false;
    sidebarbmp.destroy();
    statbmp.destroy();
}

}  // namespace
