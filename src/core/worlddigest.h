// A short fingerprint of the world, over what the debug dumps show: the
// playing players and their units with cargo, the unit map and the owner map.
// Machines of one network game that agree on it agree on those dumps, but for
// the leftovers in empty unit slots and cargo slots, which no rule reads.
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
