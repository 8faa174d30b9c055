#include "corvel/lowlevel/NetworkEngine.h"

#include <algorithm>
#include <atomic>
#include <new>

#include "corvel/lowlevel/CvTime.h"
#include "corvel/lowlevel/GlobalSettings.h"
#include "corvel/lowlevel/TCPListen.h"

using cvlink::GlobalSettings;
using cvlink::SharedMemory;
using cvlink::TCPSock;

namespace {

constexpr uint32_t kReusePauseMs = 2000;
// While something is due at a time on the library's clock (a pause, a
// handshake limit) a waiting thread looks at the clock this often, and while
// an idle or rate window of whole seconds runs, this often.
constexpr int kDeadlineLookMs = 10;
constexpr int kSecondsLookMs = 100;
// While the calling thread reads a slot's socket itself, its thread looks
// this often whether it still does.
constexpr int kCallerLookMs = 2;
constexpr long kMaxReceiveKBps = 2097152;
// Messages up to this size sent right after one sent at once wait to go with it.
constexpr uint32_t kGatherUpTo = 4096;


std::atomic<int> g_runningThreads{0};

// Held by a thread function from its first line to its return.
struct CountedRun {
    CountedRun() = default;
    CountedRun(const CountedRun&) = delete;
    CountedRun& operator=(const CountedRun&) = delete;
    ~CountedRun() { g_runningThreads.fetch_sub(1); }
};

cvlink::CV_P_THREADPARAM newParam(SharedMemory* memory, int value, const char* failText) {
    auto* p = new (std::nothrow) cvlink::CV_THREADPARAM();
    if (p == nullptr) GlobalSettings::handleError(failText);
    p->theMemory = memory;
    p->theInt = value;
    return p;
}

// Waits for the slot's wake-up or at most ms (negative: no limit).
void waitForWake(SharedMemory* sm, int slot, int ms) {
    qv::sock::Readiness ready;
    int err = 0;
    if (!qv::sock::waitReady(qv::sock::kInvalidHandle, false, false, sm->slotWake(slot), ms, ready, err))
        GlobalSettings::handleError("NetworkEngine: waiting for a wake-up failed");
}

// The pause before a slot that served a connection can take the next one,
// in which the calling thread takes what came before the close. A connection
// that finished its handshake holds its slot through the whole pause; one
// that never did, only until the calling thread is done with what it sent
// (it may yet finish the handshake from those bytes). Measured on the
// library's clock and cut short when the engine goes. The bytes of a handshake
// the calling thread has not looked at yet wait for it however long it is
// held up: its first look at the slot takes them.
void pauseBeforeReuse(SharedMemory* sm, int slot, bool untimed) {
    CvTime since;
    since.updateTime();
    auto left = [&] {
        return !sm->getHandshakeDone(slot) && sm->recvBufferGetSize(slot) > 0 && !sm->isReleased(slot);
    };
    while (!sm->getKillThreads() && (since.timeElapsed() < kReusePauseMs || left())) {
        if (!untimed && !sm->getHandshakeDone(slot) && (!sm->everReceived(slot) || sm->isReleased(slot))) return;
        waitForWake(sm, slot, kDeadlineLookMs);
    }
}

}  // namespace

int NetworkEngine::runningThreads() { return g_runningThreads.load(); }

// Counted before it starts, so that a thread about to run is never missed.
bool NetworkEngine::startCounted(qv::thread::ThreadHandle& handle, qv::thread::ThreadFunc fn, void* param) {
    g_runningThreads.fetch_add(1);
    int err = 0;
    if (qv::thread::startThread(handle, fn, param, err)) return true;
    g_runningThreads.fetch_sub(1);
    return false;
}

NetworkEngine::NetworkEngine() : sharedMemory(new SharedMemory()), errMsg("AllOK") {}

NetworkEngine::~NetworkEngine() {
    // What the caller queued last goes out before the connections close.
    for (size_t slot = 0; slot < callerSends.size(); ++slot) flushSends(static_cast<int>(slot));
    sharedMemory->setKillThreads(true);
    sharedMemory->wakeAllSlots();
    joinListenerThread();
    if (sharedMemory->getIsInitialized()) {
        // One after the other: no limit on how many threads are waited for.
        for (auto& t : socketThreads) {
            if (!t.valid) continue;
            int err = 0;
            if (!qv::thread::joinThread(t, err))
                GlobalSettings::handleError("NetworkEngine::~NetworkEngine() WaitforMultipleObjects");
        }
        sharedMemory->setIsInitialized(false);
    }
    delete sharedMemory;
}

bool NetworkEngine::setupAllowed(const char* text) {
    if (!sharedMemory->getIsInitialized()) return true;
    errMsg = text;
    return false;
}

bool NetworkEngine::setMaxConnections(int n) {
    if (!setupAllowed("setMaxConnections must be called before initialize()")) return false;
    if (n < 1) {
        errMsg = "Invalid number of connections: " + GlobalSettings::intToStr(n);
        return false;
    }
    sharedMemory->setMaxConnections(n);
    return true;
}

bool NetworkEngine::setBufferSize(int bytes) {
    if (!setupAllowed("setBufferSize() must be called before initialize()")) return false;
    if (bytes < 128 || bytes > 65535) {
        errMsg = "The buffer size must lie between 128 and 65535 bytes";
        return false;
    }
    sharedMemory->setBufferSize(bytes);
    return true;
}

bool NetworkEngine::setTimeout(int seconds) {
    if (!setupAllowed("setTimeout must be called before initialize()")) return false;
    if (seconds > 600) {
        errMsg = "timeout value must be <= 600 seconds";
        return false;
    }
    sharedMemory->setTimeoutSeconds(seconds);
    return true;
}

bool NetworkEngine::limitReceiveRate(long kBps) {
    if (!setupAllowed("limitBandwidth must be called before initialize()")) return false;
    if (static_cast<unsigned long>(kBps) > static_cast<unsigned long>(kMaxReceiveKBps)) {
        errMsg = "kBps should be between 0 and 2097152";
        return false;
    }
    sharedMemory->setRecvRate(kBps * 1024);
    return true;
}

bool NetworkEngine::setHandshakeTimeout(int ms) {
    if (!setupAllowed("setHandshakeTimeout must be called before initialize()")) return false;
    if (ms < 0) {
        errMsg = "The handshake timeout can't be negative";
        return false;
    }
    sharedMemory->setHandshakeTimeout(ms);
    return true;
}

bool NetworkEngine::setMaxPendingPerAddress(int n) {
    if (!setupAllowed("setMaxPendingPerAddress must be called before initialize()")) return false;
    if (n < 0) {
        errMsg = "The number of pending connections per address can't be negative";
        return false;
    }
    sharedMemory->setMaxPendingPerAddress(n);
    return true;
}

bool NetworkEngine::initialize() {
    if (sharedMemory->getIsInitialized()) {
        errMsg = "This NetworkEngine was already initialized!";
        return false;
    }
    sharedMemory->setIsInitialized(true);
    sharedMemory->initialize();
    const int n = sharedMemory->getMaxConnections();
    socketThreads.assign(static_cast<size_t>(n), qv::thread::ThreadHandle{});
    callerSends.assign(static_cast<size_t>(n), CallerSends{});
    bool ok = true;
    for (int slot = 0; slot < n; ++slot) {
        auto* p = newParam(sharedMemory, slot, "NetworkEngine::initialize(): HeapAlloc CV_THREADPARAM");
        if (!startCounted(socketThreads[slot], socketFunc, p)) {
            delete p;
            errMsg = "Couldn't create socket thread";
            ok = false;
        }
    }
    // Each thread opens its own slot; once they all have, every slot that
    // has a thread can be claimed.
    for (int slot = 0; slot < n; ++slot)
        while (socketThreads[slot].valid && !sharedMemory->peekThreadAvailable(slot)) yieldThread();
    return ok;
}

bool NetworkEngine::enableTCPListen(int port) {
    if (!sharedMemory->getIsInitialized()) {
        errMsg = "enableTCPListen must be called after initialize";
        return false;
    }
    if (sharedMemory->getTcpListenerStatus() == CV_RUNNING) {
        errMsg = "The listener thread is already running.";
        return false;
    }
    sharedMemory->setKillListener(false);
    auto* p = newParam(sharedMemory, port, "NetworkEngine::enableTCPListen(): HeapAlloc CV_THREADPARAM");
    if (!startCounted(listenerThread, listenFunc, p)) {
        delete p;
        errMsg = "Couldn't create a new thread.";
        return false;
    }
    while (sharedMemory->getTcpListenerStatus() == CV_NOT_RUNNING) cvSleep(10);
    if (sharedMemory->getTcpListenerStatus() == CV_SOCKET_ERROR) {
        errMsg = sharedMemory->getListenErr();
        joinListenerThread();
        return false;
    }
    return true;
}

void NetworkEngine::disableTCPListen() {
    if (sharedMemory->getIsInitialized()) joinListenerThread();
}

bool NetworkEngine::joinListenerThread() {
    if (sharedMemory->getTcpListenerStatus() == CV_NOT_RUNNING) return false;
    sharedMemory->setKillListener(true);
    sharedMemory->wakeListener();
    int err = 0;
    if (!qv::thread::joinThread(listenerThread, err))
        GlobalSettings::handleError("NetworkEngine::~NetworkEngine() WaitForSingleObject");
    sharedMemory->setTcpListenerStatus(CV_NOT_RUNNING);
    return true;
}

int NetworkEngine::findConnectThread(TCPSock* sock) {
    const int n = sharedMemory->getMaxConnections();
    for (int slot = 0; slot < n; ++slot) {
        if (sharedMemory->isThreadAvailable(slot)) {
            sharedMemory->setTheClients(slot, sock);
            return slot;
        }
    }
    return -3;
}

int NetworkEngine::connectToHost(const std::string& host, int port, std::string& err) {
    err.clear();
    auto* sock = new TCPSock();
    int result = -3;
    if (!sock->connectToHost(host, port)) {
        err = sock->getErrMsg();
    } else {
        int state = -1;
        while ((state = sock->checkConnection()) == -1) GlobalSettings::genericSleep(10);
        if (state < 0) {
            err = sock->getErrMsg();
        } else {
            result = findConnectThread(sock);
            if (result >= 0) return result;
            err = "Would exceed the maximum number of connections.";
        }
    }
    delete sock;
    return result;
}

int NetworkEngine::connectToHost(std::string host, int port) {
    if (!sharedMemory->getIsInitialized()) return -1;
    return connectToHost(host, port, errMsg);
}

bool NetworkEngine::validSlot(int slot) const {
    return sharedMemory->getIsInitialized() && slot >= 0 && slot < sharedMemory->getMaxConnections();
}

bool NetworkEngine::sendData(int slot, CvBytes* bytes) {
    CvBytes none;
    return bytes != nullptr && sendData(slot, *bytes, none);
}

bool NetworkEngine::sendData(int slot, CvBytes& first, CvBytes& second) {
    if (!validSlot(slot)) return false;
    // The first message since the caller last looked at the slot goes out at
    // once; those right after it wait in the queue, to leave together in one
    // send when the caller looks next, or shortly by the slot's thread.
    CallerSends& mine = callerSends[static_cast<size_t>(slot)];
    uint32_t sent = 0;
    const int64_t now = SharedMemory::steadyNs();
    // A message that fills a good part of a send by itself gains nothing by
    // waiting, and the slot's thread sends what the socket does not take of
    // it beside the caller's work, as before.
    const bool small = first.size() + second.size() <= kGatherUpTo;
    const bool behindOne = small && mine.sentAtOnce && now - mine.sentAtNs < CV_CALLER_HOLD_NS;
    if (!behindOne) {
        mine.sentAtOnce = true;
        mine.sentAtNs = now;
        sent = static_cast<uint32_t>(sharedMemory->sendAtOnce(slot, first, second));
        if (sent == first.size() + second.size()) return true;
    }
    // What the socket did not take is queued: behind a message sent at once
    // for the caller to send, otherwise for the slot's thread at once.
    const uint32_t fromFirst = std::min(sent, first.size());
    const uint32_t fromSecond = sent - fromFirst;
    mine.queued = true;
    if (sharedMemory->sendBufferAddData(slot, first.bytes() + fromFirst, first.size() - fromFirst,
                                        second.bytes() + fromSecond, second.size() - fromSecond,
                                        behindOne ? now + CV_CALLER_HOLD_NS : 0))
        return true;
    disconnectThread(slot);
    return false;
}

void NetworkEngine::flushSends(int slot) {
    if (!validSlot(slot)) return;
    CallerSends& mine = callerSends[static_cast<size_t>(slot)];
    mine.sentAtOnce = false;
    // Only what the caller queued itself needs it: what the slot's thread
    // was left, it sends on its own.
    if (!mine.queued) return;
    mine.queued = false;
    sharedMemory->flushQueued(slot);
}

void NetworkEngine::getData(int slot, CvBytes* out) {
    if (out == nullptr || !validSlot(slot)) return;
    sharedMemory->recvBufferGetData(slot, out);
}

void NetworkEngine::getData(int slot, CvBytes& out, uint32_t max) {
    if (validSlot(slot)) sharedMemory->recvBufferGetData(slot, &out, max);
}

bool NetworkEngine::isConnected(int slot) { return validSlot(slot) && !sharedMemory->theClientsNULL(slot); }

bool NetworkEngine::isNewClient(int slot) {
    // The flag is looked at first: it is down on all but one call per connection.
    return validSlot(slot) && sharedMemory->peekClientIsNew(slot) &&
           (isConnected(slot) || getUntakenBytes(slot) > 0) && sharedMemory->getClientIsNew(slot);
}

void NetworkEngine::releaseClosed(int slot) {
    if (validSlot(slot)) sharedMemory->releaseClosed(slot);
}

int NetworkEngine::getUntakenBytes(int slot) { return validSlot(slot) ? sharedMemory->recvBufferGetSize(slot) : 0; }

void NetworkEngine::disconnectThread(int slot) {
    if (!isConnected(slot)) return;
    // What the caller queued goes out first, as a message sent at once would have.
    flushSends(slot);
    sharedMemory->disconnectThread(slot);
}

void NetworkEngine::setHandshakeDone(int slot) {
    // A handshake finished from the bytes of a connection that has closed
    // marks it while its slot still holds it (it then keeps the slot through
    // the pause, as any other that shook hands); once the slot has been
    // cleaned the mark would pass to its next connection.
    std::string remote, local;
    if (validSlot(slot) && sharedMemory->getAddresses(slot, remote, local)) sharedMemory->setHandshakeDone(slot);
}

int NetworkEngine::getUnsentBytes(int slot) { return validSlot(slot) ? sharedMemory->sendBufferGetSize(slot) : -1; }

std::string NetworkEngine::getRemoteAddr(int slot) {
    std::string remote = "0.0.0.0", local;
    if (validSlot(slot)) sharedMemory->getAddresses(slot, remote, local);
    return remote;
}

std::string NetworkEngine::getLocalAddr(int slot) {
    std::string remote, local = "0.0.0.0";
    if (validSlot(slot)) sharedMemory->getAddresses(slot, remote, local);
    return local;
}

void NetworkEngine::wakeWaiter() {
    if (sharedMemory->getIsInitialized()) sharedMemory->signalActivity();
}

void NetworkEngine::waitForActivity(int ms) {
    if (!sharedMemory->getIsInitialized()) return;
    qv::sock::Readiness ready;
    int err = 0;
    if (!qv::sock::waitReady(qv::sock::kInvalidHandle, false, false, sharedMemory->activityWake(), ms, ready, err))
        GlobalSettings::handleError("NetworkEngine::waitForActivity(): waiting failed");
    qv::sock::clearWake(sharedMemory->activityWake());
}

int NetworkEngine::getRemotePort(int slot) {
    int port = 0;
    if (validSlot(slot)) sharedMemory->getRemotePort(slot, port);
    return port;
}

void NetworkEngine::cvSleep(long ms) { GlobalSettings::genericSleep(static_cast<int32_t>(ms)); }

void NetworkEngine::yieldThread() { cvSleep(0); }

int64_t NetworkEngine::getEpochSeconds() { return qv::thread::epochSeconds(); }

bool NetworkEngine::checkRecvRate(unsigned long received, SharedMemory* memory) {
    const long rate = memory->getRecvRate();
    return rate <= 0 || received < static_cast<unsigned long>(rate);
}

SharedMemory* NetworkEngine::takeParam(void* param, const char* nullText, int& value) {
    if (param == nullptr) GlobalSettings::handleError(nullText);
    auto* p = static_cast<cvlink::CV_P_THREADPARAM>(param);
    auto* sm = dynamic_cast<SharedMemory*>(p->theMemory);
    value = p->theInt;
    delete p;
    if (sm == nullptr) GlobalSettings::handleError(nullText);
    return sm;
}

// A connection from an address that already has its share of connections
// waiting for their handshake is not taken: one address cannot fill the slots.
bool NetworkEngine::mayTakeFrom(SharedMemory* sm, const std::string& ip) {
    const int limit = sm->getMaxPendingPerAddress();
    if (limit <= 0 || sm->getHandshakeTimeout() <= 0) return true;
    int pending = 0;
    for (int slot = 0; slot < sm->getMaxConnections(); ++slot) {
        std::string remote;
        if (sm->getRemoteIP(slot, remote) && remote == ip && !sm->getHandshakeDone(slot)) ++pending;
    }
    return pending < limit;
}

// The first slot that can be claimed takes the socket; without one, or from
// an address over its share, the connection is closed at once.
void NetworkEngine::placeConnection(SharedMemory* sm, TCPSock* sock) {
    if (mayTakeFrom(sm, sock->getRemoteIP())) {
        for (int slot = 0; slot < sm->getMaxConnections(); ++slot) {
            if (sm->isThreadAvailable(slot)) {
                sm->setTheClients(slot, sock);
                return;
            }
        }
    }
    delete sock;
}

unsigned NetworkEngine::listenFunc(void* param) {
    const CountedRun counted;
    int port = 0;
    SharedMemory* sm = takeParam(param, "NetworkEngine::listenFunc(): got a NULL parameter", port);
    auto* listener = new cvlink::TCPListen();
    if (!listener->initServer(port)) {
        sm->setListenErr(listener->getErrMsg());
        sm->setTcpListenerStatus(CV_SOCKET_ERROR);
        delete listener;
        return 0;
    }
    sm->setTcpListenerStatus(CV_RUNNING);
    while (!sm->getKillListener()) {
        qv::sock::clearWake(sm->listenerWake());
        bool ok = true;
        // Every waiting connection is taken or closed at once, so that none
        // is left queued while the slots are full.
        if (TCPSock* sock = listener->acceptConnection(ok)) {
            placeConnection(sm, sock);
            continue;
        }
        int waitMs = -1;
        if (!ok) {
            // What went wrong is kept, but a failed accept (a peer that went
            // away, descriptors running short) must not end the listening.
            sm->setListenErr(listener->getErrMsg());
            waitMs = kSecondsLookMs;
        }
        qv::sock::Readiness ready;
        int err = 0;
        if (!qv::sock::waitReady(listener->handle(), true, false, sm->listenerWake(), waitMs, ready, err))
            GlobalSettings::handleError("NetworkEngine::listenFunc(): waiting failed");
    }
    delete listener;
    return 0;
}

namespace {

// What a socket thread keeps across the passes of one connection.
struct Pass {
    bool active = true;
    bool traffic = false;
    bool sendBlocked = false;
    bool mayRead = false;
    bool idleArmed = false;
    int64_t idleSince = 0;
    bool awaitingHandshake = false;
};

}  // namespace

unsigned NetworkEngine::socketFunc(void* param) {
    const CountedRun counted;
    int slot = 0;
    SharedMemory* sm = takeParam(param, "NetworkEngine::socketFunc(): got a NULL parameter", slot);
    const int chunkSize = sm->getBufferSize();
    std::vector<unsigned char> recvChunk(static_cast<size_t>(chunkSize));
    std::vector<unsigned char> sendChunk(static_cast<size_t>(chunkSize));
    const qv::sock::Handle wake = sm->slotWake(slot);
    const uint32_t handshakeLimit = static_cast<uint32_t>(sm->getHandshakeTimeout());

    while (!sm->getKillThreads()) {
        sm->makeThreadAvailable(slot);
        // A claimer that stores a socket wakes us.
        for (;;) {
            qv::sock::clearWake(wake);
            if (sm->getKillThreads() || !sm->theClientsNULL(slot)) break;
            waitForWake(sm, slot, -1);
        }
        if (sm->getKillThreads()) break;
        const qv::sock::Handle sock = sm->socketHandle(slot);

        Pass p;
        p.awaitingHandshake = handshakeLimit > 0;
        while (p.active && !sm->getKillThreads()) {
            // Whatever is asked of us from here on wakes the wait below.
            qv::sock::clearWake(wake);
            int count = 0;
            const int sent = sm->sendQueued(slot, sendChunk.data(), count);
            if (sent > 0) p.traffic = true;
            p.sendBlocked = count > 0 && sent < count;
            if (count > 0 && !sm->connectionIsOpen(slot)) p.active = false;

            // At the receive limit the bytes wait in the socket until the
            // calling thread has taken what is here. While the calling thread
            // reads the socket itself, this thread stays out of its way.
            const bool callerReads = sm->takeCallerReading(slot);
            p.mayRead = !callerReads && sm->mayReceive(slot);
            if (p.active && p.mayRead) {
                const int n = sm->receiveToBuffer(slot, recvChunk.data());
                if (n > 0) p.traffic = true;
            }
            // The peer's close, or a failed transfer of either thread, closed the socket.
            if (p.active && !sm->connectionIsOpen(slot)) p.active = false;
            // What the calling thread sent or read itself counts as traffic too.
            const bool callerTraffic = sm->takeTraffic(slot);
            const int64_t now = getEpochSeconds();

            if (sm->checkDisconnect(slot)) p.active = false;

            const int timeout = sm->getTimeoutSeconds();
            if (timeout > 0) {
                if (p.traffic || callerTraffic) {
                    p.idleArmed = false;
                } else if (!p.idleArmed) {
                    p.idleArmed = true;
                    p.idleSince = now;
                } else if (static_cast<uint64_t>(now - p.idleSince) >= static_cast<uint64_t>(timeout)) {
                    p.active = false;
                }
            }

            // A peer that never finishes its handshake is dropped here, even
            // when nobody asks the engine about the slot.
            if (p.awaitingHandshake) {
                if (sm->getHandshakeDone(slot))
                    p.awaitingHandshake = false;
                else if (sm->connectedFor(slot) >= handshakeLimit)
                    p.active = false;
            }

            if (!p.active) break;
            if (p.traffic) {
                p.traffic = false;
                yieldThread();
                continue;
            }
            // Nothing moved: wait for the socket or for a request. Something
            // due at a time needs a look at the clock now and then.
            int waitMs = -1;
            if (timeout > 0 || !p.mayRead) waitMs = kSecondsLookMs;
            if (p.awaitingHandshake) waitMs = kDeadlineLookMs;
            if (callerReads) waitMs = kCallerLookMs;
            // Bytes left to the calling thread for a moment are ours after it.
            const int heldMs = sm->publishWait(slot, waitMs);
            if (heldMs >= 0 && (waitMs < 0 || heldMs < waitMs)) waitMs = heldMs;
            qv::sock::Readiness ready;
            int err = 0;
            if (!qv::sock::waitReady(sock, p.mayRead, p.sendBlocked, wake, waitMs, ready, err))
                GlobalSettings::handleError("NetworkEngine::socketFunc(): waiting failed");
        }

        sm->publishWait(slot, -1);  // no more looks at the queue for this connection
        sm->deleteTheClients(slot);
        pauseBeforeReuse(sm, slot, handshakeLimit == 0);
        sm->sendBufferClearData(slot);
        sm->resetDisconnect(slot);
        sm->recvBufferClearData(slot);
        sm->forgetAddresses(slot);
        sm->resetReceiveRate(slot);
        sm->takeTraffic(slot);
        sm->setClientIsNew(slot, true);
    }
    return 0;
}
