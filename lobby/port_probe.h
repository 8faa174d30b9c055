// A connect back to the game port of a host that lists a game, polled without
// blocking: whether others can reach the game it lists.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "corvel/lowlevel/TCPSock.h"

namespace lobby {

class PortProbe {
public:
    enum class Outcome { Pending, Reached, Unreachable };

    PortProbe(const std::string& address, int port, int64_t nowMs, int limitMs);
    PortProbe(const PortProbe&) = delete;
    PortProbe& operator=(const PortProbe&) = delete;

    // One look; once it is not Pending the connection is closed again.
    Outcome poll(int64_t nowMs);
    // Why it is Unreachable.
    std::string why() const { return whyText; }

private:
    std::unique_ptr<cvlink::TCPSock> sock;
    int64_t deadlineMs;
    int limitMs;
    std::string whyText;
};

}  // namespace lobby
