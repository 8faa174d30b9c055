#include "lobby/listed_game.h"

namespace lobby {

void appendShortText(CvBytes& out, const std::string& s) {
    const std::string cut = s.substr(0, kMaxShortText);
    out.appendByte(static_cast<uint8_t>(cut.size()));
    out.appendString(cut);
}

namespace {

void appendTiles(CvBytes& out, const std::vector<int8_t>& tiles) {
    out.appendBytes(reinterpret_cast<const uint8_t*>(tiles.data()), static_cast<uint32_t>(tiles.size()));
}

}  // namespace

bool WireGame::readFrom(WireReader& in) {
    std::string why;
    return readFrom(in, why);
}

bool WireGame::readFrom(WireReader& in, std::string& why) {
    if (!in.u8(players) || !in.u8(maxplayers) || !in.u8(mapw) || !in.u8(maph)) {
        why = "shorter than its sizes";
    } else if (players > kMaxSeats) {
        why = std::to_string(players) + " players, at most 4";
    } else if (maxplayers > kMaxSeats) {
        why = std::to_string(maxplayers) + " seats, at most 4";
    } else if (mapw < 1 || mapw > kMaxMapSide || maph < 1 || maph > kMaxMapSide) {
        why = "a map of " + std::to_string(mapw) + " x " + std::to_string(maph) + " tiles, 1 to 50 a side";
    } else if (!in.bytes(static_cast<uint32_t>(mapw) * maph, sets) ||
               !in.bytes(static_cast<uint32_t>(mapw) * maph, numbers)) {
        why = "its tiles stop short";
    } else if (!in.shortText(name) || !in.shortText(mapname) || !in.shortText(address)) {
        why = "its names stop short";
    } else {
        return true;
    }
    return false;
}

void WireGame::appendTo(CvBytes& out) const {
    out.appendByte(players);
    out.appendByte(maxplayers);
    out.appendByte(mapw);
    out.appendByte(maph);
    appendTiles(out, sets);
    appendTiles(out, numbers);
    appendShortText(out, name);
    appendShortText(out, mapname);
    appendShortText(out, address);
}

}  // namespace lobby
