/*
 * Tests the Accelerometer, which samples a tilt on a timer at the requested interval and hands
 * each AccelerometerEvent to its update handler; with no handler it takes no samples. By default
 * the tilt comes from keys posted to a NativeStage and pumped. It ramps towards the held side over
 * RAMP_MILLISECONDS of clock time. A script source or TILT events from the stage replace the
 * keyboard. The fixture steps the manual clock one millisecond at a time and runs due timers at
 * each step, so samples land on exact millisecond timestamps.
 */
#include "platform/sensors/Accelerometer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/Clock.h"
#include "platform/NativeStage.h"
#include "platform/Timers.h"
#include "platform/sensors/TiltScript.h"

namespace {

class AccelerometerTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::clearAllTimers();
        platform::Clock::setManual(true);
        platform::Clock::resetManual();
        // At 33 ms, 330 ms of running gives samples at 33, 66, … 330: ten in all.
        mAccelerometer.setRequestedUpdateInterval(33);
        mAccelerometer.setOnUpdate(
            [this](const platform::AccelerometerEvent& e) { samples.push_back(e); });
    }
    void TearDown() override {
        platform::clearAllTimers();
        platform::Clock::setManual(false);
    }
    // Posts and pumps at once, so the key counts from the current clock time.
    void key(const char* type, uint32_t code) {
        platform::NativeEvent event;
        event.type = type;
        event.keyCode = code;
        mStage.post(event);
        mStage.pumpEvents();
    }
    // Runs the main loop's timers for that many milliseconds, 1 ms at a time.
    void run(int milliseconds) {
        for (int i = 0; i < milliseconds; ++i) {
            platform::Clock::advance(1);
            platform::runDueTimers();
        }
    }
    double lastX() const { return samples.back().accelerationX; }

    platform::NativeStage mStage;  // never opened: the queue alone
    platform::Accelerometer mAccelerometer{&mStage};
    std::vector<platform::AccelerometerEvent> samples;
};

TEST_F(AccelerometerTest, SamplesArriveAtTheRequestedInterval) {
    run(330);
    ASSERT_EQ(samples.size(), 10u);
    EXPECT_EQ(samples[0].timestamp, 33.0);
    EXPECT_EQ(samples[9].timestamp, 330.0);
    EXPECT_EQ(lastX(), 0.0);
    // The readings here and below match z = -sqrt(1 - x²): -1 when level, 0 at full tilt, -0.8 at
    // x = -0.6.
    EXPECT_EQ(samples.back().accelerationZ, -1.0) << "level: gravity straight through";
    mAccelerometer.setOnUpdate(nullptr);
    run(100);
    EXPECT_EQ(samples.size(), 10u) << "no handler, no sampling";
}

TEST_F(AccelerometerTest, ArrowKeysAndADRampTheTiltSmoothly) {
    key(platform::NativeEventType::KEY_DOWN, platform::Keyboard::RIGHT);
    run(33);
    // After 33 ms held, x is 33/400, which puts full tilt at 400 ms.
    EXPECT_NEAR(lastX(), 33.0 / 400.0, 1e-12);
    run(33 * 5);
    // Six intervals, 198 ms, gives 6 × 33/400 = 0.495.
    EXPECT_NEAR(lastX(), 6 * 33.0 / 400.0, 1e-12);
    run(33 * 10);
    // At 528 ms held, the ramp has been capped at 1.
    EXPECT_EQ(lastX(), 1.0) << "full tilt after 400 ms";
    EXPECT_NEAR(samples.back().accelerationZ, 0.0, 1e-12);
    // Both sides held cancel out: back towards level.
    key(platform::NativeEventType::KEY_DOWN, 'A');
    run(33);
    // With both sides held the target is level, so the tilt falls at the same rate: 1 − 33/400.
    EXPECT_NEAR(lastX(), 1.0 - 33.0 / 400.0, 1e-12);
    key(platform::NativeEventType::KEY_UP, platform::Keyboard::RIGHT);
    // Only A is left, which tilts left; 990 ms is enough to go from near 1 to -1.
    run(33 * 30);
    EXPECT_EQ(lastX(), -1.0);
    // Losing focus releases the keys.
    key(platform::NativeEventType::DEACTIVATE, 0);
    run(33 * 30);
    EXPECT_EQ(lastX(), 0.0);
    key(platform::NativeEventType::KEY_DOWN, 'D');
    run(33);
    EXPECT_GT(lastX(), 0.0);
    key(platform::NativeEventType::KEY_UP, 'D');
    key(platform::NativeEventType::KEY_DOWN, platform::Keyboard::LEFT);
    run(33 * 2);
    EXPECT_LT(lastX(), 0.0);
}

TEST_F(AccelerometerTest, AHeldKeyRampsUpAndBackDownAndATapStaysSmall) {
    const double ramp = platform::Accelerometer::RAMP_MILLISECONDS;
    key(platform::NativeEventType::KEY_DOWN, 'D');
    run(600);
    key(platform::NativeEventType::KEY_UP, 'D');
    run(600);
    // Held for 600 ms from 0, released, then 600 ms more: samples every 33 ms.
    double previous = 0.0;
    for (const auto& sample : samples) {
        const double t = sample.timestamp, x = sample.accelerationX;
        if (t <= 600) {
            EXPECT_GE(x, previous) << "rising at " << t;
            // While held, x is t/ramp, capped at 1. With a 400 ms ramp it reaches 1 at 400 ms,
            // before the release at 600.
            EXPECT_NEAR(x, std::min(1.0, t / ramp), 1e-9) << t;
        } else {
            EXPECT_LE(x, previous) << "falling at " << t;
            EXPECT_LT(x, 1.0) << t;
            // After the release it falls from 1 at the same rate: 1 − (t − 600)/ramp, floored at
            // 0.
            EXPECT_NEAR(x, std::max(0.0, 1.0 - (t - 600) / ramp), 1e-9) << t;
        }
        previous = x;
    }
    EXPECT_EQ(lastX(), 0.0) << "level again";

    // A 100 ms tap on the other side: a quarter of full tilt at most, and
    // back to level after as long again.
    samples.clear();
    key(platform::NativeEventType::KEY_DOWN, platform::Keyboard::LEFT);
    run(100);
    key(platform::NativeEventType::KEY_UP, platform::Keyboard::LEFT);
    run(300);
    double deepest = 0.0;
    for (const auto& sample : samples) deepest = std::min(deepest, sample.accelerationX);
    EXPECT_LT(deepest, 0.0);
    // 100 ms held reaches at most 100/ramp, 0.25 of full tilt with a 400 ms ramp.
    EXPECT_GE(deepest, -100 / ramp - 1e-9);
    EXPECT_EQ(lastX(), 0.0);
}

TEST_F(AccelerometerTest, TheRampFollowsTheClockNotTheSampleCount) {
    // However often it is sampled, 200 ms of a held key is half the ramp.
    for (const double interval : {10.0, 33.0, 100.0, 200.0}) {
        platform::Accelerometer accelerometer(&mStage);
        accelerometer.setRequestedUpdateInterval(interval);
        double x = 0.0;
        accelerometer.setOnUpdate(
            [&](const platform::AccelerometerEvent& e) { x = e.accelerationX; });
        key(platform::NativeEventType::KEY_DOWN, 'D');
        run(200);
        key(platform::NativeEventType::KEY_UP, 'D');
        // Whatever the interval, 200 ms held is 200/400 = 0.5, because the ramp is measured by
        // clock time.
        EXPECT_NEAR(accelerometer.keyboardTilt(), 0.5, 1e-9) << interval;
        // The last sample was taken at most one interval before the release.
        EXPECT_GE(x, 0.5 - interval / platform::Accelerometer::RAMP_MILLISECONDS - 1e-9);
        run(400);
        // 0.5 falls back to 0 in 200 ms, well within the 400 ms run.
        EXPECT_EQ(x, 0.0) << interval;
    }
    // A tap between two samples still counts for as long as it was held.
    mAccelerometer.setRequestedUpdateInterval(100);
    samples.clear();
    run(10);
    key(platform::NativeEventType::KEY_DOWN, 'D');
    run(60);
    key(platform::NativeEventType::KEY_UP, 'D');
    run(30);
    ASSERT_EQ(samples.size(), 1u);
    EXPECT_NEAR(lastX(), (60 - 30) / platform::Accelerometer::RAMP_MILLISECONDS, 1e-9);
}

TEST_F(AccelerometerTest, AScriptReplacesTheKeyboardAndHoldsItsLastTilt) {
    platform::TiltScript script({0.25, -0.5});
    // The script feeds its values in order and then repeats its last one; the held RIGHT key is
    // ignored.
    mAccelerometer.setSource(script.source());
    key(platform::NativeEventType::KEY_DOWN, platform::Keyboard::RIGHT);
    run(33 * 4);
    ASSERT_EQ(samples.size(), 4u);
    EXPECT_EQ(samples[0].accelerationX, 0.25);
    EXPECT_EQ(samples[1].accelerationX, -0.5);
    EXPECT_EQ(samples[3].accelerationX, -0.5);
    // Samples taken after the script runs out still count as given.
    EXPECT_EQ(script.samplesGiven(), 4u);
    // An empty script gives a level 0.
    EXPECT_EQ(platform::TiltScript({}).next(), 0.0);
}

}  // namespace

namespace {

TEST_F(AccelerometerTest, TiltReadingsFromTheStageReplaceTheKeyboard) {
    key(platform::NativeEventType::KEY_DOWN, platform::Keyboard::RIGHT);
    run(33);
    EXPECT_GT(lastX(), 0.0);
    platform::NativeEvent tilt;
    tilt.type = platform::NativeEventType::TILT;
    // A stage tilt reading replaces the keyboard and is held until the next reading.
    tilt.tilt = -0.6;
    mStage.post(tilt);
    mStage.pumpEvents();
    run(33 * 3);
    EXPECT_EQ(lastX(), -0.6) << "the sensor's reading, held until the next one";
    EXPECT_NEAR(samples.back().accelerationZ, -0.8, 1e-12);
    // Readings past full tilt are clamped to 1.
    tilt.tilt = 3.0;
    mStage.post(tilt);
    mStage.pumpEvents();
    run(33);
    EXPECT_EQ(lastX(), 1.0) << "a reading beyond full tilt is full tilt";
}

}  // namespace
