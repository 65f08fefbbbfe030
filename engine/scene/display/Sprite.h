#pragma once

#include <memory>
#include <optional>

#include "engine/scene/display/DisplayObjectContainer.h"

namespace engine::display {

// The plain, concrete container. It can cut its drawing, hit tests and
// bounds to a clip rectangle given in its own coordinates.
class Sprite : public DisplayObjectContainer {
public:
    Sprite() = default;
    ~Sprite() override;

    using DisplayObject::getBounds;
    geom::Rectangle* getBounds(DisplayObject* targetSpace, geom::Rectangle* resultRect) override;
    DisplayObject* hitTest(const geom::Point& localPoint, bool forTouch = false) override;
    void render(core::RenderSupport& support, double parentAlpha) override;

    // The stored rectangle itself (absent without clip); changing it changes
    // the clip.
    geom::Rectangle* clipRect() { return mClipRect ? &*mClipRect : nullptr; }
    // Copies the value; the caller's object is never kept. Absent removes the clip.
    void clipRect(const geom::Rectangle* value);
    // The bounds of the clip rectangle's corners in targetSpace; absent
    // without clip rectangle.
    geom::Rectangle* getClipRect(DisplayObject* targetSpace, geom::Rectangle* resultRect);

private:
    std::optional<geom::Rectangle> mClipRect;

    static geom::Matrix sHelperMatrix;
    static geom::Point sHelperPoint;
    static geom::Rectangle sHelperRect;
};

}  // namespace engine::display
