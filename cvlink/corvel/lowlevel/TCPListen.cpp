/*
 * Opens one listening stream socket and turns each connection waiting on it into a TCPSock of its
 * own. initServer must succeed before acceptConnection is polled; failures leave their text in
 * errMsg. The socket does not block, so a poll with nobody waiting returns at once.
 */
#include "corvel/lowlevel/TCPListen.h"

#include "corvel/lowlevel/GlobalSettings.h"

namespace cvlink {

namespace {
constexpr int kBacklog = 3;
}

TCPListen::TCPListen() : sock(qv::sock::kInvalidHandle), socketOpen(false) {}

TCPListen::~TCPListen() {
    int err = 0;
    if (socketOpen) qv::sock::closeHandle(sock, err);  // a failing close changes nothing here
}

bool TCPListen::initServer(int port) {
    if (socketOpen) {
        errMsg = "Listen socket already opened!";
        return false;
    }
    const std::string service = GlobalSettings::intToStr(port);
    qv::sock::Address local;
    // Failing here leaves socketOpen false, so initServer may be called again; once a handle is
    // open, a further call is refused.
    if (!TCPSock::getAddressStruct(nullptr, service.c_str(), qv::sock::kStream, local, errMsg)) return false;

    bool ok = false;
    int err = 0;
    sock = qv::sock::open(local, err);
    if (sock == qv::sock::kInvalidHandle) {
        errMsg = "socket() failed! " + GlobalSettings::decodeWinError(err);
    } else {
        // Set before the steps below, so that the destructor closes the handle even when one of
        // them fails. Address reuse has to come before the bind to affect it.
        socketOpen = true;
        if (!qv::sock::allowAddressReuse(sock, err))
            errMsg = "setsockopt() failed! " + GlobalSettings::decodeWinError(err);
        else if (!qv::sock::bindTo(sock, local, err))
            errMsg = "bind() failed! " + GlobalSettings::decodeWinError(err);
        else if (!qv::sock::setNonBlocking(sock, err))
            errMsg = "ioctlsocket() failed! " + GlobalSettings::decodeWinError(err);
        else if (!qv::sock::listenOn(sock, kBacklog, err))
            errMsg = "listen() failed! " + GlobalSettings::decodeWinError(err);
        else
            ok = true;
    }
    return ok;
}

TCPSock* TCPListen::acceptConnection(bool& ok) {
    ok = true;
    qv::sock::Address peer;
    int err = 0;
    qv::sock::Handle h = qv::sock::acceptFrom(sock, peer, err);
    if (h == qv::sock::kInvalidHandle) {
        if (err == qv::sock::kWouldBlock || err == qv::sock::kTryAgain) return nullptr;
        errMsg = "accept() failed! " + GlobalSettings::decodeWinError(err);
        ok = false;
        return nullptr;
    }
    std::string ip;
    int port = 0;
    // No TCPSock owns the handle yet, so this path closes it itself.
    if (!TCPSock::getAddrAndPort(peer, ip, port, errMsg)) {
        qv::sock::closeHandle(h, err);
        ok = false;
        return nullptr;
    }
    auto* client = new TCPSock();
    // useExisting takes the handle before it can fail here, so deleting the client closes it;
    // closing h as well would close it twice.
    if (!client->useExisting(ip, port, h)) {
        errMsg = client->getErrMsg();
        delete client;
        ok = false;
        return nullptr;
    }
    return client;
}

}  // namespace cvlink
