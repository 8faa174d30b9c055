// What the lobby server does with each message of a client.
#include <string>

#include "corvel/NetworkTools.h"
#include "lobby/lobby_server.h"
#include "lobby/lobby_text.h"
#include "lobby/wire_reader.h"

namespace lobby {

namespace {

constexpr uint32_t kMaxNameBody = 255;
constexpr uint32_t kMaxVersionBody = 16;
// A chat line as typed; longer ones are cut to what the game shows.
constexpr uint32_t kMaxChatBody = 512;
constexpr size_t kMaxTypedChat = 250;

}  // namespace

struct LobbyServer::Handler {
    const char* tag;
    uint32_t maxBody;
    bool beforeVersion;  // allowed before the client's version is known
    void (LobbyServer::*act)(int slot, CvBytes& body, int64_t now);
};

const LobbyServer::Handler* LobbyServer::handlerFor(const std::string& tag) {
    static const Handler table[] = {
        {"NAME", kMaxNameBody, true, &LobbyServer::onName},
        {"CVER", kMaxVersionBody, true, &LobbyServer::onVersion},
        {"MOTD", 0, false, &LobbyServer::onMotd},
        {"QLOB", CV_MAX_MESSAGE, false, &LobbyServer::onListRequest},
        {"CHAT", kMaxChatBody, false, &LobbyServer::onChat},
        {"JOIN", 0, false, &LobbyServer::onJoin},
        {"INLB", 0, false, &LobbyServer::onBackInLobby},
        {"GUPD", CV_MAX_MESSAGE, false, &LobbyServer::onGameUpdate},
    };
    for (const Handler& h : table)
        if (tag == h.tag) return &h;
    return nullptr;
}

void LobbyServer::handle(int slot, CvBytes& message, int64_t now) {
    std::string tag;
    if (!takeTag(message, tag)) {
        refuse(slot, "a message of " + std::to_string(message.size()) + " bytes, shorter than a tag");
        return;
    }
    const Handler* h = handlerFor(tag);
    if (h == nullptr) {
        refuse(slot, "unknown message \"" + printable(tag, 4) + "\"");
    } else if (message.size() > h->maxBody) {
        refuse(slot, "\"" + tag + "\" of " + std::to_string(message.size()) + " bytes, at most " +
                         std::to_string(h->maxBody) + " expected");
    } else if (!h->beforeVersion && !clients[static_cast<size_t>(slot)].loggedIn) {
        refuse(slot, "\"" + tag + "\" before \"CVER\"");
    } else {
        (this->*h->act)(slot, message, now);
    }
}

void LobbyServer::onName(int slot, CvBytes& body, int64_t) { giveName(slot, body.getAsString()); }

void LobbyServer::giveName(int slot, const std::string& asked) {
    Client& c = clients[static_cast<size_t>(slot)];
    const std::string name = freeName(cleanName(asked), [&](const std::string& n) { return nameTaken(n, slot); });
    if (!c.named || c.name != name) {
        const std::string was = who(slot);
        c.name = name;
        c.named = true;
        log("name: " + was + " is \"" + name + "\"");
        if (ListedGame* g = gameOf(slot)) relist(*g);
    }
    // The game takes the name it is told as the one it has here.
    if (name != asked) send(slot, tagged("NAME", name));
}

void LobbyServer::onVersion(int slot, CvBytes& body, int64_t now) {
    Client& c = clients[static_cast<size_t>(slot)];
    const std::string version = body.getAsString();
    if (version != kGameVersion) {
        log("refused: " + who(slot) + ": version \"" + printable(version, kMaxVersionBody) + "\", this lobby is for " +
            kGameVersion);
        send(slot, tagged("TEXT", "This lobby is for Quorvane " + std::string(kGameVersion) + "; your version is " +
                                      printable(version, kMaxVersionBody) + "."));
        closeSoon(slot, now);
        return;
    }
    if (c.loggedIn) return;
    c.loggedIn = true;
    c.inLobby = true;
    if (!c.named) giveName(slot, "");
}

void LobbyServer::onMotd(int slot, CvBytes&, int64_t) { send(slot, tagged("MOTD", options.motd)); }

void LobbyServer::onListRequest(int slot, CvBytes& body, int64_t) {
    std::vector<HeldGame> held;
    if (!readHeldGames(body, held)) {
        refuse(slot, "a \"QLOB\" whose list of held games does not add up");
        return;
    }
    // Every host lists one game: nobody can hold more than there are clients.
    if (held.size() > clients.size()) {
        refuse(slot, "a \"QLOB\" that holds " + std::to_string(held.size()) + " games, more than can be listed");
        return;
    }
    const Misbehaviour& m = options.misbehave;
    if (m.badList)
        send(slot, badLobbyAnswer(badAnswers++ % kBadAnswers, listedGames(slot), lobbyPlayers()));
    else
        send(slot, lobbyAnswer(listedGames(slot), held, lobbyPlayers()));
    if (m.askName) send(slot, tagged("QNAM"));
    if (m.askVersion) send(slot, tagged("QVER"));
}

void LobbyServer::onChat(int slot, CvBytes& body, int64_t) {
    const std::string& name = clients[static_cast<size_t>(slot)].name;
    std::string typed = body.getAsString();
    // The game sends "name: text"; a line under another name is not let through as it is.
    const std::string prefix = name + ": ";
    if (typed.compare(0, prefix.size(), prefix) == 0) typed = typed.substr(prefix.size());
    const CvBytes line = tagged("TEXT", prefix + printable(typed, kMaxTypedChat));
    for (size_t i = 0; i < clients.size(); ++i) {
        const Client& c = clients[i];
        if (c.present && c.loggedIn && c.inLobby && !c.closing) send(static_cast<int>(i), line);
    }
}

void LobbyServer::onJoin(int slot, CvBytes&, int64_t) { clients[static_cast<size_t>(slot)].inLobby = false; }

void LobbyServer::onBackInLobby(int slot, CvBytes&, int64_t) { clients[static_cast<size_t>(slot)].inLobby = true; }

void LobbyServer::onGameUpdate(int slot, CvBytes& body, int64_t now) {
    CvBytes wire = body;
    if (!wire.decompress()) {
        refuse(slot, "a \"GUPD\" that is no zlib stream");
        return;
    }
    WireReader in(wire);
    WireGame update;
    std::string why;
    if (wire.size() > kMaxWireSize)
        why = "longer than any listed game";
    else if (update.readFrom(in, why) && !in.atEnd())
        why = std::to_string(in.remaining()) + " bytes after the game";
    if (!why.empty()) {
        refuse(slot, "a \"GUPD\" that is no listed game (" + std::to_string(wire.size()) + " bytes): " + why);
        return;
    }
    Client& c = clients[static_cast<size_t>(slot)];
    c.inLobby = false;
    ListedGame* g = gameOf(slot);
    if (g == nullptr) {
        games.push_back(ListedGame{});
        g = &games.back();
        g->hostSlot = slot;
        log("game listed: " + who(slot) + ", map \"" + printable(update.mapname, kMaxShortText) + "\", " +
            std::to_string(update.players) + " of " + std::to_string(update.maxplayers) + " players");
        // Once per listing: can the players it waits for reach it?
        if (options.probePort > 0)
            probes.push_back({slot, c.order,
                              std::make_unique<PortProbe>(c.address, options.probePort, now, options.probeTimeoutMs)});
    }
    g->game = update;
    g->game.mapname = printable(update.mapname, kMaxShortText);
    g->updatedMs = now;
    relist(*g);
    if (options.misbehave.portError) send(slot, tagged("EPRT"));
}

ListedGame* LobbyServer::gameOf(int slot) {
    for (ListedGame& g : games)
        if (g.hostSlot == slot) return &g;
    return nullptr;
}

void LobbyServer::dropGameOf(int slot, const std::string& why) {
    for (auto it = games.begin(); it != games.end(); ++it) {
        if (it->hostSlot != slot) continue;
        log("game dropped: " + it->game.name + ", " + why);
        games.erase(it);
        return;
    }
}

// The game's name and address are the lobby's: the host's name here and its
// address as this end of its connection sees it.
void LobbyServer::relist(ListedGame& g) {
    const Client& host = clients[static_cast<size_t>(g.hostSlot)];
    g.game.name = host.name;
    g.game.address = host.address;
    g.listings.clear();
}

namespace {

bool isLoopback(const std::string& address) {
    return address.rfind("127.", 0) == 0 || address == "::1" || address.rfind("::ffff:127.", 0) == 0;
}

}  // namespace

// A host that came over loopback runs on the lobby's machine: others reach
// it where they reached the lobby, at the lobby's own address on the asker's
// connection (itself a loopback one for an asker on this machine too).
std::string LobbyServer::listedAddress(const ListedGame& g, int asker) const {
    const Client& host = clients[static_cast<size_t>(g.hostSlot)];
    const Client& c = clients[static_cast<size_t>(asker)];
    if (!isLoopback(host.address) || c.localAddress.empty() || c.localAddress == "0.0.0.0") return host.address;
    return c.localAddress;
}

}  // namespace lobby
