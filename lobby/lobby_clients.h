// What the lobby server keeps of each connection and of each listed game.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "corvel/lowlevel/CvBytes.h"
#include "lobby/listed_game.h"

namespace lobby {

// A bucket of messages: burst at once, perSecond more each second.
class FloodGate {
public:
    void reset(int burst, int64_t nowMs);
    // False once the client has sent more than its share.
    bool take(int burst, int perSecond, int64_t nowMs);

private:
    double tokens = 0;
    int64_t lastMs = 0;
};

struct Client {
    bool present = false;
    bool loggedIn = false;  // sent the version this lobby is for
    bool named = false;
    bool inLobby = false;   // not hosting, not gone to a game
    bool closing = false;   // told why, closed once that is sent
    std::string name;
    std::string address;
    std::string localAddress;  // the lobby's own on this connection
    uint64_t order = 0;     // when it came, for the player list
    int64_t connectedMs = 0;
    int64_t closeByMs = 0;
    FloodGate gate;
};

// A listed game's wire form as it is sent, and that form's CRC.
struct Listing {
    CvBytes wire;
    uint32_t crc = 0;
};

struct ListedGame {
    int hostSlot = -1;
    int64_t updatedMs = 0;
    WireGame game;
    // By the address the host is listed under: its own, or for a host on the
    // lobby's machine the lobby's address that each asker came in on.
    std::map<std::string, Listing> listings;
};

}  // namespace lobby
