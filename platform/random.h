// The game's sources of random numbers, so that runs can be repeated.
#pragma once

constexpr int QV_RAND_MAX = 0x7fffffff;

// Looks only: particles, shots, jitter.
void qv_srand(unsigned seed);
int qv_rand();  // 0 .. QV_RAND_MAX

// What the rules decide with (damage spread, fire). Drawing never draws from
// it, so how many frames were shown cannot change an outcome.
void qv_rule_srand(unsigned seed);
int qv_rule_rand();  // 0 .. QV_RAND_MAX
