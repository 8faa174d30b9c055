/*
 * Joins the socket engine, the frame parsers and the message stores into one send and receive path
 * per slot. Incoming TCP bytes go from the engine through the slot's HeaderPro into its
 * ConnectionBuffer, and datagrams go from the UDP receiver straight into the store of the slot
 * that owns them. The keep entry of a slot decides what gets through, which is how CorvelFSM holds
 * back application messages until the handshake is done. initialize builds the per-slot tables,
 * and the methods that take a slot index them with at, which throws for a slot out of range.
 */
#include "corvel/NetworkTools.h"

#include "corvel/lowlevel/GlobalSettings.h"

namespace cvlink {

namespace {

constexpr uint32_t kWindowMs = 500;
constexpr uint32_t kFrameHeader = 6;
// Datagrams taken in one call at the most: a flood must not hold the caller.
constexpr int kMaxDatagramsPerCall = 256;

std::string str(int64_t n) { return GlobalSettings::intToStr(n); }

}  // namespace

NetworkTools::NetworkTools(NetworkEngine* eng)
    : engine(eng),
      logWriter(new LogWriter()),
      errMsg("AllOK"),
      bufferKB(64),
      pendingPerAddress(CV_DEFAULT_PENDING_PER_ADDRESS),
      socketChunk(65535),
      udpPort(0),
      udpActive(false),
      udpOK(true) {
    setBufferSize(64);
}

// Parsers and stores go before the log writer because they were given a pointer to it. The spare
// pool is a member and so outlives the parsers.
NetworkTools::~NetworkTools() {
    for (HeaderPro* p : parsers) delete p;
    for (ConnectionBuffer* s : stores) delete s;
    delete logWriter;
}

void NetworkTools::setBufferSize(unsigned kb) {
    bufferKB = kb;
    // 63 KB gives 64512, but 64 KB would be 65536, which wraps to 0 in 16 bits, so larger sizes
    // use 65535.
    socketChunk = static_cast<uint16_t>(kb <= 63 ? kb * 1024 : 65535);
}

bool NetworkTools::initialize() {
    auto fail = [this] {
        errMsg = engine->getErrMsg();
        return false;
    };
    // The settings are handed over before engine->initialize; the first that fails ends the setup
    // with the engine's own message.
    if (!engine->setTimeout(0)) return fail();
    if (!engine->setHandshakeTimeout(static_cast<int>(CV_HANDSHAKE_LIMIT_MS))) return fail();
    if (!engine->setMaxPendingPerAddress(pendingPerAddress)) return fail();
    if (udpOK && udpActive) udpSock.setBufferSize(socketChunk);
    if (!engine->setBufferSize(socketChunk)) return fail();
    if (!engine->initialize()) return fail();

    const int n = engine->getMaxConnections();
    serverSide.assign(static_cast<size_t>(n), true);
    // Everything is kept at first; a CorvelFSM narrows this for its slot when it is constructed.
    keep.assign(static_cast<size_t>(n), CV_KEEP_ALL);
    windowBytes.assign(static_cast<size_t>(n), 0);
    congested.assign(static_cast<size_t>(n), false);
    for (int i = 0; i < n; ++i) {
        parsers.push_back(new HeaderPro(logWriter, &spareMessages));
        stores.push_back(new ConnectionBuffer(logWriter, static_cast<int>(bufferKB)));
    }
    udpReceiver.initialize(logWriter, n);
    windowTimer.updateTime();
    return true;
}

void NetworkTools::sendTCP(int slot, ModuleTypes module, CvBytes& body) {
    uint32_t& queuedInWindow = windowBytes.at(static_cast<size_t>(slot));
    const uint32_t size = body.size();
    // An oversized message is dropped with an error text and the connection stays open. The size
    // must also fit the 16-bit length field of the frame.
    if (size > CV_MAX_MESSAGE) {
        setErrMsg("NetworkTools::sendTCP(): got a message with size " + str(size) + ". Max allowed is " +
                  str(CV_MAX_MESSAGE));
    } else {
        // One header buffer serves every frame: it keeps its block.
        CvBytes& header = frameHeader;
        header.clear();
        header.appendString("COR");
        header.appendByte(module);
        header.appendVariable<uint16_t>(static_cast<uint16_t>(size));
        if (!engine->sendData(slot, header, body))
            setErrMsg("Connection " + str(slot) + " has more than " + str(CV_MAX_SEND_BACKLOG) +
                      " bytes waiting to be sent and was closed.");
        // Counts header and body, so a 100-byte message adds 106 to the window.
        queuedInWindow += kFrameHeader + size;
    }
    updateCongestion();
}

void NetworkTools::updateCongestion() {
    if (windowTimer.timeElapsed() < kWindowMs) return;
    // Moving the start on by one window keeps the windows evenly spaced: at 620 ms elapsed, 120 ms
    // already belong to the next one. After a longer gap, say 1300 ms, 800 would remain, so the
    // timer restarts from now instead of closing several windows in a row.
    windowTimer.addTime(kWindowMs);
    if (windowTimer.timeElapsed() >= kWindowMs) windowTimer.updateTime();
    for (size_t s = 0; s < windowBytes.size(); ++s) {
        const uint32_t waiting = static_cast<uint32_t>(engine->getUnsentBytes(static_cast<int>(s)));
        // More bytes waiting than were queued in this window means that some are older than the
        // window. With 3000 waiting and 2000 queued, at least 1000 were left over from before, so
        // the slot counts as congested; equal numbers do not.
        congested[s] = waiting > windowBytes[s];
        windowBytes[s] = 0;
    }
}

CvBytes* NetworkTools::getMessage(int slot, ModuleTypes module, bool useUDP) {
    ConnectionBuffer* store = stores.at(static_cast<size_t>(slot));
    // Reading also pushes out waiting sends, so a caller that just polls for messages still gets
    // its own data sent.
    engine->flushSends(slot);
    if (udpActive && useUDP) takeUDP();
    // A stored message came before any byte still to be read: it goes first,
    // without a look at the socket for each message of a batch.
    if (CvBytes* m = store->getMessage(module)) return m;
    parseReceived(slot);
    return store->getMessage(module);
}

void NetworkTools::takeUDP() {
    for (int i = 0; i < kMaxDatagramsPerCall; ++i) {
        unsigned char type = 0;
        unsigned int owner = 0;
        CvBytes* m = udpReceiver.getMessage(udpSock, type, udpOK, owner);
        // The receiver reports a dead socket through udpOK. Clearing udpActive makes later calls
        // skip UDP until activateUDP opens it again.
        if (!udpOK) {
            delete m;
            setErrMsg("The UDP system shut down: " + udpSock.getErrMsg());
            udpActive = false;
            return;
        }
        if (m == nullptr) return;
        if (keep.at(owner) == CV_KEEP_ALL)
            stores.at(owner)->storeMessage(m, type);
        else
            delete m;  // a slot whose handshake is not done takes no datagrams
    }
}

void NetworkTools::parseReceived(int slot) {
    HeaderPro* parser = parsers.at(static_cast<size_t>(slot));
    ConnectionBuffer* store = stores.at(static_cast<size_t>(slot));
    const int which = keep.at(static_cast<size_t>(slot));
    // Nothing is drawn from the engine for such a slot, so its bytes stay there until the keep
    // entry changes.
    if (which == CV_KEEP_NONE) return;
    const uint32_t held = parser->pending();
    // Tops the parser up to CV_PARSE_BUDGET. Bytes left from an earlier call reduce the request,
    // and a full parser is worked off first, so unparsed input cannot pile up here.
    if (held < CV_PARSE_BUDGET) {
        CvBytes received;
        engine->getData(slot, received, CV_PARSE_BUDGET - held);
        parser->takeData(received);
    }
    storeParsed(*parser, *store, which);
}

// Moves parsed messages into the store, at most CV_PARSE_MESSAGES in one call; what remains waits
// in the parser. During a handshake which is a single module type, and frames of other types are
// deleted.
void storeParsed(HeaderPro& parser, ConnectionBuffer& store, int which) {
    if (which == CV_KEEP_NONE) return;
    unsigned char type = 0;
    bool stored = false;
    for (int parsed = 0; parsed < CV_PARSE_MESSAGES; ++parsed) {
        CvBytes* m = parser.getMessage(type);
        if (m == nullptr) break;
        if (which == CV_KEEP_ALL) {
            store.storeMessage(m, type, false);
            stored = true;
        } else if (type == which) {
            store.storeMessage(m, type, false);
            stored = true;
            // Stopping at the handshake message leaves the frames behind it unparsed. Application
            // messages sent right after a JOIN are thus still there once the slot keeps
            // everything, where reading on would delete them.
            break;
        } else {
            delete m;
        }
    }
    // One check after the batch instead of one for each message.
    if (stored) store.purgeIfDue();
}

bool NetworkTools::hasUnread(int slot) {
    // Unread data can sit in three places: bytes in the engine, bytes in the parser or whole
    // messages in the store.
    return engine->getUntakenBytes(slot) > 0 || parsers.at(static_cast<size_t>(slot))->pending() > 0 ||
           stores.at(static_cast<size_t>(slot))->getStoredCount() > 0;
}

// Clears the slot's store, partial frame and UDP registration together, so that a new connection
// inherits nothing from the last one.
void NetworkTools::clearMessages(int slot) {
    stores.at(static_cast<size_t>(slot))->clear();
    parsers.at(static_cast<size_t>(slot))->reset();
    udpReceiver.releaseSlot(slot);
}

bool NetworkTools::activateUDP(int port) {
    // A working socket is kept as it is, whatever port is asked for. After a failure the old
    // socket is closed first and the flags start afresh.
    if (udpOK && udpActive) return true;
    udpSock.closeSocket();
    udpActive = false;
    udpOK = true;
    if (udpSock.openSocket(port)) {
        udpActive = true;
        udpPort = static_cast<uint16_t>(port);
        return true;
    }
    udpActive = false;
    setErrMsg(udpSock.getErrMsg());
    return false;
}

// The body is taken by value, so putting the header in front leaves the caller's copy unchanged.
// Refusals for size or inactive UDP are logged without changing errMsg.
void NetworkTools::sendUDP(int slot, ModuleTypes module, CvBytes body, uint16_t port) {
    const bool server = serverSide.at(static_cast<size_t>(slot)) != 0;
    const uint32_t size = body.size();
    if (size > CV_MAX_MESSAGE) {
        writeLog("NetworkTools::sendUDP(): got a message with size " + str(size) + ". Max allowed is " +
                 str(CV_MAX_MESSAGE));
        return;
    }
    if (!udpActive) {
        writeLog("NetworkTools::sendUDP() called, but UDP is not activated!");
        return;
    }
    CvBytes header;
    header.appendByte(module);
    header.appendVariable<uint32_t>(udpReceiver.getUdpID(slot));
    header.appendByte(server ? 1 : 0);
    // The length covers the body alone: a 100-byte body is sent as 108 bytes, with 100 in this
    // field.
    header.appendVariable<uint16_t>(static_cast<uint16_t>(size));
    body.insert(header);
    if (body.size() > CV_MAX_UDP) GlobalSettings::handleError("NetworkTools::sendUDP(): message size > CV_MAX_UDP");
    const std::string address = engine->getRemoteAddr(slot);
    switch (udpSock.sendData(address, port, body)) {
    case CV_BUSYUNREACHABLE:
        break;  // lost like any datagram
    case CV_MSGTOOLONG:
        // The platform's own limit lies below ours: refused, UDP stays up.
        setErrMsg("NetworkTools::sendUDP(): got a MSGTOOLONG error: " + udpSock.getErrMsg());
        break;
    case CV_NOTOPEN:
        setErrMsg("The UDP system shut down: " + udpSock.getErrMsg());
        // With udpOK false, activateUDP no longer takes its early return and opens a new socket.
        udpOK = false;
        break;
    case CV_INVALIDADDR:
        setErrMsg("The UDP system shut down: " + address + " is not a valid address.");
        udpOK = false;
        break;
    default:
        break;
    }
}

uint32_t NetworkTools::serverNewUDP(int slot, uint16_t clientPort) {
    // Looked up first, so a bad slot throws before the receiver is changed.
    char& side = serverSide.at(static_cast<size_t>(slot));
    udpReceiver.newServerConnection(slot, engine->getRemoteAddr(slot), clientPort);
    side = true;
    // The id goes to the client in the ACK.
    return udpReceiver.getUdpID(slot);
}

void NetworkTools::clientNewUDP(uint32_t udpID, int slot, uint16_t serverPort) {
    char& side = serverSide.at(static_cast<size_t>(slot));
    udpReceiver.newClientConnection(udpID, slot, engine->getRemoteAddr(slot), serverPort);
    // Datagrams sent from this slot now carry 0 in their side byte.
    side = false;
}

void NetworkTools::setErrMsg(const std::string& text) {
    errMsg = text;
    writeLog(text);
}

}  // namespace cvlink
