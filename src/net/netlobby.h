// The lobby server's messages: four-letter tags, the list of games and
// players, and the host's listing of its game.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "corvel/lowlevel/CvBytes.h"

void addID(CvBytes& bytes, const char* tag);
void prependID(CvBytes& bytes, const char* tag);
// Removes and returns the tag; "AAAA" (bytes left) when shorter than four.
std::string getID(CvBytes& bytes);

// The host sends its game to the lobby server ("GUPD").
void send_lobbydata(std::string mapname);
