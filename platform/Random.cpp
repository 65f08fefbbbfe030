#include "platform/Random.h"

#include <random>

namespace platform {

namespace {

std::function<double()>& source() {
    static std::function<double()> replaced;
    return replaced;
}

}  // namespace

double mathRandom() {
    if (const auto& replaced = source()) return replaced();
    static std::mt19937_64 engine{std::random_device{}()};
    static std::uniform_real_distribution<double> uniform(0.0, 1.0);
    return uniform(engine);
}

void setMathRandomSource(std::function<double()> s) {
    source() = std::move(s);
}

}  // namespace platform
