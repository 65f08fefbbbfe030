#pragma once

#include <cstdint>
#include <functional>

namespace platform {

class NativeStage;

// One accelerometer sample: the acceleration along the device's axes in g
// (x to the right, y up the screen, z out of it) and the clock's
// milliseconds when it was taken.
struct AccelerometerEvent {
    static constexpr const char* UPDATE = "update";
    double timestamp = 0.0;
    double accelerationX = 0.0;
    double accelerationY = 0.0;
    double accelerationZ = 0.0;
};

// The device's tilt sensor. A desktop has none, so the keyboard stands in:
// the left and right arrow keys (and A and D) tilt the "device" sideways.
// Holding a key ramps the tilt smoothly towards that side (full tilt after
// RAMP_MILLISECONDS), releasing it ramps back to level at the same pace, and
// both keys together cancel out; a short tap gives a small tilt. The ramp
// follows the platform's clock (Clock::now, the fixed clock of fixed-step
// runs), not the number of samples, and a key pressed and released between
// two samples still counts for as long as it was held.
//
// Samples are taken every requested interval by a platform timer and
// delivered as "update" on the main thread (from runDueTimers, like every
// other timer); keys are read from the stage's "keyDown"/"keyUp" events,
// and a "deactivate" releases them (the key-up may never come). A tilt
// sensor that posts "tilt" events to the stage replaces the keyboard from its
// first reading on (input scripts of headless runs do). Tests replace both
// with a scripted source (TiltScript) or deliver samples themselves.
class Accelerometer {
public:
    using Listener = std::function<void(const AccelerometerEvent&)>;
    // Gives the next sample's x acceleration (the sideways tilt, -1..1).
    using Source = std::function<double()>;

    static constexpr double DEFAULT_INTERVAL = 100.0;
    static constexpr double RAMP_MILLISECONDS = 400.0;

    // The keyboard stands in wherever there is no sensor.
    static bool isSupported() { return true; }

    // Listens to the stage's keys; null: no keyboard (a source or deliver()
    // feeds it). The stage must outlive the accelerometer.
    explicit Accelerometer(NativeStage* stage);
    ~Accelerometer();
    Accelerometer(const Accelerometer&) = delete;
    Accelerometer& operator=(const Accelerometer&) = delete;

    // The sampling interval in milliseconds (at least 1).
    void setRequestedUpdateInterval(double milliseconds);
    double requestedUpdateInterval() const { return mInterval; }
    // The "update" handler; sampling runs while one is set (empty removes it).
    void setOnUpdate(Listener listener);
    // Replaces the keyboard as the source of samples; empty restores it.
    void setSource(Source source);
    // Delivers a sample now, as a sensor would.
    void deliver(const AccelerometerEvent& event);
    // The keyboard's current tilt, -1 (left) .. 1 (right).
    double keyboardTilt() const { return mTilt; }

private:
    void restartTimer();
    void sample();
    void onKey(uint32_t keyCode, bool down);
    // Moves the keyboard's tilt along its ramp up to the clock's now.
    void rampKeyboard();

    NativeStage* mStage;
    int mKeyDownToken = 0;
    int mKeyUpToken = 0;
    int mDeactivateToken = 0;
    int mTiltToken = 0;
    bool mHasSensor = false;
    double mSensorTilt = 0.0;
    bool mLeft = false;
    bool mRight = false;
    double mTilt = 0.0;
    double mKeyboardTime = 0.0;  // the clock's time mTilt was ramped to
    double mInterval = DEFAULT_INTERVAL;
    uint32_t mTimer = 0;
    Listener mListener;
    Source mSource;
};

}  // namespace platform
