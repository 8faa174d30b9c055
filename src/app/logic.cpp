/*
 * Runs the game in progress, one tick per call of logic(). A tick first deals with a new game and
 * a new turn, then draws the map and side panel, looks after the network and the turn clock, and
 * last runs the handler of game->state. Handlers pass control on by writing game->state, which the
 * next tick reads. In a network game the host changes the turn and broadcasts it, while a client
 * sends its request and waits in NET_WAITING_FOR_RESPONSE.
 */
#include "app/logic.h"

#include <cstdio>
#include <string>

#include "app/ai_turn.h"
#include "app/logic_handlers.h"
#include "app/netchat.h"
#include "app/panel_orders.h"
#include "app/reconnect.h"
#include "core/battle.h"
#include "core/fire.h"
#include "core/logic.h"
#include "core/map.h"
#include "core/ostrel.h"
#include "core/player.h"
#include "core/savegame.h"
#include "core/surrender.h"
#include "core/turnstart.h"
#include "core/worlddigest.h"
#include "menus/gameoptions.h"
#include "menus/ingamemenu.h"
#include "menus/unitmenu.h"
#include "net/netcodec.h"
#include "net/netplay.h"
#include "net/netsync.h"
#include "net/networking.h"
#include "platform/color.h"
#include "platform/input.h"
#include "present/battleshot.h"
#include "present/core_hooks.h"
#include "present/draw.h"
#include "present/minimap.h"
#include "present/mouse.h"
#include "present/particle.h"
#include "present/scrolling.h"
#include "present/sound.h"

int mousetype = 0;

namespace {

bool network_client() { return global.netgame && !net.server; }
bool network_host() { return global.netgame && net.server; }

// Sends game->pturn as it stands, so both callers run next_turn() first.
void broadcast_newturn() {
    CvBytes msg;
    pack_fields(msg, NET_NEWTURN, NET_FROM_HOST, {game->pturn});
    net_broadcast(msg);
}

void send_to_host(int id) {
    CvBytes msg;
    pack_fields(msg, id, NET_FROM_CLIENT, {});
    net_send_to_host(msg);
}

// A slot outside the engine's is not a connection.
bool slot_connected(int slot) {
    return net.engine && slot >= 0 && slot < net.engine->getMaxConnections() && net.engine->isConnected(slot);
}

// The host lets its clients go; a client leaves its host.
void disconnect_network() {
    if (!global.netgame || !net.engine) return;
    if (net.server) {
        // i is a client index and clientthread[i] its connection slot; the slot is tested before
        // the engine gets it.
        for (int i = 0; i < 3; ++i)
            if (clientconnected(i) && slot_connected(net.clientthread[i])) net.engine->disconnectHost(net.clientthread[i]);
    } else if (slot_connected(net.thread)) {
        net.engine->disconnectHost(net.thread);
    }
}

void show_time_left() {
    char text[32];
    // The clock counts ticks, 50 to a displayed second: 149 reads as 2s, and anything below 50 as
    // 0s.
    std::snprintf(text, sizeof text, "Time Left: %-1ds", game->time / 50);
    // A pointer in the upper half puts the box at the bottom, one below row 239 puts it at the
    // top, so the two keep apart.
    const int y = input::mouse_y() <= 239 ? 468 : 0;
    // The box is measured in the 8-pixel system font, the text drawn in the normal one.
    const int w = int(std::string(text).size()) * 8;
    // With "Time Left: 7s", 13 characters, w is 104 and the box runs from 266 to 374, two pixels
    // wider than the measured text on either side.
    buffer_rectfill(318 - w / 2, y, 322 + w / 2, y + 12, makecol(64, 64, 64), 0.75f);
    buffer_textout_centre_ex(normal, text, 320, y, makecol(255, 255, 255), 1.0f);
}

// Shown and tested in every state but these.
bool timer_runs_in(logicstates s) {
    return s != TIME_UP_INDICATOR && s != AI_TURN && s != IN_OPTIONS_MENU && s != IN_HELP_SCREEN;
}

void turn_timer() {
    if (gameoptions.time == NO_TIME_LIMIT) {
        game->time = 0;
        // Without this return the zero just stored would pass for a clock that has run out in the
        // test below.
        return;
    }
    if (!timer_runs_in(game->state)) return;
    show_time_left();
    // An order under way is completed first; in a network game the host alone
    // ends a turn by time, and tells everybody.
    if (game->time < 1 && turn_may_time_out(game->state) && !action_playing_out() && !network_client()) {
        game->next_turn();
        if (network_host()) broadcast_newturn();
        // Written after next_turn(), so the indicator comes first whatever state that call leaves;
        // logic() holds the turn start back meanwhile.
        game->state = TIME_UP_INDICATOR;
    }
}

// Makes time_up() load its countdown afresh. It lives outside that function so that logic() can
// set it when a new game cuts an indicator short.
bool time_up_first = true;

// A state entered anew, by whatever path (its own handler's, the side
// panel's, the timer's, a turn start's), begins without what its handler kept
// from an earlier time in it.
void restart_handler(logicstates s) {
    switch (s) {
    case UNIT_SELECTED: forget_selection(); break;
    case MECHANIC_CAPPING:
    case UNIT_UNLOADING:
    case UNIT_TELEPORTING: forget_command_choices(); break;
    case IN_BATTLE: forget_battle(); break;
    case IN_UNIT_BUILD_MENU: reset_unitmenu(); break;
    case SAVING_GAME: reset_savemenu(); break;
    default: break;
    }
}

// The states in which the player is choosing use up the turn's time.
void count_down() {
    if (gameoptions.time != NO_TIME_LIMIT) --game->time;
}

}  // namespace

void install_game_hooks() {
    install_core_hooks();
    install_battle_presentation();
    install_net_hooks();
    install_panel_orders();
    install_ai_network();
    // What the host's messages make a client show and hear.
    netplay_hooks.teleport = start_teleport_animation;
    netplay_hooks.move_sound = [](const _unit& u) { play_moving_sound(u.type); };
    netplay_hooks.sidebar_reset = [] { do_sidebar(0, nullptr, false, true); };
}

// t is loaded with 50 and must fall below 0, so the words stand for 51 ticks. Leaving for
// NOTHING_HAPPENING lets logic() begin the waiting turn on the next tick.
void time_up() {
    static int t = 0;
    if (time_up_first) {
        t = 50;
        time_up_first = false;
        play_sound(13);
    }
    buffer_textout_centre_ex(big, "TIME UP", 320, 200, makecol(255, 255, 255), 1.0f);
    --t;
    if (t < 0) {
        game->state = NOTHING_HAPPENING;
        time_up_first = true;
    }
}

// logic() sets windelay to 40 on entering ONE_TEAM_LEFT: 40 ticks let pending explosions play, and
// the next one moves to WINNER. The result of do_explodes() is not needed, since the count alone
// decides.
void windelay() {
    if (game->windelay > 0) {
        do_explodes();
        --game->windelay;
    } else {
        game->state = WINNER;
    }
}

void battle() {
    // A battle whose units could not be found has nothing to play.
    if (!game->attacker || !game->defender || do_battle(game->attacker, game->defender) == 0)
        game->state = NOTHING_HAPPENING;
}

// The tens digit and the last digit of do_ai()'s result are read apart. 30 switches to EXPLODING
// and leaves the turn open, 0 and 20 simply wait for the next tick, and 1 ends the turn.
void ai() {
    refuse_requests_out_of_turn();
    const int r = do_ai(game->pturn);
    if (r / 10 == 3) game->state = EXPLODING;
    if (r % 10 != 1) return;
    if (!network_client()) {
        // Written before next_turn(), so a state chosen by that call is not overwritten.
        game->state = NOTHING_HAPPENING;
        game->next_turn();
        if (network_host()) broadcast_newturn();
    } else {
        send_to_host(NET_CLIENT_ENDTURN);
        game->state = NET_WAITING_FOR_RESPONSE;
    }
}

void build_menu() {
    const int r = do_unitmenu(game->build_menu_factory_type, game->build_menu_factory_tile.x,
                              game->build_menu_factory_tile.y, game->pturn);
    // 0 keeps the menu open for another tick. Any other result closes it, and on a client 1 means
    // that the host's answer has to come first.
    if (r == 0) return;
    game->state = NOTHING_HAPPENING;
    if (r == 1 && network_client()) game->state = NET_WAITING_FOR_RESPONSE;
}

// A string that matches no branch leaves game->state alone, so the menu runs again on the next
// tick.
void apply_general_menu_choice(const std::string& s) {
    if (s == "Quit") {
        disconnect_network();
        game->state = BACK_TO_MAIN_MENU;
    } else if (s == "Options") {
        game->state = IN_OPTIONS_MENU;
    } else if (s == "Help") {
        game->state = IN_HELP_SCREEN;
    } else if (s == "Save") {
        game->state = SAVING_GAME;
    } else if (s == "Surrender") {
        const int to = global.surrenderval;
        if (!network_client()) {
            if (network_host()) {
                CvBytes msg;
                // Packed before do_surrender(), so the clients are told the player who gave up
                // even if that call moves game->pturn on.
                pack_fields(msg, NET_PLAYER_SURRENDER, NET_FROM_HOST, {game->pturn, to});
                net_broadcast(msg);
            }
            do_surrender(game->pturn, to);
            game->state = NOTHING_HAPPENING;
        } else {
            CvBytes msg;
            pack_fields(msg, NET_CLIENT_SURRENDER, NET_FROM_CLIENT, {to});
            net_send_to_host(msg);
            game->state = NET_WAITING_FOR_RESPONSE;
        }
    } else if (s == "Cancel") {
        game->state = NOTHING_HAPPENING;
    }
}

void general_menu() { apply_general_menu_choice(do_generalmenu()); }

bool help_screen() {
    glb.draw(53, 0, 0, 1.0f);
    return mouse_clicked();
}

int logic() {
    static bool attempting_reconnect = false;
    // Ticks of the closing fade, zeroed in BACK_TO_MAIN_MENU and counted up in FADE_EXIT.
    static int t = 0;
    static int old_logicstate = 0;
    // The state last tick's handler ran in, and the one it left.
    static int handled = -1, left = -1;

    // Function statics and the progress kept by other parts outlive a game, so they are cleared
    // here, before the turn start below can work with them.
    if (game->game_just_started) {
        game->reset();
        old_logicstate = 0;
        game->game_just_started = false;
        attempting_reconnect = false;
        time_up_first = true;
        reset_explodes();
        reset_ai_turn();
        reset_turn_digests();
        forget_battle();
        handled = left = -1;
    }

    // The turn start waits for the TIME UP indicator, so that both run once.
    if (game->new_turn && game->state != TIME_UP_INDICATOR) {
        ostdebug("New turn");
        init_logic();
        // Nothing under way outlives its turn.
        forget_battle();
        agree_on_unit_slots(game->pturn);
        if (!global.netgame) debug_savegame();
        game->new_turn = false;
    }

    check_unit_positions();

    // Runs update_cities() once after each change of state instead of on every tick.
    if (game->state != old_logicstate) {
        old_logicstate = game->state;
        update_cities();
    }

    const logicstates before = game->state;
    // The computer player's battle and teleport end before anyone leaves.
    const bool ai_idle = before == AI_TURN && !ai_unit_animating && !battle_under_way();
    if (before == NOTHING_HAPPENING || before == NETPLAYER_TURN || ai_idle) remove_defeated_players();

    if (game->state == NOTHING_HAPPENING && one_team_left()) {
        game->state = ONE_TEAM_LEFT;
        game->windelay = 40;
    }

    if (game->state != IN_OPTIONS_MENU && game->state != IN_HELP_SCREEN) {
        worldmap.draw_tiles(true);
        if (attempting_reconnect) {
            do_sidebar(game->pturn, nullptr, true, false);
            // 0 means try again next tick. -1 gives up: both flags are set so that the next game
            // starts from scratch, and the network screen follows. Any other result resumes play
            // in NOTHING_HAPPENING.
            const int status = reconnect();
            draw_mouse(0);
            if (status == 0) return SCREEN_GAME;
            attempting_reconnect = false;
            if (status == -1) {
                game->game_just_started = true;
                game->new_turn = true;
                return SCREEN_NETWORK;
            }
            game->state = NOTHING_HAPPENING;
        }
        // The panel takes no input under the general menu, nor while the
        // next player's turn waits for the TIME UP indicator.
        const bool sidebar_clickable = game->state != IN_GENERAL_MENU && game->state != TIME_UP_INDICATOR;
        const int p = game->pturn;
        // Only a seat whose controller is 0 has its selected unit passed to the panel; for the
        // others the panel gets null.
        do_sidebar(p, player[p].controller == 0 ? game->unitselected : nullptr, !sidebar_clickable, false);
        if (global.netgame && game->state != BACK_TO_MAIN_MENU && game->state != FADE_EXIT) {
            logic_netchat("");
            // What this machine is playing out ends first, as on every other machine.
            if (!action_playing_out() && !check_connections()) {
                attempting_reconnect = true;
                return SCREEN_GAME;
            }
        }
    }

    // Runs before the switch, so a turn that times out goes to the indicator in this same tick and
    // its old state's handler takes no further order.
    turn_timer();

    // EXPLODING falls back to NOTHING_HAPPENING after each explosion, and this line sends it back
    // while check_explodes() holds, so several play in a row.
    if (game->state == NOTHING_HAPPENING && check_explodes()) game->state = EXPLODING;

    mousetype = 0;
    bool drawmouse = false;

    const logicstates running = game->state;
    // Comparing with handled alone would miss a return. If UNIT_SELECTED's handler left for
    // another state and something set UNIT_SELECTED again before this point, handled still matches
    // but left does not, and the handler starts anew.
    if (running != handled || running != left) restart_handler(running);
    handled = running;

    switch (game->state) {
    case NOTHING_HAPPENING:
        count_down();
        nothing_happening();
        minimap.check();
        drawmouse = true;
        break;
    case AI_TURN:
        ai();
        drawmouse = true;
        break;
    case IN_BATTLE: battle(); break;
    case UNIT_SELECTED:
        count_down();
        unit_selected();
        drawmouse = true;
        break;
    case UNIT_MOVING:
        unit_moving();
        drawmouse = true;
        break;
    case SAVING_GAME:
        if (do_savemenu() == 0) game->state = IN_GENERAL_MENU;
        drawmouse = true;
        break;
    case IN_GENERAL_MENU:
        general_menu();
        drawmouse = true;
        break;
    case IN_UNIT_BUILD_MENU:
        count_down();
        build_menu();
        drawmouse = true;
        break;
    case MECHANIC_CAPPING:
        mechanic_capping();
        drawmouse = true;
        break;
    case UNIT_UNLOADING:
        count_down();
        unit_unloading();
        drawmouse = true;
        break;
    case UNIT_TELEPORTING:
        unit_teleporting();
        drawmouse = true;
        break;
    case TELEPORT_ANIMATION: teleport_animation(nullptr, -1, -1); break;
    case SCROLLING: scroll_to_hq(game->pturn); break;
    case ONE_TEAM_LEFT:
        do_particles();
        windelay();
        stop_music();
        break;
    case BACK_TO_MAIN_MENU:
        t = 0;
        game->state = FADE_EXIT;
        break;
    case WINNER: return SCREEN_WINNER;
    case FADE_EXIT:
        // 24 ticks, t from 0 to 23, lay black over the screen with growing opacity, up to 230 /
        // 255 or about 0.9; the tick after them leaves for the menu.
        if (t <= 23) {
            buffer_rectfill(0, 0, 800, 600, makecol(0, 0, 0), float(t) * 10 / 255);
            ++t;
            break;
        }
        disconnect_network();
        buffer_clear_to_color(makecol(0, 0, 0));
        for (_player& each : player) each.reset();
        // Makes the next call of logic() reset the game and everything kept between ticks.
        game->game_just_started = true;
        play_song(title_music);
        return SCREEN_MENU;
    case TIME_UP_INDICATOR: time_up(); break;
    case EXPLODING:
        if (do_explodes() == 1) game->state = NOTHING_HAPPENING;
        break;
    case PLAYER_DEFEATED: game->state = NOTHING_HAPPENING; break;
    case IN_OPTIONS_MENU:
        if (do_gameoptions(true) == 0) game->state = IN_GENERAL_MENU;
        break;
    case NET_WAITING_FOR_RESPONSE:
        draw_net_icon(560, 0);
        netplayer();
        drawmouse = true;
        break;
    case START_TURN_SYNC:
        // Every machine of the game logs its world here, at one point of the turn.
        if (sync_burning()) {
            game->state = NOTHING_HAPPENING;
            log_turn_digest();
        }
        break;
    case IN_HELP_SCREEN:
        if (help_screen()) game->state = IN_GENERAL_MENU;
        break;
    default:
        ostdebug("ERROR: Hit unhandled game state in logic loop");
        ostdebug(int(game->state));
        break;
    }

    // Taken after the handler, so the next tick can tell a state that was kept from one that was
    // left.
    left = game->state;
    const logicstates s = game->state;
    // The state the handler left decides, so the tick that opens one of these menus already skips
    // the particles.
    if (s != IN_UNIT_BUILD_MENU && s != IN_OPTIONS_MENU && s != IN_HELP_SCREEN) do_particles();
    if (drawmouse) draw_mouse(mousetype);
    return SCREEN_GAME;
}
