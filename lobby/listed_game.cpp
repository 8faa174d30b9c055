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
    if (!in.u8(players) || !in.u8(maxplayers) || !in.u8(mapw) || !in.u8(maph)) return false;
    if (players > kMaxSeats || maxplayers > kMaxSeats) return false;
    if (mapw < 1 || mapw > kMaxMapSide || maph < 1 || maph > kMaxMapSide) return false;
    const uint32_t tiles = static_cast<uint32_t>(mapw) * maph;
    if (!in.bytes(tiles, sets) || !in.bytes(tiles, numbers)) return false;
    return in.shortText(name) && in.shortText(mapname) && in.shortText(address);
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
