/*
 * Carries out the client's half of the handshake and checks the bodies of both handshake messages.
 * run alternates between sending a JOIN and polling for the ACK without blocking, so the caller
 * has to keep calling it. A good ACK fills in the server's slot and UDP data before finished turns
 * true. readJoin and readAck stand outside the class because the server side uses readJoin on what
 * sendHandshake wrote.
 */
#include "corvel/HandshakePro.h"

#include <cstring>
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

// Time-outs one and two lead to another JOIN and the third makes attempts 3, above kMaxAttempts,
// and fails. That is three JOINs and at least 15000 ms of waiting. After CVH_ERROR each call
// returns false.
bool HandshakePro::run(int slot) {
    switch (state) {
    case CVH_SEND_VERSION:
        sendHandshake(slot);
        timer.updateTime();
        state = CVH_WAIT_ACK;
        return true;
    case CVH_WAIT_ACK:
        // An ACK that readAck refuses counts as no answer: it is logged and the same wait goes on.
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
            // The JOIN goes out in the next call, which also restarts the timer.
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
    AckInfo info;
    std::string why;
    if (!readAck(*ack, info, why)) {
        tools->writeLog(why);
        return false;
    }
    udpSendPort = info.udpPort;
    serverUDP = info.udp;
    // The receiver learns the server's id here, before the slot is reported finished, so datagrams
    // can be matched to it from then on.
    if (info.udp) tools->clientNewUDP(info.udpID, slot, udpSendPort);
    serverIndex = info.serverSlot;
    return true;
}

bool readJoin(const CvBytes& join, JoinInfo& info, std::string& why) {
    uint8_t version[4];
    // The layout is 4 version bytes, the offer at 4 and the port at 5, 7 bytes in all. The size
    // must match exactly, so a longer body is refused too.
    if (join.size() != CV_JOIN_SIZE || !join.copyOut(0, 4, version) || !join.tryExtractVariable<uint8_t>(4, info.offer) ||
        !join.tryExtractVariable<uint16_t>(5, info.udpPort)) {
        why = "Received a JOIN message with an invalid length";
        return false;
    }
    // Four bytes are compared, without the terminator of CV_VERSION. The first failed test sets
    // why; an offer of 1 with port 0, for example, passes the first three tests and is refused by
    // the last.
    if (std::memcmp(version, CV_VERSION, 4) != 0) {
        why = "Client's Corvel version doesn't match ours.";
    } else if (info.offer > 1) {
        why = "Client sent a malformed UDP byte";
    } else if (info.offer == 0 && info.udpPort != 0) {
        why = "Client hasn't activated UDP, but sent a UDP port.";
    } else if (info.offer == 1 && info.udpPort == 0) {
        why = "Client activated UDP, but sent 0 for the port.";
    } else {
        return true;
    }
    return false;
}

bool readAck(const CvBytes& ack, AckInfo& info, std::string& why) {
    uint8_t udpByte = 0;
    // Offsets 0, 1, 3 and 7 follow from field widths of 1, 2, 4 and 2 bytes, which add up to
    // CV_ACK_SIZE.
    if (ack.size() != CV_ACK_SIZE || !ack.tryExtractVariable<uint8_t>(0, udpByte) ||
        !ack.tryExtractVariable<uint16_t>(1, info.udpPort) || !ack.tryExtractVariable<uint32_t>(3, info.udpID) ||
        !ack.tryExtractVariable<uint16_t>(7, info.serverSlot)) {
        why = "Invalid handshake ack size: " + GlobalSettings::intToStr(ack.size());
        return false;
    }
    if (udpByte > 1) {
        why = "We got an invalid UDP byte";
        return false;
    }
    info.udp = udpByte == 1;
    return true;
}

}  // namespace cvlink
