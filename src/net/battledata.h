// A battle's outcome between host and clients.
#pragma once

#include "corvel/lowlevel/CvBytes.h"
#include "net/networking.h"

struct battleparams;

// The whole message: the identifier, then the body compressed.
void battledata_message(const battleparams& p, CvBytes& out);
// A received body without its identifier becomes the battle to play; false
// (logged) when it can't be inflated or fails the checks.
bool get_battledata(CvBytes* data);
