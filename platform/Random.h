#pragma once

#include <cstdint>
#include <functional>

namespace platform {

// The runtime's unseeded uniform generator: numbers in [0, 1), for cosmetic
// randomness that must never touch the game's seeded generator.
double mathRandom();
// Restarts the default generator from a seed: every later number repeats
// from run to run (reproducible headless runs).
void seedMathRandom(uint64_t seed);
// Replaces the source (tests pin it); an empty function restores the default.
void setMathRandomSource(std::function<double()> source);

}  // namespace platform
