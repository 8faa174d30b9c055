// The game-over statistics that a host sends its clients, so that every
// machine shows the same figures.
#pragma once

#include "corvel/lowlevel/CvBytes.h"

// The whole message: its identifier, then the five figures of each of the
// four players compressed.
void stats_message(CvBytes& out);
// A received message with its identifier: the players' figures are replaced
// only when it inflates to all twenty of them; false (logged) otherwise.
bool get_stats(CvBytes& data);
