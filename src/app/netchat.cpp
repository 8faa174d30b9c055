#include "app/netchat.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "core/logic.h"
#include "core/map.h"
#include "core/ostrel.h"
#include "core/player.h"
#include "net/netcodec.h"
#include "net/networking.h"
#include "platform/input.h"
#include "present/listbox.h"
#include "present/textline.h"

namespace {

// A received line is cut to the length of the lobby's chat line.
constexpr uint32_t CHAT_LINE_MAX = 250;
// The overlay stays bright this many ticks after the last line, then fades.
constexpr int CHAT_HOLD_TICKS = 250;
constexpr float CHAT_FADE_STEP = 0.004f;

bool typed(const std::string& text) { return !text.empty() && text != textline_nothing; }

// The keys up to the Enter that opened the chat line; what was typed after
// it, before this tick, is the line's.
void drop_keys_to_enter() {
    while (input::keypressed())
        if (((input::readkey() >> 8) & 0xff) == KEY_ENTER) return;
}

void show(_listbox* box, const std::string& line) {
    if (!box) return;
    box->additem(line.c_str());
    box->scroll_to_end();
}

bool chat_connected(int slot) {
    return net.chatengine && slot >= 0 && slot < net.chatengine->getMaxConnections() &&
           net.chatengine->isConnected(slot);
}

// One line from a connected chat slot, cut to length and without control
// characters, since a peer may send anything; false when none came.
bool take_line(int slot, std::string& line) {
    if (!chat_connected(slot)) return false;
    CvBytes msg;
    if (!net.chatengine->getMessage(slot, msg)) return false;
    const uint32_t n = msg.size() < CHAT_LINE_MAX ? msg.size() : CHAT_LINE_MAX;
    line.clear();
    for (uint32_t k = 0; k < n; ++k) {
        const unsigned char c = msg.getByte(int32_t(k));
        if (c >= 32 && c != 127) line += char(c);
    }
    return !line.empty();
}

// The client index whose links use this slot number, -1 for none.
int client_on_slot(int slot) {
    for (int i = 0; i < 3; ++i)
        if (net.clientthread[i] == slot) return i;
    return -1;
}

// Nobody speaks in another's name: a client's line starts with the name the
// host knows for its player.
bool in_own_name(int slot, const std::string& line) {
    const int i = client_on_slot(slot);
    if (i < 0) return false;
    const std::string& name = player[i + 1].name;
    if (name.empty()) return false;
    const std::string prefix = name + ": ";
    return line.compare(0, prefix.size(), prefix) == 0;
}

// The name the host knows this machine's player by, which is not the wanted
// one when another player already held that.
std::string own_seat_name() {
    const int p = net.client_pnum;
    return p >= 0 && p <= 3 && !player[p].name.empty() ? player[p].name : global.netname;
}

void refuse_line(int slot, const std::string& line) {
    ostdebug("Refused a chat line from chat slot " + std::to_string(slot) + ", not in its player's name: " + line);
}

const char* const aiify_hint = "Can't AIify slot, number given was bad.  The format is \"/AIify <player (0-3)>\"";

// The number after the command word, blanks skipped; false when none is there.
bool number_after(const std::string& text, size_t from, long& n) {
    const char* start = text.c_str() + from;
    while (*start == ' ') ++start;
    char* end = nullptr;
    errno = 0;
    n = std::strtol(start, &end, 10);
    return end != start && errno == 0;
}

void list_clients(_listbox* box) {
    for (int i = 0; i < 3; ++i) {
        if (!clientconnected(i)) continue;
        char row[128];
        std::snprintf(row, sizeof row, "Network slot %d: %s", i, player[i + 1].name.c_str());
        show(box, row);
    }
}

// Player n goes to the computer: the host's machine runs it when it is the
// host's own player, else the machine of the client playing it.
void aiify(_listbox* box, const std::string& text, size_t from) {
    long n = 0;
    if (!number_after(text, from, n) || n < 0 || n >= numplayers || n > 3) {
        show(box, aiify_hint);
        return;
    }
    const int p = int(n);
    if (player[p].controller == 1 || player[p].controller == 3) return;
    player[p].controller = p == 0 ? 1 : 3;
    for (int j = 0; j < 3; ++j) {
        if (!clientconnected(j)) continue;
        CvBytes msg;
        pack_fields(msg, NET_NEWCONTROLLER, NET_FROM_HOST, {p, j + 1 == p ? 1 : 3});
        net_send(net.clientthread[j], msg);
    }
}

}  // namespace

void broadcast_chat_message(const std::string& text) {
    if (!net.chatengine) return;
    CvBytes msg;
    msg.appendString(text);
    net.chatengine->broadcastTCP(msg);
}

bool hostcommand(_listbox* box, std::string text) {
    const size_t blank = text.find(' ');
    const std::string word = text.substr(0, blank);
    if (word == "/list") {
        list_clients(box);
        return true;
    }
    if (word == "/AIify") {
        aiify(box, text, word.size());
        return true;
    }
    return false;
}

bool do_hostchat(_listbox* box, std::string text) {
    if (typed(text)) {
        if (hostcommand(box, text)) return false;
        const std::string line = global.netname + ": " + text;
        show(box, line);
        broadcast_chat_message(line);
    }
    bool received = false;
    const int slots = net.chatengine ? net.chatengine->getMaxConnections() : 0;
    for (int slot = 0; slot < slots; ++slot) {
        std::string line;
        if (!take_line(slot, line)) continue;
        // A client's line is only ever chat, never a host command.
        if (!in_own_name(slot, line)) {
            refuse_line(slot, line);
            continue;
        }
        broadcast_chat_message(line);
        show(box, line);
        received = true;
    }
    return received;
}

bool do_clientchat(_listbox* box, std::string text) {
    // Our own line comes back through the host, and is shown then.
    if (typed(text) && chat_connected(net.chatthread)) {
        CvBytes msg;
        msg.appendString(own_seat_name() + ": " + text);
        net.chatengine->sendTCP(net.chatthread, msg);
    }
    std::string line;
    if (!take_line(net.chatthread, line)) return false;
    show(box, line);
    return true;
}

void logic_netchat(std::string line) {
    static bool first = true;
    static bool holdingenter = false;
    static int chattimer = 0;
    static float chatalpha = 0;
    static _listbox chatbox;
    static _textline chattext;

    if (first) {
        chatbox.init(0, 441, 620, 121);
        chattext.init(0, 563, 620, 13, true, 0);
        chatalpha = 0;
        chattimer = 0;
        holdingenter = false;
        first = false;
    }
    if (!line.empty()) {
        show(&chatbox, line);
        chatalpha = 1;
        return;
    }
    if (!game) return;

    std::string text = textline_nothing;
    if (game->typingchat) {
        chatbox.draw(0.8f, true, true);
        text = chattext.check(0.8f);
    } else {
        if (holdingenter) {
            if (!input::key(KEY_ENTER)) holdingenter = false;
        } else if (input::pressed(KEY_ENTER)) {  // a tap between two ticks too
            game->typingchat = true;
            ostdebug("Chat line opened");
        }
        chattext.draw(0.2f);
        if (game->typingchat)
            drop_keys_to_enter();
        else
            input::clear_keybuf();  // keys pressed while not typing belong to the game
    }

    if (text != textline_nothing) {
        ostdebug("Chat line ended: " + text);
        chatalpha = 1;
        chattimer = 0;
        game->typingchat = false;
        holdingenter = true;  // the Enter that ended the line opens no new one
    } else if (chattimer <= CHAT_HOLD_TICKS) {
        ++chattimer;
    } else {
        chatalpha -= CHAT_FADE_STEP;
        if (chatalpha < 0) chatalpha = 0;
    }
    chatbox.draw(chatalpha, true, true);

    if (net.server ? do_hostchat(&chatbox, text) : do_clientchat(&chatbox, text)) {
        chatalpha = 1;
        chattimer = 0;
    }
}
