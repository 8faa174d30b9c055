/*
 * Runs the lobby as a loop of passes over a fixed table of client slots, where one slot number
 * serves as index both in the engine and in clients. A pass accepts connections, then closes,
 * times out or serves each present slot, and afterwards drops stale games and polls the port
 * checks. The loop waits only after a pass that reports no activity, and no longer than until the
 * next deadline. start has to succeed before step or run, since it sizes the client table. The
 * paths here that end a connection finish in forget, which unlists the client's game and resets
 * the slot for the next one.
 */
#include "lobby/lobby_server.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <iostream>
#include <utility>

namespace lobby {

namespace {

// A client may be slow to send; it is not let to hold up the pass.
constexpr int kMessagesPerPass = 8;
// The longest wait between passes when nothing is due: the engine wakes the
// server for whatever clients do.
constexpr int kLongestRestMs = 1000;
// Long enough for the last words before a close to leave; while they do, and
// while a host's port is being tried, the server looks this often.
constexpr int kCloseWaitMs = 1000;
constexpr int kPendingLookMs = 10;

// Whole seconds read as seconds, the rest as milliseconds: 5000 gives "5 s", 1500 gives "1500 ms".
std::string duration(int ms) {
    return ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
}

// Taken from the steady clock, so setting the system time neither expires clients and games nor
// keeps them longer. The values can only be compared with each other, not with a time of day.
int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

LogSink stdoutLog() {
    return [](const std::string& line) {
        const std::time_t t = std::time(nullptr);
        std::tm utc{};
        gmtime_r(&t, &utc);
        char stamp[32];
        std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &utc);
        std::cout << stamp << ' ' << line << std::endl;
    };
}

LobbyServer::LobbyServer(const LobbyOptions& o, LogSink sink) : options(o), log(std::move(sink)) {}

bool LobbyServer::start() {
    // The chain stops at the first call that fails, so the engine's message is fetched right after
    // that failure.
    if (!engine.setMaxConnections(options.maxClients) || !engine.initialize() ||
        !engine.enableTCPListen(options.port)) {
        errorText = engine.getErrMsg();
        return false;
    }
    // Slots are later reset in place, so the table keeps this size and every slot below maxClients
    // is a valid index.
    clients.assign(static_cast<size_t>(options.maxClients), Client{});
    log("listening on port " + std::to_string(options.port) + " for up to " + std::to_string(options.maxClients) +
        " clients");
    return true;
}

void LobbyServer::run(const std::atomic<bool>& stop) {
    while (!stop.load()) {
        // A busy pass is followed by another at once, because serve may have stopped at its
        // message limit with more still waiting. The clock is read again since the pass itself
        // took time.
        if (!step()) engine.waitForActivity(restMs(nowMs()));
    }
}

// Starts from the longest rest and pulls it forward to the earliest deadline. With now at 10000
// and a client that connected at 9500 under a 600 ms login timeout, due becomes 10101 and the wait
// 101 ms.
int LobbyServer::restMs(int64_t now) const {
    int64_t due = now + kLongestRestMs;
    if (!probes.empty()) due = std::min(due, now + kPendingLookMs);
    for (const Client& c : clients) {
        if (!c.present) continue;
        if (c.closing) due = std::min(due, now + kPendingLookMs);
        // The extra millisecond matches the strict comparison in step: at exactly the timeout the
        // client is still kept, so waking then would find nothing to do.
        if (!c.loggedIn) due = std::min(due, c.connectedMs + options.loginTimeoutMs + 1);
    }
    for (const ListedGame& g : games) due = std::min(due, g.updatedMs + options.gameTimeoutMs + 1);
    // A deadline that has already passed would give a zero or negative wait; the floor of 1
    // prevents that.
    return static_cast<int>(std::max<int64_t>(1, due - now));
}

bool LobbyServer::step() {
    const int64_t now = nowMs();
    bool busy = false;
    // Accepting comes before serving, so a client taken here can have its first messages read in
    // the same pass.
    for (int slot = 0; slot < options.maxClients; ++slot) {
        if (engine.acceptClient(slot)) {
            takeNewClient(slot, now);
            busy = true;
        }
    }
    for (int slot = 0; slot < options.maxClients; ++slot) {
        Client& c = clients[static_cast<size_t>(slot)];
        if (!c.present) continue;
        if (c.closing) {
            finishClosing(slot, now);
        } else if (!engine.isConnected(slot)) {
            // Logged before forget, which clears the name and address that who prints.
            log("left: " + who(slot));
            forget(slot);
            busy = true;
        } else if (!c.loggedIn && now - c.connectedMs > options.loginTimeoutMs) {
            refuse(slot, "no \"CVER\" within " + duration(options.loginTimeoutMs));
        } else if (serve(slot, now)) {
            busy = true;
        }
    }
    dropQuietGames(now);
    checkPorts(now);
    return busy;
}

void LobbyServer::takeNewClient(int slot, int64_t now) {
    Client& c = clients[static_cast<size_t>(slot)];
    // The slot's last connection ended unseen: it goes first.
    if (c.present) {
        log("left: " + who(slot));
        forget(slot);
    }
    c.present = true;
    c.address = engine.getRemoteAddr(slot);
    c.localAddress = engine.getLocalAddr(slot);
    // Counts up from 1 and is not reused when the slot is. checkPorts relies on it to tell a host
    // from a later client in the same slot, and lobbyPlayers sorts by it.
    c.order = ++arrivals;
    c.connectedMs = now;
    c.gate.reset(options.floodBurst, now);
    log("connected: " + who(slot));
}

bool LobbyServer::serve(int slot, int64_t now) {
    CvBytes message;
    int taken = 0;
    for (; taken < kMessagesPerPass; ++taken) {
        Client& c = clients[static_cast<size_t>(slot)];
        // Tested again for each message, because handling the one before may have dropped the
        // client or begun its closing.
        if (!c.present || c.closing || !engine.getMessage(slot, message)) break;
        if (!c.gate.take(options.floodBurst, options.floodPerSecond, now)) {
            refuse(slot, "more than " + std::to_string(options.floodPerSecond) + " messages a second");
            break;
        }
        handle(slot, message, now);
    }
    return taken > 0;
}

void LobbyServer::finishClosing(int slot, int64_t now) {
    const Client& c = clients[static_cast<size_t>(slot)];
    // The connection stays open only while all three hold. If closeSoon ran at 5000, closeByMs is
    // 6000, and at 6000 the connection is cut even with bytes still unsent.
    if (engine.getUnsentBytes(slot) > 0 && now < c.closeByMs && engine.isConnected(slot)) return;
    engine.disconnectHost(slot);
    forget(slot);
}

void LobbyServer::dropQuietGames(int64_t now) {
    for (size_t i = 0; i < games.size();) {
        // Only the listing goes; the host itself stays connected.
        if (now - games[i].updatedMs > options.gameTimeoutMs) {
            log("game dropped: " + games[i].game.name + ", no update from its host for " + duration(options.gameTimeoutMs));
            // The next game moves into place i, so i advances only when nothing was erased.
            games.erase(games.begin() + static_cast<long>(i));
        } else {
            ++i;
        }
    }
}

// May drop the client, after which its slot is blank; callers must not count on the client still
// being there. The backlog is measured before the message is added, so it can pass maxUnsentBytes
// by one message.
void LobbyServer::send(int slot, CvBytes message) {
    if (options.misbehave.silent) return;
    // A client that does not read its answers would make us hold them all.
    if (engine.getUnsentBytes(slot) > options.maxUnsentBytes) {
        refuse(slot, "does not read its answers");
        return;
    }
    engine.sendTCP(slot, message);
}

// The client keeps its slot, but step no longer reads its messages and only calls finishClosing
// for it. Its game is unlisted at once rather than when the connection ends.
void LobbyServer::closeSoon(int slot, int64_t now) {
    Client& c = clients[static_cast<size_t>(slot)];
    c.closing = true;
    c.closeByMs = now + kCloseWaitMs;
    dropGameOf(slot, "its host was refused");
}

// Disconnects at once, without waiting for unsent bytes as closeSoon does. The log line comes
// first because forget erases what who needs.
void LobbyServer::refuse(int slot, const std::string& why) {
    log("refused: " + who(slot) + ": " + why + "; dropped");
    engine.disconnectHost(slot);
    forget(slot);
}

// Does not close the connection; callers do that first where it is still open. Assigning a fresh
// Client clears every field together, so nothing carries over to the slot's next client.
void LobbyServer::forget(int slot) {
    dropGameOf(slot, "its host left");
    clients[static_cast<size_t>(slot)] = Client{};
}

std::string LobbyServer::who(int slot) const {
    const Client& c = clients[static_cast<size_t>(slot)];
    return (c.named ? "\"" + c.name + "\" " : std::string()) + "from " + c.address + " (slot " +
           std::to_string(slot) + ")";
}

// The slot given as except is passed over, so a client does not clash with the name it already
// holds. Names are compared exactly, upper and lower case being different.
bool LobbyServer::nameTaken(const std::string& name, int except) const {
    for (size_t i = 0; i < clients.size(); ++i) {
        const Client& c = clients[i];
        if (static_cast<int>(i) != except && c.present && c.named && c.name == name) return true;
    }
    return false;
}

std::vector<std::string> LobbyServer::lobbyPlayers() const {
    std::vector<const Client*> in;
    for (const Client& c : clients)
        if (c.present && c.loggedIn && c.named && c.inLobby && !c.closing) in.push_back(&c);
    // Slots are reused, so their order says nothing about arrival: a third arrival put in slot 0
    // still comes after the second in slot 1.
    std::sort(in.begin(), in.end(), [](const Client* a, const Client* b) { return a->order < b->order; });
    std::vector<std::string> names;
    for (const Client* c : in) names.push_back(c->name);
    return names;
}

// The wire form and its CRC are built once per game and address, then reused as they stand, so a
// change to g.game shows only after its listings are emptied. The returned references point into
// games and must be used before games or the listings change.
std::vector<ListedRef> LobbyServer::listedGames(int asker) {
    std::vector<ListedRef> refs;
    for (ListedGame& g : games) {
        const std::string address = listedAddress(g, asker);
        auto it = g.listings.find(address);
        if (it == g.listings.end()) {
            Listing l;
            // The address is set on a copy, leaving the game's own address as it was.
            WireGame w = g.game;
            w.address = address;
            w.appendTo(l.wire);
            l.crc = l.wire.crc32();
            it = g.listings.emplace(address, std::move(l)).first;
        }
        refs.push_back({&g.game.name, &it->second.wire, it->second.crc});
    }
    return refs;
}

void LobbyServer::checkPorts(int64_t now) {
    for (size_t i = 0; i < probes.size();) {
        Probe& p = probes[i];
        const Client& host = clients[static_cast<size_t>(p.slot)];
        const bool sameHost = host.present && host.order == p.order && !host.closing;
        // For a host that has left or is closing, Reached merely stands for "not pending": both
        // branches below also ask for sameHost, so the check is erased without a log line or an
        // answer.
        const PortProbe::Outcome outcome = sameHost ? p.probe->poll(now) : PortProbe::Outcome::Reached;
        if (outcome == PortProbe::Outcome::Pending) {
            ++i;
            continue;
        }
        if (sameHost && outcome == PortProbe::Outcome::Reached) {
            log("port check: " + who(p.slot) + ": game port " + std::to_string(options.probePort) + " reached");
        } else if (sameHost) {
            log("port check: " + who(p.slot) + ": game port " + std::to_string(options.probePort) +
                " cannot be reached (" + p.probe->why() + "); told \"EPRT\"");
            send(p.slot, tagged("EPRT"));
        }
        probes.erase(probes.begin() + static_cast<long>(i));
    }
}

}  // namespace lobby
