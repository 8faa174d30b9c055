// A battle's outcome between host and clients; its layout is in netcodec.
#pragma once

#include <cstdint>
#include <vector>

#include "corvel/lowlevel/CvBytes.h"
#include "net/networking.h"

struct battleparams;

// The whole message: the identifier, then the body compressed.
void battledata_message(const battleparams& p, CvBytes& out);
// The plain body's bytes.
std::vector<uint8_t> battledata_body(const battleparams& p);
// A received body without its identifier becomes the battle to play; false
// (logged) when it can't be inflated or fails the checks.
bool get_battledata(CvBytes* data);
// A plain body becomes netparams, and the game's attacker and defender the
// units on its two tiles. A bad body is logged and changes nothing.
bool take_battledata(const std::vector<uint8_t>& body);
