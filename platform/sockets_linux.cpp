/*
 * Wraps the POSIX socket, resolver, poll and eventfd calls so that each failure comes back as a
 * code of the layer's own. System errors pass through fromErrno and resolver errors through
 * fromResolver, and errorText uses the same tables backwards. Addresses travel as raw bytes in
 * Address: resolve and takePeer fill them, and systemForm hands them back to the system. A
 * connecting socket goes from open and setNonBlocking to connectTo, then testConnect until it is
 * settled. The transfers share one loop that repeats interrupted calls, and waitReady lets a
 * thread sleep on a socket and a wake-up together.
 */
#include "platform/sockets.h"

#include <atomic>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/threads.h"

namespace qv::sock {

namespace {

// Set and cleared by startup and cleanup and reported by isRunning; the socket calls here do not
// look at it.
std::atomic<bool> g_running{false};

// One row serves both directions: fromErrno looks up by err, errorText by code.
struct ErrnoCode {
    int err;
    int code;
};

// The system errors the library tells apart.
const ErrnoCode kErrnoCodes[] = {
    {EWOULDBLOCK, kWouldBlock}, {EMSGSIZE, kMsgSize},         {ENETUNREACH, kNetUnreachable},
    {ENOBUFS, kNoBufferSpace},  {ETIMEDOUT, kTimedOut},       {EHOSTUNREACH, kHostUnreachable},
};

struct ResolverCode {
    int eai;
    int code;
};

// EAI_NODATA is an extension that the headers may leave out, so its row depends on it.
const ResolverCode kResolverCodes[] = {
    {EAI_NONAME, kHostNotFound},
    {EAI_AGAIN, kTryAgain},
    {EAI_FAIL, kNoRecovery},
#ifdef EAI_NODATA
    {EAI_NODATA, kNoData},
#endif
};

// takePeer copies up to a whole sockaddr_storage into those bytes.
static_assert(sizeof(sockaddr_storage) <= sizeof(Address::bytes), "an address must fit its bytes");

// Must be called right after the failed call, before anything else can change errno.
int errnoCode() { return fromErrno(errno); }

const sockaddr* systemForm(const Address& a) { return reinterpret_cast<const sockaddr*>(a.bytes); }

// The peer address a call filled in, and its kind and protocol from the socket.
void takePeer(Address& a, const sockaddr_storage& from, socklen_t len, int kind) {
    a = Address{};
    a.family = from.ss_family;
    a.kind = kind;
    // The system reports an address's full length even when it had to cut it to fit, so the copy
    // is held to what the buffer contains.
    a.length = static_cast<std::uint32_t>(len < sizeof from ? len : sizeof from);
    std::memcpy(a.bytes, &from, a.length);
}

// For calls that return 0 on success and -1 with errno on failure.
bool succeeded(int rc, int& err) {
    err = (rc == 0) ? 0 : errnoCode();
    return rc == 0;
}

// One transfer, started again when a signal interrupts it.
template <typename Transfer>
long transfer(Transfer call, int& err) {
    for (;;) {
        ssize_t n = call();
        if (n >= 0) {
            err = 0;
            return static_cast<long>(n);
        }
        // A call fails with EINTR only when nothing was transferred, so repeating it neither loses
        // nor doubles data. A partial transfer returns its count above.
        if (errno == EINTR) continue;
        err = errnoCode();
        return -1;
    }
}

}  // namespace

int fromErrno(int e) {
    if (e == 0) return 0;
    // POSIX lets these two differ in value though they mean the same; the table lists only one.
    if (e == EAGAIN) e = EWOULDBLOCK;
    for (const auto& m : kErrnoCodes)
        if (m.err == e) return m.code;
    // EBADF, 9 on Linux, becomes 20009, and errorText takes the base off again.
    return kSystemBase + e;
}

int fromResolver(int eaiCode) {
    if (eaiCode == 0) return 0;
    // For EAI_SYSTEM the real cause is in errno, so it gets a system code, not a resolver one.
    if (eaiCode == EAI_SYSTEM) return fromErrno(errno);
    for (const auto& m : kResolverCodes)
        if (m.eai == eaiCode) return m.code;
    // The sign is dropped to keep codes above the base: glibc's EAI_FAMILY, -6, becomes 30006, and
    // errorText turns that back into -6.
    return kResolverBase + (eaiCode < 0 ? -eaiCode : eaiCode);
}

std::string errorText(int code) {
    for (const auto& m : kErrnoCodes)
        if (m.code == code) return qv::thread::systemErrorText(m.err);
    for (const auto& m : kResolverCodes)
        if (m.code == code) return gai_strerror(m.eai);
    if (code == kNotStarted) return "The socket layer has not been started.";
    if (code > kSystemBase && code < kResolverBase) return qv::thread::systemErrorText(code - kSystemBase);
    if (code > kResolverBase && code < kResolverBase + 1000) {
        // glibc numbers its resolver errors below zero.
        int eai = EAI_FAMILY < 0 ? -(code - kResolverBase) : code - kResolverBase;
        return gai_strerror(eai);
    }
    return "";
}

bool startup(int& err) {
    err = 0;
    g_running = true;
    return true;
}

bool cleanup(int& err) {
    // Swapping the flag in one step lets only one of two simultaneous clean-ups succeed; the other
    // gets kNotStarted.
    if (!g_running.exchange(false)) {
        err = kNotStarted;
        return false;
    }
    err = 0;
    return true;
}

bool isRunning() { return g_running; }

int familyInet() { return AF_INET; }
int familyInet6() { return AF_INET6; }

int resolve(const char* host, const char* service, int family, int kind, Address& out) {
    addrinfo hints{};
    // With no host, AI_PASSIVE asks for the wildcard address; without it the resolver would give
    // loopback.
    hints.ai_flags = host == nullptr ? AI_PASSIVE : 0;
    hints.ai_family = family;
    hints.ai_socktype = kind == kDatagram ? SOCK_DGRAM : SOCK_STREAM;
    hints.ai_protocol = kind == kDatagram ? IPPROTO_UDP : IPPROTO_TCP;
    addrinfo* list = nullptr;
    const int rc = fromResolver(getaddrinfo(host, service, &hints, &list));
    if (rc != 0) return rc;
    // Only the first result is looked at. If there is none or it does not fit, out is left as the
    // caller passed it and the result is still 0, so the caller must check the length.
    if (list != nullptr && list->ai_addrlen <= sizeof out.bytes) {
        out = Address{};
        out.family = list->ai_family;
        out.kind = kind;
        out.protocol = list->ai_protocol;
        out.length = static_cast<std::uint32_t>(list->ai_addrlen);
        std::memcpy(out.bytes, list->ai_addr, list->ai_addrlen);
    }
    if (list) freeaddrinfo(list);
    return 0;
}

int numericName(const Address& addr, std::string& host, std::string& service) {
    char h[NI_MAXHOST] = {0};
    char s[NI_MAXSERV] = {0};
    socklen_t len = addr.length;
    // The two internet families go by the size of their structure, whatever length is stored;
    // others use the stored length.
    if (addr.family == AF_INET) len = sizeof(sockaddr_in);
    if (addr.family == AF_INET6) len = sizeof(sockaddr_in6);
    int rc = getnameinfo(systemForm(addr), len, h, sizeof h, s, sizeof s, NI_NUMERICHOST | NI_NUMERICSERV);
    // On failure host and service keep their old contents.
    if (rc != 0) return fromResolver(rc);
    host = h;
    service = s;
    return 0;
}

// The new socket blocks; setNonBlocking has to follow before connectTo or the transfers can be
// used without waiting.
Handle open(const Address& like, int& err) {
    Handle h = ::socket(like.family, like.kind == kDatagram ? SOCK_DGRAM : SOCK_STREAM, like.protocol);
    err = (h < 0) ? errnoCode() : 0;
    return h < 0 ? kInvalidHandle : h;
}

bool setNonBlocking(Handle h, int& err) {
    // The flags are read first so that setting O_NONBLOCK keeps the others. If reading fails, -1
    // is passed on with errno still telling why.
    int flags = fcntl(h, F_GETFL, 0);
    return succeeded(flags < 0 ? -1 : fcntl(h, F_SETFL, flags | O_NONBLOCK), err);
}

bool sendWithoutDelay(Handle h, int& err) {
    int on = 1;
    return succeeded(setsockopt(h, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on), err);
}

bool allowAddressReuse(Handle h, int& err) {
    int on = 1;
    return succeeded(setsockopt(h, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on), err);
}

bool bindTo(Handle h, const Address& addr, int& err) {
    return succeeded(::bind(h, systemForm(addr), addr.length), err);
}

bool listenOn(Handle h, int backlog, int& err) { return succeeded(::listen(h, backlog), err); }

bool connectTo(Handle h, const Address& addr, int& err) {
    // Not repeated after EINTR: the connect carries on in the background, and a second call would
    // report that one is already under way. testConnect finds out how it ends.
    if (::connect(h, systemForm(addr), addr.length) == 0) {
        err = 0;
        return true;
    }
    // A non-blocking connect that goes on (or was interrupted and goes on).
    err = (errno == EINPROGRESS || errno == EINTR) ? kWouldBlock : errnoCode();
    return false;
}

ConnectStatus testConnect(Handle h, int& err) {
    err = 0;
    pollfd p{h, POLLOUT, 0};
    int rc = ::poll(&p, 1, 0);
    if (rc < 0) {
        if (errno == EINTR) return ConnectStatus::Pending;
        err = errnoCode();
        return ConnectStatus::Error;
    }
    if (rc == 0) return ConnectStatus::Pending;
    // The handle is not an open descriptor, so the look failed rather than the connect.
    if (p.revents & POLLNVAL) {
        err = fromErrno(EBADF);
        return ConnectStatus::Error;
    }
    // Linux shows a failed connect as writable too; the pending socket error tells.
    int soErr = 0;
    socklen_t soLen = sizeof soErr;
    // Reading SO_ERROR also clears it, so the cause of a failed connect can be fetched only once.
    if (getsockopt(h, SOL_SOCKET, SO_ERROR, &soErr, &soLen) != 0) {
        err = errnoCode();
        return ConnectStatus::Error;
    }
    if (soErr != 0) {
        err = fromErrno(soErr);
        return ConnectStatus::Failed;
    }
    // The socket is in error but gave no cause, so the failure is reported as a refused connect.
    if (p.revents & (POLLERR | POLLHUP)) {
        err = fromErrno(ECONNREFUSED);
        return ConnectStatus::Failed;
    }
    return (p.revents & POLLOUT) ? ConnectStatus::Connected : ConnectStatus::Pending;
}

bool localAddress(Handle h, Address& out, int& err) {
    sockaddr_storage own{};
    socklen_t len = sizeof own;
    if (!succeeded(::getsockname(h, reinterpret_cast<sockaddr*>(&own), &len), err)) return false;
    takePeer(out, own, len, kStream);
    return true;
}

Handle acceptFrom(Handle listener, Address& peer, int& err) {
    for (;;) {
        sockaddr_storage from{};
        socklen_t len = sizeof from;
        // On Linux the accepted socket does not inherit the listener's non-blocking mode and needs
        // its own setNonBlocking.
        Handle h = ::accept(listener, reinterpret_cast<sockaddr*>(&from), &len);
        if (h >= 0) {
            takePeer(peer, from, len, kStream);
            err = 0;
            return h;
        }
        switch (errno) {
        case EINTR:
            continue;
        // A connection that broke before we took it, or a network error that
        // Linux passes on through accept: nobody is waiting any more.
        case ECONNABORTED:
        case EPROTO:
        case ENETDOWN:
        case ENOPROTOOPT:
        case EHOSTDOWN:
        case ENONET:
        case EHOSTUNREACH:
        case ENETUNREACH:
            // Reported like an empty queue, so one broken connection does not look like a failure
            // of the listener.
            err = kWouldBlock;
            return kInvalidHandle;
        default:
            err = errnoCode();
            return kInvalidHandle;
        }
    }
}

long sendSome(Handle h, const void* data, std::size_t len, int& err) {
    return transfer([&] { return ::send(h, data, len, MSG_NOSIGNAL); }, err);
}

long recvSome(Handle h, void* buf, std::size_t len, int& err) {
    // No flag here prevents waiting; that rests on the socket having been made non-blocking.
    return transfer([&] { return ::recv(h, buf, len, 0); }, err);
}

bool allowBroadcast(Handle h, int& err) {
    int on = 1;
    return succeeded(setsockopt(h, SOL_SOCKET, SO_BROADCAST, &on, sizeof on), err);
}

long sendTo(Handle h, const void* data, std::size_t len, const Address& to, int& err) {
    return transfer([&] { return ::sendto(h, data, len, MSG_NOSIGNAL, systemForm(to), to.length); }, err);
}

long recvFrom(Handle h, void* buf, std::size_t len, Address& from, int& err) {
    sockaddr_storage sender{};
    socklen_t senderLen = sizeof sender;
    const long n = transfer(
        [&] {
            // The system overwrites this length, so it is set again for each repeated attempt.
            senderLen = sizeof sender;
            // MSG_TRUNC makes the result the real length: a datagram of 1500 bytes read into 1200
            // returns 1500, with 1200 bytes stored.
            return ::recvfrom(h, buf, len, MSG_TRUNC, reinterpret_cast<sockaddr*>(&sender), &senderLen);
        },
        err);
    if (n >= 0) takePeer(from, sender, senderLen, kDatagram);
    return n;
}

// A close must not be repeated after EINTR, as another thread may already have been given the same
// descriptor number.
bool closeHandle(Handle h, int& err) {
    // The descriptor is gone after close() even when it reports EINTR.
    if (::close(h) != 0 && errno != EINTR) {
        err = errnoCode();
        return false;
    }
    err = 0;
    return true;
}

Handle openWake(int& err) {
    // The eventfd counter holds signals until they are read, and non-blocking mode keeps clearWake
    // from waiting when there are none.
    const int h = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    err = (h < 0) ? errnoCode() : 0;
    return h < 0 ? kInvalidHandle : h;
}

void signalWake(Handle wake) {
    const uint64_t one = 1;
    // A full counter is still signalled, so a failed write loses nothing.
    while (::write(wake, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

void clearWake(Handle wake) {
    // One read takes the whole counter back to zero, so three signals need only one clearWake.
    uint64_t count = 0;
    while (::read(wake, &count, sizeof count) < 0 && errno == EINTR) {
    }
}

bool waitReady(Handle sock, bool forRead, bool forWrite, Handle wake, int ms, Readiness& ready, int& err) {
    ready = Readiness{};
    pollfd p[2];
    nfds_t n = 0;
    int sockAt = -1, wakeAt = -1;
    // A socket with nothing asked of it is left out altogether, because poll reports hang-ups and
    // errors even when no events are requested.
    if (sock != kInvalidHandle && (forRead || forWrite)) {
        p[n] = pollfd{sock, static_cast<short>((forRead ? POLLIN : 0) | (forWrite ? POLLOUT : 0)), 0};
        sockAt = static_cast<int>(n++);
    }
    if (wake != kInvalidHandle) {
        p[n] = pollfd{wake, POLLIN, 0};
        wakeAt = static_cast<int>(n++);
    }
    const int rc = ::poll(p, n, ms < 0 ? -1 : ms);
    if (rc < 0) {
        const int e = errno;
        // Returns true with nothing marked ready, so a caller must be prepared for a wait that
        // ends before its time.
        err = (e == EINTR) ? 0 : fromErrno(e);
        return e == EINTR;  // a signal only ends the wait early
    }
    err = 0;
    if (sockAt >= 0) {
        const short r = p[sockAt].revents;
        // A closed or failed socket counts as ready: the next transfer tells what happened.
        ready.readable = (r & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) != 0;
        // A closed or failed socket sets both flags, even if only one direction was asked for.
        ready.writable = (r & (POLLOUT | POLLHUP | POLLERR | POLLNVAL)) != 0;
    }
    // The signal is only reported here; until clearWake takes it, each further wait on this handle
    // returns at once.
    if (wakeAt >= 0) ready.woken = (p[wakeAt].revents & POLLIN) != 0;
    return true;
}

}  // namespace qv::sock
