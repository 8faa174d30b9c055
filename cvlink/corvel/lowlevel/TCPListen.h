// The listening socket of a server, handing out each waiting connection as a
// new TCPSock.
#pragma once

#include <string>

#include "corvel/lowlevel/Object.h"
#include "corvel/lowlevel/TCPSock.h"
#include "platform/sockets.h"

namespace cvlink {

class TCPListen : public Object {
public:
    TCPListen();
    ~TCPListen() override;
    TCPListen(const TCPListen&) = delete;
    TCPListen& operator=(const TCPListen&) = delete;

    bool initServer(int port);
    // Null when nobody waits (ok stays true) or on failure (ok false).
    TCPSock* acceptConnection(bool& ok);
    std::string getErrMsg() const { return errMsg; }
    qv::sock::Handle handle() const { return sock; }

private:
    qv::sock::Handle sock;
    std::string errMsg;
    bool socketOpen;
};

}  // namespace cvlink
