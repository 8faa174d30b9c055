// The lobby server on a free loopback port, run on a thread of its own, and
// game-side lobby connections that speak to it by tag.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "corvel/CorvelEngine.h"
#include "lobby/listed_game.h"
#include "lobby/lobby_options.h"
#include "lobby/lobby_server.h"
#include "loopback.h"

class RunningLobby {
public:
    explicit RunningLobby(lobby::LobbyOptions options = {});
    ~RunningLobby();
    int port = -1;
    // Everything logged so far, one line each.
    std::string logText();
    // True once a log line holds text (up to ms, the patience when not given).
    bool logged(const std::string& text, int ms = loopback::kPatienceMs);
    // The last log line that holds text; "" when none does.
    std::string lastLineWith(const std::string& text);
    // True once n log lines hold text (up to the patience).
    bool loggedTimes(const std::string& text, size_t n);

private:
    std::unique_ptr<lobby::LobbyServer> server;
    std::atomic<bool> stop{false};
    std::thread thread;
    std::mutex logMutex;
    std::vector<std::string> lines;
};

// One game's lobby connection.
class LobbyPeer {
public:
    // Connects to the lobby at host (one of this machine's addresses).
    explicit LobbyPeer(int port, const std::string& host = "127.0.0.1");
    bool ok() const { return slot >= 0; }
    void send(const std::string& tag, const std::string& body = "");
    void send(CvBytes message);
    // The next message within ms. Waiting for what must come, leave ms out
    // (the patience); a short ms is for showing that nothing comes.
    bool next(std::string& tag, CvBytes& body, int ms = loopback::kPatienceMs);
    // "TAG" or "TAG body" of the next message; "" when none came.
    std::string nextText(int ms = loopback::kPatienceMs);
    // Skips other messages until one of the tag comes.
    bool await(const std::string& tag, CvBytes& body, int ms = loopback::kPatienceMs);
    // As the game does on connecting: "NAME" and "CVER".
    void login(const std::string& name);
    bool connected();
    bool closedWithin(int ms);
    bool closes() { return closedWithin(loopback::kPatienceMs); }
    void close() { engine.disconnectHost(slot); }

    CorvelEngine engine;
    int slot = -1;
};

// A "LOBD" as the game reads it when the answer is well formed; false on
// anything the game would have had to skip.
struct LobbyList {
    struct Entry {
        bool kept = false;
        std::string name;        // of a keep marker
        lobby::WireGame game;    // of a full entry
    };
    std::vector<Entry> entries;
    std::vector<std::string> players;
};
bool readLobbyList(CvBytes compressed, LobbyList& out);
// Asks with "QLOB" (and the held games) and reads the answer.
bool askList(LobbyPeer& p, LobbyList& out, const std::vector<lobby::HeldGame>& held = {});

// A game as a host lists it: no name, "127.0.0.1", a small map.
lobby::WireGame hostedGame(const std::string& mapname, uint8_t players = 1, uint8_t w = 3, uint8_t h = 2);
CvBytes gameUpdate(const lobby::WireGame& g);
lobby::HeldGame heldFrom(const lobby::WireGame& g);
