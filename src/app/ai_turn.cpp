#include "app/ai_turn.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "ai/ai.h"
#include "ai/ai_build.h"
#include "app/logic_handlers.h"
#include "app/unit_orders.h"
#include "core/battle.h"
#include "core/capture.h"
#include "core/fire.h"
#include "core/logic.h"
#include "core/map.h"
#include "core/ostrel.h"
#include "core/player.h"
#include "core/transport.h"
#include "core/turnstart.h"
#include "core/units.h"
#include "core/unloadables.h"
#include "net/netcodec.h"
#include "net/netplay.h"
#include "net/networking.h"
#include "platform/color.h"
#include "present/draw.h"
#include "present/particle.h"
#include "present/route_draw.h"
#include "present/scrolling.h"
#include "present/sound.h"

namespace {

bool network_host() { return global.netgame && net.server; }
bool network_client() { return global.netgame && !net.server; }

// A client's action is a request; the host's answer carries it out here too.
void ask_host(CvBytes& m) {
    net_send_to_host(m);
    game->state = NET_WAITING_FOR_RESPONSE;
}

// The battle the computer player started, run a step per tick.
int in_battle = 0;
int atk = -1, def = -1;

struct turn_state {
    bool first = true;
    int plyr = -1;  // whose turn the state is of
    std::vector<_unit*> active_units;  // still to act, front first
    _actionset a;
    int initial_delay = 0, delay = 0, aistatus = 0, anum = 0;
    int refused = 0;  // the host's refused purchases when the turn began
};
turn_state turn;

struct teleport_state {
    bool first = true;
    int time = 0;
};
teleport_state tele;

void start_turn(int plyr) {
    lander.clear();
    need_transport.clear();
    // In a network game every machine sorted the slots as the turn started;
    // a seat handed over in the middle of its turn keeps its slots as every
    // machine has them, and only the list goes by priority.
    if (!global.netgame) player[plyr].sort_units();
    std::vector<_unit*> units;
    for (_unit& u : player[plyr].unit)
        if (u.exists == 1) units.push_back(&u);
    std::stable_sort(units.begin(), units.end(),
                     [](const _unit* a, const _unit* b) { return move_priority(a) < move_priority(b); });
    turn.active_units.clear();
    for (_unit* u : units) {
        if (u->type >= 0 && u->type < NUM_UNITS && unitstats[u->type].movetype == 6 && unitstats[u->type].loadcapacity > 0)
            lander.push_back(u);
        turn.active_units.push_back(u);
    }
    // Without an HQ the last one found stays in force.
    const _loc hq = find_capital(plyr);
    if (is_loc(hq)) capital = hq;
    HQ_threat = enemy_threat(plyr);
    turn.first = false;
    turn.plyr = plyr;
    in_battle = 0;
    atk = def = -1;
    turn.initial_delay = turn.delay = turn.aistatus = 0;
    turn.refused = refused_purchases();
    counter = 0;
}

void next_unit() {
    turn.active_units.erase(turn.active_units.begin());
    turn.aistatus = turn.delay = 0;
}

// Units that left play since they were listed (killed in a blast, boarded,
// merged) go before anything could reuse their slots. The front unit stays
// while it plays its teleport, hidden on purpose.
void drop_gone_units() {
    auto& list = turn.active_units;
    for (size_t i = 0; i < list.size();) {
        if (list[i]->exists != 1 && !(i == 0 && ai_unit_animating)) {
            list[i]->ready = 0;
            list.erase(list.begin() + long(i));
            if (i == 0) turn.aistatus = turn.delay = 0;
        } else {
            ++i;
        }
    }
}

int owner_colour(int owner) {
    switch (owner) {
    case 0: return makecol(255, 128, 0);
    case 1: return makecol(0, 0, 255);
    case 2: return makecol(0, 255, 0);
    case 3: return makecol(255, 255, 0);
    default: return makecol(0, 0, 0);
    }
}

void frame_unit(const _unit* u) {
    const int sx = (u->tilex - worldmap.scroll_x) * 32, sy = (u->tiley - worldmap.scroll_y) * 32;
    buffer_rect(sx + 1, sy + 1, sx + 31, sy + 31, owner_colour(u->owner), 1.0f);
}

// A unit that stands on a building it takes without moving (it was handed
// over there, or its way was blocked): the host tells its clients as a move
// of no steps, whose end takes the building on every machine as here.
void capture_in_place(_unit* u) {
    if (network_host()) {
        CvBytes m;
        pack_moveunit(m, NET_MOVEUNIT, u->tilex, u->tiley, {});
        net_broadcast(m);
        u->canmove = false;  // as the clients' move end leaves it
    }
    capture_building(u);
}

// One tick of the front unit; its status advances by at most one step.
int unit_tick(_unit* u) {
    switch (turn.aistatus) {
    case 0:
        if (turn.delay > 14)
            turn.aistatus = 1;
        else
            ++turn.delay;
        return 0;
    case 1:
        if (scroll_to_location(u->tilex, u->tiley) == 1) {
            turn.aistatus = 2;
            return 20;
        }
        return 0;
    case 2:
        worldmap.create_pathmap(u->owner, unit_props(u).movetype, u->tilex, u->tiley);
        show_movable_tiles(u, 0.66f);
        counter = 0;
        turn.aistatus = 3;
        return 0;
    case 3:
        show_movable_tiles(u, 0.66f);
        frame_unit(u);
        targets.clear();
        turn.a = ponder_action(u);
        turn.delay = 0;
        turn.aistatus = 4;
        counter = 0;
        return 0;
    case 4:
        if (turn.delay <= 24) {
            show_movable_tiles(u, 0.66f);
            u->draw(false);
            frame_unit(u);
            ++turn.delay;
        }
        if (turn.delay >= 25) {
            turn.aistatus = 5;
            turn.anum = 0;
        }
        return 0;
    default: break;
    }
    if (u->is_moving() || ai_unit_animating) {
        if (!ai_unit_animating) {
            u->do_movement();
            u->draw();
        } else if (ai_unit_animation.type == AI_TELEPORT) {
            ai_teleport(u, ai_unit_animation.loc);
        }
        return 0;
    }
    // A client's capture would be its own alone: the host never hears of it.
    if (!network_client() && captures_on_arrival(u)) capture_in_place(u);
    if (turn.anum >= 0 && turn.anum <= 2) {
        act(u, turn.a.action[turn.anum]);
        ++turn.anum;
        if (u->exists == 0) {
            u->ready = 0;
            next_unit();
        }
        return 0;
    }
    u->ready = 0;
    next_unit();
    update_cities();
    return 0;
}

void move(_unit* u, _loc to) {
    // A way blocked since the unit decided leaves it where it is.
    const std::vector<int> steps = best_path_steps(u, to.x, to.y);
    if (steps.empty()) return;
    CvBytes m;
    if (network_client()) {
        // The unit stays until the host's NET_MOVEUNIT moves it.
        ostdebug("  AI is network client, sending NET_CLIENT_MOVEUNIT");
        pack_moveunit(m, NET_CLIENT_MOVEUNIT, u->tilex, u->tiley, steps);
        ask_host(m);
        return;
    }
    if (network_host()) pack_moveunit(m, NET_MOVEUNIT, u->tilex, u->tiley, steps);
    u->set_moves(steps);
    ostdebug("  ...moving");
    play_moving_sound(u->type);
    game->unitselected = u;
    game->state = UNIT_MOVING;
    if (network_host()) net_broadcast(m);
}

void unload(_unit* u, int slot, _loc at) {
    // Planned before the carrier moved: it unloads only where the rule still
    // lets it, and asks nobody for what would be refused.
    if (!u->can_unload_unit(slot) || !unit_unloadable_here(u->tilex, u->tiley, at.x, at.y, u->load[slot].type, u->owner)) {
        ostdebug("AI couldn't unload " + std::to_string(slot) + " at " + std::to_string(at.x) + "," +
                 std::to_string(at.y));
        return;
    }
    CvBytes m;
    if (network_client()) {
        pack_unload(m, NET_CLIENT_UNLOAD, u->tilex, u->tiley, slot, at.x, at.y);
        ask_host(m);
        return;
    }
    if (network_host()) {
        pack_unload(m, NET_UNLOAD, u->tilex, u->tiley, slot, at.x, at.y);
        net_broadcast(m);
    }
    // With all fifty slots taken the cargo stays aboard.
    if (!u->unload_unit(slot, at.x, at.y))
        ostdebug("AI couldn't unload " + std::to_string(slot) + " at " + std::to_string(at.x) + "," +
                 std::to_string(at.y));
}

}  // namespace

void install_ai_network() {
    ai_purchase_hooks.client = network_client;
    ai_purchase_hooks.request = [](int plyr, int type, int x, int y, int paid) {
        request_unit(plyr, type, x, y, paid);
        game->state = NET_WAITING_FOR_RESPONSE;
    };
    ai_purchase_hooks.bought = [](int plyr, int type, int x, int y) {
        if (!network_host()) return;
        CvBytes m;
        pack_newunit(m, plyr, type, x, y, player[plyr].cash);
        net_broadcast(m);
    };
}

void agree_on_unit_slots(int plyr) {
    if (!global.netgame || plyr < 0 || plyr > 3) return;
    if (player[plyr].controller == 1 || player[plyr].controller == 3) player[plyr].sort_units();
}

void reset_ai_turn() {
    forget_unit_requests();
    turn = turn_state();
    tele = teleport_state();
    in_battle = 0;
    atk = def = -1;
    ai_unit_animating = false;
    ai_unit_animation = _action();
}

int do_ai(int plyr) { return do_ai(plyr, false); }

int do_ai(int plyr, bool reset) {
    if (reset) {
        turn.first = true;
        return 1;
    }
    if (plyr < 0 || plyr > 3) return 1;
    // A player defeated in the middle of its turn leaves a state that isn't
    // the next player's.
    if (turn.first || turn.plyr != plyr) start_turn(plyr);

    if (turn.initial_delay <= 14) {
        ++turn.initial_delay;
        return 0;
    }
    if (in_battle != 0) {
        _unit* a = unit_of_reference(atk);
        _unit* d = unit_of_reference(def);
        in_battle = a && d ? do_battle(a, d) : 0;
        return 20;
    }
    if (check_explodes()) return 30;
    drop_gone_units();

    if (turn.active_units.empty()) {
        if (turn.delay == 0) {
            ostdebug("AI is deciding what units to build...");
            // Once the host has refused a purchase, asking again would get the same answer.
            if (refused_purchases() == turn.refused && make_new_units(plyr)) return 0;
            ostdebug("AI has finished building units.");
            counter = 0;
            turn.delay = 1;
            return 0;
        }
        if (turn.delay <= 34) {
            ++turn.delay;
            return 0;
        }
        turn.first = true;
        turn.delay = 0;
        ostdebug("Finished AI turn");
        return 1;
    }
    _unit* u = turn.active_units.front();
    if (u->ready == 0) {
        next_unit();
        return 0;
    }
    return unit_tick(u);
}

void act(_unit* u, _action a) {
    const std::string name = u->type >= 0 && u->type < NUM_UNITS ? unitstats[u->type].name : "";
    char line[200];
    switch (a.type) {
    case AI_MOVE:
        if (same_loc(a.loc, _loc{u->tilex, u->tiley})) return;
        if (!worldmap.in_bounds(a.loc.x, a.loc.y)) {
            std::snprintf(line, sizeof line, "Error: AI %s unit at (%d, %d) wanted to move to point (%d, %d)",
                          name.c_str(), u->tilex, u->tiley, a.loc.x, a.loc.y);
            ostdebug(line);
            return;
        }
        std::snprintf(line, sizeof line, "AI %s wants to move from (%d,%d) to (%d,%d)", name.c_str(), u->tilex,
                      u->tiley, a.loc.x, a.loc.y);
        ostdebug(line);
        move(u, a.loc);
        return;
    case AI_ATTACK: {
        // A target gone since (a captured HQ took its units, a move fell short) is no battle.
        const int d = any_unit_here(a.loc.x, a.loc.y);
        const _unit* target = unit_of_reference(d);
        if (!target || target->exists != 1 || u->exists != 1) return;
        if (network_client()) {
            CvBytes m;
            pack_attack(m, u->tilex, u->tiley, a.loc.x, a.loc.y);
            ask_host(m);
            return;
        }
        // On the host the battle routine tells the clients its outcome.
        in_battle = 1;
        def = d;
        atk = u->owner * 100 + u->number;
        return;
    }
    case AI_UNLOAD0: unload(u, 0, a.loc); return;
    case AI_UNLOAD1: unload(u, 1, a.loc); return;
    case AI_TELEPORT: {
        // The rule every machine applies; and the computer player never
        // means to destroy what stands on the destination.
        if (!unit_can_teleport(u, a.loc.x, a.loc.y) || any_unit_here(a.loc.x, a.loc.y) != -1) {
            std::snprintf(line, sizeof line, "AI %s at (%d, %d) can't teleport to (%d, %d)", name.c_str(), u->tilex,
                          u->tiley, a.loc.x, a.loc.y);
            ostdebug(line);
            return;
        }
        CvBytes m;
        if (network_client()) {
            pack_slot_command(m, NET_CLIENT_TELEPORT, -1, u->number, a.loc.x, a.loc.y);
            ask_host(m);
            return;
        }
        if (network_host()) {
            pack_slot_command(m, NET_TELEPORT, u->owner, u->number, a.loc.x, a.loc.y);
            net_broadcast(m);
        }
        ai_unit_animating = true;
        ai_unit_animation = a;
        return;
    }
    default: return;
    }
}

void ai_teleport(_unit* u, _loc dest) {
    if (tele.first) {
        tele.time = 0;
        tele.first = false;
    }
    const int t = tele.time;
    if (t == 0 && scroll_to_location(u->tilex, u->tiley) != 1) return;
    if (t == 25 && scroll_to_location(dest.x, dest.y) != 1) return;
    if (t == 1 || t == 26) {
        // A destination taken since the unit decided keeps it where it was.
        if (t == 26 && worldmap.in_bounds(dest.x, dest.y) && worldmap.tile[dest.x][dest.y].unit == -1)
            u->set_tiles(dest.x, dest.y);
        create_particle(u->tilex * 32 + 16, u->tiley * 32 + 16, 7);
        create_particle(u->tilex * 32, u->tiley * 32, 8);
        play_sound(20);
    }
    if (t == 9) u->exists = 0;
    if (t == 34) u->exists = 1;
    if (t > 50) {
        tele.first = true;
        ai_unit_animating = false;
        u->ready = 0;  // it has acted, as after every teleport
    }
    ++tele.time;
}
