// Clients connect, exchange messages, hang up and come again, while the
// server also connects out to a second listener: the listener thread, the
// socket threads and the calling thread all claim and use the same slots.
// Built once more under ThreadSanitizer (tsan/).
#include <deque>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "corvel/CorvelEngine.h"
#include "corvel/lowlevel/CvTime.h"
#include "engine_util.h"
#include "listen_util.h"
#include "platform/threads.h"

namespace {

constexpr int kRounds = 3;           // connections each client must complete
constexpr int kMessagesPerRound = 20;
constexpr int kWindow = 4;           // messages in flight per connection
constexpr uint32_t kTimeLimitMs = 120000;  // a bound for a hung run, far above a loaded machine's time

// Echoes every message back on the slot it came from, but for one slot.
void echoAll(CorvelEngine& e, int except = -1) {
    acceptAny(e);
    CvBytes m;
    for (int s = 0; s < e.getMaxConnections(); ++s)
        while (s != except && e.getMessage(s, m)) e.sendTCP(s, m);
}

// One side that connects, sends numbered messages, checks the echoes, hangs
// up after a round and connects again.
struct Caller {
    Caller(CorvelEngine& engine, int port, unsigned seed) : engine(engine), port(port), rng(seed) {}

    // The slot this caller uses now, -1 for none.
    int ownSlot() const { return phase == Phase::Connected ? slot : -1; }

    void step() {
        int index = 0;
        switch (phase) {
        case Phase::Idle:
            if (pause > 0) {
                --pause;
            } else if (engine.connectToHost("127.0.0.1", port)) {
                phase = Phase::Connecting;
            }
            return;
        case Phase::Connecting:
            slot = engine.checkConnection(index);
            if (slot == -1) return;
            if (slot < 0) {  // no slot free on either side, or hung up on: again soon
                failed();
                return;
            }
            phase = Phase::Connected;
            inFlight.clear();
            sent = echoed = 0;
            return;
        case Phase::Connected:
            exchange();
            return;
        }
    }

    void exchange() {
        if (!engine.isConnected(slot)) {  // the other side hung up
            failed();
            return;
        }
        while (sent < kMessagesPerRound && inFlight.size() < static_cast<size_t>(kWindow)) {
            CvBytes m;
            m.appendVariable<int>(sent);
            const int len = static_cast<int>(rng() % 9000);
            for (int i = 0; i < len; ++i) m.appendByte(static_cast<uint8_t>(rng()));
            engine.sendTCP(slot, m);
            inFlight.push_back(m);
            ++sent;
        }
        CvBytes got;
        while (engine.getMessage(slot, got)) {
            if (inFlight.empty() || plain(got) != plain(inFlight.front())) ++mismatches;
            if (!inFlight.empty()) inFlight.pop_front();
            ++echoed;
        }
        if (echoed == kMessagesPerRound) {
            ++rounds;
            engine.disconnectHost(slot);
            phase = Phase::Idle;
        }
    }

    void failed() {
        ++retries;
        pause = 20;
        phase = Phase::Idle;
    }

    enum class Phase { Idle, Connecting, Connected };
    CorvelEngine& engine;
    int port;
    std::mt19937 rng;
    Phase phase = Phase::Idle;
    std::deque<CvBytes> inFlight;
    int slot = -1;
    int sent = 0;
    int echoed = 0;
    int rounds = 0;
    int retries = 0;
    int pause = 0;  // steps to wait before the next attempt
    int mismatches = 0;
};

TEST(Stress, ClientsComeAndGoWhileTheServerAlsoCallsOut) {
    CorvelEngine server, far;
    server.setMaxConnections(12);
    far.setMaxConnections(4);
    ASSERT_TRUE(server.initialize());
    ASSERT_TRUE(far.initialize());
    const int port = listenOnFreePort(server);
    const int farPort = listenOnFreePort(far);
    ASSERT_GT(port, 0);
    ASSERT_GT(farPort, 0);

    std::vector<std::unique_ptr<CorvelEngine>> engines;
    std::vector<std::unique_ptr<Caller>> clients;
    for (unsigned i = 0; i < 4; ++i) {
        engines.push_back(std::make_unique<CorvelEngine>());
        engines.back()->setMaxConnections(3);
        ASSERT_TRUE(engines.back()->initialize());
        clients.push_back(std::make_unique<Caller>(*engines.back(), port, 17 + i));
    }
    // The server calls out through its own slots, beside its listener.
    clients.push_back(std::make_unique<Caller>(server, farPort, 99));
    Caller& outgoing = *clients.back();

    CvTime started;
    started.updateTime();
    auto done = [&] {
        for (auto& c : clients)
            if (c->rounds < kRounds) return false;
        return true;
    };
    while (!done() && started.timeElapsed() < kTimeLimitMs) {
        echoAll(server, outgoing.ownSlot());
        echoAll(far);
        for (auto& c : clients) c->step();
        qv::thread::sleepMs(1);
    }
    for (size_t i = 0; i < clients.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_GE(clients[i]->rounds, kRounds) << "attempts that failed: " << clients[i]->retries;
        EXPECT_EQ(clients[i]->mismatches, 0);
    }
}

}  // namespace
