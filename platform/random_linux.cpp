#include "platform/random.h"

#include <random>

namespace {
std::mt19937& looks() {
    static std::mt19937 e(1u);
    return e;
}
std::mt19937& rules() {
    static std::mt19937 e(1u);
    return e;
}
}  // namespace

void qv_srand(unsigned seed) { looks().seed(seed); }
int qv_rand() { return int(looks()() & 0x7fffffffu); }

void qv_rule_srand(unsigned seed) { rules().seed(seed); }
int qv_rule_rand() { return int(rules()() & 0x7fffffffu); }
