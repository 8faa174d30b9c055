// A CorvelEngine pair on loopback beside plain POSIX TCP with a length prefix
// (the floor) and ENet, with the same message sizes and the same polling
// pattern: one thread polls both ends in turn, without sleeping, and the
// server echoes (round trips) or only counts (messages per second). The
// engine's calling thread reads a slot's socket itself while its socket
// thread has nothing buffered, and sends the first message since it last
// read the slot at once and those right after it together when it next
// reads; the figures show what the engine costs beyond that. Then the CPU an
// engine with six connected, idle slots takes while it is polled at the
// game's 50 ticks per second, beside six
// bare threads that only sleep 1 ms at a time; last, the server under attack
// (siege_bench.cpp).
//
// After the runs a table gives every figure side by side and the engine's
// ratios to the floor.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iomanip>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#ifdef QV_HAVE_ENET
#include <enet/enet.h>
#endif

#include "CvConnect.h"
#include "corvel/CorvelEngine.h"
#include "platform/threads.h"
#include "siege_bench.h"

namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<uint8_t>;

const int kSizes[] = {64, 2048, 61440};
constexpr int kWindow = 32;  // messages in flight while streaming

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

Bytes payload(int size) {
    Bytes b(static_cast<size_t>(size));
    for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(i * 31 + 7);
    return b;
}

// Polls until cond holds; false after the time limit.
bool pollUntil(const std::function<bool()>& cond, double limitSeconds = 10) {
    const auto start = Clock::now();
    while (!cond())
        if (seconds(Clock::now() - start) > limitSeconds) return false;
    return true;
}

// A socket bound to a loopback port the system picks; a holds the address.
int boundSocket(int type, sockaddr_in& a) {
    int fd = ::socket(AF_INET, type, 0);
    a = sockaddr_in{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    return fd;
}

int freePort(int type) {
    sockaddr_in a{};
    ::close(boundSocket(type, a));
    return ntohs(a.sin_port);
}

// One connection of some transport: a client end and a server end, both
// driven from the calling thread.
class Pair {
public:
    virtual ~Pair() = default;
    virtual bool ok() const = 0;
    // Queues one message of the prepared size on the client.
    virtual void clientSend() = 0;
    // One look at each end: the server takes what has come (and echoes it
    // when asked), the client takes what has come back. Counts are added.
    virtual void poll(bool echo, int& serverGot, int& clientGot) = 0;
};

// --- CorvelEngine ---------------------------------------------------------

class EnginePair : public Pair {
public:
    explicit EnginePair(int size) : message(), got() {
        for (uint8_t b : payload(size)) message.appendByte(b);
        // A store that holds a window of the largest messages.
        server.setBufferSize(4096);
        client.setBufferSize(4096);
        server.setMaxConnections(2);
        client.setMaxConnections(2);
        if (!server.initialize() || !client.initialize()) return;
        int port = -1;
        for (int i = 0; i < 5 && port < 0; ++i) {
            const int p = freePort(SOCK_STREAM);
            if (server.enableTCPListen(p)) port = p;
        }
        if (port < 0 || !client.connectToHost("127.0.0.1", port)) return;
        int index = 0, result = -1;
        bool accepted = false;
        pollUntil([&] {
            for (int s = 0; s < 2; ++s)
                if (server.acceptClient(s)) {
                    accepted = true;
                    serverSlot = s;
                }
            if (result == -1) result = client.checkConnection(index);
            return result != -1 && (accepted || result < 0);
        });
        clientSlot = result;
    }
    bool ok() const override { return clientSlot >= 0 && serverSlot >= 0; }
    void clientSend() override { client.sendTCP(clientSlot, message); }
    void poll(bool echo, int& serverGot, int& clientGot) override {
        while (server.getMessage(serverSlot, got)) {
            ++serverGot;
            if (echo) server.sendTCP(serverSlot, got);
        }
        while (client.getMessage(clientSlot, got)) ++clientGot;
    }

private:
    CorvelEngine server, client;
    CvBytes message, got;
    int serverSlot = -1;
    int clientSlot = -1;
};

// --- plain TCP with a 4-byte length prefix, the floor -----------------------

// One non-blocking stream end: a queue out, a buffer in.
class PrefixEnd {
public:
    explicit PrefixEnd(int fd) : fd(fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL, 0) | O_NONBLOCK); }
    ~PrefixEnd() { ::close(fd); }
    void queue(const uint8_t* data, size_t n) {
        const uint32_t len = htonl(static_cast<uint32_t>(n));
        const auto* l = reinterpret_cast<const uint8_t*>(&len);
        out.insert(out.end(), l, l + 4);
        out.insert(out.end(), data, data + n);
    }
    // Sends what the socket takes, reads what has come; calls fn per message.
    template <typename Fn>
    void pump(Fn fn) {
        if (!out.empty()) {
            const long n = ::send(fd, out.data(), out.size(), MSG_NOSIGNAL);
            if (n > 0) out.erase(out.begin(), out.begin() + n);
        }
        uint8_t buf[65536];
        long n;
        while ((n = ::recv(fd, buf, sizeof buf, 0)) > 0) in.insert(in.end(), buf, buf + n);
        size_t at = 0;
        while (in.size() - at >= 4) {
            uint32_t len = 0;
            std::memcpy(&len, in.data() + at, 4);
            len = ntohl(len);
            if (in.size() - at - 4 < len) break;
            fn(in.data() + at + 4, static_cast<size_t>(len));
            at += 4 + len;
        }
        in.erase(in.begin(), in.begin() + static_cast<long>(at));
    }

private:
    int fd;
    Bytes out, in;
};

class PrefixPair : public Pair {
public:
    explicit PrefixPair(int size) : message(payload(size)) {
        sockaddr_in a{};
        int listener = boundSocket(SOCK_STREAM, a);
        ::listen(listener, 1);
        int c = ::socket(AF_INET, SOCK_STREAM, 0);
        if (::connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
            client = std::make_unique<PrefixEnd>(c);
            server = std::make_unique<PrefixEnd>(::accept(listener, nullptr, nullptr));
        } else {
            ::close(c);
        }
        ::close(listener);
    }
    bool ok() const override { return client && server; }
    void clientSend() override { client->queue(message.data(), message.size()); }
    void poll(bool echo, int& serverGot, int& clientGot) override {
        server->pump([&](const uint8_t* d, size_t n) {
            ++serverGot;
            if (echo) server->queue(d, n);
        });
        client->pump([&](const uint8_t*, size_t) { ++clientGot; });
    }

private:
    Bytes message;
    std::unique_ptr<PrefixEnd> client, server;
};

// --- ENet -------------------------------------------------------------------

#ifdef QV_HAVE_ENET
class EnetPair : public Pair {
public:
    explicit EnetPair(int size) : message(payload(size)) {
        ENetAddress addr{};
        enet_address_set_host(&addr, "127.0.0.1");
        addr.port = static_cast<enet_uint16>(freePort(SOCK_DGRAM));
        server = enet_host_create(&addr, 1, 1, 0, 0);
        client = enet_host_create(nullptr, 1, 1, 0, 0);
        if (!server || !client) return;
        peer = enet_host_connect(client, &addr, 1, 0);
        bool up = false;
        pollUntil([&] {
            ENetEvent ev;
            while (enet_host_service(server, &ev, 0) > 0)
                if (ev.type == ENET_EVENT_TYPE_CONNECT) remote = ev.peer;
            while (enet_host_service(client, &ev, 0) > 0)
                if (ev.type == ENET_EVENT_TYPE_CONNECT) up = true;
            return up && remote;
        });
        connected = up && remote;
    }
    ~EnetPair() override {
        if (client) enet_host_destroy(client);
        if (server) enet_host_destroy(server);
    }
    bool ok() const override { return connected; }
    void clientSend() override {
        enet_peer_send(peer, 0, enet_packet_create(message.data(), message.size(), ENET_PACKET_FLAG_RELIABLE));
    }
    void poll(bool echo, int& serverGot, int& clientGot) override {
        ENetEvent ev;
        while (enet_host_service(server, &ev, 0) > 0) {
            if (ev.type != ENET_EVENT_TYPE_RECEIVE) continue;
            ++serverGot;
            if (echo)
                enet_peer_send(ev.peer, 0,
                               enet_packet_create(ev.packet->data, ev.packet->dataLength, ENET_PACKET_FLAG_RELIABLE));
            enet_packet_destroy(ev.packet);
        }
        while (enet_host_service(client, &ev, 0) > 0) {
            if (ev.type != ENET_EVENT_TYPE_RECEIVE) continue;
            ++clientGot;
            enet_packet_destroy(ev.packet);
        }
    }

private:
    Bytes message;
    ENetHost* server = nullptr;
    ENetHost* client = nullptr;
    ENetPeer* peer = nullptr;
    ENetPeer* remote = nullptr;
    bool connected = false;
};
#endif

// --- the measurements ---------------------------------------------------------

struct Figures {
    double medianUs = 0, p99Us = 0, perSecond = 0;
};
std::map<std::string, std::map<int, Figures>> g_figures;  // transport, size

template <typename P>
void roundTrips(benchmark::State& state, const char* name) {
    const int size = static_cast<int>(state.range(0));
    P pair(size);
    if (!pair.ok()) {
        state.SkipWithError("no connection");
        return;
    }
    std::vector<double> us;
    for (auto _ : state) {
        int serverGot = 0, clientGot = 0;
        const auto t0 = Clock::now();
        pair.clientSend();
        const bool back = pollUntil([&] {
            pair.poll(true, serverGot, clientGot);
            return clientGot > 0;
        });
        const auto t = Clock::now() - t0;
        if (!back) {
            state.SkipWithError("no echo");
            return;
        }
        state.SetIterationTime(seconds(t));
        us.push_back(seconds(t) * 1e6);
    }
    std::sort(us.begin(), us.end());
    Figures& f = g_figures[name][size];
    f.medianUs = us[us.size() / 2];
    f.p99Us = us[std::min(us.size() - 1, us.size() * 99 / 100)];
    state.counters["median_us"] = f.medianUs;
    state.counters["p99_us"] = f.p99Us;
}

template <typename P>
void stream(benchmark::State& state, const char* name) {
    const int size = static_cast<int>(state.range(0));
    const int total = size > 10000 ? 500 : 5000;
    P pair(size);
    if (!pair.ok()) {
        state.SkipWithError("no connection");
        return;
    }
    double rate = 0;
    for (auto _ : state) {
        int sent = 0, serverGot = 0, clientGot = 0;
        const auto t0 = Clock::now();
        const bool all = pollUntil(
            [&] {
                while (sent < total && sent - serverGot < kWindow) {
                    pair.clientSend();
                    ++sent;
                }
                pair.poll(false, serverGot, clientGot);
                return serverGot >= total;
            },
            60);
        const double s = seconds(Clock::now() - t0);
        if (!all) {
            state.SkipWithError("messages lost");
            return;
        }
        state.SetIterationTime(s);
        rate = total / s;
    }
    g_figures[name][size].perSecond = rate;
    state.counters["msgs_per_s"] = rate;
}

int rounds(int size) { return size > 10000 ? 200 : 1000; }

void registerTransport(const char* name, void (*rtt)(benchmark::State&, const char*),
                       void (*rate)(benchmark::State&, const char*)) {
    for (int size : kSizes) {
        benchmark::RegisterBenchmark((std::string("RoundTrip/") + name).c_str(), rtt, name)
            ->Arg(size)
            ->Iterations(rounds(size))
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((std::string("Stream/") + name).c_str(), rate, name)
            ->Arg(size)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
}

// --- idle CPU -----------------------------------------------------------------

double g_idleCpuPercent = -1;
double g_sleepersCpuPercent = -1;

double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Six plain sockets shake hands with one engine and then say nothing, so
// all the CPU the process spends is the engine's, polled as the game does.
void idleEngine(benchmark::State& state) {
    CorvelEngine engine;
    engine.setMaxConnections(6);
    engine.setMaxPendingPerAddress(6);  // all six peers come from this machine at once
    int port = -1;
    if (engine.initialize())
        for (int i = 0; i < 5 && port < 0; ++i) {
            const int p = freePort(SOCK_STREAM);
            if (engine.enableTCPListen(p)) port = p;
        }
    const Bytes join = {'C', 'O', 'R', 1, 0, 7, '1', '.', '8', '0', 0, 0, 0};
    std::vector<int> peers;
    int accepted = 0;
    for (int i = 0; i < 6 && port > 0; ++i) {
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) break;
        ::send(fd, join.data(), join.size(), MSG_NOSIGNAL);
        peers.push_back(fd);
    }
    pollUntil([&] {
        for (int s = 0; s < 6; ++s)
            if (engine.acceptClient(s)) ++accepted;
        return accepted == 6;
    });
    engine.disableTCPListen();  // as the game does once its seats are full
    if (accepted != 6) {
        state.SkipWithError("the six slots did not connect");
    } else {
        CvBytes m;
        for (auto _ : state) {
            const double cpu0 = cpuSeconds();
            const auto t0 = Clock::now();
            for (int tick = 0; tick < 100; ++tick) {  // two seconds
                for (int s = 0; s < 6; ++s) {
                    engine.isConnected(s);
                    engine.getMessage(s, m);
                }
                qv::thread::sleepMs(20);
            }
            const double wall = seconds(Clock::now() - t0);
            state.SetIterationTime(wall);
            g_idleCpuPercent = 100 * (cpuSeconds() - cpu0) / wall;
        }
        state.counters["cpu_percent"] = g_idleCpuPercent;
    }
    for (int fd : peers) ::close(fd);
}

// The same number of threads doing nothing but the socket threads' 1 ms
// sleep: what waking up that often costs on this machine by itself.
void sleepingThreads(benchmark::State& state) {
    for (auto _ : state) {
        std::atomic<bool> stop{false};
        std::vector<std::thread> threads;
        for (int i = 0; i < 6; ++i)
            threads.emplace_back([&] {
                while (!stop) qv::thread::sleepMs(1);
            });
        const double cpu0 = cpuSeconds();
        const auto t0 = Clock::now();
        qv::thread::sleepMs(2000);
        const double wall = seconds(Clock::now() - t0);
        const double cpu = cpuSeconds() - cpu0;
        stop = true;
        for (auto& t : threads) t.join();
        state.SetIterationTime(wall);
        g_sleepersCpuPercent = 100 * cpu / wall;
    }
    state.counters["cpu_percent"] = g_sleepersCpuPercent;
}

void printTable() {
    std::cout << "\nSide by side (round trip median / 99th percentile in microseconds, messages per second):\n";
    std::cout << std::left << std::setw(12) << "transport" << std::setw(8) << "size" << std::right << std::setw(12)
              << "median us" << std::setw(12) << "p99 us" << std::setw(14) << "msgs/s" << "\n";
    for (const auto& t : g_figures)
        for (const auto& s : t.second)
            std::cout << std::left << std::setw(12) << t.first << std::setw(8) << s.first << std::right << std::fixed
                      << std::setprecision(1) << std::setw(12) << s.second.medianUs << std::setw(12) << s.second.p99Us
                      << std::setw(14) << std::setprecision(0) << s.second.perSecond << "\n";
    auto floor = g_figures.find("tcp-prefix");
    auto engine = g_figures.find("engine");
    if (floor != g_figures.end() && engine != g_figures.end()) {
        std::cout << "\nEngine against the floor (round trip times: engine / floor; rate: floor / engine):\n";
        for (int size : kSizes) {
            const Figures& e = engine->second[size];
            const Figures& f = floor->second[size];
            if (f.medianUs <= 0 || e.perSecond <= 0) continue;
            std::cout << "  " << std::setw(6) << size << " B: median " << std::setprecision(1) << e.medianUs / f.medianUs
                      << "x, p99 " << e.p99Us / f.p99Us << "x, rate " << f.perSecond / e.perSecond << "x slower\n";
        }
    }
    if (g_idleCpuPercent >= 0)
        std::cout << "\nIdle engine, six connected slots, polled at 50 Hz: " << std::setprecision(2) << g_idleCpuPercent
                  << " % of one core\n";
    if (g_sleepersCpuPercent >= 0)
        std::cout << "Six bare threads sleeping 1 ms in a loop, for comparison: " << std::setprecision(2)
                  << g_sleepersCpuPercent << " % of one core\n";
}

}  // namespace

int main(int argc, char** argv) {
    CvConnect::startup();
#ifdef QV_HAVE_ENET
    if (enet_initialize() != 0) return 1;
#endif
    registerTransport("engine", roundTrips<EnginePair>, stream<EnginePair>);
    registerTransport("tcp-prefix", roundTrips<PrefixPair>, stream<PrefixPair>);
#ifdef QV_HAVE_ENET
    registerTransport("enet", roundTrips<EnetPair>, stream<EnetPair>);
#else
    std::cout << "ENet is not installed (libenet-dev): its figures are left out.\n";
#endif
    benchmark::RegisterBenchmark("IdleEngine/six_slots", idleEngine)->Iterations(1)->UseManualTime();
    benchmark::RegisterBenchmark("IdleEngine/six_sleeping_threads", sleepingThreads)->Iterations(1)->UseManualTime();
    registerSiege();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    printTable();
    printSiege();
    benchmark::Shutdown();
#ifdef QV_HAVE_ENET
    enet_deinitialize();
#endif
    return 0;
}
