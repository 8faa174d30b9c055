#include "lobby/lobby_protocol.h"

#include <algorithm>

#include "corvel/NetworkTools.h"
#include "lobby/listed_game.h"
#include "lobby/wire_reader.h"

namespace lobby {

namespace {

constexpr uint32_t kTagLength = 4;
// Any level inflates the same. Level 9 takes some 100 ms for a list of 50
// large maps where level 6 takes 6 ms and makes it a tenth larger.
constexpr int kListLevel = 6;

bool holds(const std::vector<HeldGame>& held, const ListedRef& g) {
    return std::any_of(held.begin(), held.end(),
                       [&](const HeldGame& h) { return h.crc == g.crc && h.name == *g.name; });
}

void appendPlayers(CvBytes& body, const std::vector<std::string>& players) {
    body.appendVariable<uint16_t>(static_cast<uint16_t>(players.size()));
    for (const std::string& p : players) appendShortText(body, p);
}

// The body with at most fullLimit games in full.
CvBytes answerBody(const std::vector<ListedRef>& games, const std::vector<HeldGame>& held,
                   const std::vector<std::string>& players, size_t fullLimit) {
    CvBytes entries;
    uint16_t count = 0;
    size_t full = 0;
    for (const ListedRef& g : games) {
        if (holds(held, g)) {
            entries.appendByte(0);
            appendShortText(entries, *g.name);
        } else if (full < fullLimit) {
            ++full;
            entries.appendByte(1);
            entries.append(*g.wire);
        } else {
            continue;
        }
        ++count;
    }
    CvBytes body;
    body.appendVariable<uint16_t>(count);
    body.append(entries);
    appendPlayers(body, players);
    return body;
}

}  // namespace

bool takeTag(CvBytes& message, std::string& tag) {
    if (message.size() < kTagLength) return false;
    tag.assign(reinterpret_cast<const char*>(message.bytes()), kTagLength);
    message.removeFront(kTagLength);
    return true;
}

CvBytes tagged(const char* tag, const std::string& body) {
    CvBytes m;
    m.appendString(std::string(tag, kTagLength));
    m.appendString(body);
    return m;
}

CvBytes taggedCompressed(const char* tag, CvBytes body, int level) {
    body.compress(level);
    CvBytes m = tagged(tag);
    m.append(body);
    return m;
}

bool readHeldGames(const CvBytes& body, std::vector<HeldGame>& out) {
    out.clear();
    if (body.size() == 0) return true;
    WireReader in(body);
    uint16_t count = 0;
    if (!in.u16(count)) return false;
    // Each entry takes at least a length byte and its CRC.
    if (count > in.remaining() / 5) return false;
    for (uint16_t i = 0; i < count; ++i) {
        HeldGame h;
        if (!in.shortText(h.name) || !in.u32(h.crc)) return false;
        out.push_back(h);
    }
    return in.atEnd();
}

CvBytes heldGamesBody(const std::vector<HeldGame>& held) {
    CvBytes body;
    body.appendVariable<uint16_t>(static_cast<uint16_t>(held.size()));
    for (const HeldGame& h : held) {
        appendShortText(body, h.name);
        body.appendVariable<uint32_t>(h.crc);
    }
    return body;
}

CvBytes lobbyAnswer(const std::vector<ListedRef>& games, const std::vector<HeldGame>& held,
                    const std::vector<std::string>& players) {
    size_t fullLimit = games.size();
    for (;;) {
        CvBytes m = taggedCompressed("LOBD", answerBody(games, held, players, fullLimit), kListLevel);
        if (m.size() <= CV_MAX_MESSAGE || fullLimit == 0) return m;
        fullLimit /= 2;
    }
}

CvBytes badLobbyAnswer(int variant, const std::vector<ListedRef>& games, const std::vector<std::string>& players) {
    const CvBytes good = answerBody(games, {}, players, games.size());
    CvBytes body;
    switch (variant) {
    case 0:
        return tagged("LOBD", "this is not a zlib stream");
    case 1: {
        // Five players, a map 0 wide, a map 51 high: the reader takes the four
        // bytes of each and goes on with the next flag.
        const uint8_t rejected[][5] = {{1, 5, 2, 10, 10}, {1, 2, 2, 0, 10}, {1, 2, 2, 10, 51}};
        uint16_t n = 0;
        good.extractVariable<uint16_t>(0, n);
        body.appendVariable<uint16_t>(static_cast<uint16_t>(n + 3));
        for (const auto& entry : rejected) body.appendBytes(entry, sizeof entry);
        body.append(good, 2, static_cast<int32_t>(good.size() - 2));
        break;
    }
    case 2: {
        // One entry whose tiles stop after a few bytes.
        body.appendVariable<uint16_t>(1);
        const uint8_t entry[] = {1, 2, 2, 10, 10, 0, 0, 1};
        body.appendBytes(entry, sizeof entry);
        break;
    }
    case 3: {
        body.appendVariable<uint16_t>(1);
        const uint8_t keep[] = {0, 200, 'a', 'b'};
        body.appendBytes(keep, sizeof keep);
        break;
    }
    default: {
        body.appendVariable<uint16_t>(0);
        body.appendVariable<uint16_t>(65535);
        appendShortText(body, "abc");
        break;
    }
    }
    return taggedCompressed("LOBD", body, kListLevel);
}

}  // namespace lobby
