// The message layer of one engine: frames outgoing messages onto a slot's
// send buffer, cuts a slot's received bytes into messages sorted by module
// type, keeps the optional UDP socket, the engine's error text and log, and
// watches how fast each slot's send buffer drains. Used by the calling thread
// only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "corvel/ConnectionBuffer.h"
#include "corvel/HeaderPro.h"
#include "corvel/LogWriter.h"
#include "corvel/MessagePool.h"
#include "corvel/ModuleTypes.h"
#include "corvel/UDPReceiver.h"
#include "corvel/lowlevel/CvBytes.h"
#include "corvel/lowlevel/CvTime.h"
#include "corvel/lowlevel/NetworkEngine.h"
#include "corvel/lowlevel/Object.h"
#include "corvel/lowlevel/UDPSock.h"

// The largest body of a frame: it must also fit one datagram with its header.
constexpr uint32_t CV_MAX_MESSAGE = 65527;
// How long the server side of a new connection waits for the client's JOIN.
constexpr uint32_t CV_JOIN_WAIT_MS = 20000;
// A connection whose handshake is not done this long after it reached its
// slot is ended by the slot's socket thread, even when nobody polls the
// slot. A second later than the wait itself, so that a slot that is polled
// fails by the handshake's own rule first.
constexpr uint32_t CV_HANDSHAKE_LIMIT_MS = CV_JOIN_WAIT_MS + 1000;

// The most received bytes one call that reads a slot parses: one peer's
// flood cannot take more of a tick than this, and the rest waits in the
// slot's capped receive buffer. It holds the largest frame whole.
constexpr uint32_t CV_PARSE_BUDGET = 65536;
// And at most this many messages: tiny frames cost their count, not their bytes.
constexpr int CV_PARSE_MESSAGES = 256;
// Connections from one address that may wait for their handshake at once,
// unless the engine is told otherwise.
constexpr int CV_DEFAULT_PENDING_PER_ADDRESS = 3;

namespace cvlink {

// What a slot's store takes from its parser: everything once the handshake
// is done; before it, only the one module type the handshake reads.
constexpr int CV_KEEP_ALL = -1;
constexpr int CV_KEEP_NONE = 256;

// Moves the parser's whole messages into a slot's store by the rule of
// keepModules: every type, or only `which`, stopping after one of it (the
// others are dropped); CV_PARSE_MESSAGES at most.
void storeParsed(HeaderPro& parser, ConnectionBuffer& store, int which);

class NetworkTools : public Object {
public:
    explicit NetworkTools(NetworkEngine* engine);
    ~NetworkTools() override;
    NetworkTools(const NetworkTools&) = delete;
    NetworkTools& operator=(const NetworkTools&) = delete;

    void setBufferSize(unsigned kb);
    void setMaxPendingPerAddress(int n) { pendingPerAddress = n; }
    bool initialize();

    void sendTCP(int slot, ModuleTypes module, CvBytes& body);
    // The oldest stored message of the type for the slot (the caller owns
    // it), or null.
    CvBytes* getMessage(int slot, ModuleTypes module, bool useUDP);
    // A message the caller is done with, for the parsers to fill again.
    void recycle(CvBytes* message) { spareMessages.giveBack(message); }
    // Forgets everything received on the slot: stored messages, a frame cut
    // short and the peer's UDP registration, so nothing of one connection
    // runs on into the next.
    void clearMessages(int slot);
    // Which module types the slot's store takes: CV_KEEP_ALL, CV_KEEP_NONE or
    // one module type. With one type, parsing stops after each message of it,
    // so that what follows waits, unparsed, for the handshake's outcome.
    void keepModules(int slot, int which) { keep.at(static_cast<size_t>(slot)) = which; }
    // The slot's store, for its figures.
    const ConnectionBuffer& storeOf(int slot) const { return *stores.at(static_cast<size_t>(slot)); }
    bool isCongested(int slot) const { return congested.at(static_cast<size_t>(slot)) != 0; }
    int getUnsentBytes(int slot) { return engine->getUnsentBytes(slot); }
    // Whether anything received on the slot is still to be read: bytes the
    // engine holds, bytes the parser has not been through, stored messages.
    bool hasUnread(int slot);

    bool activateUDP(int port);
    void sendUDP(int slot, ModuleTypes module, CvBytes body, uint16_t port);
    uint32_t serverNewUDP(int slot, uint16_t clientPort);
    void clientNewUDP(uint32_t udpID, int slot, uint16_t serverPort);
    bool getUdpActive() const { return udpActive; }
    uint16_t getUdpPort() const { return udpPort; }
    bool getUdpOK() const { return udpOK; }

    void setErrMsg(const std::string& text);
    std::string getErrMsg() const { return errMsg; }
    void writeLog(const std::string& text) { logWriter->writeLog(text); }
    void enableLogging() { logWriter->enableLogging(); }
    void displayLogEvents() { logWriter->displayLogEvents(); }

private:
    void updateCongestion();
    void takeUDP();
    void parseReceived(int slot);

    MessagePool spareMessages;  // outlives the parsers, which take from it
    std::vector<HeaderPro*> parsers;
    std::vector<ConnectionBuffer*> stores;
    NetworkEngine* engine;
    LogWriter* logWriter;
    std::vector<char> serverSide;
    std::vector<int> keep;
    std::vector<char> congested;
    std::vector<uint32_t> windowBytes;
    UDPReceiver udpReceiver;
    UDPSock udpSock;
    CvTime windowTimer;
    CvBytes frameHeader;
    std::string errMsg;
    uint32_t bufferKB;
    int pendingPerAddress;
    uint16_t socketChunk;
    uint16_t udpPort;
    bool udpActive;
    bool udpOK;
};

}  // namespace cvlink
