/*
 * Moves the camera, which is itself a 2D vector, one frame at a time. update builds the wished-for
 * position in a scratch vector from the target, limits the step to maxSpeed, and then adds a shake
 * offset that fades as the shake timer runs down. shake arms that timer, and the easeTo calls
 * blend the position directly. All cameras draw their shake numbers from one shared function,
 * which setShakeRandom can swap.
 */
#include "foundation/core/Camera.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "platform/Random.h"

namespace kel::core {

namespace {

// A function-local static, so every camera shares one source that is built on first use.
std::function<double()>& shakeRandom() {
    // The runtime's generator: a seeded run shakes the same way every time.
    static std::function<double()> random = platform::mathRandom;
    return random;
}

}  // namespace

void Camera::setShakeRandom(std::function<double()> random) {
    // An empty function puts the default generator back.
    if (random)
        shakeRandom() = std::move(random);
    else
        shakeRandom() = platform::mathRandom;
}

void Camera::easeToXY(double x, double y, double factor) {
    // This is a linear blend: with mX 0, x 100 and factor 0.25, mX becomes 25.
    mX = (1.0 - factor) * mX + x * factor;
    mY = (1.0 - factor) * mY + y * factor;
}

void Camera::shake(int32_t duration, double shakeX, double shakeY) {
    mShakeDuration = duration;
    mShakeTimer = duration;
    mShakeX = shakeX;
    mShakeY = shakeY;
}

void Camera::update(int32_t deltaTime) {
    mTempPosition.setTo(*this);
    if (mTarget) {
        if (mLag > 0.0) {
            // The exponent is 1 for a frame of about 16.7 ms. For lag 0.9 and deltaTime 16, f is
            // about 0.904, so the camera closes about 10% of the gap. The cap of 2.5 makes a 100
            // ms frame keep 0.768 instead of jumping further.
            const double f = std::pow(mLag, std::min(deltaTime * 0.06, 2.5));
            mTempPosition.lerp(*mTarget, 1.0 - f);
        } else {
            // This is the dead zone: the camera moves only until the target sits on the box edge.
            // With fx 50, camera x 0 and target 80, x becomes 30.
            const double fx = mFocusBox.x();
            const double fy = mFocusBox.y();
            if (mTempPosition.x() < mTarget->x() - fx)
                mTempPosition.setX(mTarget->x() - fx);
            else if (mTempPosition.x() > mTarget->x() + fx)
                mTempPosition.setX(mTarget->x() + fx);
            if (mTempPosition.y() < mTarget->y() - fy)
                mTempPosition.setY(mTarget->y() - fy);
            else if (mTempPosition.y() > mTarget->y() + fy)
                mTempPosition.setY(mTarget->y() + fy);
        }
    }
    // Squared lengths are compared so no root is taken here. A step that is too long is cut to
    // maxSpeed along the same direction.
    if (mMaxSpeed > 0.0 && distanceSquared(mTempPosition) > mMaxSpeed * mMaxSpeed) {
        mTempPosition.subtract(*this);
        mTempPosition.normalize();
        mTempPosition.multiply(mMaxSpeed);
        add(mTempPosition);
    } else {
        setTo(mTempPosition);
    }
    // The shake goes onto the position itself, so the next update starts from the shaken point.
    if (mShakeTimer >= 1) {
        // The timer is clamped at 0, so the last frame gets k = 0. With shakeX 20 and k 0.5, the
        // offset lies in [-5, 5).
        mShakeTimer = std::max(0, mShakeTimer - deltaTime);
        const double k = static_cast<double>(mShakeTimer) / mShakeDuration;
        const double r1 = shakeRandom()();
        const double r2 = shakeRandom()();
        mX += k * mShakeX * -0.5 + k * mShakeX * r1;
        mY += k * mShakeY * -0.5 + k * mShakeY * r2;
    }
}

}  // namespace kel::core
