/*
 * Two Mersenne Twister engines, each made on first use with seed 1, repeat their draws on every
 * run unless seeded otherwise; qv_rand uses up the scripted values before it touches its engine.
 */
#include "platform/random.h"

#include <deque>
#include <random>

namespace {
std::mt19937& engine() {
    static std::mt19937 e(1u);
    return e;
}
std::deque<int>& scripted() {
    static std::deque<int> s;
    return s;
}
std::mt19937& looks() {
    static std::mt19937 e(1u);
    return e;
}
}  // namespace

void qv_srand(unsigned seed) { engine().seed(seed); }

int qv_rand() {
    if (!scripted().empty()) {
        const int v = scripted().front();
        scripted().pop_front();
        return v;
    }
    // Dropping the top bit keeps the int from being negative.
    return int(engine()() & 0x7fffffffu);
}

void qv_script_rand(const std::vector<int>& values) { scripted().assign(values.begin(), values.end()); }

void qv_look_srand(unsigned seed) { looks().seed(seed); }
int qv_look_rand() { return int(looks()() & 0x7fffffffu); }
