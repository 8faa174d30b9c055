/*
 * Drives a fixed set of numbered slots, each with its own handshake machine, over one network
 * engine and one set of tools. Settings are taken until initialize() succeeds and creates the
 * machines. After that, accepting, sending and reading go through run(), which resets a slot's
 * machine for a new client, advances it, or halts it once the connection is gone and nothing is
 * left to read. Incoming connections stay pending until acceptClient() reports them; an outgoing
 * one goes from polling to handshaking as checkConnection() is called, one attempt at a time.
 */
#include "corvel/CorvelEngine.h"

#include "corvel/lowlevel/GlobalSettings.h"

using cvlink::CorvelFSM;
using cvlink::GlobalSettings;

namespace {
constexpr unsigned kMaxBufferKB = 2097151;
constexpr uint32_t kYieldEveryMs = 1;
}  // namespace

// The tools are built on the engine, so engine must stay declared before tools: members are
// initialised in that order. The machines come later, in initialize(), when the number of slots is
// fixed.
CorvelEngine::CorvelEngine()
    : connectState(CVE_NONE),
      engine(new NetworkEngine()),
      tools(new cvlink::NetworkTools(engine)),
      pollingIndex(0),
      maxConnections(8),
      initialized(false) {
    timer.updateTime();
}

CorvelEngine::~CorvelEngine() {
    delete tools;
    for (CorvelFSM* f : fsms) delete f;
    delete engine;
}

bool CorvelEngine::setBufferSize(unsigned kb) {
    if (initialized) {
        tools->setErrMsg("setBufferSize must be called before initialize.");
        return false;
    }
    if (kb == 0) {
        tools->setErrMsg("The buffer size should be non-zero");
        return false;
    }
    if (kb > kMaxBufferKB) {
        tools->setErrMsg("Maximum buffer size is 2097151 kilobytes.");
        return false;
    }
    tools->setBufferSize(kb);
    return true;
}

bool CorvelEngine::setMaxConnections(int n) {
    if (initialized) {
        tools->setErrMsg("setMaxConnections must be called before initialize.");
        return false;
    }
    if (n <= 0) {
        tools->setErrMsg("Invalid number of connections specified");
        return false;
    }
    maxConnections = n;
    return true;
}

bool CorvelEngine::setMaxPendingPerAddress(int n) {
    if (initialized) {
        tools->setErrMsg("setMaxPendingPerAddress must be called before initialize.");
        return false;
    }
    if (n < 0) {
        tools->setErrMsg("The number of pending connections per address can't be negative");
        return false;
    }
    tools->setMaxPendingPerAddress(n);
    return true;
}

bool CorvelEngine::enableUDP(uint16_t port) {
    if (initialized) {
        tools->setErrMsg("enableUDP must be called before initialize.");
        return false;
    }
    return tools->activateUDP(port);
}

bool CorvelEngine::initialize() {
    if (initialized) {
        tools->setErrMsg("initialize was already called");
        return false;
    }
    if (!engine->setMaxConnections(maxConnections)) {
        tools->setErrMsg(engine->getErrMsg());
        return false;
    }
    // A failure up to here leaves initialized false, so the settings can still be changed and
    // initialize() called again.
    if (!tools->initialize()) return false;
    initialized = true;
    pendingAccept.assign(static_cast<size_t>(maxConnections), false);
    connectionNum.assign(static_cast<size_t>(maxConnections), 0);
    // Machines are added in slot order, so fsms[slot] is the machine of that slot, as are the
    // entries of the two vectors above.
    for (int slot = 0; slot < maxConnections; ++slot) fsms.push_back(new CorvelFSM(tools, static_cast<unsigned>(slot)));
    return true;
}

// Gives up the processor once more than 1 ms has passed since the last time, so a caller polling
// many slots in a tight loop does not yield on each call.
void CorvelEngine::yieldRule() {
    if (timer.timeElapsed() > kYieldEveryMs) {
        timer.updateTime();
        NetworkEngine::yieldThread();
    }
}

// Brings one slot up to date; the public calls rely on it before they look at the machine. The
// at() below throws for a slot out of range, a negative one included since it turns into a huge
// unsigned number, which is why callers may index fsms unchecked afterwards.
void CorvelEngine::run(unsigned slot, bool force) {
    CorvelFSM* fsm = fsms.at(slot);
    const int s = static_cast<int>(slot);
    if (engine->isNewClient(s)) {
        pendingAccept[slot] = true;
        fsm->resetFSM(cvlink::CVS_START_ACCEPT);
    }
    // A connection the peer has closed is read to its end: whatever came
    // before the close, its handshake included, is still the caller's.
    if (engine->isConnected(s) || tools->hasUnread(s)) {
        // A pending incoming connection advances only with force, which acceptClient() passes; a
        // send or an isConnected() on that slot leaves its handshake where it is.
        if (!pendingAccept[slot] || force) {
            if (!fsm->run()) dropHandshake(s);
        }
    } else if (!fsm->isHalted()) {
        // Done once per connection: the halted machine keeps later calls on the empty slot out of
        // this branch.
        fsm->halt();
        engine->releaseClosed(s);
    }
    yieldRule();
}

void CorvelEngine::countConnection(int slot) {
    uint16_t& n = connectionNum.at(static_cast<size_t>(slot));
    // Wraps from 65535 to 0, so equal numbers mean the same connection only if fewer than 65536
    // were counted in between.
    n = (n == 65535) ? 0 : static_cast<uint16_t>(n + 1);
}

bool CorvelEngine::enableTCPListen(int port) {
    if (!initialized) {
        tools->setErrMsg("enableTCPListen must be called after initialize");
        return false;
    }
    if (!engine->enableTCPListen(port)) {
        tools->setErrMsg(engine->getErrMsg());
        return false;
    }
    return true;
}

bool CorvelEngine::acceptClient(int slot) {
    if (!initialized) return false;
    run(static_cast<unsigned>(slot), true);
    // Both conditions are needed: a ready slot that is not pending was reported before or is an
    // outgoing connection. Clearing the flag is what keeps a second call from returning true.
    if (pendingAccept.at(static_cast<size_t>(slot)) && fsms[slot]->getIsReady()) {
        pendingAccept[slot] = false;
        countConnection(slot);
        engine->setHandshakeDone(slot);
        return true;
    }
    return false;
}

void CorvelEngine::disableTCPListen() { engine->disableTCPListen(); }

void CorvelEngine::dropHandshake(int slot) {
    // What is still to be read of a connection we close is not wanted.
    fsms.at(static_cast<size_t>(slot))->halt();
    engine->disconnectThread(slot);
    engine->releaseClosed(slot);
}

// Starts a new attempt and replaces one still under way, whether that is polling or already
// shaking hands. True means only that the attempt has begun; checkConnection() must then be called
// until it returns a slot or -3.
bool CorvelEngine::connectToHost(std::string host, int port) {
    if (!initialized) {
        tools->setErrMsg("connectToHost must be called after initialize.");
        return false;
    }
    if (connectState == CVE_POLLING_ACTIVE) poll.cancel();
    // A handshake given up for a new attempt takes its connection with it.
    if (connectState == CVE_HANDSHAKING) dropHandshake(pollingIndex);
    if (poll.connectToHost(host, port, engine)) {
        connectState = CVE_POLLING_ACTIVE;
        return true;
    }
    connectState = CVE_NONE;
    tools->setErrMsg(poll.getErrMsg());
    return false;
}

int CorvelEngine::checkConnection(int& serverIndex) {
    if (!initialized) {
        tools->setErrMsg("checkConnection must be called after initialize.");
        return -3;
    }
    int result = -3;
    switch (connectState) {
    case CVE_NONE:
        tools->setErrMsg("No connection is in progress");
        return -3;
    case CVE_POLLING_ACTIVE:
        result = finishPollingConnect();
        break;
    case CVE_HANDSHAKING:
        result = doHandshaking(serverIndex);
        break;
    default:
        GlobalSettings::handleError("CorvelEngine::checkConnection(): unknown state");
    }
    // Only a finished handshake gives a result of 0 or more, so failed attempts do not change the
    // slot's connection number.
    if (result >= 0) countConnection(result);
    return result;
}

// Turns the end of the TCP connect into the start of the handshake. It returns -1 even when the
// connect has succeeded, so the slot is reported by a later call at the earliest, from
// doHandshaking().
int CorvelEngine::finishPollingConnect() {
    const int slot = poll.checkConnection();
    if (slot == -1) return -1;
    if (slot < 0) {
        tools->setErrMsg(poll.getErrMsg());
        connectState = CVE_NONE;
        return -3;
    }
    // Remembered for the handshake calls that follow; it is meaningful while the state is
    // CVE_HANDSHAKING.
    pollingIndex = slot;
    fsms.at(static_cast<size_t>(slot))->resetFSM(cvlink::CVS_START_CONNECT);
    connectState = CVE_HANDSHAKING;
    engine->isNewClient(slot);  // ours, not an incoming one
    // A flag left from an earlier incoming client would make run() without force skip this
    // machine, and the handshake would not advance.
    pendingAccept[slot] = false;
    return -1;
}

int CorvelEngine::doHandshaking(int& serverIndex) {
    CorvelFSM* fsm = fsms.at(static_cast<size_t>(pollingIndex));
    int result = -1;
    // Through the slot driver, which halts the machine once the socket has
    // gone: a connection closed during the handshake is reported at once,
    // and no JOIN is queued on a slot that has no connection.
    run(static_cast<unsigned>(pollingIndex), false);
    // Neither ready nor still shaking hands means the attempt has ended without success, including
    // when run() has just halted the machine because the socket went away.
    if (!fsm->getIsReady() && !fsm->doingHandshaking()) {
        tools->setErrMsg("Connected, but handshaking timed out.");
        connectState = CVE_NONE;
        // The failed handshake's connection is closed on our side at once.
        dropHandshake(pollingIndex);
        result = -3;
    } else if (fsm->getIsReady()) {
        // Written on success alone; while the handshake is under way or after it fails, the
        // caller's variable keeps its value.
        serverIndex = static_cast<int>(fsm->getServerIndex());
        connectState = CVE_NONE;
        engine->setHandshakeDone(pollingIndex);
        result = pollingIndex;
    }
    yieldRule();
    return result;
}

void CorvelEngine::cancelConnection() {
    if (initialized && connectState == CVE_POLLING_ACTIVE) {
        poll.cancel();
        connectState = CVE_NONE;
    }
}

bool CorvelEngine::isConnected(int slot) {
    if (!initialized) return false;
    run(static_cast<unsigned>(slot), false);
    return fsms[slot]->getIsReady();
}

void CorvelEngine::sendTCP(int slot, CvBytes& message) { modSendTCP(cvlink::CV_MOD_CORV, slot, message); }

// Advances the slot first, so a handshake that completes or a connection that ends in this very
// call is taken into account. A message for a slot that is not ready is not sent, and nothing
// tells the caller so.
void CorvelEngine::modSendTCP(cvlink::ModuleTypes module, int slot, CvBytes& message) {
    if (!initialized) return;
    run(static_cast<unsigned>(slot), false);
    if (fsms[slot]->getIsReady()) tools->sendTCP(slot, module, message);
}

bool CorvelEngine::getMessage(int slot, CvBytes& out) { return modGetMessage(cvlink::CV_MOD_CORV, slot, out); }

bool CorvelEngine::modGetMessage(cvlink::ModuleTypes module, int slot, CvBytes& out) {
    if (!initialized) return false;
    run(static_cast<unsigned>(slot), false);
    // Unlike sending, reading does not ask whether the slot is ready; a null here just means no
    // message of this module is waiting, and the caller's buffer is then left as it was.
    CvBytes* m = fsms[slot]->getMessage(module);
    if (m == nullptr) return false;
    // The caller's buffer takes the message's bytes, and the message goes
    // back with the caller's old block: nothing is copied or allocated.
    out.swapBytes(*m);
    tools->recycle(m);
    return true;
}

void CorvelEngine::sendUDP(int slot, CvBytes& message) { modSendUDP(cvlink::CV_MOD_CORV, slot, message); }

void CorvelEngine::modSendUDP(cvlink::ModuleTypes module, int slot, CvBytes& message) {
    if (!initialized) return;
    run(static_cast<unsigned>(slot), false);
    CorvelFSM* fsm = fsms[slot];
    // Needs more than sendTCP does: the machine must also have UDP enabled for this connection,
    // and it supplies the port to send to.
    if (fsm->getIsReady() && fsm->getUDPEnabled()) tools->sendUDP(slot, module, message, fsm->getUdpSendPort());
}

void CorvelEngine::disconnectHost(int slot) {
    if (!initialized) return;
    // An index outside the slots has no machine, and dropHandshake() would throw on it, so it goes
    // straight to the engine.
    if (slot >= 0 && slot < maxConnections)
        dropHandshake(slot);
    else
        engine->disconnectThread(slot);
}

std::string CorvelEngine::getRemoteAddr(int slot) { return engine->getRemoteAddr(slot); }

std::string CorvelEngine::getLocalAddr(int slot) { return engine->getLocalAddr(slot); }

void CorvelEngine::waitForActivity(int ms) {
    // Before initialize() this returns at once, so a loop that relies on it for its pause would
    // spin.
    if (initialized) engine->waitForActivity(ms);
}

void CorvelEngine::wakeWaiter() {
    if (initialized) engine->wakeWaiter();
}

bool CorvelEngine::udpEnabled(int slot) { return initialized && fsms.at(static_cast<size_t>(slot))->getUDPEnabled(); }

int CorvelEngine::getUnsentBytes(int slot) { return initialized ? tools->getUnsentBytes(slot) : 0; }

// Zero before initialize(), so a loop over the slots does nothing until the machines exist.
int CorvelEngine::getMaxConnections() const { return initialized ? engine->getMaxConnections() : 0; }

// Modules share one error text with the engine, so the module's number goes in front: module 5
// reporting "refused" gives "Module 5: refused".
void CorvelEngine::setErrMsg(cvlink::ModuleTypes module, const std::string& text) {
    tools->setErrMsg("Module " + GlobalSettings::intToStr(module) + ": " + text);
}

void CorvelEngine::writeLog(cvlink::ModuleTypes module, const std::string& text) {
    tools->writeLog("Module " + GlobalSettings::intToStr(module) + ": " + text);
}
