// What the lobby server is told: the command line and the limits the tests
// set shorter.
#pragma once

#include <string>
#include <vector>

#include "lobby/lobby_protocol.h"

namespace lobby {

// The test mode: the misbehaviour a game must survive.
struct Misbehaviour {
    bool askName = false;     // "QNAM" after every list answer
    bool askVersion = false;  // "QVER" after every list answer
    bool portError = false;   // "EPRT" after every game update
    bool badList = false;     // a broken "LOBD" for every "QLOB"
    bool silent = false;      // connections are taken, nothing is ever answered
};

struct LobbyOptions {
    int port = kDefaultPort;
    std::string motd = "Welcome to the Quorvane lobby.";
    int maxClients = 256;
    // A listed game whose host sends no update for this long is dropped; the
    // game updates every 251 ticks, about 5 s.
    int gameTimeoutMs = 30000;
    // A connection that has not sent a fitting "CVER" by then is closed.
    int loginTimeoutMs = 30000;
    // Each client may send floodBurst messages at once and floodPerSecond
    // more each second; beyond that it is dropped.
    int floodBurst = 60;
    int floodPerSecond = 20;
    // A client whose unsent answers pile up past this is not reading: dropped.
    int maxUnsentBytes = 1 << 20;
    // When a game is first listed the lobby connects back to its host's game
    // port (0: it does not) and tells the host "EPRT" when that fails or takes
    // longer than probeTimeoutMs.
    int probePort = kGamePort;
    int probeTimeoutMs = 3000;
    Misbehaviour misbehave;
};

struct CommandLine {
    bool ok = true;
    bool help = false;
    std::string error;
    LobbyOptions options;
};

// The arguments after the program's name.
CommandLine parseCommandLine(const std::vector<std::string>& args);
std::string helpText();

// The longest message of the day, so that it fits one message and one line.
constexpr size_t kMaxMotdLength = 1000;

}  // namespace lobby
