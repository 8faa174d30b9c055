// One game of the lobby list in its wire form: players, seats, the map's size,
// its tile sets and numbers row by row, then the game's name, the map's name
// and the host's address, each behind a length byte.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "corvel/lowlevel/CvBytes.h"
#include "lobby/wire_reader.h"

namespace lobby {

constexpr uint8_t kMaxSeats = 4;
constexpr uint8_t kMaxMapSide = 50;
constexpr uint32_t kMaxShortText = 255;
// The longest wire form: four bytes, two tile tables, three full strings.
constexpr uint32_t kMaxWireSize = 4 + 2u * kMaxMapSide * kMaxMapSide + 3 * (1 + kMaxShortText);

// A length byte and the characters, cut to 255.
void appendShortText(CvBytes& out, const std::string& s);

struct WireGame {
    uint8_t players = 0;
    uint8_t maxplayers = 0;
    uint8_t mapw = 0;
    uint8_t maph = 0;
    std::vector<int8_t> sets;
    std::vector<int8_t> numbers;
    std::string name;
    std::string mapname;
    std::string address;

    // The game's own reader's checks: at most four players and seats, a map
    // side of 1 to 50, every table and string present.
    bool readFrom(WireReader& in);
    // The same, saying what did not hold.
    bool readFrom(WireReader& in, std::string& why);
    // Strings longer than a length byte can say are cut to 255.
    void appendTo(CvBytes& out) const;
};

}  // namespace lobby
