#pragma once

#include <cstdint>
#include <functional>

#include "foundation/utils/Vector2D.h"

namespace kel::core {

// The 2D camera: its own x and y are the world point at the centre of the
// screen. It follows a target with a frame-rate-independent lag (lag > 0) or
// inside a dead zone (lag <= 0), moves at most maxSpeed points per update
// (maxSpeed > 0), and adds a fading random shake.
class Camera : public utils::Vector2D {
public:
    explicit Camera(double x = 0.0, double y = 0.0) : Vector2D(x, y) {}

    // Not owned: the owner keeps the vector alive while the camera follows it.
    utils::Vector2D* target() const { return mTarget; }
    void setTarget(utils::Vector2D* target) { mTarget = target; }
    double lag() const { return mLag; }
    void setLag(double value) { mLag = value; }
    double maxSpeed() const { return mMaxSpeed; }
    void setMaxSpeed(double value) { mMaxSpeed = value; }
    double focusDistX() const { return mFocusBox.x(); }
    void setFocusDistX(double value) { mFocusBox.setX(value); }
    double focusDistY() const { return mFocusBox.y(); }
    void setFocusDistY(double value) { mFocusBox.setY(value); }

    void easeTo(const utils::Vector2D& position, double factor = 0.5) { lerp(position, factor); }
    void easeToXY(double x, double y, double factor = 0.5);
    // Replaces a running shake.
    void shake(int32_t duration = 200, double shakeX = 20, double shakeY = 20);
    // One follow step, speed limit and shake for a frame of deltaTime ms.
    void update(int32_t deltaTime);

    // The unseeded source of the shake's offsets, uniform in [0, 1)
    // (replaceable so tests can pin it).
    static void setShakeRandom(std::function<double()> random);

private:
    int32_t mShakeTimer = 0;
    int32_t mShakeDuration = 0;
    utils::Vector2D* mTarget = nullptr;
    utils::Vector2D mFocusBox;
    utils::Vector2D mTempPosition;
    double mShakeX = 0.0;
    double mShakeY = 0.0;
    double mLag = 0.0;
    double mMaxSpeed = 0.0;
};

}  // namespace kel::core
