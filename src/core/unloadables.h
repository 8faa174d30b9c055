// Unloading cargo and teleporting.
#pragma once

// The health a unit shows: whole points, rounded half up, and never 0 while alive.
int rounded_health(float h);
