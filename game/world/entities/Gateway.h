#pragma once

#include <cstdint>
#include <memory>

#include "engine/scene/geom/Rectangle.h"
#include "foundation/utils/BoundingBox.h"
#include "game/world/entities/GameEntity.h"
#include "platform/Function.h"

namespace engine::animation {
class DelayedCall;
class Tween;
}  // namespace engine::animation
namespace engine::display {
class Image;
class MovieClip;
class Sprite;
}  // namespace engine::display

namespace entities {

// Two sliding doors between two frames. A timed gate (link id 0) opens and
// closes on its cycle; a triggered gate opens when a gate trigger with its
// link id fires and closes again if its record gives it an open time; a
// one-way gate opens as the ship approaches and stays open until it is
// locked shut. A vertical gate is the same drawing turned by 90 degrees.
//
// The doors move with the gateway's own two tweens and the closing bang is
// its own delayed call: they are re-armed on every movement, all on the
// session's juggler, so doors stand still while the game is paused.
class Gateway : public GameEntity {
public:
    static constexpr uint32_t TYPE = 40;

    static constexpr uint32_t GATE_CLOSED = 0;
    static constexpr uint32_t GATE_OPENING = 1;
    static constexpr uint32_t GATE_OPEN = 2;
    static constexpr uint32_t GATE_CLOSING = 3;
    static constexpr const char* CLOSING_EVENT = "GateClosing";
    static constexpr double OPENING_TIME = 1.8;
    static constexpr double CLOSING_TIME = 1.8;

    // Local x of the doors along the gate.
    static constexpr double LEFT_CLOSED = 16;
    static constexpr double RIGHT_CLOSED = 128;
    static constexpr double LEFT_OPEN = -39;
    static constexpr double RIGHT_OPEN = 184;
    // The right frame's x: the frames stand this far apart.
    static constexpr double WIDTH = 144;

    explicit Gateway(delvaroon::GameServices& services);
    ~Gateway() override;

    void addToGame(delvaroon::MapChunk* mapChunk,
                   std::shared_ptr<kel::tilemap::EntityData> entityData) override;
    void removeFromGame() override;
    void update(int32_t deltaTime) override;
    void destroy() override;

    bool isVertical() const { return mVertical; }
    int32_t linkID() const override { return mLinkID; }
    bool isClosing() const { return mGateState == GATE_CLOSING; }
    // The ship was crushed: the doors stop where they are.
    void stopClosing();
    // Opens the gate unless it is opening or open already.
    void trigger(bool triggeredByExplosion = false) override;
    // Closes a one-way gate for good.
    void lockShut();
    void checkApproach(const kel::utils::Vector2D& playerPosition) override;
    void openComplete();
    void closeComplete();
    void playClosingSound();
    void openGate();
    void closeGate();

    uint32_t gateState() const { return mGateState; }
    uint32_t cycleTime() const { return mCycleTime; }
    bool isOneWay() const { return mOneWay; }
    bool isBlocked() const { return mGateBlocked; }
    const kel::utils::Vector2D& centerPosition() const { return mCenterPosition; }
    const std::shared_ptr<engine::display::Image>& gateLeft() const { return mGateLeft; }
    const std::shared_ptr<engine::display::Image>& gateRight() const { return mGateRight; }
    const std::shared_ptr<engine::display::Image>& frameLeft() const { return mFrameLeft; }
    const std::shared_ptr<engine::display::Image>& frameRight() const { return mFrameRight; }
    const std::shared_ptr<engine::display::MovieClip>& frameLeftBlink() const {
        return mFrameLeftBlink;
    }
    const std::shared_ptr<engine::display::MovieClip>& frameRightBlink() const {
        return mFrameRightBlink;
    }
    const std::shared_ptr<engine::display::Sprite>& gate() const { return mGate; }

    kel::utils::BoundingBox gateBoundingBoxL;
    kel::utils::BoundingBox gateBoundingBoxR;
    kel::utils::BoundingBox frameBoundingBoxL;
    kel::utils::BoundingBox frameBoundingBoxR;

private:
    bool isTriggeredGate() const { return mLinkID > 0 && !mOneWay; }
    void showStaticFrames();
    void showBlinkingFrames();
    void placeDoors(bool open);
    void updateDoorBoxes();
    // One less open triggered gate; the timer sound stops with the last.
    void uncountOpenGate();
    void playAtGate(const char* sound, double volume);

    uint32_t mGateState = GATE_CLOSED;
    uint32_t mCycleTime = 0;
    uint32_t mCycleClosed = 0;
    uint32_t mCycleOpen = 0;
    bool mVertical = false;
    bool mOneWay = false;
    bool mGateBlocked = false;
    int32_t mLinkID = 0;
    // This gate was counted in the session's open gates by trigger().
    bool mCountedOpen = false;

    std::shared_ptr<engine::display::Image> mFrameLeft;
    std::shared_ptr<engine::display::Image> mFrameRight;
    std::shared_ptr<engine::display::MovieClip> mFrameLeftBlink;
    std::shared_ptr<engine::display::MovieClip> mFrameRightBlink;
    std::shared_ptr<engine::display::Image> mGateLeft;
    std::shared_ptr<engine::display::Image> mGateRight;
    std::shared_ptr<engine::display::Sprite> mGate;
    engine::geom::Rectangle mClipRect;
    kel::utils::Vector2D mCenterPosition;
    // Left door's x plus its width as built: where the approach is measured.
    double mCenterOffset = 0;
    std::shared_ptr<engine::animation::Tween> mTweenL;
    std::shared_ptr<engine::animation::Tween> mTweenR;
    std::shared_ptr<engine::animation::DelayedCall> mSoundDelay;
    platform::Function mOpenComplete;
    platform::Function mCloseComplete;
    platform::Function mPlayClosingSound;
};

}  // namespace entities
