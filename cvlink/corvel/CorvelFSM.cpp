/*
 * Drives one connection slot from its start to ready, halted or failed, one step for each run
 * call. resetFSM picks the role, drops what the slot still holds and limits which module type is
 * kept. The client role then steps a HandshakePro and copies its results, while the server role
 * waits for a JOIN, answers with an ACK and registers the UDP peer. Both end in becomeReady, which
 * opens the slot to application messages. NetworkTools must already have its per-slot tables,
 * since the constructor itself calls resetFSM.
 */
#include "corvel/CorvelFSM.h"

#include <memory>

#include "corvel/lowlevel/GlobalSettings.h"

namespace cvlink {

CorvelFSM::CorvelFSM(NetworkTools* t, unsigned s)
    : handshake(nullptr),
      tools(t),
      state(CVS_HALTED),
      serverIndex(0),
      udpSendPort(0),
      slot(static_cast<uint16_t>(s)),
      udpEnabled(false) {
    resetFSM(CVS_HALTED);
}

CorvelFSM::~CorvelFSM() { delete handshake; }

void CorvelFSM::resetFSM(ServerState s) {
    if (s != CVS_START_CONNECT && s != CVS_START_ACCEPT && s != CVS_HALTED)
        GlobalSettings::handleError("CorvelFSM::resetFSM(): invalid ServerState");
    state = s;
    udpSendPort = 0;
    serverIndex = 0;
    tools->clearMessages(slot);
    // Before the handshake is done the store takes only what it reads.
    tools->keepModules(slot, s == CVS_START_CONNECT  ? CV_MOD_HACK
                             : s == CVS_START_ACCEPT ? CV_MOD_JOIN
                                                     : CV_KEEP_NONE);
    delete handshake;
    // A fresh object starts its attempt count at zero, so a reused slot gets its full number of
    // JOINs.
    handshake = new HandshakePro(tools);
}

bool CorvelFSM::run() {
    switch (state) {
    case CVS_START_CONNECT:
        if (!handshake->run(slot)) {
            state = CVS_ERROR;
            return false;
        }
        // The step that reads the ACK also makes the slot ready, with no further run call needed.
        if (handshake->finished()) {
            udpEnabled = tools->getUdpActive() && handshake->getServerUDP();
            udpSendPort = handshake->getUDPSendPort();
            serverIndex = handshake->getServerIndex();
            becomeReady();
        }
        return true;
    case CVS_START_ACCEPT:
        // The join wait counts from the first run after the reset, not from the reset itself.
        timer.updateTime();
        state = CVS_WAIT_HANDSHAKE;
        return true;
    case CVS_WAIT_HANDSHAKE:
        // The JOIN is looked for before the clock, so one that is there when the time runs out is
        // still accepted. A refused JOIN does not end the wait; a later one may succeed.
        if (acceptHandshake()) {
            sendHandshakeACK();
            becomeReady();
            return true;
        }
        if (timer.timeElapsed() >= CV_JOIN_WAIT_MS) {
            state = CVS_ERROR;
            tools->writeLog("No handshake from client.");
            return false;
        }
        return true;
    case CVS_READY:
    case CVS_HALTED:
        return true;
    case CVS_ERROR:
        return false;
    }
    GlobalSettings::handleError("CorvelFSM::run(): encountered an unknown state");
}

void CorvelFSM::becomeReady() {
    state = CVS_READY;
    tools->keepModules(slot, CV_KEEP_ALL);
}

void CorvelFSM::halt() {
    state = CVS_HALTED;
    // Parsing stops for the slot; halted is not a failure, so run still returns true.
    tools->keepModules(slot, CV_KEEP_NONE);
}

CvBytes* CorvelFSM::getMessage(ModuleTypes module) {
    if (state != CVS_READY) return nullptr;
    return tools->getMessage(slot, module, udpEnabled);
}

bool CorvelFSM::acceptHandshake() {
    std::unique_ptr<CvBytes> join(tools->getMessage(slot, CV_MOD_JOIN, false));
    if (!join) return false;
    JoinInfo info;
    std::string why;
    udpEnabled = false;
    if (!readJoin(*join, info, why)) {
        tools->writeLog(why);
        return false;
    }
    udpEnabled = info.offer == 1 && tools->getUdpActive();
    udpSendPort = info.udpPort;
    return true;
}

void CorvelFSM::sendHandshakeACK() {
    // An id of 0 goes out when UDP is not used in both directions. The field order must match the
    // offsets in readAck.
    const uint32_t udpID = udpEnabled ? tools->serverNewUDP(slot, udpSendPort) : 0;
    CvBytes ack;
    ack.appendByte(tools->getUdpActive() ? 1 : 0);
    ack.appendVariable<uint16_t>(tools->getUdpPort());
    ack.appendVariable<uint32_t>(udpID);
    ack.appendVariable<uint16_t>(slot);
    tools->sendTCP(slot, CV_MOD_HACK, ack);
}

}  // namespace cvlink
