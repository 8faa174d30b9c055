/*
 * Plain IPv4 loopback sockets for tests that need a peer speaking raw bytes, and the frame bytes
 * such a peer sends. Connected, listening and UDP sockets are switched to non-blocking, and
 * waiting is done by polling a condition with short naps, so a silent far end costs a test its
 * patience but does not hang it. RawPeer keeps bytes that closedWithin had to read in pending, and
 * take hands them out first, so received data stays in order. The wrappers close their sockets on
 * destruction.
 */
#include "loopback.h"

#include <cerrno>
#include <chrono>

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "platform/threads.h"

namespace loopback {

namespace {

sockaddr_in loopbackAddr(int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

// A result of send or recv that no wait will mend.
bool hardError(long n) { return n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR; }

// The flags are read first so that adding O_NONBLOCK keeps the others.
void nonBlocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL, 0) | O_NONBLOCK); }

// A socket bound to a loopback port the system picks; the port comes back.
int boundSocket(int type, int& port) {
    int fd = ::socket(AF_INET, type, 0);
    sockaddr_in a = loopbackAddr(0);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
    return fd;
}

}  // namespace

bool within(int ms, const std::function<bool()>& cond) {
    // The clock, not a count of naps: on a busy machine each nap runs long.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        if (cond()) return true;
        qv::thread::sleepMs(1);
    }
    // One last try after the deadline: a condition met during the final nap still counts, and
    // within(0, ...) still tests once.
    return cond();
}

// boundSocket writes port while fd is being initialised. The socket is bound but does not listen,
// so a TCP connect to it is refused.
DeadPort::DeadPort(int type) : fd(boundSocket(type, port)) {}

DeadPort::~DeadPort() { ::close(fd); }

// The temporary closes its socket as this returns, so the port is free again but not reserved.
int freePort(int type) { return DeadPort(type).port; }

int rawConnect(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to = loopbackAddr(port);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool RawPeer::connectFrom(const char* source, int port) {
    close();
    fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    ::inet_pton(AF_INET, source, &from.sin_addr);
    sockaddr_in to = loopbackAddr(port);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
        ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        close();
        return false;
    }
    // Set only after connect, which thus finishes or fails here instead of returning while still
    // in progress.
    nonBlocking(fd);
    return true;
}

RawPeer RawPeer::adopt(int fd) {
    RawPeer p;
    p.fd = fd;
    if (fd >= 0) nonBlocking(fd);
    return p;
}

RawPeer::~RawPeer() { close(); }

bool RawPeer::connectTo(int port) {
    close();
    fd = rawConnect(port);
    if (fd >= 0) nonBlocking(fd);
    return fd >= 0;
}

// Makes one attempt and returns how many bytes were taken, possibly only part of b. A full buffer
// and a failed send both give 0.
long RawPeer::sendSome(const Bytes& b) {
    if (b.empty()) return 0;
    long n = ::send(fd, b.data(), b.size(), MSG_NOSIGNAL);
    return n < 0 ? 0 : n;
}

bool RawPeer::send(const Bytes& b) {
    size_t done = 0;
    // Each part taken starts the patience again.
    while (done < b.size()) {
        long n = 0;
        // A hard error also ends the wait, so n tells progress from failure. MSG_NOSIGNAL turns a
        // write to a closed peer into an error instead of a SIGPIPE.
        if (!eventually([&] {
                n = ::send(fd, b.data() + done, b.size() - done, MSG_NOSIGNAL);
                return n > 0 || hardError(n);
            }) ||
            n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

Bytes RawPeer::take() {
    Bytes out;
    // Bytes set aside by closedWithin arrived before anything recv can still return.
    out.swap(pending);
    uint8_t buf[65536];
    for (;;) {
        long n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        out.insert(out.end(), buf, buf + n);
    }
    return out;
}

// Waits for at least n bytes but returns all that take found: with 20 waiting, read(15) gives 20.
// It gives fewer if the peer closes or the patience runs out.
Bytes RawPeer::read(size_t n) {
    Bytes out;
    // Each part that arrives starts the patience again; a closed peer sends no more.
    bool gone = false;
    while (out.size() < n && !gone) {
        Bytes more;
        eventually([&] {
            more = take();
            uint8_t probe = 0;
            // take stops alike on no data and on a close. Peeking tells them apart, 0 meaning
            // closed, and leaves a byte that has just arrived for the next round.
            const long r = ::recv(fd, &probe, 1, MSG_PEEK);
            gone = r == 0 || hardError(r);
            return !more.empty() || gone;
        });
        if (more.empty()) break;
        out.insert(out.end(), more.begin(), more.end());
    }
    return out;
}

// The close shows only once the data before it has been read, so that data is kept in pending.
// Each try reads at most 4096 bytes, so a large backlog needs several. A reset counts as closed
// too.
bool RawPeer::closedWithin(int ms) {
    return within(ms, [&] {
        uint8_t buf[4096];
        long n = ::recv(fd, buf, sizeof buf, 0);
        if (n > 0) pending.insert(pending.end(), buf, buf + n);
        return n == 0 || hardError(n);
    });
}

void RawPeer::reset() {
    if (fd < 0) return;
    // Lingering for zero seconds makes close drop unsent data and send a reset instead of an
    // orderly end.
    linger hard{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    close();
}

void RawPeer::close() {
    if (fd >= 0) ::close(fd);
    // Makes a second close harmless, such as the destructor's after an explicit one.
    fd = -1;
}

int RawPeer::localPort() const {
    sockaddr_in own{};
    socklen_t len = sizeof own;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&own), &len);
    return ntohs(own.sin_port);
}

RawServer::RawServer() : fd(boundSocket(SOCK_STREAM, port)) {
    ::listen(fd, 8);
    nonBlocking(fd);
}

RawServer::~RawServer() { ::close(fd); }

RawPeer RawServer::accept() {
    int got = -1;
    eventually([&] { return (got = ::accept(fd, nullptr, nullptr)) >= 0; });
    // If nobody connected in time, got is still -1 and the returned peer has no socket.
    return RawPeer::adopt(got);
}

RawUdp::RawUdp() : fd(boundSocket(SOCK_DGRAM, port)) {
    nonBlocking(fd);
}

RawUdp::~RawUdp() { ::close(fd); }

bool RawUdp::sendTo(int to, const Bytes& b) {
    sockaddr_in a = loopbackAddr(to);
    return ::sendto(fd, b.data(), b.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a) == static_cast<long>(b.size());
}

Bytes RawUdp::receive() {
    // Larger than any UDP payload over IPv4, so no datagram is cut. An empty result means either
    // an empty datagram or none in time.
    Bytes out(65536);
    long n = -1;
    eventually([&] { return (n = ::recv(fd, out.data(), out.size(), 0)) >= 0; });
    out.resize(n < 0 ? 0 : static_cast<size_t>(n));
    return out;
}

Bytes frame(uint8_t module, const Bytes& body) {
    // The length goes high byte first: 60000 is 0xEA60, sent as 0xEA, 0x60. Two bytes hold at most
    // 65535.
    Bytes f = {'C', 'O', 'R', module, static_cast<uint8_t>(body.size() >> 8), static_cast<uint8_t>(body.size())};
    f.insert(f.end(), body.begin(), body.end());
    return f;
}

Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

}  // namespace loopback
