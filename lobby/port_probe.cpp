/*
 * Starts one connection attempt in the constructor and lets poll watch it until it succeeds, fails
 * or passes its deadline. An empty sock marks the probe as finished.
 */
#include "lobby/port_probe.h"

namespace lobby {

PortProbe::PortProbe(const std::string& address, int port, int64_t nowMs, int limit)
    : sock(std::make_unique<cvlink::TCPSock>()), deadlineMs(nowMs + limit), limitMs(limit) {
    if (!sock->connectToHost(address, port)) {
        whyText = sock->getErrMsg();
        sock.reset();
    }
}

PortProbe::Outcome PortProbe::poll(int64_t nowMs) {
    // Also the answer to a further poll after Reached, so callers must stop at the first outcome
    // other than Pending.
    if (!sock) return Outcome::Unreachable;
    const int state = sock->checkConnection();
    if (state == 0) {
        sock.reset();
        return Outcome::Reached;
    }
    if (state == -1 && nowMs < deadlineMs) return Outcome::Pending;
    whyText = state == -1 ? "no answer within " + std::to_string(limitMs) + " ms" : sock->getErrMsg();
    sock.reset();
    return Outcome::Unreachable;
}

}  // namespace lobby
