/*
 * Serves mathRandom from a replaceable function when one is set, and otherwise from a process-wide
 * 64-bit Mersenne Twister seeded once from std::random_device; seedMathRandom reseeds that engine,
 * which a set source bypasses.
 */
#include "platform/Random.h"

#include <random>

namespace platform {

namespace {

std::function<double()>& source() {
    static std::function<double()> replaced;
    return replaced;
}

std::mt19937_64& generator() {
    static std::mt19937_64 engine{std::random_device{}()};
    return engine;
}

}  // namespace

double mathRandom() {
    if (const auto& replaced = source()) return replaced();
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    return uniform(generator());
}

void seedMathRandom(uint64_t seed) {
    generator().seed(seed);
}

void setMathRandomSource(std::function<double()> s) {
    source() = std::move(s);
}

}  // namespace platform
