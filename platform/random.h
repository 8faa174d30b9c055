// The game's random numbers, so that runs can be repeated. The rules and the
// computer player draw from one seedable source; drawing has a source of its
// own, so how many frames were shown never changes what the rules decide.
#pragma once

#include <vector>

constexpr int QV_RAND_MAX = 0x7fffffff;

// The game's source: fire, damage spread, the computer player's ties.
void qv_srand(unsigned seed);
int qv_rand();  // 0 .. QV_RAND_MAX

// Tests: the next draws of qv_rand return these values in order, then the
// generator takes over again. An empty list drops what is left of a script.
void qv_script_rand(const std::vector<int>& values);

// Looks only: particles, shots, jitter, glow. Never the rules.
void qv_look_srand(unsigned seed);
int qv_look_rand();  // 0 .. QV_RAND_MAX
