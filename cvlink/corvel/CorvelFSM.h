// The handshake machine of one connection slot. Its state tells the engine
// whether the slot may carry application messages; on the client side it
// runs a HandshakePro, on the server side it waits for JOIN and answers ACK.
#pragma once

#include <cstdint>

#include "corvel/HandshakePro.h"
#include "corvel/ModuleTypes.h"
#include "corvel/NetworkTools.h"
#include "corvel/lowlevel/CvBytes.h"
#include "corvel/lowlevel/CvTime.h"
#include "corvel/lowlevel/Object.h"

namespace cvlink {

enum ServerState {
    CVS_START_CONNECT = 0,   // client handshake under way
    CVS_START_ACCEPT = 1,    // a new incoming connection, the wait not yet started
    CVS_WAIT_HANDSHAKE = 2,  // server waiting for JOIN
    CVS_READY = 3,
    CVS_HALTED = 4,
    CVS_ERROR = 5,
};

class CorvelFSM : public Object {
public:
    CorvelFSM(NetworkTools* tools, unsigned slot);
    ~CorvelFSM() override;
    CorvelFSM(const CorvelFSM&) = delete;
    CorvelFSM& operator=(const CorvelFSM&) = delete;

    void resetFSM(ServerState s);
    // One step; false when the handshake failed in it or had failed before.
    bool run();
    void halt();
    bool getIsReady() const { return state == CVS_READY; }
    bool isHalted() const { return state == CVS_HALTED; }
    bool doingHandshaking() const { return state == CVS_START_CONNECT; }
    CvBytes* getMessage(ModuleTypes module);
    bool getUDPEnabled() const { return udpEnabled; }
    uint16_t getUdpSendPort() const { return udpSendPort; }
    uint32_t getServerIndex() const { return serverIndex; }
    bool acceptHandshake();
    void sendHandshakeACK();

private:
    void becomeReady();

    HandshakePro* handshake;
    NetworkTools* tools;
    CvTime timer;
    ServerState state;
    uint32_t serverIndex;
    uint16_t udpSendPort;
    uint16_t slot;
    bool udpEnabled;
};

}  // namespace cvlink
