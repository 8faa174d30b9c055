// The lobby server in a process of its own (forked before any thread starts),
// 200 clients on one engine of the connection library in this process, 50 of
// them hosting a game each. Every client asks for the list once a second,
// spread over the second, holding what it got as the game does, so that the
// answers carry keep markers for games it holds unchanged; every host sends
// its game every 5 s, and one host a second changes its game. Measured: the
// time from a client's "QLOB" to its "LOBD" (median, 99th percentile, worst),
// and the CPU the server process used, under load and with everyone idle;
// then the server at rest with no clients at all, beside an ENet host in a
// process of its own, serviced with a 5 ms wait as a game server's loop
// does (the anchor, where libenet-dev is installed).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#ifdef QV_HAVE_ENET
#include <enet/enet.h>
#endif

#include "CvConnect.h"
#include "corvel/CorvelEngine.h"
#include "lobby/listed_game.h"
#include "lobby/lobby_protocol.h"
#include "lobby/lobby_server.h"
#include "lobby/wire_reader.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kClients = 200;
constexpr int kHosts = 50;
constexpr int kRefreshMs = 1000;
constexpr int kHostUpdateMs = 5000;
constexpr int kWarmUpMs = 3000;
constexpr int kMeasureMs = 15000;
constexpr int kIdleMs = 3000;

double msSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

int freePort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    close(fd);
    return ntohs(a.sin_port);
}

std::atomic<bool> serverStop{false};
void onTerm(int) { serverStop.store(true); }

// The child: the server until SIGTERM.
[[noreturn]] void serveInChild(int port) {
    signal(SIGTERM, onTerm);
    CvConnect::startup();
    lobby::LobbyOptions o;
    o.port = port;
    o.maxClients = 256;
    {
        lobby::LobbyServer server(o, [](const std::string&) {});
        if (server.start()) server.run(serverStop);
    }
    _exit(0);
}

// CPU seconds a thread has run, from the scheduler's own count in
// nanoseconds: the clock ticks of /proc/PID/stat are too coarse for a server
// at rest.
double threadCpuSeconds(const std::string& taskPath) {
    std::ifstream stat(taskPath + "/schedstat");
    double ns = 0;
    stat >> ns;
    return ns / 1e9;
}

// The whole process: every thread it has now.
double cpuSeconds(pid_t pid) {
    double sum = 0;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    for (const auto& t : std::filesystem::directory_iterator(tasks)) sum += threadCpuSeconds(t.path().string());
    return sum;
}
// The server's own thread; the rest are the library's socket and listener threads.
double mainThreadCpuSeconds(pid_t pid) {
    return threadCpuSeconds("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid));
}

// A map with patches of terrain, as drawn maps have: it compresses as they do.
lobby::WireGame hostedGame(int n, std::mt19937& rng) {
    static const uint8_t sides[][2] = {{20, 18}, {30, 30}, {40, 40}, {50, 50}};
    lobby::WireGame g;
    g.players = 1;
    g.maxplayers = 4;
    g.mapw = sides[n % 4][0];
    g.maph = sides[n % 4][1];
    const int tiles = g.mapw * g.maph;
    int8_t set = 0;
    int8_t num = 0;
    for (int i = 0; i < tiles; ++i) {
        if (rng() % 6 == 0) {
            set = static_cast<int8_t>(rng() % 5);
            num = static_cast<int8_t>(rng() % 4);
        }
        g.sets.push_back(set);
        g.numbers.push_back(num);
    }
    g.mapname = "Map number " + std::to_string(n);
    g.address = "127.0.0.1";
    return g;
}

CvBytes gameUpdate(const lobby::WireGame& g) {
    CvBytes wire;
    g.appendTo(wire);
    return lobby::taggedCompressed("GUPD", wire);
}

struct Client {
    int slot = -1;
    std::vector<lobby::WireGame> held;
    bool waiting = false;
    Clock::time_point sentAt;
    double nextSendMs = 0;
};

// The game's reading of a list answer: keep markers move a held game over.
void applyAnswer(Client& c, CvBytes body) {
    if (!body.decompress()) return;
    lobby::WireReader in(body);
    uint16_t n = 0;
    if (!in.u16(n)) return;
    std::vector<lobby::WireGame> fresh;
    for (uint16_t i = 0; i < n; ++i) {
        uint8_t flag = 0;
        if (!in.u8(flag)) break;
        lobby::WireGame g;
        if (flag != 0) {
            if (g.readFrom(in)) fresh.push_back(g);
            continue;
        }
        std::string name;
        if (!in.shortText(name)) break;
        auto it = std::find_if(c.held.begin(), c.held.end(), [&](const lobby::WireGame& h) { return h.name == name; });
        if (it != c.held.end()) {
            fresh.push_back(*it);
            c.held.erase(it);
        }
    }
    c.held = fresh;
}

CvBytes listRequest(const Client& c) {
    std::vector<lobby::HeldGame> held;
    for (const lobby::WireGame& g : c.held) {
        CvBytes wire;
        g.appendTo(wire);
        held.push_back({g.name, wire.crc32()});
    }
    CvBytes m = lobby::tagged("QLOB");
    if (!held.empty()) m.append(lobby::heldGamesBody(held));
    return m;
}

struct Figures {
    std::vector<double> latencies;
    int late = 0;  // answers still missing at the end
    double serverCores = 0;
    double clientCores = 0;
    double idleServerCores = 0;
    double idleMainThreadCores = 0;
    double mainThreadCores = 0;
    size_t gamesSeen = 0;
};

bool connectAll(CorvelEngine& engine, int port, std::vector<Client>& clients) {
    for (Client& c : clients) {
        int index = -1;
        int result = -1;
        for (int attempt = 0; attempt < 50 && result < 0; ++attempt) {
            if (!engine.connectToHost("127.0.0.1", port)) return false;
            const auto start = Clock::now();
            while ((result = engine.checkConnection(index)) == -1 && msSince(start) < 5000) std::this_thread::yield();
            if (result < 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (result < 0) return false;
        c.slot = result;
        CvBytes name = lobby::tagged("NAME", "Player " + std::to_string(&c - clients.data()));
        CvBytes version = lobby::tagged("CVER", lobby::kGameVersion);
        engine.sendTCP(c.slot, name);
        engine.sendTCP(c.slot, version);
    }
    return true;
}

// Drives every client for ms: refreshes when due, hosts' updates, answers.
void drive(CorvelEngine& engine, std::vector<Client>& clients, std::vector<lobby::WireGame>& games, int ms,
           Figures* f) {
    const auto start = Clock::now();
    double nextHostMs = 0;
    int changing = 0;
    int hostRound = 0;
    CvBytes m;
    while (msSince(start) < ms) {
        const double now = msSince(start);
        if (now >= nextHostMs) {
            // One host per second changes its game; all send it every 5 s.
            games[static_cast<size_t>(changing)].players = static_cast<uint8_t>(games[changing].players % 4 + 1);
            changing = (changing + 1) % kHosts;
            for (int h = hostRound; h < kHosts; h += kHostUpdateMs / kRefreshMs) {
                CvBytes u = gameUpdate(games[static_cast<size_t>(h)]);
                engine.sendTCP(clients[static_cast<size_t>(h)].slot, u);
            }
            hostRound = (hostRound + 1) % (kHostUpdateMs / kRefreshMs);
            nextHostMs += kRefreshMs;
        }
        for (Client& c : clients) {
            if (!c.waiting && now >= c.nextSendMs) {
                CvBytes q = listRequest(c);
                c.sentAt = Clock::now();
                engine.sendTCP(c.slot, q);
                c.waiting = true;
                c.nextSendMs += kRefreshMs;
            }
            while (engine.getMessage(c.slot, m)) {
                std::string tag;
                if (!lobby::takeTag(m, tag) || tag != "LOBD") continue;
                if (c.waiting && f != nullptr) f->latencies.push_back(msSince(c.sentAt));
                c.waiting = false;
                applyAnswer(c, m);
            }
        }
        // Time stamps stay within this of the truth, and the clients leave
        // the cores to the server.
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    if (f != nullptr)
        for (const Client& c : clients) f->late += c.waiting ? 1 : 0;
}

Figures runLoad() {
    Figures f;
    const int port = freePort();
    const pid_t server = fork();
    if (server == 0) serveInChild(port);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    {
        CorvelEngine engine;
        engine.setMaxConnections(kClients);
        engine.initialize();
        std::vector<Client> clients(kClients);
        for (int i = 0; i < kClients; ++i) clients[static_cast<size_t>(i)].nextSendMs = i * kRefreshMs / kClients;
        std::mt19937 rng(11);
        std::vector<lobby::WireGame> games;
        for (int i = 0; i < kHosts; ++i) games.push_back(hostedGame(i, rng));
        if (connectAll(engine, port, clients)) {
            // Everyone connected, nobody asking: what the slots cost at rest.
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            double cpu = cpuSeconds(server);
            double mainCpu = mainThreadCpuSeconds(server);
            auto t = Clock::now();
            std::this_thread::sleep_for(std::chrono::milliseconds(kIdleMs));
            f.idleServerCores = (cpuSeconds(server) - cpu) / (msSince(t) / 1000.0);
            f.idleMainThreadCores = (mainThreadCpuSeconds(server) - mainCpu) / (msSince(t) / 1000.0);

            drive(engine, clients, games, kWarmUpMs, nullptr);
            for (Client& c : clients) c.nextSendMs -= kWarmUpMs;
            cpu = cpuSeconds(server);
            mainCpu = mainThreadCpuSeconds(server);
            const double selfCpu = cpuSeconds(getpid());
            t = Clock::now();
            drive(engine, clients, games, kMeasureMs, &f);
            const double wall = msSince(t) / 1000.0;
            f.serverCores = (cpuSeconds(server) - cpu) / wall;
            f.mainThreadCores = (mainThreadCpuSeconds(server) - mainCpu) / wall;
            f.clientCores = (cpuSeconds(getpid()) - selfCpu) / wall;
            for (const Client& c : clients) f.gamesSeen = std::max(f.gamesSeen, c.held.size());
        }
    }
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);
    return f;
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

void BM_LobbyRefreshUnderLoad(benchmark::State& state) {
    for (auto _ : state) {
        const auto start = Clock::now();
        const Figures f = runLoad();
        state.SetIterationTime(msSince(start) / 1000.0);
        state.counters["answers"] = static_cast<double>(f.latencies.size());
        state.counters["unanswered"] = f.late;
        state.counters["p50_ms"] = percentile(f.latencies, 0.50);
        state.counters["p99_ms"] = percentile(f.latencies, 0.99);
        state.counters["max_ms"] = percentile(f.latencies, 1.0);
        state.counters["games_seen"] = static_cast<double>(f.gamesSeen);
        state.counters["server_cores"] = f.serverCores;
        state.counters["client_cores"] = f.clientCores;
        state.counters["server_main_cores"] = f.mainThreadCores;
        state.counters["idle_server_cores"] = f.idleServerCores;
        state.counters["idle_server_main_cores"] = f.idleMainThreadCores;
        if (f.latencies.empty()) state.SkipWithError("no answers: the clients could not connect");
    }
}
BENCHMARK(BM_LobbyRefreshUnderLoad)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

constexpr int kRestMs = 5000;

// The share of a core the child used over kRestMs, once it has settled.
double restingCores(pid_t child) {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const double cpu = cpuSeconds(child);
    const auto t = Clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(kRestMs));
    const double cores = (cpuSeconds(child) - cpu) / (msSince(t) / 1000.0);
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
    return cores;
}

void BM_LobbyAtRestWithoutClients(benchmark::State& state) {
    for (auto _ : state) {
        const int port = freePort();
        const pid_t server = fork();
        if (server == 0) serveInChild(port);
        const double cores = restingCores(server);
        state.SetIterationTime(kRestMs / 1000.0);
        state.counters["server_percent"] = 100 * cores;
    }
}
BENCHMARK(BM_LobbyAtRestWithoutClients)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// From SIGTERM to the server's exit, the connection library shut down as the
// program does it: nothing is left to wait for, so well under the two seconds
// a fixed wait took.
[[noreturn]] void serveAndShutDownInChild(int port) {
    signal(SIGTERM, onTerm);
    CvConnect::startup();
    lobby::LobbyOptions o;
    o.port = port;
    {
        lobby::LobbyServer server(o, [](const std::string&) {});
        if (server.start()) server.run(serverStop);
    }
    CvConnect::shutdown();
    _exit(0);
}

void BM_LobbyStopsOnSigterm(benchmark::State& state) {
    for (auto _ : state) {
        const int port = freePort();
        const pid_t server = fork();
        if (server == 0) serveAndShutDownInChild(port);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const auto asked = Clock::now();
        kill(server, SIGTERM);
        waitpid(server, nullptr, 0);
        state.SetIterationTime(msSince(asked) / 1000.0);
    }
}
BENCHMARK(BM_LobbyStopsOnSigterm)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

#ifdef QV_HAVE_ENET
[[noreturn]] void enetHostInChild(int port) {
    signal(SIGTERM, onTerm);
    enet_initialize();
    ENetAddress addr{};
    addr.host = ENET_HOST_ANY;
    addr.port = static_cast<enet_uint16>(port);
    ENetHost* host = enet_host_create(&addr, 256, 1, 0, 0);
    ENetEvent ev;
    while (host != nullptr && !serverStop.load())
        if (enet_host_service(host, &ev, 5) > 0 && ev.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(ev.packet);
    if (host != nullptr) enet_host_destroy(host);
    _exit(0);
}

void BM_EnetHostAtRestWithoutClients(benchmark::State& state) {
    for (auto _ : state) {
        const pid_t host = fork();
        if (host == 0) enetHostInChild(freePort());
        const double cores = restingCores(host);
        state.SetIterationTime(kRestMs / 1000.0);
        state.counters["host_percent"] = 100 * cores;
    }
}
BENCHMARK(BM_EnetHostAtRestWithoutClients)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
#endif

}  // namespace

BENCHMARK_MAIN();
