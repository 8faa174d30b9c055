// A server polled like the game (every slot, 50 ticks a second) under attack
// from 127.0.0.2, while a well-behaved client from 127.0.0.1 must get in,
// shake hands and have its message echoed. The bounds are generous; the
// figures themselves are measured by the benchmark.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "corvel/CorvelEngine.h"
#include "engine_util.h"
#include "listen_util.h"
#include "loopback.h"

namespace {

using loopback::Bytes;
using loopback::RawPeer;
using Clock = std::chrono::steady_clock;

constexpr const char* kHostile = "127.0.0.2";

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer keeps freed blocks in quarantine, which counts as resident,
// and runs everything a few times slower.
constexpr long kMemoryBoundMiB = 512;
constexpr double kTickBoundMs = 700;
#else
constexpr long kMemoryBoundMiB = 64;
// The unbounded parser stalled ticks for 550 ms and more with one peer; a busy
// machine alone can push a healthy server past 100 ms.
constexpr double kTickBoundMs = 250;
#endif

long residentMiB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * sysconf(_SC_PAGESIZE) / (1024 * 1024);
}

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

class Siege : public testing::Test {
protected:
    void SetUp() override {
        server.setMaxConnections(6);
        ASSERT_TRUE(server.initialize());
        port = listenOnFreePort(server);
        ASSERT_GT(port, 0);
        client.setMaxConnections(1);
        ASSERT_TRUE(client.initialize());
        baseMiB = residentMiB();
    }
    void TearDown() override {
        stop = true;
        for (auto& t : attackers) t.join();
    }

    // One tick of the server as the game runs it: new clients are taken, one
    // message per slot is read and echoed. Its duration is kept.
    void tick() {
        const auto start = Clock::now();
        for (int s = 0; s < server.getMaxConnections(); ++s) {
            server.acceptClient(s);
            CvBytes got;
            if (server.getMessage(s, got)) server.sendTCP(s, got);
        }
        ticks.push_back(ms(Clock::now() - start));
        peakMiB = std::max(peakMiB, residentMiB());
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }

    // The legitimate client connects, shakes hands and gets its echo, while
    // the server ticks; false when that takes longer than ms.
    bool legitimateEchoWithin(int limitMs) {
        const auto start = Clock::now();
        auto late = [&] { return ms(Clock::now() - start) > limitMs; };
        if (!client.connectToHost("127.0.0.1", port)) return false;
        int index = -1, slot = -1;
        while (slot < 0) {
            if (late()) return false;
            tick();
            slot = client.checkConnection(index);
            if (slot == -3) return false;
        }
        CvBytes hello = cvText("hello"), got;
        client.sendTCP(slot, hello);
        while (!client.getMessage(slot, got)) {
            if (late()) return false;
            tick();
        }
        return got.getAsString() == "hello";
    }

    double tickPercentile(double p) {
        std::vector<double> sorted = ticks;
        std::sort(sorted.begin(), sorted.end());
        return sorted.empty() ? 0 : sorted[static_cast<size_t>(p * (sorted.size() - 1))];
    }

    // A peer of the hostile machine that sends the bytes over and over,
    // after an optional JOIN, until the test ends.
    void flood(const Bytes& pattern, bool join) {
        attackers.emplace_back([this, pattern, join] {
            RawPeer peer;
            if (!peer.connectFrom(kHostile, port)) return;
            if (join) peer.send(joinFrame());
            Bytes block;
            while (block.size() < 65536) block.insert(block.end(), pattern.begin(), pattern.end());
            while (!stop) {
                if (peer.sendSome(block) == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
                peer.take();
            }
        });
    }

    // Ticks the server for a while so that the attack is under way.
    void tickFor(int limitMs) {
        const auto start = Clock::now();
        while (ms(Clock::now() - start) < limitMs) tick();
    }

    CorvelEngine server, client;
    int port = 0;
    std::vector<double> ticks;
    long baseMiB = 0, peakMiB = 0;
    std::atomic<bool> stop{false};
    std::vector<std::thread> attackers;
};

TEST_F(Siege, EmptyFramesBeforeAndAfterTheHandshakeDoNotFillMemory) {
    const Bytes empty = loopback::frame(0, {});
    flood(empty, false);
    flood(empty, true);
    flood(loopback::frame(7, {}), true);
    tickFor(2000);
    EXPECT_TRUE(legitimateEchoWithin(3000));
    tickFor(500);
    EXPECT_LT(peakMiB - baseMiB, kMemoryBoundMiB);
}

TEST_F(Siege, OnePeerStreamingTinyFramesDoesNotStallTheTicks) {
    for (int i = 0; i < 3; ++i) flood(loopback::frame(0, {1}), i > 0);
    tickFor(1000);
    EXPECT_TRUE(legitimateEchoWithin(3000));
    EXPECT_LT(tickPercentile(0.99), kTickBoundMs) << "generous: the game's budget is 20 ms";
}

TEST_F(Siege, SilentSocketsFromOneAddressLeaveSlotsForOthers) {
    std::vector<RawPeer> silent(6);
    for (auto& p : silent) ASSERT_TRUE(p.connectFrom(kHostile, port));
    tickFor(300);
    EXPECT_TRUE(legitimateEchoWithin(3000));
}

TEST_F(Siege, ConnectAndCloseDoesNotHoldSlots) {
    attackers.emplace_back([this] {
        while (!stop) {
            RawPeer p;
            p.connectFrom(kHostile, port);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    tickFor(500);
    EXPECT_TRUE(legitimateEchoWithin(3000));
}

TEST_F(Siege, AThrongOfConnectsDoesNotShutOthersOut) {
    std::vector<RawPeer> throng(500);
    attackers.emplace_back([this, &throng] {
        for (auto& p : throng) {
            if (stop) break;
            p.connectFrom(kHostile, port);
        }
    });
    tickFor(300);
    EXPECT_TRUE(legitimateEchoWithin(3000));
    stop = true;
    attackers.back().join();
    attackers.pop_back();
}

}  // namespace
