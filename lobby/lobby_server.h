// The lobby server: one engine of the connection library with a slot per
// client, driven from one thread. Each pass takes new clients, reads a few
// messages of every client, answers them, checks that new hosts can be
// reached and drops the listed games whose host went quiet; between passes
// it waits for the engine's activity or the next thing due. A client that
// breaks the protocol is told nothing and dropped; the others never wait for it.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "corvel/CorvelEngine.h"
#include "lobby/lobby_clients.h"
#include "lobby/lobby_options.h"
#include "lobby/lobby_protocol.h"
#include "lobby/port_probe.h"

namespace lobby {

// Takes one log line (no line break).
using LogSink = std::function<void(const std::string&)>;
// Lines to standard output behind the UTC time, flushed one by one.
LogSink stdoutLog();

class LobbyServer {
public:
    LobbyServer(const LobbyOptions& options, LogSink log);
    LobbyServer(const LobbyServer&) = delete;
    LobbyServer& operator=(const LobbyServer&) = delete;

    // Sets up the engine and listens; false with error() when it cannot.
    bool start();
    std::string error() const { return errorText; }

    // One pass; true when anything came or went.
    bool step();
    // Passes until stop is set, waiting while nothing happens.
    void run(const std::atomic<bool>& stop);
    // Ends run's wait, so that it sees stop at once; any thread (and a
    // signal handler) may call it.
    void wake() { engine.wakeWaiter(); }

private:
    // Feeds the handlers messages without sockets, for the fuzz target.
    friend class LobbyProbe;

    struct Handler;
    static const Handler* handlerFor(const std::string& tag);

    void takeNewClient(int slot, int64_t now);
    // Up to a few messages of the client; true when any came.
    bool serve(int slot, int64_t now);
    void finishClosing(int slot, int64_t now);
    void handle(int slot, CvBytes& message, int64_t now);
    void dropQuietGames(int64_t now);
    void checkPorts(int64_t now);
    // How long run may wait before something falls due.
    int restMs(int64_t now) const;

    void onName(int slot, CvBytes& body, int64_t now);
    void onVersion(int slot, CvBytes& body, int64_t now);
    void onMotd(int slot, CvBytes& body, int64_t now);
    void onListRequest(int slot, CvBytes& body, int64_t now);
    void onChat(int slot, CvBytes& body, int64_t now);
    void onJoin(int slot, CvBytes& body, int64_t now);
    void onBackInLobby(int slot, CvBytes& body, int64_t now);
    void onGameUpdate(int slot, CvBytes& body, int64_t now);

    void giveName(int slot, const std::string& asked);
    void send(int slot, CvBytes message);
    // Logs "refused", the client and why, and drops it.
    void refuse(int slot, const std::string& why);
    // Closes the connection once what was sent to it is out (a second at most).
    void closeSoon(int slot, int64_t now);
    void forget(int slot);
    void dropGameOf(int slot, const std::string& why);
    ListedGame* gameOf(int slot);
    void relist(ListedGame& g);
    // The address the game is listed under for the asking client.
    std::string listedAddress(const ListedGame& g, int asker) const;

    std::string who(int slot) const;
    bool nameTaken(const std::string& name, int except) const;
    std::vector<std::string> lobbyPlayers() const;
    std::vector<ListedRef> listedGames(int asker);

    LobbyOptions options;
    LogSink log;
    CorvelEngine engine;
    std::vector<Client> clients;
    std::vector<ListedGame> games;  // in the order they were first listed
    struct Probe {
        int slot;
        uint64_t order;  // of the client it checks for
        std::unique_ptr<PortProbe> probe;
    };
    std::vector<Probe> probes;
    uint64_t arrivals = 0;
    int badAnswers = 0;
    std::string errorText;
};

}  // namespace lobby
