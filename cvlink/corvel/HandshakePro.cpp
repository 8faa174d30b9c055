#include "corvel/HandshakePro.h"

#include <memory>

#include "corvel/lowlevel/GlobalSettings.h"

namespace cvlink {

namespace {
constexpr uint32_t kAckWaitMs = 5000;
constexpr int32_t kMaxAttempts = 2;  // time-outs that still send JOIN again
}  // namespace

HandshakePro::HandshakePro(NetworkTools* t)
    : tools(t),
      state(CVH_SEND_VERSION),
      serverIndex(0),
      udpSendPort(0),
      attempts(0),
      handshakeDone(false),
      serverUDP(false) {}

bool HandshakePro::run(int slot) {
    switch (state) {
    case CVH_SEND_VERSION:
        sendHandshake(slot);
        timer.updateTime();
        state = CVH_WAIT_ACK;
        return true;
    case CVH_WAIT_ACK:
        if (getServerAck(slot)) {
            handshakeDone = true;
            state = CVH_COMPLETE;
            return true;
        }
        if (timer.timeElapsed() >= kAckWaitMs) {
            tools->writeLog("Server didn't respond to handshake");
            ++attempts;
            if (attempts > kMaxAttempts) {
                tools->setErrMsg("Max number of handshaking attempts, but no valid response");
                state = CVH_ERROR;
                return false;
            }
            state = CVH_SEND_VERSION;
        }
        return true;
    case CVH_COMPLETE:
        return true;
    case CVH_ERROR:
        return false;
    }
    GlobalSettings::handleError("HandshakePro::run(): encountered an unknown state");
}

void HandshakePro::sendHandshake(int slot) {
    CvBytes join;
    join.appendString(CV_VERSION);
    join.appendByte(tools->getUdpActive() ? 1 : 0);
    join.appendVariable<uint16_t>(tools->getUdpPort());
    tools->sendTCP(slot, CV_MOD_JOIN, join);
}

bool HandshakePro::getServerAck(int slot) {
    std::unique_ptr<CvBytes> ack(tools->getMessage(slot, CV_MOD_HACK, false));
    if (!ack) return false;
    if (ack->size() != CV_ACK_SIZE) {
        tools->writeLog("Invalid handshake ack size: " + GlobalSettings::intToStr(ack->size()));
        return false;
    }
    const unsigned char udpByte = ack->getByte(0);
    uint32_t udpID = 0;
    ack->extractVariable<uint16_t>(1, udpSendPort);
    ack->extractVariable<uint32_t>(3, udpID);
    if (udpByte == 1) {
        tools->clientNewUDP(udpID, slot, udpSendPort);
        serverUDP = true;
    } else if (udpByte == 0) {
        serverUDP = false;
    } else {
        tools->writeLog("We got an invalid UDP byte");
        return false;
    }
    ack->extractVariable<uint16_t>(7, serverIndex);
    return true;
}

}  // namespace cvlink
