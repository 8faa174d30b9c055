#include "corvel/lowlevel/NetworkEngine.h"

#include <new>

#include "corvel/lowlevel/CvTime.h"
#include "corvel/lowlevel/GlobalSettings.h"
#include "corvel/lowlevel/TCPListen.h"

using cvlink::GlobalSettings;
using cvlink::SharedMemory;
using cvlink::TCPSock;

namespace {

constexpr long kWaitForSocketMs = 100;
constexpr long kListenIdleMs = 100;
constexpr uint32_t kReusePauseMs = 2000;
constexpr long kPauseStepMs = 10;
constexpr long kMaxReceiveKBps = 2097152;

cvlink::CV_P_THREADPARAM newParam(SharedMemory* memory, int value, const char* failText) {
    auto* p = new (std::nothrow) cvlink::CV_THREADPARAM();
    if (p == nullptr) GlobalSettings::handleError(failText);
    p->theMemory = memory;
    p->theInt = value;
    return p;
}

// The pause before a slot that served a connection can take the next one.
// It is measured on the library's clock and cut short when the engine goes.
void pauseBeforeReuse(SharedMemory* sm) {
    CvTime since;
    since.updateTime();
    while (!sm->getKillThreads() && since.timeElapsed() < kReusePauseMs) NetworkEngine::cvSleep(kPauseStepMs);
}

}  // namespace

NetworkEngine::NetworkEngine() : sharedMemory(new SharedMemory()), errMsg("AllOK") {}

NetworkEngine::~NetworkEngine() {
    sharedMemory->setKillThreads(true);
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

bool NetworkEngine::initialize() {
    if (sharedMemory->getIsInitialized()) {
        errMsg = "This NetworkEngine was already initialized!";
        return false;
    }
    sharedMemory->setIsInitialized(true);
    sharedMemory->initialize();
    const int n = sharedMemory->getMaxConnections();
    socketThreads.assign(static_cast<size_t>(n), qv::thread::ThreadHandle{});
    bool ok = true;
    for (int slot = 0; slot < n; ++slot) {
        auto* p = newParam(sharedMemory, slot, "NetworkEngine::initialize(): HeapAlloc CV_THREADPARAM");
        int err = 0;
        if (!qv::thread::startThread(socketThreads[slot], socketFunc, p, err)) {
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
    int err = 0;
    if (!qv::thread::startThread(listenerThread, listenFunc, p, err)) {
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
    if (bytes == nullptr || !validSlot(slot)) return false;
    if (sharedMemory->sendBufferAddData(slot, bytes)) return true;
    disconnectThread(slot);
    return false;
}

void NetworkEngine::getData(int slot, CvBytes* out) {
    if (out == nullptr || !validSlot(slot)) return;
    sharedMemory->recvBufferGetData(slot, out);
}

bool NetworkEngine::isConnected(int slot) { return validSlot(slot) && !sharedMemory->theClientsNULL(slot); }

bool NetworkEngine::isNewClient(int slot) { return isConnected(slot) && sharedMemory->getClientIsNew(slot); }

void NetworkEngine::disconnectThread(int slot) {
    if (isConnected(slot)) sharedMemory->disconnectThread(slot);
}

void NetworkEngine::setHandshakeDone(int slot) {
    if (validSlot(slot)) sharedMemory->setHandshakeDone(slot);
}

int NetworkEngine::getUnsentBytes(int slot) { return validSlot(slot) ? sharedMemory->sendBufferGetSize(slot) : -1; }

std::string NetworkEngine::getRemoteAddr(int slot) {
    std::string ip = "0.0.0.0";
    if (validSlot(slot)) sharedMemory->getRemoteIP(slot, ip);
    return ip;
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

unsigned NetworkEngine::listenFunc(void* param) {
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
    const int n = sm->getMaxConnections();
    while (!sm->getKillListener()) {
        bool ok = true;
        TCPSock* sock = listener->acceptConnection(ok);
        bool placed = false;
        if (sock != nullptr) {
            for (int slot = 0; slot < n && !placed; ++slot) {
                if (sm->isThreadAvailable(slot)) {
                    sm->setTheClients(slot, sock);
                    placed = true;
                }
            }
            if (!placed) delete sock;  // no free slot: the connection is closed at once
        } else if (!ok) {
            // What went wrong is kept, but a failed accept (a peer that went
            // away, descriptors running short) must not end the listening.
            sm->setListenErr(listener->getErrMsg());
        }
        if (placed)
            yieldThread();
        else
            cvSleep(kListenIdleMs);
    }
    delete listener;
    return 0;
}

unsigned NetworkEngine::socketFunc(void* param) {
    int slot = 0;
    SharedMemory* sm = takeParam(param, "NetworkEngine::socketFunc(): got a NULL parameter", slot);
    const int chunkSize = sm->getBufferSize();
    std::vector<unsigned char> recvChunk(static_cast<size_t>(chunkSize));
    std::vector<unsigned char> sendChunk(static_cast<size_t>(chunkSize));

    bool socketSeen = false;
    bool active = true;
    bool traffic = false;
    bool idleArmed = false;
    int64_t idleSince = 0;
    unsigned long receivedThisSecond = 0;
    int64_t currentSecond = 0;

    while (!sm->getKillThreads()) {
        sm->makeThreadAvailable(slot);
        while (!socketSeen && !sm->getKillThreads()) {
            if (!sm->theClientsNULL(slot)) socketSeen = true;
            cvSleep(kWaitForSocketMs);
        }
        const uint32_t handshakeLimit = static_cast<uint32_t>(sm->getHandshakeTimeout());
        bool awaitingHandshake = handshakeLimit > 0;

        while (active && !sm->getKillThreads()) {
            int count = 0;
            if (sm->fillOutputBuffer(slot, count, sendChunk.data())) {
                const int n = sm->sendMessage(slot, sendChunk.data(), count);
                if (n > 0) {
                    traffic = true;
                    sm->removeSentBytes(slot, n);
                }
            }

            // At the receive limit the bytes wait in the socket until the
            // calling thread has taken what is here.
            if (checkRecvRate(receivedThisSecond, sm) && sm->recvBufferGetSize(slot) < CV_MAX_RECV_BACKLOG) {
                const int n = sm->recvMessage(slot, recvChunk.data(), receivedThisSecond);
                if (!sm->connectionIsOpen(slot)) active = false;
                if (n > 0) {
                    traffic = true;
                    receivedThisSecond += static_cast<unsigned long>(n);
                    sm->recvBufferAddData(slot, recvChunk.data(), n);
                }
            }

            const int64_t now = getEpochSeconds();
            if (now > currentSecond) {
                currentSecond = now;
                receivedThisSecond = 0;
            }

            if (sm->checkDisconnect(slot)) active = false;

            const int timeout = sm->getTimeoutSeconds();
            if (timeout > 0) {
                if (traffic) {
                    idleArmed = false;
                } else if (!idleArmed) {
                    idleArmed = true;
                    idleSince = now;
                } else if (static_cast<uint64_t>(now - idleSince) >= static_cast<uint64_t>(timeout)) {
                    active = false;
                }
            }

            // A peer that never finishes its handshake is dropped here, even
            // when nobody asks the engine about the slot.
            if (awaitingHandshake) {
                if (sm->getHandshakeDone(slot))
                    awaitingHandshake = false;
                else if (sm->connectedFor(slot) >= handshakeLimit)
                    active = false;
            }

            if (traffic)
                yieldThread();
            else
                cvSleep(1);
            traffic = false;
        }

        socketSeen = false;
        active = true;
        idleArmed = false;
        receivedThisSecond = 0;
        sm->deleteTheClients(slot);
        pauseBeforeReuse(sm);
        sm->sendBufferClearData(slot);
        sm->resetDisconnect(slot);
        sm->recvBufferClearData(slot);
        sm->setClientIsNew(slot, true);
    }
    return 0;
}
