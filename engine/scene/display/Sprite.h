#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "engine/scene/display/DisplayObjectContainer.h"

namespace engine::display {

class QuadBatch;

// The plain, concrete container. It can cut its drawing, hit tests and
// bounds to a clip rectangle given in its own coordinates, and it can be
// flattened: its whole subtree compiled into a few quad batches that are
// drawn instead of the children until it is unflattened or flattened again.
class Sprite : public DisplayObjectContainer {
public:
    Sprite() = default;
    ~Sprite() override;

    void dispose() override;

    // The compilation happens at the next render; "flatten" is broadcast to
    // the subtree first. ignoreChildOrder lets batches of equal state merge
    // regardless of drawing order.
    void flatten(bool ignoreChildOrder = false);
    void unflatten();
    bool isFlattened() const { return mFlattenedContents.has_value() || mFlattenRequested; }
    // For tests and statistics: the compiled batches (empty when live).
    std::size_t numFlattenedBatches() const {
        return mFlattenedContents ? mFlattenedContents->size() : 0;
    }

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
    void disposeFlattenedContents();

    std::optional<std::vector<std::shared_ptr<QuadBatch>>> mFlattenedContents;
    bool mFlattenRequested = false;
    bool mFlattenOptimized = false;
    std::optional<geom::Rectangle> mClipRect;

    static geom::Matrix sHelperMatrix;
    static geom::Point sHelperPoint;
    static geom::Rectangle sHelperRect;
};

}  // namespace engine::display
