// The lobby's messages: a four-letter tag, then the body. The list of games
// and players ("LOBD") and a host's game ("GUPD") travel zlib-compressed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "corvel/lowlevel/CvBytes.h"

namespace lobby {

constexpr const char* kGameVersion = "1.1.00";
constexpr int kDefaultPort = 41135;
// The port a hosting game takes its players on.
constexpr int kGamePort = 41136;

// Cuts the tag off the front; false when the message is shorter than a tag.
bool takeTag(CvBytes& message, std::string& tag);
CvBytes tagged(const char* tag, const std::string& body = "");
// The tag in plain, the body compressed (the game compresses at level 9).
CvBytes taggedCompressed(const char* tag, CvBytes body, int level = 9);

// One game a client says it holds, by name and the CRC-32 of its wire form.
struct HeldGame {
    std::string name;
    uint32_t crc = 0;
};

// The body of "QLOB": empty, or a count and that many held games, nothing
// after them.
bool readHeldGames(const CvBytes& body, std::vector<HeldGame>& out);
CvBytes heldGamesBody(const std::vector<HeldGame>& held);

// A listed game as the lobby sends it: its wire form and that form's CRC.
struct ListedRef {
    const std::string* name;
    const CvBytes* wire;
    uint32_t crc;
};

// The whole "LOBD" message. A game the client holds with the same CRC goes as
// a keep marker, any other in full. Full entries that would not fit in one
// message are left out for this answer; the client gets them as it asks
// again, holding the others.
CvBytes lobbyAnswer(const std::vector<ListedRef>& games, const std::vector<HeldGame>& held,
                    const std::vector<std::string>& players);

// The test mode's broken "LOBD" answers, one per variant (0 .. kBadAnswers-1):
// not a zlib stream; three rejected entries before the real list; an entry
// whose tiles stop short; a keep marker longer than the message; a player
// count far beyond the one name that follows.
constexpr int kBadAnswers = 5;
CvBytes badLobbyAnswer(int variant, const std::vector<ListedRef>& games, const std::vector<std::string>& players);

}  // namespace lobby
