// The client's set-up screen: it shows what the host announces, asks the
// host for another army, team or colour, says Ready, and starts the game
// when the host does.
#include "app/netchat.h"
#include "app/netscreens.h"
#include "app/netsetup_parts.h"
#include "core/fire.h"
#include "core/logic.h"
#include "core/map.h"
#include "core/ostrel.h"
#include "core/player.h"
#include "menus/playeredit.h"
#include "net/netcodec.h"
#include "net/netlobby.h"
#include "net/networkclient.h"
#include "net/networking.h"
#include "platform/color.h"
#include "present/button.h"
#include "present/draw.h"
#include "present/listbox.h"
#include "present/mouse.h"
#include "present/particle.h"
#include "present/sound.h"
#include "present/textline.h"

namespace {

int white() { return makecol(255, 255, 255); }
int black() { return makecol(0, 0, 0); }
int red() { return makecol(255, 0, 0); }

constexpr int kBackground = 36;
// A tick that stays on this screen.
constexpr int kStay = NET_CLIENT;

// One instance lives for the whole program, so whatever a visit leaves in it stays until
// build_screen resets it on the first tick of the next visit.
struct client_screen {
    bool maploaded = false;
    bool playersloaded = false;  // a table arrived and no NET_PLAYER_UPDATE after it
    // Each is set when the own army, team or colour request goes out and cleared by the host's
    // answer or by a new player table.
    bool playerwait = false, teamwait = false, tintwait = false;
    // Indexed by seat. The own entry is toggled locally in net_joingame; NET_CLIENTREADY sets any
    // seat and NET_UNREADYALL clears seats 1 to 3.
    bool pready[4] = {};
    _button back, ready;
    _button plyrcycle, teamcycle, colorcycle;  // the own seat's controls
    _listbox chatbox;
    _textline chattext;
};

client_screen& screen() {
    static client_screen s;
    return s;
}

// This machine's seat, once the host placed it.
bool placed() { return net.client_pnum >= 1 && net.client_pnum <= 3; }

// The order matters: the null and range tests come first, so isConnected is never asked about a
// slot of -1 or one past the engine's limit.
bool link_up(netengine* e, int slot) {
    return e && slot >= 0 && slot < NET_GAME_SLOTS && slot < e->getMaxConnections() && e->isConnected(slot);
}

// Both the game link and the chat link must stand; losing either one ends the stay on this screen.
bool host_up() { return link_up(net.engine, net.thread) && link_up(net.chatengine, net.chatthread); }

// Each link is tested by itself, so when one has already dropped the other is still closed.
void close_links() {
    if (link_up(net.chatengine, net.chatthread)) net.chatengine->disconnectHost(net.chatthread);
    if (link_up(net.engine, net.thread)) net.engine->disconnectHost(net.thread);
}

void send_request(int id, std::initializer_list<int> values) {
    CvBytes msg;
    pack_fields(msg, id, NET_FROM_CLIENT, values);
    net_send_to_host(msg);
}

void set_ready_button(client_screen& s, bool ready) {
    s.ready.init(675, 570, 100, 20, ready ? "Ready!" : "Ready?", 1, ready ? black() : red());
}

// ---- The own seat's controls --------------------------------------------

void hide_own_controls(client_screen& s) {
    // The buttons become one pixel wide and sit off the screen, so controls placed on an earlier
    // visit can't show or be pressed before a table arrives.
    for (_button* b : {&s.plyrcycle, &s.teamcycle, &s.colorcycle}) b->init(-10, -10, 1, 1, 0);
}

void place_own_controls(client_screen& s) {
    const int p = net.client_pnum, y = seat_row(p);
    s.plyrcycle.init(44, 41 + y, 80, 80, "", seat_army_picture(p), 0, black());
    // Team pictures follow index 13, so team 2 uses picture 15. The same sum is used in draw_rows
    // and for NET_PLAYERTEAM, and the three must agree.
    s.teamcycle.init(150, 70 + y, 40, 40, "", glb.bmp(13 + player[p].team), 0, black());
    s.colorcycle.init(275, 28 + y, 40, 40, "", 2, player[p].tintcolor);
}

// One own control: checked and clicked while no request is under way,
// covered while one is.
bool own_control(_button& b, bool& wait) {
    // Returns true only on the tick of the click, which also sets wait. From then on the button is
    // drawn but not checked, so a second request can't go out before the host has answered.
    if (wait) {
        b.draw();
        draw_waiting_cover(b);
        return false;
    }
    b.check();
    if (!b.clicked()) return false;
    wait = true;
    return true;
}

void own_controls(client_screen& s) {
    // Nothing in the player table changes here. A click only asks the host, and the new value is
    // stored when its answer reaches fields_message.
    const int p = net.client_pnum, y = seat_row(p);
    if (!s.playerwait) buffer_rect(38, 36 + y, 128, 126 + y, black(), 1.0f);
    if (own_control(s.plyrcycle, s.playerwait)) send_request(NET_CHARACTER, {p});
    if (own_control(s.teamcycle, s.teamwait)) send_request(NET_PLAYERTEAM, {p, player[p].team});
    // A seat whose army number is -1 has no colour control: the test comes first, so the button is
    // neither drawn nor checked.
    if (player[p].number != -1 && own_control(s.colorcycle, s.tintwait)) send_request(NET_CLIENT_TINTCYCLE, {});
}

void draw_rows(const client_screen& s) {
    for (int i = 0; i < 4; ++i) {
        const bool own = i == net.client_pnum;
        // Rows without a name are empty seats and are skipped, except the own one, which falls
        // back to the local name.
        if (!own && player[i].name.empty()) continue;
        const int y = seat_row(i);
        draw_army_square(i);
        draw_team_word(i);
        if (own) {
            // The name the host gave, which differs when another held the wanted one.
            buffer_textout_ex(normal, player[i].name.empty() ? global.netname : player[i].name, 145, 32 + y, black(),
                              1.0f);
            buffer_rect(27, 26 + y, 137, 136 + y, white(), 1.0f);
        } else {
            // Other seats get plain pictures. The own seat's team, colour and army are left to
            // own_controls, which runs after this.
            glb.draw(13 + player[i].team, 150, 70 + y, 1.0f);
            if (player[i].number != -1) buffer_rectfill(275, 28 + y, 315, 68 + y, player[i].tintcolor, 1.0f);
            buffer_textout_ex(normal, player[i].name, 145, 32 + y, black(), 1.0f);
            draw_seat_army(i);
        }
        if (player[i].controller == 3) draw_computer_mark(i);
        if (s.pready[i]) draw_ready_mark(i);
    }
}

// ---- The host's messages ------------------------------------------------

// Leaves for the lobby with a line that the lobby screen shows.
int back_to_lobby(const std::string& why) {
    close_links();
    connectmsg = why;
    lobby_send("INLB");
    return NET_LOBBY;
}

void set_army(int p, int army) {
    player[p].number = army;
    // The sign is tested before the cast, because -1 as size_t would be huge. An index outside the
    // list, such as 5 with five armies, keeps its number but gets a null character.
    currentcharacter[p] = army >= 0 && size_t(army) < character.size() ? character[size_t(army)] : nullptr;
}

int start_game() {
    leave_lobby();
    for (int p = 0; p < 4; ++p) {
        // The seats are those of the host's last table.
        player[p].playing = player[p].everplaying = !player[p].name.empty() || p == net.client_pnum;
        // The starting units were made before the seats had their armies.
        if (player[p].playing) player[p].reapply_unitstats();
    }
    player[net.client_pnum].controller = 0;
    gameoptions.time = -999;
    net.server = false;
    net.hostnum = 0;
    create_sidebars();
    // The units that each new map cleared away queued their explosions.
    boom.clear();
    clear_particles();
    game->game_just_started = true;
    game->loaded_from_file = false;
    return NET_PLAY;
}

// A message of fixed fields, its values checked against the model.
int fields_message(client_screen& s, int id, const netfields& f) {
    // Only the cases about a seat use p and own; in the others the first value is something else,
    // such as an amount. p indexes the arrays unchecked here, so this must run only after
    // read_fields has accepted the message.
    const int p = f.v[0];
    const bool own = p == net.client_pnum;
    switch (id) {
    case NET_ASK_PLAYERDATA: send_client_playerdata(); break;
    // Hides the rows behind "Loading..." until the next NET_PLAYERDATA sets the flag again.
    case NET_PLAYER_UPDATE: s.playersloaded = false; break;
    // Until the new map is loaded, the summary gives way to "Loading map..." and clicks on Ready
    // have no effect.
    case NET_MAPCHANGE: s.maploaded = false; break;
    case NET_CHARACTER:
        set_army(p, f.v[1]);
        if (own) {
            s.plyrcycle.picture = seat_army_picture(p);
            s.playerwait = false;
        }
        break;
    case NET_PLAYERTEAM:
        player[p].team = f.v[1];
        if (own) {
            s.teamcycle.picture = glb.bmp(13 + f.v[1]);
            s.teamwait = false;
        }
        break;
    case NET_PLAYERTINT:
        player[p].tintcolor = f.v[1];
        if (own) {
            s.colorcycle.color = f.v[1];
            s.tintwait = false;
        }
        // Without a loaded map there is nothing to redraw yet; NET_MAPDATA rebuilds the minimap
        // itself once the map is in.
        if (s.maploaded) rebuild_minimap();
        break;
    // The amount travels in thousands: a value of 4 becomes 4000. Starting cash below is scaled
    // the same way.
    case NET_FUNDSPERBUILDING: gameoptions.funding = f.v[0] * 1000; break;
    case NET_SHOWDAMAGE: gameoptions.show_damage = f.v[0] != 0; break;
    case NET_STARTINGCASH:
        for (_player& pl : player) pl.cash = f.v[0] * 1000;
        break;
    case NET_TECHLEVEL: game->techlevel = f.v[0]; break;
    case NET_CASHTURNS: game->cashturns = f.v[0]; break;
    case NET_CLIENTREADY: s.pready[p] = f.v[1] != 0; break;
    case NET_UNREADYALL:
        // Seat 0 is the host's and is left alone. The button's caption is not derived from pready,
        // so it has to be reset separately.
        for (int i = 1; i < 4; ++i) s.pready[i] = false;
        set_ready_button(s, false);
        break;
    case NET_GO:
        // Without a seat this machine would play nobody.
        if (placed()) return start_game();
        ostdebug("Refused NET_GO: the host has not placed this machine in a seat yet");
        break;
    default: break;
    }
    return kStay;
}

int bulk_message(client_screen& s, int id, CvBytes& body) {
    switch (id) {
    case NET_PLAYERDATA:
        // A table that fails to load changes neither playersloaded nor the waiting flags.
        if (!load_playerdata(&body)) break;
        // The host's own record of its address is empty; ours is the one we reach it by.
        if (net.address[0].empty()) net.address[0] = net.engine->getRemoteAddr(net.thread);
        // Comes after the load, since position, pictures and colour are taken from the own seat's
        // entry in the new table.
        place_own_controls(s);
        s.playersloaded = true;
        // The table replaces whatever was being asked for; a flag left set would keep its button
        // covered.
        s.playerwait = s.teamwait = s.tintwait = false;
        break;
    case NET_MENUDATA: load_menudata(&body); break;
    case NET_MAPDATA:
        // On failure maploaded keeps its value and the host is not told NET_MAPLOADED, which is
        // sent only once the map is in place.
        if (!load_mapdata(&body)) break;
        rebuild_minimap();
        s.maploaded = true;
        send_request(NET_MAPLOADED, {});
        break;
    case NET_INIDATA:
        load_inidata(&body);
        if (error_different_numunits)
            return back_to_lobby("Couldn't join game: You have a different number of units, crashing would be certain!");
        break;
    default: break;
    }
    return kStay;
}

int host_message(client_screen& s) {
    CvBytes msg;
    // At most one message is handled per tick; the rest wait for later ticks.
    if (!get_host_message(msg)) return kStay;
    const int id = msg.getByte(0);
    CvBytes body;
    // Byte 0 is the id and the rest is the body, so a message of 12 bytes gives a body of 11.
    body.append(msg, 1, int32_t(msg.size()) - 1);
    ostdebug("Client received data:");
    ostdebug(std::string("  ") + netid_name(id));
    // Ids without a fixed field layout are treated as bulk data, where an id that matches no case
    // is ignored.
    if (!net_layout(id, NET_FROM_HOST)) return bulk_message(s, id, body);
    netfields f;
    std::string why;
    if (read_fields(id, NET_FROM_HOST, body, f, why)) return fields_message(s, id, f);
    ostdebug(std::string("Refused ") + netid_name(id) + " from the host: " + why);
    return kStay;
}

// ---- First tick ---------------------------------------------------------

void build_screen(client_screen& s) {
    play_song(battlemenu_music);
    // Cleared here so that a mismatch found on an earlier join doesn't turn this one away.
    error_different_numunits = false;
    s.back.init(10, 575, 100, 20, "Back", 0, white());
    set_ready_button(s, false);
    init_setup_chat(s.chatbox, s.chattext, 279);
    s.maploaded = s.playersloaded = s.playerwait = s.teamwait = s.tintwait = false;
    for (int i = 0; i < 4; ++i) {
        // With no names, no seat counts as occupied until the host's table arrives.
        player[i].name.clear();
        s.pready[i] = false;
        player[i].team = i + 1;
        player[i].tintcolor = player_color(0, i);
        set_army(i, 0);
    }
    // Left empty when the link is down; NET_PLAYERDATA then fills it in if the table brings no
    // address either.
    net.address[0] = link_up(net.engine, net.thread) ? net.engine->getRemoteAddr(net.thread) : "";
    net.hostnum = 0;
    net.server = false;
    gameoptions.time = -999;
    hide_own_controls(s);
    // Makes placed() false, which blocks Ready, the rows and NET_GO until the host assigns a seat.
    net.client_pnum = -1;
    ostdebug("Entered network client function");
}

}  // namespace

// Runs one tick per call and returns the screen for the next. Every exit to another screen sets
// first again, so that the next visit starts with build_screen.
int net_joingame() {
    static bool first = true;
    client_screen& s = screen();
    if (first) {
        build_screen(s);
        first = false;
    }
    int next = host_message(s);
    // Checked after the message, and only if that message didn't already choose another screen, so
    // a start or a refusal isn't overwritten by the lost connection.
    if (next == kStay && !host_up()) next = back_to_lobby("Lost connection to game's host");
    if (next != kStay) {
        first = true;
        return next;
    }
    glb.draw(kBackground, 0, 0, 1.0f);
    s.back.check();
    buffer_rect(670, 570, 750, 595, black(), 1.0f);
    s.ready.check();
    s.chatbox.check(false);
    do_clientchat(&s.chatbox, s.chattext.check(1.0f));

    // placed() also guards the index below, as client_pnum is -1 before a seat is given.
    if (s.ready.clicked() && s.maploaded && placed()) {
        bool& r = s.pready[net.client_pnum];
        // The own mark changes at once without waiting for the host; the request then carries the
        // new state, 1 or 0.
        r = !r;
        set_ready_button(s, r);
        send_request(NET_CLIENTREADY, {r ? 1 : 0});
    }
    list_gamestats(345, 390);
    if (s.maploaded)
        draw_map_summary();
    else
        buffer_textout_ex(normal, "Loading map...", 620, 384, black(), 1.0f);
    if (s.playersloaded && placed()) {
        draw_rows(s);
        own_controls(s);
    } else {
        buffer_rectrounded(29, 27, 270, 481, black(), 0.7f, 5.0f);
        buffer_textout_ex(big, "Loading...", 101, 240, white(), 1.0f);
    }
    if (s.back.clicked()) {
        close_links();
        first = true;
        return NET_FIRST;
    }
    // Drawn last so that the pointer lies above everything else on the screen.
    draw_mouse(0);
    return NET_CLIENT;
}
