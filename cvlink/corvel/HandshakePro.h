// The client's side of the connection handshake: sends JOIN (version, UDP
// offer, UDP port), waits for the server's ACK and repeats JOIN after each
// wait without an answer, giving up at the third.
#pragma once

#include <cstdint>
#include <string>

#include "corvel/NetworkTools.h"
#include "corvel/lowlevel/CvTime.h"
#include "corvel/lowlevel/Object.h"

namespace cvlink {

// The protocol version a JOIN carries.
constexpr char CV_VERSION[] = "1.80";
constexpr uint32_t CV_JOIN_SIZE = 7;
constexpr uint32_t CV_ACK_SIZE = 9;

// What a JOIN says: the client's UDP offer (1 offered, 0 not) and its UDP port.
struct JoinInfo {
    uint8_t offer = 0;
    uint16_t udpPort = 0;
};
// Reads and checks a JOIN body as the server does. False for a refused one,
// with the log line that says why in why.
bool readJoin(const CvBytes& join, JoinInfo& info, std::string& why);

// What an ACK says: whether the server's UDP is active, its UDP port, the UDP
// id it gave this connection and its slot for this client.
struct AckInfo {
    bool udp = false;
    uint16_t udpPort = 0;
    uint32_t udpID = 0;
    uint16_t serverSlot = 0;
};
// Reads and checks an ACK body as the client does; as readJoin.
bool readAck(const CvBytes& ack, AckInfo& info, std::string& why);

enum HProState { CVH_SEND_VERSION = 0, CVH_WAIT_ACK = 1, CVH_COMPLETE = 2, CVH_ERROR = 3 };

class HandshakePro : public Object {
public:
    explicit HandshakePro(NetworkTools* tools);
    ~HandshakePro() override = default;

    // One step; false once the handshake has failed.
    bool run(int slot);
    void sendHandshake(int slot);
    bool getServerAck(int slot);
    bool finished() const { return handshakeDone; }
    uint16_t getServerIndex() const { return serverIndex; }
    bool getServerUDP() const { return serverUDP; }
    uint16_t getUDPSendPort() const { return udpSendPort; }

private:
    NetworkTools* tools;
    CvTime timer;
    HProState state;
    uint16_t serverIndex;
    uint16_t udpSendPort;
    int32_t attempts;
    bool handshakeDone;
    bool serverUDP;
};

}  // namespace cvlink
