#include "platform/sensors/Accelerometer.h"

#include <algorithm>
#include <cmath>

#include "platform/Clock.h"
#include "platform/NativeStage.h"
#include "platform/Timers.h"

namespace platform {

Accelerometer::Accelerometer(NativeStage* stage) : mStage(stage), mKeyboardTime(Clock::now()) {
    if (!mStage) return;
    mKeyDownToken = mStage->addEventListener(
        NativeEventType::KEY_DOWN, [this](const NativeEvent& e) { onKey(e.keyCode, true); });
    mKeyUpToken = mStage->addEventListener(
        NativeEventType::KEY_UP, [this](const NativeEvent& e) { onKey(e.keyCode, false); });
    mDeactivateToken =
        mStage->addEventListener(NativeEventType::DEACTIVATE, [this](const NativeEvent&) {
            rampKeyboard();
            mLeft = false;
            mRight = false;
        });
    mTiltToken = mStage->addEventListener(NativeEventType::TILT, [this](const NativeEvent& e) {
        mHasSensor = true;
        mSensorTilt = std::clamp(e.tilt, -1.0, 1.0);
    });
}

Accelerometer::~Accelerometer() {
    if (mTimer) clearInterval(mTimer);
    if (mStage) {
        mStage->removeEventListener(mKeyDownToken);
        mStage->removeEventListener(mKeyUpToken);
        mStage->removeEventListener(mDeactivateToken);
        mStage->removeEventListener(mTiltToken);
    }
}

void Accelerometer::setRequestedUpdateInterval(double milliseconds) {
    mInterval = std::max(1.0, milliseconds);
    restartTimer();
}

void Accelerometer::setOnUpdate(Listener listener) {
    mListener = std::move(listener);
    restartTimer();
}

void Accelerometer::setSource(Source source) {
    mSource = std::move(source);
}

void Accelerometer::restartTimer() {
    if (mTimer) clearInterval(mTimer);
    mTimer = mListener ? setInterval([this] { sample(); }, mInterval) : 0;
}

void Accelerometer::onKey(uint32_t keyCode, bool down) {
    // The ramp up to this moment ran with the keys as they were.
    rampKeyboard();
    if (keyCode == Keyboard::LEFT || keyCode == 'A') mLeft = down;
    if (keyCode == Keyboard::RIGHT || keyCode == 'D') mRight = down;
}

void Accelerometer::sample() {
    double x;
    if (mSource) {
        x = mSource();
    } else if (mHasSensor) {
        x = mSensorTilt;
    } else {
        rampKeyboard();
        x = mTilt;
    }
    AccelerometerEvent event;
    event.timestamp = Clock::now();
    event.accelerationX = x;
    // Gravity held in the x-z plane: lying flat, tilted only sideways.
    event.accelerationZ = -std::sqrt(std::max(0.0, 1.0 - x * x));
    deliver(event);
}

void Accelerometer::rampKeyboard() {
    // Towards the held side (or level) by the share of the ramp that the
    // clock says has passed: however often samples are taken or frames
    // drawn, and in fixed-step runs by the fixed clock, so replays repeat.
    const double now = Clock::now();
    const double elapsed = std::max(0.0, now - mKeyboardTime);
    mKeyboardTime = now;
    const double target = (mRight ? 1.0 : 0.0) - (mLeft ? 1.0 : 0.0);
    const double step = elapsed / RAMP_MILLISECONDS;
    mTilt = mTilt < target ? std::min(target, mTilt + step) : std::max(target, mTilt - step);
}

void Accelerometer::deliver(const AccelerometerEvent& event) {
    if (mListener) mListener(event);
}

}  // namespace platform
