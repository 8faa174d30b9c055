#include "platform/random.h"

#include <random>

namespace {
std::mt19937& engine() {
    static std::mt19937 e(1u);
    return e;
}
}  // namespace

void qv_srand(unsigned seed) { engine().seed(seed); }
int qv_rand() { return int(engine()() & 0x7fffffffu); }
