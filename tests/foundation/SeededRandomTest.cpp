/*
 * Pins SeededRandom's output from seed 1 and the seeds that stall it. It also covers reseeding
 * versus reset, which calls advance the state, the range of each kind of draw, and that instance()
 * returns one shared generator.
 */
#include <gtest/gtest.h>

#include "foundation/utils/SeededRandom.h"

using tornhelm::utils::SeededRandom;

TEST(SeededRandomTest, SequenceOfSeedOne) {
    SeededRandom r(1);
    // One draw moves the state from 1 to 16807; currentSeed reports that state, not the starting
    // seed.
    EXPECT_EQ(r.random(), 7.826602259425612e-06);
    EXPECT_EQ(r.currentSeed(), 16807u);

    r.setSeed(1);
    int ints[5];
    for (int& i : ints) i = r.integer(0, 10);
    EXPECT_EQ(std::vector<int>(ints, ints + 5), (std::vector<int>{0, 1, 7, 4, 5}));

    r.setSeed(1);
    for (int& i : ints) i = r.integer(-1, 2);
    EXPECT_EQ(std::vector<int>(ints, ints + 5), (std::vector<int>{-1, -1, 1, 0, 0}));
}

TEST(SeededRandomTest, SeedZeroIsDegenerate) {
    // Both seeds leave the state at 0, so every draw repeats the same tiny value, integer gives
    // the low bound and boolean is true.
    for (uint32_t seed : {0u, 2147483647u}) {
        SeededRandom r(seed);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(r.random(), 2.33e-10);
            EXPECT_EQ(r.integer(0, 10), 0);
            EXPECT_TRUE(r.boolean());
        }
        EXPECT_EQ(r.currentSeed(), 0u);
    }
}

TEST(SeededRandomTest, ReseedRepeatsAndResetDoesNotRewind) {
    SeededRandom r;
    r.setSeed(12345);
    const double first = r.random();
    const double second = r.random();
    r.setSeed(12345);
    EXPECT_EQ(r.random(), first);
    // reset makes the current state the new seed instead of rewinding, so the next draw is the
    // second value, not the first.
    r.reset();
    EXPECT_EQ(r.seed(), r.currentSeed());
    EXPECT_EQ(r.random(), second);
}

TEST(SeededRandomTest, EveryDrawIsOneStepAndReadsAreFree) {
    SeededRandom reference(7);
    // Reading seed and currentSeed costs nothing. Each of the five draws below advances the state
    // once, matching the reference's five random calls.
    SeededRandom r(7);
    (void)r.seed();
    (void)r.currentSeed();
    (void)r.floatValue(2, 5);
    (void)r.integer(5);
    (void)r.boolean();
    (void)r.sign();
    (void)r.bit();
    for (int i = 0; i < 5; ++i) reference.random();
    EXPECT_EQ(r.currentSeed(), reference.currentSeed());
}

TEST(SeededRandomTest, Ranges) {
    SeededRandom r(99);
    for (int i = 0; i < 1000; ++i) {
        const double f = r.floatValue(5);
        EXPECT_TRUE(f > 0 && f < 5);
        const double g = r.floatValue(2, 5);
        EXPECT_TRUE(g > 2 && g < 5);
        const int n = r.integer(5);
        EXPECT_TRUE(n >= 0 && n <= 4);
        EXPECT_FALSE(r.boolean(0));
        const int s = r.sign();
        EXPECT_TRUE(s == 1 || s == -1);
    }
}

TEST(SeededRandomTest, SharedInstanceIsOne) {
    SeededRandom& shared = SeededRandom::instance();
    EXPECT_EQ(&shared, &SeededRandom::instance());
    shared.setSeed(1);
    // Seed 1 gives 0 first, as in SequenceOfSeedOne. The instance is shared, so this leaves its
    // state changed for later tests.
    EXPECT_EQ(shared.integer(0, 10), 0);
}
