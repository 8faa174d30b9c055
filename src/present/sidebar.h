// The side panel and the bottom bar of a running game: the player's funds and
// income, the minimap, the selected unit's pages and orders, the table of all
// players, End Turn and Options.
#pragma once

struct _unit;

// One tick of the panels for player p with unit u selected (or none).
// `drawonly`: End Turn, Space, Options and Esc are shown but not acted on;
// nor are they while an action is under way (core/logic.h).
// `reset`: nothing is drawn; the next call builds the panel afresh.
void do_sidebar(int p, _unit* u, bool drawonly, bool reset);

// The panel's orders that other machines of a network game must hear of.
enum panel_order { ORDER_STANDBY, ORDER_DEPLOY, ORDER_END_TURN };

// Set by the program for network play; unset, the game is played at one
// machine. A client carries out deploys and turn ends only when its host
// answers; the host carries them out and tells its clients.
struct _sidebar_network {
    bool (*client)() = nullptr;
    // In a network game: the host's news of the order, or the client's request.
    void (*tell)(panel_order order, const _unit* u) = nullptr;
};

extern _sidebar_network sidebar_network;

// The tile of the map that a press at (mx, my) on the side panel's minimap
// points at; false off the minimap's picture.
bool minimap_tile(int mx, int my, int& column, int& row);
