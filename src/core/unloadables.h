// Unloading cargo and teleporting.
#pragma once

// The health a unit shows: whole points, rounded half up, and never 0 while alive.
int rounded_health(float h);

// The slot of the first existing unit of plyr on (tx, ty) other than slot
// ignore_n; -1 when there is none.
int unit_here_thorough(int plyr, int tx, int ty, int ignore_n);
