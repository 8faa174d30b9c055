/*
 * Starts a lobby server on a loopback port and gives tests client connections that talk to it over
 * TCP. The server runs on a thread of its own and its log lines land in a vector behind a mutex;
 * tests poll that log to learn when the server has done something. Peers send tagged messages and
 * take answers off the engine's queue, waiting up to a limit. The helpers at the end build game
 * updates and decode the list the lobby answers with.
 */
#include "lobby_harness.h"

#include "listen_util.h"
#include "lobby/lobby_protocol.h"
#include "lobby/wire_reader.h"

using lobby::WireGame;

RunningLobby::RunningLobby(lobby::LobbyOptions options) {
    // A caller that passes the default count on purpose gets 16 too, as the two cases look the
    // same here.
    if (options.maxClients == lobby::LobbyOptions{}.maxClients) options.maxClients = 16;
    // Nothing listens on the game port here: a test that wants the port
    // check gives it a port of its own.
    if (options.probePort == lobby::kGamePort) options.probePort = 0;
    port = onFreePort([&](int p) {
        options.port = p;
        server = std::make_unique<lobby::LobbyServer>(options, [this](const std::string& line) {
            std::lock_guard<std::mutex> hold(logMutex);
            lines.push_back(line);
        });
        return server->start();
    });
    if (port > 0) thread = std::thread([this] { server->run(stop); });
}

RunningLobby::~RunningLobby() {
    // The flag goes up before the wake, so that the woken loop finds it set. The join must come
    // before the members go, as the server's thread still writes to lines through the log
    // callback.
    stop = true;
    if (server) server->wake();
    if (thread.joinable()) thread.join();
}

std::string RunningLobby::logText() {
    std::lock_guard<std::mutex> hold(logMutex);
    std::string all;
    for (const std::string& l : lines) all += l + "\n";
    return all;
}

bool RunningLobby::logged(const std::string& text, int ms) {
    return loopback::within(ms, [&] { return logText().find(text) != std::string::npos; });
}

std::string RunningLobby::lastLineWith(const std::string& text) {
    std::lock_guard<std::mutex> hold(logMutex);
    for (auto it = lines.rbegin(); it != lines.rend(); ++it)
        if (it->find(text) != std::string::npos) return *it;
    return "";
}

bool RunningLobby::loggedTimes(const std::string& text, size_t n) {
    return loopback::eventually([&] {
        std::lock_guard<std::mutex> hold(logMutex);
        size_t seen = 0;
        for (const std::string& l : lines) seen += l.find(text) != std::string::npos ? 1 : 0;
        // Exactly n: with three matching lines and n of 2 this is false, so a line too many shows
        // as well.
        return seen == n;
    });
}

LobbyPeer::LobbyPeer(int port, const std::string& host) {
    engine.setMaxConnections(1);
    engine.initialize();
    if (!engine.connectToHost(host, port)) return;
    int index = -1;
    int result = -1;
    // -1 means still undecided. A failed or timed-out attempt leaves slot at -1, which ok()
    // reports.
    loopback::eventually([&] { return (result = engine.checkConnection(index)) != -1; });
    slot = result >= 0 ? result : -1;
}

void LobbyPeer::send(const std::string& tag, const std::string& body) { send(lobby::tagged(tag.c_str(), body)); }

void LobbyPeer::send(CvBytes message) { engine.sendTCP(slot, message); }

bool LobbyPeer::next(std::string& tag, CvBytes& body, int ms) {
    CvBytes m;
    if (!loopback::within(ms, [&] { return engine.getMessage(slot, m); })) return false;
    if (!lobby::takeTag(m, tag)) tag = "?";
    body = m;
    return true;
}

std::string LobbyPeer::nextText(int ms) {
    std::string tag;
    CvBytes body;
    if (!next(tag, body, ms)) return "";
    return body.size() == 0 ? tag : tag + " " + body.getAsString();
}

bool LobbyPeer::await(const std::string& tag, CvBytes& body, int ms) {
    std::string t;
    // Each poll takes at most one message and does not wait itself. Messages of other tags are
    // used up, and body may hold one of theirs when this returns false.
    return loopback::within(ms, [&] { return next(t, body, 0) && t == tag; });
}

void LobbyPeer::login(const std::string& name) {
    send("NAME", name);
    send("CVER", lobby::kGameVersion);
}

bool LobbyPeer::connected() { return engine.isConnected(slot); }

bool LobbyPeer::closedWithin(int ms) {
    return loopback::within(ms, [&] { return !engine.isConnected(slot); });
}

bool readLobbyList(CvBytes compressed, LobbyList& out) {
    out = LobbyList{};
    if (!compressed.decompress()) return false;
    lobby::WireReader in(compressed);
    uint16_t n = 0;
    if (!in.u16(n)) return false;
    for (uint16_t i = 0; i < n; ++i) {
        uint8_t flag = 0;
        LobbyList::Entry e;
        if (!in.u8(flag)) return false;
        // A zero flag marks a game the asker already holds, and just its name follows; otherwise a
        // whole game does.
        e.kept = flag == 0;
        if (e.kept ? !in.shortText(e.name) : !e.game.readFrom(in)) return false;
        out.entries.push_back(e);
    }
    uint16_t m = 0;
    if (!in.u16(m)) return false;
    for (uint16_t i = 0; i < m; ++i) {
        std::string name;
        if (!in.shortText(name)) return false;
        out.players.push_back(name);
    }
    return in.atEnd();
}

bool askList(LobbyPeer& p, LobbyList& out, const std::vector<lobby::HeldGame>& held) {
    CvBytes body = held.empty() ? CvBytes() : lobby::heldGamesBody(held);
    CvBytes m = lobby::tagged("QLOB");
    m.append(body);
    p.send(m);
    CvBytes answer;
    return p.await("LOBD", answer) && readLobbyList(answer, out);
}

WireGame hostedGame(const std::string& mapname, uint8_t players, uint8_t w, uint8_t h) {
    WireGame g;
    g.players = players;
    g.maxplayers = 4;
    g.mapw = w;
    g.maph = h;
    for (int i = 0; i < w * h; ++i) {
        g.sets.push_back(static_cast<int8_t>(i % 5));
        g.numbers.push_back(static_cast<int8_t>(i % 3));
    }
    g.mapname = mapname;
    g.address = "127.0.0.1";
    return g;
}

CvBytes gameUpdate(const WireGame& g) {
    CvBytes wire;
    g.appendTo(wire);
    return lobby::taggedCompressed("GUPD", wire);
}

lobby::HeldGame heldFrom(const WireGame& g) {
    CvBytes wire;
    g.appendTo(wire);
    // The CRC covers the name and address too, so g must be the game as the lobby sent it, not as
    // its host did.
    return {g.name, wire.crc32()};
}
