// One TCP stream connection: a non-blocking outgoing connect polled until it
// settles, or a socket a listener accepted; raw sends and receives.
#pragma once

#include <string>

#include "corvel/lowlevel/CVError.h"
#include "corvel/lowlevel/Object.h"
#include "platform/sockets.h"

namespace cvlink {

class TCPSock : public Object {
public:
    TCPSock();
    ~TCPSock() override;
    TCPSock(const TCPSock&) = delete;
    TCPSock& operator=(const TCPSock&) = delete;

    bool connectToHost(const std::string& host, int port);
    // 0 connected, -1 still pending, -3 failed (text in getErrMsg).
    int checkConnection();
    bool useExisting(const std::string& ip, int port, qv::sock::Handle& handle);

    // length and size must lie in 1..65535. Results: bytes moved, -1 nothing
    // now, -3 closed (the socket is then closed here too).
    int sendMessage(const unsigned char* data, int length);
    int recvMessage(unsigned char* buffer, int size);

    void closeSocket();
    void cancelConnect();
    bool connectionOpen() const { return socketOpen && !closed; }
    qv::sock::Handle handle() const { return sock; }

    std::string getRemoteIP() const { return remoteIP; }
    // This end's address of the connection; "0.0.0.0" when it has none.
    std::string getLocalIP() const;
    int getRemotePort() const { return remotePort; }
    std::string getErrMsg() const { return errMsg; }

    int completeConnection(const qv::sock::Address& address);

    // Resolves host (null: the passive wildcard address) and service to an
    // address of the kind (qv::sock::kStream or kDatagram); false with err.
    static bool getAddressStruct(const char* host, const char* service, int kind, qv::sock::Address& out,
                                 std::string& err);
    static bool getAddrAndPort(const qv::sock::Address& addr, std::string& ip, int& port, std::string& err);

private:
    void sendAtOnce();

    qv::sock::Handle sock;
    bool connectedAtOnce;
    qv::sock::Address address;  // of the connect under way
    std::string errMsg;
    std::string remoteIP;
    int remotePort;
    bool socketOpen;
    bool connecting;
    bool closed;
};

}  // namespace cvlink
