// The lobby server over whatever its clients send: no message may read past
// its end, end the program or leave the server's tables inconsistent. The
// input is a run of messages, each a slot byte, a two-byte length (most
// significant first) and that many bytes, handed to a server of four client
// slots one after another; a client the server drops comes back as a new
// connection. With QV_FUZZ_SEEDS set to a folder, the start writes real
// client sessions there, made with the lobby's own message builders.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "lobby/listed_game.h"
#include "lobby/lobby_protocol.h"
#include "lobby/lobby_server.h"
#include "lobby/lobby_text.h"
#include "lobby/wire_reader.h"

namespace lobby {

constexpr int kSlots = 4;

class LobbyProbe {
public:
    explicit LobbyProbe(const LobbyOptions& o) : server(o, [](const std::string&) {}) {
        server.clients.assign(kSlots, Client{});
    }

    void admit(int slot, int64_t now) {
        Client& c = server.clients[static_cast<size_t>(slot)];
        c = Client{};
        c.present = true;
        c.address = "10.0.0." + std::to_string(slot + 1);
        c.order = ++server.arrivals;
        c.connectedMs = now;
    }

    // A closing client's connection ends before it is read again.
    void take(int slot, CvBytes& message, int64_t now) {
        const Client& c = server.clients[static_cast<size_t>(slot)];
        if (c.present && c.closing) server.forget(slot);
        if (!c.present) admit(slot, now);
        server.handle(slot, message, now);
        server.dropQuietGames(now);
        check();
    }

private:
    // Every listed game belongs to a present client, at most one each, and
    // each of its wire forms reads back whole.
    void check() const {
        std::vector<bool> hosting(kSlots, false);
        for (const ListedGame& g : server.games) {
            if (g.hostSlot < 0 || g.hostSlot >= kSlots || !server.clients[size_t(g.hostSlot)].present ||
                hosting[size_t(g.hostSlot)])
                std::abort();
            hosting[size_t(g.hostSlot)] = true;
            for (const auto& [address, listing] : g.listings) {
                WireReader in(listing.wire);
                WireGame back;
                if (!back.readFrom(in) || !in.atEnd() || listing.wire.crc32() != listing.crc) std::abort();
            }
        }
        for (const std::string& name : server.lobbyPlayers())
            if (name.empty() || name.size() > kMaxNameLength) std::abort();
    }

    LobbyServer server;
};

}  // namespace lobby

namespace {

using lobby::tagged;

void append_message(std::string& out, int slot, const CvBytes& m) {
    out += char(slot);
    out += char(m.size() >> 8);
    out += char(m.size() & 0xff);
    out.append(reinterpret_cast<const char*>(m.bytes()), m.size());
}

lobby::WireGame small_game(const std::string& mapname) {
    lobby::WireGame g;
    g.players = 1;
    g.maxplayers = 2;
    g.mapw = 3;
    g.maph = 2;
    g.sets.assign(6, 0);
    g.numbers = {3, 3, 2, 0, 3, 4};
    g.mapname = "(2P) " + mapname;
    g.address = "127.0.0.1";
    return g;
}

CvBytes game_update(const lobby::WireGame& g) {
    CvBytes wire;
    g.appendTo(wire);
    return lobby::taggedCompressed("GUPD", wire);
}

void write_seed(const std::string& folder, const char* name, const std::string& bytes) {
    if (FILE* f = std::fopen((folder + "/" + name).c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
}

// The sessions a game has with the lobby: logging in and chatting, hosting
// and being listed, asking for the list with held games, an old version.
void write_seeds(const std::string& folder) {
    std::string chat;
    append_message(chat, 0, tagged("NAME", "Ann"));
    append_message(chat, 0, tagged("CVER", lobby::kGameVersion));
    append_message(chat, 0, tagged("MOTD"));
    append_message(chat, 0, tagged("QLOB"));
    append_message(chat, 0, tagged("CHAT", "Ann: hello"));
    append_message(chat, 1, tagged("NAME", "Ann"));
    append_message(chat, 1, tagged("CVER", lobby::kGameVersion));
    append_message(chat, 1, tagged("CHAT", "Ann(2): hi"));
    append_message(chat, 0, tagged("JOIN"));
    append_message(chat, 0, tagged("INLB"));
    write_seed(folder, "chat", chat);

    std::string host;
    const lobby::WireGame g = small_game("Ford");
    append_message(host, 0, tagged("NAME", "Host"));
    append_message(host, 0, tagged("CVER", lobby::kGameVersion));
    append_message(host, 0, game_update(g));
    append_message(host, 1, tagged("CVER", lobby::kGameVersion));
    append_message(host, 1, tagged("QLOB"));
    lobby::WireGame listed = g;
    listed.name = "Host";
    listed.address = "10.0.0.1";
    CvBytes wire;
    listed.appendTo(wire);
    CvBytes ask = tagged("QLOB");
    ask.append(lobby::heldGamesBody({{"Host", wire.crc32()}}));
    append_message(host, 1, ask);
    append_message(host, 0, game_update(small_game("Triad")));
    append_message(host, 0, tagged("NAME", "Host again"));
    append_message(host, 1, tagged("QLOB"));
    write_seed(folder, "host", host);

    std::string old;
    append_message(old, 2, tagged("CVER", "1.0.99"));
    append_message(old, 2, tagged("MOTD"));
    write_seed(folder, "old_version", old);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (const char* folder = std::getenv("QV_FUZZ_SEEDS")) write_seeds(folder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    lobby::LobbyOptions options;
    options.maxClients = lobby::kSlots;
    options.gameTimeoutMs = 1000;
    lobby::LobbyProbe probe(options);
    int64_t now = 1000000;
    size_t at = 0;
    while (at + 3 <= size) {
        const int slot = data[at] % lobby::kSlots;
        const size_t length = std::min<size_t>(size_t(data[at + 1]) << 8 | data[at + 2], size - at - 3);
        CvBytes message;
        if (length > 0) message.appendBytes(data + at + 3, uint32_t(length));
        at += 3 + length;
        now += 250;
        probe.take(slot, message, now);
    }
    return 0;
}
