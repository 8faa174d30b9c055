// A short fingerprint of the world, over every field a rule reads: whose turn
// it is and the game's options, the playing players' cash, teams and armies,
// their units with their values and cargo, and each tile's type, owner, unit,
// fire and derrick age. What is only drawn (frames, pixel positions, the
// statistics) and what each machine holds for itself (controllers, path
// maps, leftovers in empty unit and cargo slots) is left out.
#pragma once

#include <cstdint>
#include <string>

// FNV-1a over the world's fields in a fixed order; the same world gives the
// same value in every process.
uint64_t world_digest();
// 16 lower-case hex digits.
std::string digest_text(uint64_t digest);

// Logs "World digest, turn N: <hex>", N counting the turns since the last reset.
void log_turn_digest();
// A new game counts its turns from 1 again.
void reset_turn_digests();
