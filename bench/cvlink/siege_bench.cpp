// A server on the engine, six slots, ticked like the game at 50 ticks a
// second (every slot: take a new client, read one message, echo it), under
// attack from 127.0.0.2, while a legitimate client from 127.0.0.1 connects,
// shakes hands and has one message a tick echoed. Per attack: the server's
// tick times, how long the client took to its first echo, how many echoes
// came back, and how far the process's resident memory rose.
#include "siege_bench.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iomanip>
#include <iostream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "corvel/CorvelEngine.h"

namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<uint8_t>;

constexpr const char* kHostile = "127.0.0.2";
constexpr int kTickMs = 20;
constexpr int kWarmUpMs = 1000;   // the attack under way before the client comes
constexpr int kEchoingMs = 3000;  // the client echoing once a tick
// Applied twice, once to the connection and once to the first echo, so a client that gets nowhere
// can hold the run for about 6 s.
constexpr int kClientLimitMs = 3000;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The second field of statm counts resident pages, hence the page size. It covers the whole
// process, so the server, the client and the attacker's own buffers all count.
double residentMiB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Six bytes of header, then the body, whose length goes high byte first in two bytes, so a body
// must stay below 65536 bytes. The 7-byte body of kJoin gives 00 07 and a frame of 13 bytes.
Bytes frame(uint8_t type, const Bytes& body) {
    Bytes f = {'C', 'O', 'R', type, static_cast<uint8_t>(body.size() >> 8), static_cast<uint8_t>(body.size())};
    f.insert(f.end(), body.begin(), body.end());
    return f;
}

const Bytes kJoin = frame(1, {'1', '.', '8', '0', 0, 0, 0});

// A blocking connect from a source address of the loopback net; then
// non-blocking. -1 when it failed.
int connectFrom(const char* source, int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in from{}, to{};
    // The source port stays zero, so the kernel picks a free one and several peers can share the
    // source address.
    from.sin_family = to.sin_family = AF_INET;
    ::inet_pton(AF_INET, source, &from.sin_addr);
    to.sin_port = htons(static_cast<uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
        ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL, 0) | O_NONBLOCK);
    // The caller owns the descriptor and closes it.
    return fd;
}

// The run function has to return soon after stop is set, because siege() joins its thread. The
// name is also the key in g_figures and the end of the benchmark's name.
struct Attack {
    const char* name;
    // Runs on its own thread until stop is set.
    std::function<void(int port, const std::atomic<bool>& stop)> run;
};

// A peer that sends the pattern over and over (after a JOIN when asked),
// and reads whatever comes back so that the server's sends never block.
void flood(int port, const std::atomic<bool>& stop, const Bytes& pattern, bool join) {
    const int fd = connectFrom(kHostile, port);
    if (fd < 0) return;
    if (join) ::send(fd, kJoin.data(), kJoin.size(), MSG_NOSIGNAL);
    // Whole copies of the pattern, so the block may end a little past 64 KiB: a 6-byte frame fits
    // 10923 times and gives 65538 bytes. An empty pattern would never fill it.
    Bytes block;
    while (block.size() < 65536) block.insert(block.end(), pattern.begin(), pattern.end());
    uint8_t sink[65536];
    while (!stop) {
        // A full socket buffer or a closed connection fails at once on the non-blocking socket;
        // the pause keeps that from becoming a busy loop. MSG_NOSIGNAL turns a closed connection
        // into an error, where SIGPIPE would end the benchmark.
        if (::send(fd, block.data(), block.size(), MSG_NOSIGNAL) <= 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        while (::recv(fd, sink, sizeof sink, 0) > 0) {
        }
    }
    ::close(fd);
}

// Three peers on three threads each.
std::function<void(int, const std::atomic<bool>&)> floods(const Bytes& pattern) {
    // The pattern is captured by value because the returned function outlives the argument, a
    // temporary in kAttacks.
    return [pattern](int port, const std::atomic<bool>& stop) {
        std::vector<std::thread> peers;
        // The first peer floods without a JOIN, the other two send one first. The index is copied
        // since the loop goes on changing it; the references hold because the threads are joined
        // before this returns.
        for (int i = 0; i < 3; ++i) peers.emplace_back([&, i] { flood(port, stop, pattern, i > 0); });
        for (auto& t : peers) t.join();
    };
}

// Registered benchmarks keep pointers to these entries, so the array must live as long as the
// program. Its order is also the order of the table's rows.
const Attack kAttacks[] = {
    {"none", [](int, const std::atomic<bool>&) {}},
    {"empty_frames", floods(frame(0, {}))},
    {"one_byte_frames", floods(frame(0, {1}))},
    {"silent_sockets",
     [](int port, const std::atomic<bool>& stop) {
         std::vector<int> fds;
         // As many sockets as the server has slots, connected and then left without a byte sent.
         for (int i = 0; i < 6; ++i) fds.push_back(connectFrom(kHostile, port));
         while (!stop) std::this_thread::sleep_for(std::chrono::milliseconds(5));
         for (int fd : fds)
             if (fd >= 0) ::close(fd);
     }},
    {"connect_and_close",
     [](int port, const std::atomic<bool>& stop) {
         while (!stop) {
             const int fd = connectFrom(kHostile, port);
             if (fd >= 0) ::close(fd);
             std::this_thread::sleep_for(std::chrono::milliseconds(20));
         }
     }},
};

// A firstEchoMs of -1 means that no echo came back.
struct Figures {
    double tickMedianMs = 0, tickP99Ms = 0, tickMaxMs = 0, firstEchoMs = -1, memoryRiseMiB = 0;
    int echoes = 0, ticks = 0;
};
std::map<std::string, Figures> g_figures;

// Binding to port 0 lets the kernel choose a port, which is read back and released for the engine.
// Another process may take it in between, hence up to five tries; -1 when all fail.
int listenOnFreePort(CorvelEngine& e) {
    for (int i = 0; i < 5; ++i) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        ::close(fd);
        const int port = ntohs(a.sin_port);
        if (e.enableTCPListen(port)) return port;
    }
    return -1;
}

void siege(benchmark::State& state, const Attack* attack) {
    for (auto _ : state) {
        CorvelEngine server, client;
        server.setMaxConnections(6);
        client.setMaxConnections(1);
        const int port = server.initialize() && client.initialize() ? listenOnFreePort(server) : -1;
        if (port < 0) {
            state.SkipWithError("no server");
            return;
        }
        // Taken once both engines are up but before the attacker starts, so their own set-up is
        // not part of the rise.
        const double baseMiB = residentMiB();
        double peakMiB = baseMiB;
        std::atomic<bool> stop{false};
        std::thread attacker([&] { attack->run(port, stop); });

        std::vector<double> ticks;
        // Server and client are both driven from this thread; only the attacker has its own.
        auto tick = [&] {
            const auto start = Clock::now();
            for (int s = 0; s < server.getMaxConnections(); ++s) {
                server.acceptClient(s);
                CvBytes got;
                if (server.getMessage(s, got)) server.sendTCP(s, got);
            }
            // The time is taken before the memory is read, so reading /proc does not count as
            // server work.
            const auto took = Clock::now() - start;
            ticks.push_back(ms(took));
            peakMiB = std::max(peakMiB, residentMiB());
            // Measured from the tick's start: 5 ms of work leaves 15 ms of sleep, while 25 ms
            // leaves none and the next tick follows at once.
            std::this_thread::sleep_until(start + std::chrono::milliseconds(kTickMs));
        };
        // The condition is checked after each tick, sleep included, so waits end in steps of about
        // 20 ms. Without a condition it runs out the time and returns false.
        auto tickFor = [&](int limitMs, const std::function<bool()>& until) {
            const auto start = Clock::now();
            while (ms(Clock::now() - start) < limitMs) {
                tick();
                if (until && until()) return true;
            }
            return false;
        };

        tickFor(kWarmUpMs, nullptr);
        Figures f;
        // Started before the connect, so the first echo's time includes connecting and shaking
        // hands.
        const auto arrive = Clock::now();
        int index = -1, slot = -1;
        CvBytes hello, got;
        hello.appendString("hello");
        bool in = client.connectToHost("127.0.0.1", port) && tickFor(kClientLimitMs, [&] {
                      // Polled once a tick, as the server only moves on when ticked. A slot or -3
                      // ends the wait, and -3 then counts as a failure.
                      slot = client.checkConnection(index);
                      return slot >= 0 || slot == -3;
                  });
        in = in && slot >= 0;
        if (in) {
            client.sendTCP(slot, hello);
            if (tickFor(kClientLimitMs, [&] { return client.getMessage(slot, got); })) {
                f.firstEchoMs = ms(Clock::now() - arrive);
                ++f.echoes;
            }
        }
        // One message a tick from then on, each echoed by the server's tick.
        if (f.echoes > 0)
            tickFor(kEchoingMs, [&] {
                while (client.getMessage(slot, got)) ++f.echoes;
                // Sent after the echoes are drained, so the last round's message is never counted;
                // about 150 ticks fit in the 3 s.
                client.sendTCP(slot, hello);
                return false;
            });
        stop = true;
        attacker.join();

        // Sorted so that figures can be picked by index: of 200 ticks the median is index 100 and
        // the 99th percentile index 198. The warm-up guarantees at least one tick.
        std::sort(ticks.begin(), ticks.end());
        f.ticks = static_cast<int>(ticks.size());
        f.tickMedianMs = ticks[ticks.size() / 2];
        f.tickP99Ms = ticks[std::min(ticks.size() - 1, ticks.size() * 99 / 100)];
        f.tickMaxMs = ticks.back();
        f.memoryRiseMiB = peakMiB - baseMiB;
        g_figures[attack->name] = f;
        state.counters["tick_p99_ms"] = f.tickP99Ms;
        state.counters["tick_max_ms"] = f.tickMaxMs;
        state.counters["first_echo_ms"] = f.firstEchoMs;
        state.counters["echoes"] = f.echoes;
        state.counters["memory_rise_MiB"] = f.memoryRiseMiB;
    }
}

}  // namespace

// One iteration is a whole siege lasting seconds, so the count is fixed and not left to the
// library to raise.
void registerSiege() {
    for (const Attack& a : kAttacks)
        benchmark::RegisterBenchmark((std::string("Siege/") + a.name).c_str(), siege, &a)
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
}

void printSiege() {
    if (g_figures.empty()) return;
    std::cout << "\nUnder attack from " << kHostile << " (server ticked at 50 Hz; a client from 127.0.0.1 "
              << "connects after " << kWarmUpMs << " ms and echoes once a tick for " << kEchoingMs << " ms):\n";
    std::cout << std::left << std::setw(20) << "attack" << std::right << std::setw(8) << "ticks" << std::setw(12)
              << "median ms" << std::setw(10) << "p99 ms" << std::setw(10) << "max ms" << std::setw(15)
              << "1st echo ms" << std::setw(9) << "echoes" << std::setw(13) << "memory MiB" << "\n";
    // Walks kAttacks and not the map, which would sort by name; attacks that did not run or could
    // not start a server have no entry and are left out.
    for (const Attack& a : kAttacks) {
        auto it = g_figures.find(a.name);
        if (it == g_figures.end()) continue;
        const Figures& f = it->second;
        std::cout << std::left << std::setw(20) << a.name << std::right << std::fixed << std::setw(8) << f.ticks
                  << std::setprecision(2) << std::setw(12) << f.tickMedianMs << std::setw(10) << f.tickP99Ms
                  << std::setw(10) << f.tickMaxMs << std::setprecision(0) << std::setw(15) << f.firstEchoMs
                  << std::setw(9) << f.echoes << std::setprecision(1) << std::setw(13) << f.memoryRiseMiB << "\n";
    }
}
