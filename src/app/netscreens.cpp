// The network screens' state machine, the lobby-server connection and the
// connection to a chosen game's host.
#include "app/netscreens.h"

#include <cstdio>

#include "core/beaches.h"
#include "core/logic.h"
#include "core/ostrel.h"
#include "net/netlobby.h"
#include "net/networking.h"
#include "platform/color.h"
#include "present/button.h"
#include "present/draw.h"
#include "present/mouse.h"
#include "present/particle.h"
#include "present/sound.h"

namespace {

constexpr int kNetBackground = 54;  // glb

const int kWhite = makecol(255, 255, 255);

void background() { glb.draw(kNetBackground, 0, 0, 1.0f); }

void status_line(const char* text) { buffer_textout_centre_ex(big, text, 400, 200, kWhite, 1.0f); }

// The engine may be null, as when networking failed to start; the box then shows its title alone.
void error_box(const char* title, const netengine* e) {
    buffer_rectrounded(200, 190, 600, 260, makecol(255, 0, 0), 0.7f, 5);
    buffer_textout_centre_ex(big, title, 400, 200, kWhite, 1.0f);
    buffer_textout_centre_ex(normal, e ? e->getErrMsg() : "", 400, 230, kWhite, 1.0f);
}

// A lobby that could not be reached: which one was tried, and where it is set.
std::string lobby_tried_line() { return "Lobby server tried: " + global.netlobby; }
const char* const kLobbySettingLine = "(the netlobby setting in data/ostrel.ini)";

// The box is 30 pixels taller than the one of error_box(), to hold the two extra lines about the
// server tried.
void lobby_error_box() {
    buffer_rectrounded(200, 190, 600, 290, makecol(255, 0, 0), 0.7f, 5);
    buffer_textout_centre_ex(big, "Error connecting to server", 400, 200, kWhite, 1.0f);
    buffer_textout_centre_ex(normal, net.lobbyengine ? net.lobbyengine->getErrMsg() : "", 400, 230, kWhite, 1.0f);
    buffer_textout_centre_ex(normal, lobby_tried_line(), 400, 250, kWhite, 1.0f);
    buffer_textout_centre_ex(normal, kLobbySettingLine, 400, 268, kWhite, 1.0f);
}

void init_cancel(_button& cancel) { cancel.init(360, 300, 80, 20, "Cancel", 0, kWhite); }

// ---------------------------------------------------------------------------
// The lobby-server connection

struct serverconnect_screen {
    bool first = true;
    bool err = false, initialized = false, startedconnect = false, connected = false;
    bool got_list = false, got_motd = false;
    _button cancel;
};

serverconnect_screen& sc() {
    static serverconnect_screen s;
    return s;
}

// Takes at most one message a frame, then looks at the connection, so a message that came before
// the link broke is still handled.
void server_message(serverconnect_screen& s) {
    std::string tag;
    CvBytes body;
    if (lobby_message(tag, body)) {
        if (tag == "LOBD") {
            if (body.decompress()) get_lobby_data(body);
            // Set whether or not the list could be unpacked, so a damaged list does not hold the
            // player on this screen; the lobby asks for a new one by itself.
            s.got_list = true;
        } else if (tag == "MOTD") {
            MOTD = body.getAsString();
            s.got_motd = true;
        } else if (tag == "NAME") {
            global.netname = imposed_name(body);
            // Kept for the lobby's chat box, which build() fills later, since this screen has no
            // chat of its own.
            connectmsg = renamed_line(global.netname);
        }
    }
    if (!lobby_connected()) {
        std::fputs("DISCONNECTED!\n", stderr);
        s.err = true;
    }
}

// Starts the connection on the first call and polls it once on each call, that one included, so
// the screen keeps being drawn while the link comes up.
void poll_server_connect(serverconnect_screen& s) {
    netengine& lobby = *net.lobbyengine;
    if (!s.startedconnect) {
        s.err = !lobby.connectToHost(global.netlobby, NET_LOBBY_PORT);
        s.startedconnect = true;
        if (s.err) ostdebug(lobby_tried_line() + ": " + lobby.getErrMsg() + " " + kLobbySettingLine);
        if (s.err) return;
    }
    int server_index = -1;
    // A result of 0 or more is the slot of the finished connection, -1 means it is still under
    // way, and other negative values are taken as failure.
    const int r = lobby.checkConnection(server_index);
    if (r < 0) {
        status_line("Connecting to server...");
        if (r != -1) s.err = true;
        if (r != -1) ostdebug(lobby_tried_line() + ": " + lobby.getErrMsg() + " " + kLobbySettingLine);
        return;
    }
    status_line("Retrieving server data...");
    net.lobbythread = r;
    s.connected = true;
    // Sent once, on the frame the link comes up. The answers to MOTD and QLOB are what
    // server_message() waits for before the lobby can open.
    lobby_send("NAME", global.orignetname);
    lobby_send("CVER", LOBBY_VERSION);
    lobby_send("MOTD");
    lobby_send("QLOB");
}

// Does one stage a frame. The errors are tested first, so nothing is polled after a failure. A
// failed attempt to connect names the server that was tried; a failed start of networking or a
// link lost later gets the plain box.
void serverconnect_step(serverconnect_screen& s) {
    if (s.err && s.startedconnect && !s.connected) {
        lobby_error_box();
    } else if (s.err) {
        error_box("Error connecting to server", net.lobbyengine);
    } else if (s.initialized && s.connected) {
        status_line("Retrieving data...");
        server_message(s);
    } else if (s.initialized) {
        poll_server_connect(s);
    } else {
        s.initialized = net.init(false);
        s.err = !s.initialized;
        if (s.initialized) status_line("Connecting to server...");
    }
}

// ---------------------------------------------------------------------------
// The connection to a game's host

struct hostconnect_screen {
    bool first = true;
    bool dataerr = false, chaterr = false, dataconnected = false, chatconnected = false;
    _button cancel;
};

hostconnect_screen& hc() {
    static hostconnect_screen s;
    return s;
}

// Ends one engine's link to the host: a made connection is closed, one under
// way given up; a failed one left alone.
void drop_host_link(netengine* e, int slot, bool failed) {
    if (!e) return;
    // The slot is -1 until poll_host_link() stores a real one, so its range is tested before the
    // engine is asked about it.
    if (slot >= 0 && slot < e->getMaxConnections() && e->isConnected(slot))
        e->disconnectHost(slot);
    else if (!failed)
        e->cancelConnection();
}

// One poll of a link under way; the slot once it is up.
void poll_host_link(netengine* e, bool& failed, bool& connected, int& slot) {
    if (failed || connected) return;
    int server_index = -1;
    // A missing engine counts as -3, a failure, so the screen shows an error instead of waiting
    // for ever.
    const int r = e ? e->checkConnection(server_index) : -3;
    if (r == -3) failed = true;
    if (r >= 0) {
        connected = true;
        slot = r;
    }
}

// The way back from a join. Without the lobby server the whole connection starts over. With it,
// the server is told and the list asked for at once, because the lobby cleared its games on
// leaving and would send its own first request only after 100 frames.
int cancel_join(hostconnect_screen& s) {
    drop_host_link(net.engine, net.thread, s.dataerr);
    drop_host_link(net.chatengine, net.chatthread, s.chaterr);
    s.first = true;
    if (!lobby_connected()) return NET_FIRST;
    lobby_send("INLB");
    lobby_send("QLOB");
    return NET_LOBBY;
}

}  // namespace

int net_serverconnect() {
    serverconnect_screen& s = sc();
    background();
    // The first frame only resets the state and shows a line of text. net.init() runs on the next
    // one, so the line can be seen before networking starts.
    if (s.first) {
        stop_music();
        init_cancel(s.cancel);
        global.netname = global.orignetname;
        s.initialized = s.connected = s.startedconnect = s.got_list = s.got_motd = s.err = false;
        s.first = false;
        connectmsg.clear();
        status_line("Starting up networking...");
        return NET_FIRST;
    }
    serverconnect_step(s);
    s.cancel.check();
    if (s.cancel.clicked()) {
        // A finished connection is closed and one under way is given up; after an error there is
        // nothing left to cancel.
        if (s.connected)
            net.lobbyengine->disconnectHost(net.lobbythread);
        else if (!s.err && net.lobbyengine)
            net.lobbyengine->cancelConnection();
        s.first = true;
        return NET_QUIT;
    }
    if (s.got_list && s.got_motd) {
        s.first = true;
        return NET_LOBBY;
    }
    draw_mouse(0);
    return NET_FIRST;
}

int net_connect_to_host() {
    hostconnect_screen& s = hc();
    if (s.first) {
        // Both slots are cleared with the flags, so that a cancel before the links are up cannot
        // close a slot left from an earlier join.
        s.dataerr = s.chaterr = s.dataconnected = s.chatconnected = false;
        net.thread = net.chatthread = -1;
        init_cancel(s.cancel);
        // A start that fails shows up as -3 from the first poll.
        if (net.engine) net.engine->connectToHost(connectaddr, NET_GAME_PORT);
        if (net.chatengine) net.chatengine->connectToHost(connectaddr, NET_CHAT_PORT);
        s.first = false;
    }
    background();
    s.cancel.check();
    if (s.cancel.clicked()) return cancel_join(s);

    if (!s.dataerr && !s.dataconnected) status_line("Connecting to host...");
    poll_host_link(net.engine, s.dataerr, s.dataconnected, net.thread);
    if (s.dataerr) error_box("Error connecting to host", net.engine);
    poll_host_link(net.chatengine, s.chaterr, s.chatconnected, net.chatthread);
    // Both boxes would cover the same place, so the chat's error is shown only when the data link
    // has none.
    if (s.chaterr && !s.dataerr) error_box("Error connecting to host", net.chatengine);

    // If only one link comes up, the screen stays until the other follows or the player cancels,
    // and cancel_join() then drops both.
    if (s.dataconnected && s.chatconnected) {
        connectaddr.clear();
        s.first = true;
        return NET_CLIENT;
    }
    draw_mouse(0);
    return NET_HOST_CONNECT;
}

int network() {
    static int netstatus = NET_FIRST;
    return network_frame(netstatus);
}

// Runs one screen and stores the state it returns, which is acted on at the next call. NET_PLAY
// and NET_QUIT have no screen: they are reached one call after a screen returned them, and there
// the main screen changes.
int network_frame(int& netstatus) {
    switch (netstatus) {
    case NET_FIRST: netstatus = net_serverconnect(); break;
    case NET_LOBBY: netstatus = net_lobby(); break;
    case NET_HOST: netstatus = net_hostgame(); break;
    case NET_HOST_CONNECT: netstatus = net_connect_to_host(); break;
    case NET_CLIENT: netstatus = net_joingame(); break;
    case NET_PLAY:
        game->game_just_started = true;
        game->loaded_from_file = false;
        global.netgame = true;
        get_connected_beaches();
        get_teleports();
        clear_particles();
        // Set back so that the next visit to the network screens begins with the lobby server
        // again.
        netstatus = NET_FIRST;
        return SCREEN_GAME;
    case NET_QUIT:
        netstatus = NET_FIRST;
        play_song(title_music);
        return SCREEN_MENU;
    default: break;
    }
    return SCREEN_NETWORK;
}
