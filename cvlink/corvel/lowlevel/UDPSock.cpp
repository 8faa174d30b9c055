/*
 * Sends and receives single datagrams on one non-blocking socket bound to a local port. openSocket
 * must succeed first; after that sendData and recvData pass each datagram through the shared
 * datagramBuffer, so two threads must not use one object at the same time. Passing conditions are
 * reported as busy and leave the socket open, while an unexpected socket error closes it. Unlike a
 * TCPSock, it can then be opened again with openSocket.
 */
#include "corvel/lowlevel/UDPSock.h"

#include "corvel/lowlevel/GlobalSettings.h"
#include "corvel/lowlevel/TCPSock.h"

using cvlink::GlobalSettings;

namespace {

constexpr uint16_t kDefaultBuffer = 4096;
// Dropped datagrams read in one call at the most, so that a flood of them
// cannot hold the caller.
constexpr int kMaxDroppedPerCall = 64;

std::string platformText(int code) { return GlobalSettings::decodeWinError(code); }

}  // namespace

UDPSock::UDPSock()
    : sock(qv::sock::kInvalidHandle),
      datagramBuffer(kDefaultBuffer),
      errMsg("AllOK"),
      localPort(0),
      bufferSize(kDefaultBuffer),
      socketOpen(false),
      socketReady(false) {}

UDPSock::~UDPSock() { closeSocket(); }

// Returns false for callers that want to pass it on; openSocket ignores it and relies on its own
// ok staying false.
bool UDPSock::failOpen(const std::string& text, int code) {
    errMsg = text + platformText(code);
    return false;
}

bool UDPSock::openSocket(int port) {
    localPort = port;
    const std::string service = GlobalSettings::intToStr(port);
    bool ok = false;
    if (socketOpen) {
        errMsg = "socket is already open";
    } else if (qv::sock::Address local;
               cvlink::TCPSock::getAddressStruct(nullptr, service.c_str(), qv::sock::kDatagram, local, errMsg)) {
        int err = 0;
        sock = qv::sock::open(local, err);
        if (sock == qv::sock::kInvalidHandle) {
            failOpen("socket() failed! ", err);
        } else {
            socketOpen = true;
            if (!qv::sock::allowBroadcast(sock, err))
                failOpen("setsockopt() failed! ", err);
            else if (!qv::sock::bindTo(sock, local, err))
                failOpen("bind() failed! ", err);
            else if (!qv::sock::setNonBlocking(sock, err))
                failOpen("ioctlsocket() failed! ", err);
            else
                ok = true;
        }
    }
    // Each failure comes through here, a call on an already open socket included, so no socket is
    // open after a false return. The error text survives unless the close fails too and writes its
    // own.
    if (!ok) {
        closeSocket();
        return false;
    }
    socketReady = true;
    return true;
}

void UDPSock::closeSocket() {
    if (socketOpen) {
        int err = 0;
        if (!qv::sock::closeHandle(sock, err)) errMsg = "closesocket() failed! " + platformText(err);
    }
    sock = qv::sock::kInvalidHandle;
    socketOpen = false;
    socketReady = false;
}

int UDPSock::sendData(const std::string& host, int port, CvBytes* data) {
    const uint32_t n = data->size();
    if (!socketReady || !socketOpen) {
        errMsg = "The socket isn't open";
        return CV_NOTOPEN;
    }
    // The second limit protects the copy below: datagramBuffer holds exactly bufferSize bytes.
    // With the default of 4096, a datagram of 4097 bytes is refused before its address is even
    // resolved.
    if (n > CV_MAX_UDP || n > bufferSize) {
        errMsg = "A datagram of " + GlobalSettings::intToStr(n) + " bytes is longer than the buffer of " +
                 GlobalSettings::intToStr(bufferSize) + " bytes";
        return CV_MSGTOOLONG;
    }
    const std::string service = GlobalSettings::intToStr(port);
    qv::sock::Address to;
    if (!cvlink::TCPSock::getAddressStruct(host.c_str(), service.c_str(), qv::sock::kDatagram, to, errMsg))
        return CV_INVALIDADDR;
    data->copyOut(0, n, datagramBuffer.data());
    int err = 0;
    const long sent = qv::sock::sendTo(sock, datagramBuffer.data(), n, to, err);
    // 0 is a success here, the result for an empty datagram.
    if (sent >= 0) return static_cast<int>(sent);
    switch (err) {
    case qv::sock::kMsgSize:
        errMsg = "sendto() failed! " + platformText(err);
        return CV_MSGTOOLONG;
    case qv::sock::kNetUnreachable:
    case qv::sock::kHostUnreachable:
    case qv::sock::kWouldBlock:
    case qv::sock::kNoBufferSpace:
        // The datagram is not kept for later: a caller that still wants it sent has to call again.
        // errMsg is not given a text for these cases.
        return CV_BUSYUNREACHABLE;
    default:
        errMsg = "sendto() failed! " + platformText(err) + " Closing socket.";
        closeSocket();
        return CV_NOTOPEN;
    }
}

int UDPSock::recvData(std::string& address, int& port, CvBytes* data) {
    // Cleared before anything can fail, so data holds bytes only when a datagram is returned.
    // address and port are likewise written only then, and keep their old values otherwise.
    data->clear();
    if (!socketReady || !socketOpen) {
        errMsg = "The socket isn't open";
        return CV_NOTOPEN;
    }
    for (int dropped = 0; dropped < kMaxDroppedPerCall; ++dropped) {
        qv::sock::Address from;
        int err = 0;
        const long n = qv::sock::recvFrom(sock, datagramBuffer.data(), bufferSize, from, err);
        if (n < 0) {
            if (err == qv::sock::kWouldBlock || err == qv::sock::kTimedOut) return CV_BUSYUNREACHABLE;
            errMsg = "recvfrom() failed! " + platformText(err) + " Closing socket.";
            closeSocket();
            return CV_NOTOPEN;
        }
        // Anyone can send us a datagram: one we cannot use is dropped, and
        // the socket stays open for the next.
        std::string ip;
        int senderPort = 0;
        std::string nameErr;
        // The lookup writes to nameErr rather than errMsg, because it stores \"AllOK\" or a bare
        // reason nowhere the caller would know a datagram was dropped.
        if (!cvlink::TCPSock::getAddrAndPort(from, ip, senderPort, nameErr)) {
            errMsg = "Dropped a datagram whose sender couldn't be named: " + nameErr;
            continue;
        }
        if (n == 0) {
            errMsg = "Dropped an empty datagram from " + ip + ":" + GlobalSettings::intToStr(senderPort);
            continue;
        }
        // A count above bufferSize means the datagram did not fit and the buffer holds only its
        // beginning, so none of it is passed on.
        if (n > bufferSize) {
            errMsg = "Dropped a datagram of " + GlobalSettings::intToStr(n) + " bytes from " + ip + ":" +
                     GlobalSettings::intToStr(senderPort) + ", longer than the buffer of " +
                     GlobalSettings::intToStr(bufferSize) + " bytes";
            continue;
        }
        address = ip;
        port = senderPort;
        data->appendBytes(datagramBuffer.data(), static_cast<uint32_t>(n));
        return static_cast<int>(n);
    }
    // Reached after 64 drops in a row. The caller sees the same result as for an empty socket,
    // though more datagrams may be waiting; the next call goes on with them, and errMsg tells of
    // the last one dropped.
    return CV_BUSYUNREACHABLE;
}

void UDPSock::setBufferSize(unsigned int size) {
    // Limited before the narrowing to 16 bits, where 70000 would otherwise wrap to 4464. The
    // buffer is resized along with it, since recvData lets the system write up to bufferSize bytes
    // into it.
    bufferSize = static_cast<uint16_t>(size > CV_MAX_UDP ? CV_MAX_UDP : size);
    datagramBuffer.assign(bufferSize, 0);
}
