// The game's one source of random numbers, so that runs can be repeated.
#pragma once

#include <vector>

constexpr int QV_RAND_MAX = 0x7fffffff;

void qv_srand(unsigned seed);
int qv_rand();  // 0 .. QV_RAND_MAX

// Tests: the next draws return these values in order, then the generator
// takes over again. An empty list drops what is left of a script.
void qv_script_rand(const std::vector<int>& values);
