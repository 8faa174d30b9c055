#include "lobby/lobby_clients.h"

#include <algorithm>

namespace lobby {

void FloodGate::reset(int burst, int64_t nowMs) {
    tokens = burst;
    lastMs = nowMs;
}

bool FloodGate::take(int burst, int perSecond, int64_t nowMs) {
    tokens = std::min<double>(burst, tokens + static_cast<double>(nowMs - lastMs) * perSecond / 1000.0);
    lastMs = nowMs;
    if (tokens < 1) return false;
    tokens -= 1;
    return true;
}

}  // namespace lobby
