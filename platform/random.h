// The game's one source of random numbers, so that runs can be repeated.
#pragma once

constexpr int QV_RAND_MAX = 0x7fffffff;

void qv_srand(unsigned seed);
int qv_rand();  // 0 .. QV_RAND_MAX
