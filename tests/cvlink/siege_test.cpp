// A server polled like the game (every slot, 50 ticks a second) under attack
// from 127.0.0.2, while a well-behaved client from 127.0.0.1 must get in,
// shake hands and have its message echoed. The tests bound only a stall; the
// figures themselves (tick times, time to the echo) are measured by the benchmark.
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
// AddressSanitizer keeps freed blocks in quarantine, which counts as resident.
constexpr long kMemoryBoundMiB = 512;
#else
constexpr long kMemoryBoundMiB = 64;
#endif
// A wait, or a single tick, this long is a stall, even on a very busy machine.
constexpr double kStallMs = 30000;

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
    // the server ticks; false when a step of that stalls.
    bool legitimateEcho() {
        if (!client.connectToHost("127.0.0.1", port)) return false;
        int index = -1, slot = -1;
        const bool in = tickUntil([&] { return (slot = client.checkConnection(index)) >= 0 || slot == -3; });
        if (!in || slot < 0) return false;
        CvBytes hello = cvText("hello"), got;
        client.sendTCP(slot, hello);
        return tickUntil([&] { return client.getMessage(slot, got); }) && got.getAsString() == "hello";
    }

    // Ticks the server until done(); false after the stall time without it.
    template <class F>
    bool tickUntil(F done) {
        const auto start = Clock::now();
        while (ms(Clock::now() - start) < kStallMs) {
            tick();
            if (done()) return true;
        }
        return false;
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
    EXPECT_TRUE(legitimateEcho());
    tickFor(500);
    EXPECT_LT(peakMiB - baseMiB, kMemoryBoundMiB);
}

TEST_F(Siege, OnePeerStreamingTinyFramesDoesNotStallTheTicks) {
    for (int i = 0; i < 3; ++i) flood(loopback::frame(0, {1}), i > 0);
    tickFor(1000);
    EXPECT_TRUE(legitimateEcho());
    EXPECT_LT(*std::max_element(ticks.begin(), ticks.end()), kStallMs) << "a tick is held up by the stream";
}

TEST_F(Siege, SilentSocketsFromOneAddressLeaveSlotsForOthers) {
    std::vector<RawPeer> silent(6);
    for (auto& p : silent) ASSERT_TRUE(p.connectFrom(kHostile, port));
    tickFor(300);
    EXPECT_TRUE(legitimateEcho());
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
    EXPECT_TRUE(legitimateEcho());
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
    EXPECT_TRUE(legitimateEcho());
    stop = true;
    attackers.back().join();
    attackers.pop_back();
}

}  // namespace
