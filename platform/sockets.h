// Sockets for the connection library: a thin POSIX layer.
//
// Failures come back as an error code in a code space of our own. The codes the
// library tells apart keep the numbers its wire peers' platform gives them
// (would block 10035, message too long 10040, ...); every other system error is
// kSystemBase + errno and every other resolver error kResolverBase + |EAI code|.
// errorText() turns any of them into readable text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace qv::sock {

using Handle = int;
constexpr Handle kInvalidHandle = -1;

constexpr int kWouldBlock = 10035;
constexpr int kMsgSize = 10040;
constexpr int kNetUnreachable = 10051;
constexpr int kNoBufferSpace = 10055;
constexpr int kTimedOut = 10060;
constexpr int kHostUnreachable = 10065;
constexpr int kNotStarted = 10093;
constexpr int kHostNotFound = 11001;
constexpr int kTryAgain = 11002;
constexpr int kNoRecovery = 11003;
constexpr int kNoData = 11004;
constexpr int kSystemBase = 20000;
constexpr int kResolverBase = 30000;

int fromErrno(int e);
int fromResolver(int eaiCode);
// Readable text of a code; empty when the code means nothing to us.
std::string errorText(int code);

// Start-up and clean-up of the layer for the whole process. Linux needs no
// start-up of its own; the layer keeps the flag so the order of calls is checked.
bool startup(int& err);
bool cleanup(int& err);
bool isRunning();

int familyInet();
int familyInet6();

// Kinds of socket.
constexpr int kStream = 1;
constexpr int kDatagram = 2;

// One address of a socket in the system's own form, which only this layer
// reads, with what a socket for it is opened with.
struct Address {
    int family = 0;
    int kind = 0;  // kStream or kDatagram
    int protocol = 0;
    std::uint32_t length = 0;  // 0: no address
    alignas(8) unsigned char bytes[128] = {};
};

// Name resolution: the first address of the family and kind that the
// resolver gives for host (null: the wildcard address to listen on) and
// service. 0 or an error code; out.length stays 0 when it gave none.
int resolve(const char* host, const char* service, int family, int kind, Address& out);
// The numeric forms of an address's host and port.
int numericName(const Address& addr, std::string& host, std::string& service);

// A socket of the address's family, kind and protocol.
Handle open(const Address& like, int& err);
bool setNonBlocking(Handle h, int& err);
// A stream socket sends each write at once instead of holding small ones
// back until the peer has acknowledged what is in flight.
bool sendWithoutDelay(Handle h, int& err);
// Linux refuses to bind a port while old connections to it linger; listening
// sockets must be able to re-host on the same port at once.
bool allowAddressReuse(Handle h, int& err);
bool bindTo(Handle h, const Address& addr, int& err);
bool listenOn(Handle h, int backlog, int& err);

// Starts a connect on a non-blocking socket: true when it completed at once;
// false with err == kWouldBlock while it goes on, any other err when it failed.
bool connectTo(Handle h, const Address& addr, int& err);

enum class ConnectStatus { Pending, Connected, Failed, Error };
// One wait-free look at a connecting socket. Failed: the connect was refused or
// broke (err tells why); Error: the look itself failed.
ConnectStatus testConnect(Handle h, int& err);

// kInvalidHandle with err == kWouldBlock when nobody is waiting.
Handle acceptFrom(Handle listener, Address& peer, int& err);
// The address of this end of a socket.
bool localAddress(Handle h, Address& out, int& err);

// One non-blocking transfer; -1 with err on failure. recvSome returns 0 when the
// peer closed. Sending never raises SIGPIPE.
long sendSome(Handle h, const void* data, std::size_t len, int& err);
long recvSome(Handle h, void* buf, std::size_t len, int& err);

// Datagrams. sendTo sends one datagram; -1 with err on failure.
bool allowBroadcast(Handle h, int& err);
long sendTo(Handle h, const void* data, std::size_t len, const Address& to, int& err);
// Takes one waiting datagram. The result is the datagram's full length even
// when it was longer than len (only len bytes are kept), so the caller can tell
// a cut datagram; -1 with err on failure (kWouldBlock when none waits).
long recvFrom(Handle h, void* buf, std::size_t len, Address& from, int& err);

bool closeHandle(Handle h, int& err);

// A wake-up: a handle a thread waits on beside its socket, which any thread
// may signal. Signals before the wait are not lost; clearWake takes them.
Handle openWake(int& err);
void signalWake(Handle wake);
void clearWake(Handle wake);

struct Readiness {
    bool readable = false;  // bytes, a connection or the peer's close wait
    bool writable = false;
    bool woken = false;
};
// Waits until the socket is ready for what is asked, the wake-up is signalled
// or ms milliseconds have passed (a negative ms: no limit). Either handle may
// be kInvalidHandle. False with err when the wait itself failed.
bool waitReady(Handle sock, bool forRead, bool forWrite, Handle wake, int ms, Readiness& ready, int& err);

}  // namespace qv::sock
