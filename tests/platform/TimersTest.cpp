/*
 * Checks the main-loop timers against the manual clock. setTimeout and setInterval queue
 * callbacks, and runDueTimers runs the ones due by Clock time and returns how many it ran. The
 * fixture puts the manual clock at 1000 ms and clears every timer before and after each test,
 * because timers and the clock mode outlive a single test.
 */
#include "platform/Timers.h"

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Clock.h"

using namespace platform;

class TimersTest : public ::testing::Test {
protected:
    void SetUp() override {
        Clock::resetManual(1000.0);
        clearAllTimers();
    }
    void TearDown() override {
        clearAllTimers();
        Clock::setManual(false);
    }
};

TEST_F(TimersTest, ManualClockDrivesGetTimer) {
    EXPECT_EQ(getTimer(), 1000);
    Clock::advance(16.7);
    // 1016.7 ms is truncated to 1016, not rounded.
    EXPECT_EQ(getTimer(), 1016);  // truncated
}

TEST_F(TimersTest, TimeoutsFireOnceInDueOrder) {
    std::vector<int> order;
    setTimeout([&] { order.push_back(2); }, 20);
    setTimeout([&] { order.push_back(1); }, 10);
    // Cleared before it is due, so it never runs and is gone from the pending count.
    const uint32_t cleared = setTimeout([&] { order.push_back(3); }, 5);
    clearTimeout(cleared);

    EXPECT_EQ(runDueTimers(), 0);
    Clock::advance(25);
    // Both are due by 25 ms and run in due order (10 then 20), not in the order they were added.
    EXPECT_EQ(runDueTimers(), 2);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    Clock::advance(100);
    EXPECT_EQ(runDueTimers(), 0);
    EXPECT_EQ(pendingTimerCount(), 0u);
}

TEST_F(TimersTest, IntervalsRepeatUntilCleared) {
    int ticks = 0;
    const uint32_t id = setInterval([&] { ++ticks; }, 10);
    for (int i = 0; i < 3; ++i) {
        Clock::advance(10);
        runDueTimers();
    }
    EXPECT_EQ(ticks, 3);
    clearInterval(id);
    Clock::advance(10);
    runDueTimers();
    EXPECT_EQ(ticks, 3);
}

TEST_F(TimersTest, TimerAddedByCallbackWaitsForNextPass) {
    int inner = 0;
    std::function<void()> again = [&] {
        ++inner;
        // A timer added during a pass waits for the next pass even with a zero delay. That is why
        // each call returns 1 rather than looping forever.
        setTimeout(again, 0);
    };
    setTimeout(again, 0);
    EXPECT_EQ(runDueTimers(), 1);
    EXPECT_EQ(runDueTimers(), 1);
    EXPECT_EQ(inner, 2);
}

TEST_F(TimersTest, CallbackMayClearALaterTimer) {
    int fired = 0;
    uint32_t second = 0;
    // Both timers are due in the same pass at 5 ms. The first, due at 1 ms, clears the second
    // before it can run.
    setTimeout([&] { clearTimeout(second); }, 1);
    second = setTimeout([&] { ++fired; }, 2);
    Clock::advance(5);
    runDueTimers();
    EXPECT_EQ(fired, 0);
}

TEST_F(TimersTest, ACallbackOwningATimerClearsItWhenItGoes) {
    // Like a loader whose pending completion owns it, and which clears its
    // other timer when it is destroyed.
    struct Owner {
        uint32_t other = 0;
        int* fired = nullptr;
        ~Owner() { clearTimeout(other); }
    };
    int fired = 0;
    auto owner = std::make_shared<Owner>();
    owner->fired = &fired;
    owner->other = setTimeout([&fired] { ++fired; }, 5);
    const uint32_t first = setTimeout([owner] { ++*owner->fired; }, 5);
    owner.reset();
    // Dropping the callback releases the last reference to the owner. Its destructor then calls
    // clearTimeout on the other timer from within this clearTimeout, and both timers end up gone.
    clearTimeout(first);  // destroys the owner, which clears the other timer
    Clock::advance(10);
    EXPECT_EQ(runDueTimers(), 0);
    EXPECT_EQ(fired, 0);
}
