// Driving CorvelEngines in tests: connecting a client to a server while
// polling both, and taking messages.
#pragma once

#include <string>
#include <vector>

#include "corvel/CorvelEngine.h"
#include "cvbytes_util.h"
#include "loopback.h"

struct Link {
    int clientSlot = -1;  // the connection's slot on the client
    int serverSlot = -1;  // and on the server, as acceptClient reported it
    int serverIndex = -1;  // what the client was told the server's slot is
};

// Polls every slot of the server with acceptClient; the slot that reported
// a new client, or -1.
int acceptAny(CorvelEngine& server);

// Connects the client to the server's port, polling both until the client
// has its slot and the server has reported the new client (up to the
// patience).
Link connectEngines(CorvelEngine& server, CorvelEngine& client, int port);

// Polls the client's connect, which must stay under way, until the peer
// has the client's JOIN (up to the patience); the bytes that came.
loopback::Bytes awaitJoin(CorvelEngine& client, loopback::RawPeer& far);

// Polls the slot until a message arrives; false only after the patience,
// so it is no way to show that nothing comes.
bool waitMessage(CorvelEngine& e, int slot, CvBytes& out);

// Handshake frames as a peer sends them.
loopback::Bytes joinFrame(const std::string& version = "1.80", uint8_t offer = 0, uint16_t port = 0);
loopback::Bytes ackFrame(uint8_t udp, uint16_t port, uint32_t id, uint16_t slot);

// Everything the library's log files in the current folder hold.
std::string logFiles();
