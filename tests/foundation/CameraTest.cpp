/*
 * Tests a camera that follows a target point. It covers lag scaled by frame time, a dead zone, a
 * per-update speed limit, a fading shake with a replaceable random source, and easing. update
 * takes milliseconds.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "foundation/core/Camera.h"

using kel::core::Camera;
using kel::utils::Vector2D;

TEST(CameraTest, LagFollowsAtAnyFrameRateWithCap) {
    Vector2D target(100, 0);
    Camera camera;
    camera.setTarget(&target);
    camera.setLag(0.93);
    camera.update(16);
    // The lag factor is raised to the number of elapsed frames at 60 per second: 16 ms is 16 ÷
    // (1000 ÷ 60) = 0.96 frames, so x = 100 · (1 − 0.93^0.96) ≈ 6.7.
    EXPECT_NEAR(camera.x(), 100 * (1 - std::pow(0.93, 0.96)), 1e-9);
    EXPECT_NEAR(camera.x(), 6.7, 0.05);

    // 100 ms would be 6 frames at 60 per second, more than the cap allows.
    Camera slow;
    slow.setTarget(&target);
    slow.setLag(0.93);
    slow.update(100);  // exponent capped at 2.5 frames
    EXPECT_NEAR(slow.x(), 100 * (1 - std::pow(0.93, 2.5)), 1e-9);

    Camera limited;
    limited.setTarget(&target);
    limited.setLag(0.93);
    limited.setMaxSpeed(12);
    limited.update(100);
    // The lagged step would be about 100 · (1 − 0.93^2.5) ≈ 16.6, but the maximum speed of 12 cuts
    // it.
    EXPECT_DOUBLE_EQ(limited.x(), 12.0);
}

TEST(CameraTest, DeadZone) {
    Vector2D target(0, 0);
    Camera camera;
    camera.setTarget(&target);
    camera.setFocusDistX(50);
    camera.setFocusDistY(30);
    target.setX(40);
    camera.update(16);
    // The target at 40 is inside the focus distance of 50, so the camera does not move.
    EXPECT_EQ(camera.x(), 0.0);
    target.setX(80);
    camera.update(16);
    // At 80 the camera moves just far enough to put the target on the zone's edge: 80 − 50 = 30.
    EXPECT_EQ(camera.x(), 30.0);
    target.setY(-100);
    camera.update(16);
    // The same happens on y with a distance of 30: −100 + 30 = −70.
    EXPECT_EQ(camera.y(), -70.0);

    Camera jump;
    jump.setTarget(&target);
    // With no dead zone and no lag set, the camera jumps straight onto the target.
    jump.update(16);
    EXPECT_EQ(jump.x(), 80.0);
    EXPECT_EQ(jump.y(), -100.0);
}

TEST(CameraTest, SpeedLimitPerUpdate) {
    Vector2D near(5, 0);
    Camera camera;
    camera.setTarget(&near);
    camera.setMaxSpeed(12);
    camera.update(16);
    EXPECT_EQ(camera.x(), 5.0);

    Vector2D far(0, 100);
    Camera other;
    other.setTarget(&far);
    other.setMaxSpeed(12);
    other.update(1000);
    // The limit applies per update, not per millisecond: even 1000 ms advances only 12.
    EXPECT_DOUBLE_EQ(other.y(), 12.0);
    EXPECT_EQ(other.x(), 0.0);
}

TEST(CameraTest, ShakeFadesAndEnds) {
    Camera::setShakeRandom([] { return 1.0; });  // largest positive offset
    Camera camera;
    camera.update(16);  // no target, no shake: stays
    EXPECT_EQ(camera.x(), 0.0);

    camera.shake();  // 200 ms, strength 20
    camera.update(50);
    // After 50 of the 200 ms, 0.75 of the strength remains; with the random source at 1.0 the
    // offset is 0.75 · 20 · 0.5 = 7.5 on each axis.
    EXPECT_DOUBLE_EQ(camera.x(), 0.75 * 20 * 0.5);
    EXPECT_DOUBLE_EQ(camera.y(), 0.75 * 20 * 0.5);
    camera.update(250);  // ends the shake without an offset
    EXPECT_DOUBLE_EQ(camera.x(), 7.5);
    camera.update(16);
    // Once the shake is over, the camera stays where the shake left it.
    EXPECT_DOUBLE_EQ(camera.x(), 7.5);

    Camera still;
    still.shake(0);
    still.update(16);
    EXPECT_EQ(still.x(), 0.0);
    // The random source is static, so it is reset here for later tests.
    Camera::setShakeRandom(nullptr);
}

TEST(CameraTest, EaseTo) {
    Camera camera(10, 10);
    camera.easeToXY(20, 30);
    // easeToXY moves halfway: 10 toward 20 gives 15, and 10 toward 30 gives 20.
    EXPECT_EQ(camera.x(), 15.0);
    EXPECT_EQ(camera.y(), 20.0);
    camera.easeTo(Vector2D(15, 40), 1.0);
    // A factor of 1.0 reaches the target in one call.
    EXPECT_EQ(camera.y(), 40.0);
}
