/*
 * Carries one stream connection from its opening to its close on a non-blocking socket. An
 * outgoing connection starts in connectToHost and is settled by polling checkConnection, while an
 * accepted one enters through useExisting and can be used at once. From then on the object owns
 * the handle, and sendMessage and recvMessage close it themselves when the connection fails. Once
 * closed, an object refuses to be opened again, so each connection needs a new one. No lock is
 * taken here: threads sharing an object must take turns.
 */
#include "corvel/lowlevel/TCPSock.h"

#include <iostream>

#include "corvel/lowlevel/GlobalSettings.h"

namespace cvlink {

namespace {

constexpr int kMaxTransfer = 65535;

std::string platformText(int code) { return GlobalSettings::decodeWinError(code); }

// Turns the texts of a numeric name lookup into an address and a port number, \"443\" becoming
// 443. The port is written only on success, but ip is already set when the port text fails to
// convert.
bool getNameAndPort(int rc, const std::string& host, const std::string& service, std::string& ip, int& port,
                    std::string& err) {
    if (rc != 0) {
        err = "getnameinfo() failed! " + platformText(rc);
        return false;
    }
    ip = host;
    int value = 0;
    if (!GlobalSettings::strToInt(service, value)) {
        err = "Couldn't convert port " + service + " to an integer";
        return false;
    }
    port = value;
    return true;
}

}  // namespace

TCPSock::TCPSock()
    : sock(qv::sock::kInvalidHandle),
      connectedAtOnce(false),
      errMsg("AllOK"),
      remoteIP("0.0.0.0"),
      remotePort(0),
      socketOpen(false),
      connecting(false),
      closed(false) {}

TCPSock::~TCPSock() { closeSocket(); }

bool TCPSock::getAddressStruct(const char* host, const char* service, int kind, qv::sock::Address& out,
                               std::string& err) {
    err = "AllOK";
    if (kind != qv::sock::kStream && kind != qv::sock::kDatagram) {
        err = "socketType should be SOCK_STREAM or SOCK_DGRAM";
        return false;
    }
    // Emptied first, so that a length still 0 after a successful resolve means no address was
    // found.
    out = qv::sock::Address{};
    int rc = qv::sock::resolve(host, service, GlobalSettings::getAFVersion(), kind, out);
    if (rc != 0) {
        err = "getaddrinfo() failed! " + platformText(rc);
        return false;
    }
    if (out.length == 0) {
        err = "getaddrinfo() didn't find any useable IP configurations";
        return false;
    }
    return true;
}

bool TCPSock::getAddrAndPort(const qv::sock::Address& addr, std::string& ip, int& port, std::string& err) {
    std::string host, service;
    int rc = qv::sock::numericName(addr, host, service);
    return getNameAndPort(rc, host, service, ip, port, err);
}

// Asks the system on each call, so it has to be read while the socket is open: closeSocket drops
// the handle, and the answer is then the zero address.
std::string TCPSock::getLocalIP() const {
    qv::sock::Address own;
    int err = 0;
    std::string ip, service;
    if (sock == qv::sock::kInvalidHandle || !qv::sock::localAddress(sock, own, err) ||
        qv::sock::numericName(own, ip, service) != 0)
        return "0.0.0.0";
    return ip;
}

bool TCPSock::connectToHost(const std::string& host, int port) {
    remotePort = port;
    remoteIP = host;
    const std::string service = GlobalSettings::intToStr(port);
    address = qv::sock::Address{};
    // closed counts as well as socketOpen: an object whose connection has ended, or that was
    // closed before it ever opened, cannot connect.
    if (socketOpen || closed) {
        errMsg = "Socket already opened!";
        return false;
    }
    if (!getAddressStruct(remoteIP.c_str(), service.c_str(), qv::sock::kStream, address, errMsg)) return false;

    int err = 0;
    sock = qv::sock::open(address, err);
    if (sock == qv::sock::kInvalidHandle) {
        errMsg = "socket() failed! " + platformText(err);
        return false;
    }
    // From here on the destructor closes the handle, also when a later step fails. The socket is
    // made non-blocking before the connect, which would otherwise hold the caller until the peer
    // answers.
    socketOpen = true;
    if (!qv::sock::setNonBlocking(sock, err)) {
        errMsg = "ioctlsocket() failed! " + platformText(err);
        return false;
    }
    sendAtOnce();
    // A connect that would block is the normal case and counts as under way; any other error ends
    // the attempt.
    if (qv::sock::connectTo(sock, address, err)) {
        connectedAtOnce = true;
    } else if (err != qv::sock::kWouldBlock) {
        errMsg = platformText(err);
        return false;
    }
    // Set even when the connect finished at once, because checkConnection reports both cases and
    // refuses to run without it.
    connecting = true;
    return true;
}

// Only a pending connect leaves the state as it is, to be asked again. Any other outcome ends the
// attempt, so it is reported once: a further call gives CV_NOTOPEN even after a success. A failed
// attempt leaves the socket open until closeSocket or the destructor.
int TCPSock::checkConnection() {
    if (!connecting) {
        errMsg = "No connect operation is in progress";
        return CV_NOTOPEN;
    }
    int result = CV_NOTOPEN;
    if (connectedAtOnce) {
        result = completeConnection(address);
    } else {
        int err = 0;
        switch (qv::sock::testConnect(sock, err)) {
        case qv::sock::ConnectStatus::Pending:
            return CV_BUSYUNREACHABLE;
        case qv::sock::ConnectStatus::Error:
            errMsg = platformText(err);
            break;
        case qv::sock::ConnectStatus::Failed:
            errMsg = "Could not connect to server " + remoteIP + " on port " + GlobalSettings::intToStr(remotePort);
            break;
        case qv::sock::ConnectStatus::Connected:
            result = completeConnection(address);
            break;
        }
    }
    address = qv::sock::Address{};
    connecting = false;
    return result;
}

int TCPSock::completeConnection(const qv::sock::Address& connected) {
    int port = 0;
    // Replaces the host name in remoteIP by the numeric address actually used: \"localhost\" may
    // become 127.0.0.1. The port makes the same round trip, 80 to \"80\" into the address and back
    // to 80, and must come out unchanged.
    if (connected.length == 0 || !getAddrAndPort(connected, remoteIP, port, errMsg)) return CV_NOTOPEN;
    if (port != remotePort) {
        errMsg = "TCPSock::completeConnection(): port number mismatch!";
        return CV_NOTOPEN;
    }
    return 0;
}

bool TCPSock::useExisting(const std::string& ip, int port, qv::sock::Handle& handle) {
    if (socketOpen || closed) {
        errMsg = "socket already open!";
        return false;
    }
    remoteIP = ip;
    // Ownership passes here, before the step that can fail: after a false return from below, this
    // object still closes the handle, and the caller must not.
    socketOpen = true;
    remotePort = port;
    sock = handle;
    int err = 0;
    if (!qv::sock::setNonBlocking(sock, err)) {
        errMsg = "ioctlsocket() failed! " + platformText(err);
        return false;
    }
    sendAtOnce();
    return true;
}

// The engine gathers what it queues into few writes itself; the system must
// not hold a write back for the peer's acknowledgement on top of that, which
// delays a lone message and stalls a stream. Without it the socket still
// works, only slower, so a failure is no reason to give up the connection.
void TCPSock::sendAtOnce() {
    int err = 0;
    qv::sock::sendWithoutDelay(sock, err);
}

int TCPSock::sendMessage(const unsigned char* data, int length) {
    if (length < 1 || length > kMaxTransfer) GlobalSettings::handleError("TCPSock::sendMessage(): invalid bufferSize");
    if (closed) return CV_NOTOPEN;
    int err = 0;
    // May take fewer bytes than offered; the caller keeps the rest and offers it again.
    long n = qv::sock::sendSome(sock, data, static_cast<std::size_t>(length), err);
    if (n > 0) return static_cast<int>(n);
    // Nothing was taken, but the connection stands: a full socket or short system buffers pass, so
    // the caller tries again later.
    if (n == 0 || err == qv::sock::kWouldBlock || err == qv::sock::kNoBufferSpace) return CV_BUSYUNREACHABLE;
    closeSocket();
    return CV_NOTOPEN;
}

int TCPSock::recvMessage(unsigned char* buffer, int size) {
    if (size < 1 || size > kMaxTransfer) GlobalSettings::handleError("TCPSock::recvMessage(): invalid bufferSize");
    if (closed) return CV_NOTOPEN;
    int err = 0;
    // A size of 0 is outside the allowed range for good reason: a read of 0 bytes is taken below
    // as the peer's close.
    long n = qv::sock::recvSome(sock, buffer, static_cast<std::size_t>(size), err);
    if (n > 0) return static_cast<int>(n);
    if (n < 0 && (err == qv::sock::kWouldBlock || err == qv::sock::kMsgSize)) return CV_BUSYUNREACHABLE;
    closeSocket();  // the peer closed, or the socket failed
    return CV_NOTOPEN;
}

// May be called repeatedly: the handle is closed only while socketOpen is set. closed is set in
// any case, which makes later sends and receives return before they touch the handle.
void TCPSock::closeSocket() {
    if (socketOpen) {
        int err = 0;
        if (!qv::sock::closeHandle(sock, err))
            std::cout << "TCPSock::closesocket(): failed! " << platformText(err) << std::endl;
    }
    // The handle number may be reused by the system from now on.
    sock = qv::sock::kInvalidHandle;
    socketOpen = false;
    connecting = false;
    closed = true;
}

void TCPSock::cancelConnect() {
    connecting = false;
    address = qv::sock::Address{};
    closeSocket();
}

}  // namespace cvlink
