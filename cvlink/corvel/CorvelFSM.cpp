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
    delete handshake;
    handshake = new HandshakePro(tools);
}

bool CorvelFSM::run() {
    switch (state) {
    case CVS_START_CONNECT:
        if (!handshake->run(slot)) {
            state = CVS_ERROR;
            return false;
        }
        if (handshake->finished()) {
            udpEnabled = tools->getUdpActive() && handshake->getServerUDP();
            udpSendPort = handshake->getUDPSendPort();
            serverIndex = handshake->getServerIndex();
            state = CVS_READY;
        }
        return true;
    case CVS_START_ACCEPT:
        timer.updateTime();
        state = CVS_WAIT_HANDSHAKE;
        return true;
    case CVS_WAIT_HANDSHAKE:
        if (acceptHandshake()) {
            sendHandshakeACK();
            state = CVS_READY;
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

CvBytes* CorvelFSM::getMessage(ModuleTypes module) {
    if (state != CVS_READY) return nullptr;
    return tools->getMessage(slot, module, udpEnabled);
}

bool CorvelFSM::acceptHandshake() {
    std::unique_ptr<CvBytes> join(tools->getMessage(slot, CV_MOD_JOIN, false));
    if (!join) return false;
    if (join->size() != CV_JOIN_SIZE) {
        tools->writeLog("Received a JOIN message with an invalid length");
        return false;
    }
    if (join->getAsString().compare(0, 4, CV_VERSION) != 0) {
        tools->writeLog("Client's Corvel version doesn't match ours.");
        return false;
    }
    const unsigned char offer = join->getByte(4);
    udpEnabled = false;
    if (offer == 1) {
        udpEnabled = tools->getUdpActive();
    } else if (offer != 0) {
        tools->writeLog("Client sent a malformed UDP byte");
        return false;
    }
    join->extractVariable<uint16_t>(5, udpSendPort);
    if (offer == 0 && udpSendPort != 0) {
        tools->writeLog("Client hasn't activated UDP, but sent a UDP port.");
        return false;
    }
    if (offer == 1 && udpSendPort == 0) {
        tools->writeLog("Client activated UDP, but sent 0 for the port.");
        return false;
    }
    return true;
}

void CorvelFSM::sendHandshakeACK() {
    const uint32_t udpID = udpEnabled ? tools->serverNewUDP(slot, udpSendPort) : 0;
    CvBytes ack;
    ack.appendByte(tools->getUdpActive() ? 1 : 0);
    ack.appendVariable<uint16_t>(tools->getUdpPort());
    ack.appendVariable<uint32_t>(udpID);
    ack.appendVariable<uint16_t>(slot);
    tools->sendTCP(slot, CV_MOD_HACK, ack);
}

}  // namespace cvlink
