#pragma once

#include <functional>

namespace platform {

// The runtime's unseeded uniform generator: numbers in [0, 1), for cosmetic
// randomness that must never touch the game's seeded generator.
double mathRandom();
// Replaces the source (tests pin it); an empty function restores the default.
void setMathRandomSource(std::function<double()> source);

}  // namespace platform
