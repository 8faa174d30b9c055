// Helpers for tests on loopback sockets: bounded polling, free ports, and a
// peer made of plain system calls that can say and do what the library never
// would.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <netinet/in.h>
#include <sys/socket.h>

namespace loopback {

using Bytes = std::vector<uint8_t>;

// How long a wait goes on with nothing happening before it gives up: on a
// machine loaded well past its cores a peer may be held up for seconds.
constexpr int kPatienceMs = 60000;

// Bounded polling: true as soon as cond holds, false after ms milliseconds.
bool within(int ms, const std::function<bool()>& cond);
// For what must happen: true as soon as cond holds, false only after the patience.
inline bool eventually(const std::function<bool()>& cond) { return within(kPatienceMs, cond); }
// For what must not happen: true when cond stayed false for the whole window.
inline bool staysFalseFor(int ms, const std::function<bool()>& cond) { return !within(ms, cond); }

// A loopback port held bound but not listening, so connects to it are refused
// and nobody else takes it meanwhile.
class DeadPort {
public:
    explicit DeadPort(int type = SOCK_STREAM);
    ~DeadPort();
    DeadPort(const DeadPort&) = delete;
    DeadPort& operator=(const DeadPort&) = delete;
    int port = 0;  // before fd, which is made with it
    int fd;
};

int freePort(int type = SOCK_STREAM);

// A blocking connect with the plain system calls; -1 on failure.
int rawConnect(int port);

// One TCP connection of plain system calls, non-blocking once connected.
class RawPeer {
public:
    RawPeer() = default;
    explicit RawPeer(int port) { connectTo(port); }
    // Adopts a connected socket.
    static RawPeer adopt(int fd);
    ~RawPeer();
    RawPeer(RawPeer&& o) noexcept : fd(o.fd) { o.fd = -1; }
    RawPeer(const RawPeer&) = delete;
    RawPeer& operator=(const RawPeer&) = delete;

    bool connectTo(int port);
    // The same from a source address of the loopback net (127.0.0.2, ...),
    // so that a test can play a second machine.
    bool connectFrom(const char* source, int port);
    bool ok() const { return fd >= 0; }
    // Sends everything; gives up when no room came for the patience.
    bool send(const Bytes& b);
    // Sends what the socket takes now; the count taken.
    long sendSome(const Bytes& b);
    // Whatever has arrived, without waiting.
    Bytes take();
    // Waits until n bytes have arrived in all and returns them; fewer when
    // nothing came for the patience.
    Bytes read(size_t n);
    // True once the other side has closed (waits up to ms milliseconds).
    bool closedWithin(int ms);
    // True once the other side closes; false only after the patience.
    bool closes() { return closedWithin(kPatienceMs); }
    // Closes with a reset instead of an orderly close.
    void reset();
    void close();
    int localPort() const;

    int fd = -1;
    Bytes pending;  // bytes read while looking for the close
};

// A listening socket of plain system calls, to play a server.
class RawServer {
public:
    RawServer();
    ~RawServer();
    RawServer(const RawServer&) = delete;
    RawServer& operator=(const RawServer&) = delete;
    // Waits for one connection, up to the patience.
    RawPeer accept();
    int port = 0;  // before fd, which is made with it
    int fd = -1;
};

// A UDP socket of plain system calls on a loopback port of its own.
class RawUdp {
public:
    RawUdp();
    ~RawUdp();
    RawUdp(const RawUdp&) = delete;
    RawUdp& operator=(const RawUdp&) = delete;
    bool sendTo(int port, const Bytes& b);
    // One datagram, waiting up to the patience; empty when none came.
    Bytes receive();
    int port = 0;  // before fd, which is made with it
    int fd = -1;
};

// A frame: "COR", the module type, the body size (16 bits, big-endian), the body.
Bytes frame(uint8_t module, const Bytes& body);
Bytes operator+(Bytes a, const Bytes& b);
Bytes text(const std::string& s);

}  // namespace loopback
