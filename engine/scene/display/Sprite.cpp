/*
 * Adds a clip rectangle and flattening to the plain container's bounds, hit test and render. The
 * clip is a copy kept in the sprite's own coordinates: getClipRect projects its corners into
 * another space, getBounds intersects with that, hitTest rejects points outside it, and render
 * pushes it onto the support's clip stack around all drawing. Flattening has two steps: flatten
 * only records a request, and the next render compiles the subtree into quad batches that are then
 * drawn instead of the children until unflatten drops them. The static helpers are shared scratch
 * objects, so a rectangle written into sHelperRect is only valid until the next such call.
 */
#include "engine/scene/display/Sprite.h"

#include <limits>

#include "engine/render/core/RenderSupport.h"
#include "engine/render/display/QuadBatch.h"
#include "engine/scene/display/Stage.h"
#include "engine/scene/utils/MatrixUtil.h"
#include "engine/scene/utils/RectangleUtil.h"

namespace engine::display {

geom::Matrix Sprite::sHelperMatrix;
geom::Point Sprite::sHelperPoint;
geom::Rectangle Sprite::sHelperRect;

Sprite::~Sprite() = default;

void Sprite::dispose() {
    disposeFlattenedContents();
    DisplayObjectContainer::dispose();
}

void Sprite::flatten(bool ignoreChildOrder) {
    // Only marks the request. A second call before the next render just overwrites the merge flag.
    mFlattenRequested = true;
    mFlattenOptimized = ignoreChildOrder;
    broadcastEventWith("flatten");
}

void Sprite::unflatten() {
    mFlattenRequested = false;
    // Clearing the request as well cancels a flatten that was never rendered.
    disposeFlattenedContents();
}

void Sprite::disposeFlattenedContents() {
    // Nothing to release if the sprite was never compiled or was already released.
    if (!mFlattenedContents) return;
    for (auto& batch : *mFlattenedContents) batch->dispose();
    mFlattenedContents.reset();
}

void Sprite::clipRect(const geom::Rectangle* value) {
    if (value)
        mClipRect = *value;
    else
        mClipRect.reset();
}

geom::Rectangle* Sprite::getClipRect(DisplayObject* targetSpace, geom::Rectangle* resultRect) {
    if (!mClipRect) return nullptr;
    getTransformationMatrix(targetSpace, &sHelperMatrix);

    // Starts from an inverted range, so the first transformed corner sets all four extremes.
    double minX = std::numeric_limits<double>::max(), maxX = -minX;
    double minY = minX, maxY = -minX;
    const geom::Rectangle& clip = *mClipRect;
    // All four corners are transformed because a rotation can make any of them an extreme.
    // Example: the clip 0,0,10,10 rotated by 45° maps to (0,0), (-7.07,7.07), (7.07,7.07) and
    // (0,14.14), which gives the box -7.07,0,14.14,14.14.
    const double xs[4] = {clip.left(), clip.left(), clip.right(), clip.right()};
    const double ys[4] = {clip.top(), clip.bottom(), clip.top(), clip.bottom()};
    for (int i = 0; i < 4; ++i) {
        utils::MatrixUtil::transformCoords(sHelperMatrix, xs[i], ys[i], &sHelperPoint);
        if (minX > sHelperPoint.x) minX = sHelperPoint.x;
        if (maxX < sHelperPoint.x) maxX = sHelperPoint.x;
        if (minY > sHelperPoint.y) minY = sHelperPoint.y;
        if (maxY < sHelperPoint.y) maxY = sHelperPoint.y;
    }
    resultRect->setTo(minX, minY, maxX - minX, maxY - minY);
    return resultRect;
}

geom::Rectangle* Sprite::getBounds(DisplayObject* targetSpace, geom::Rectangle* resultRect) {
    DisplayObjectContainer::getBounds(targetSpace, resultRect);
    // getClipRect writes into sHelperRect, so the children's bounds already in resultRect survive
    // until the intersection.
    if (mClipRect)
        utils::RectangleUtil::intersect(*resultRect, *getClipRect(targetSpace, &sHelperRect),
                                        resultRect);
    return resultRect;
}

DisplayObject* Sprite::hitTest(const geom::Point& localPoint, bool forTouch) {
    // The point and the clip share this sprite's coordinates. Children that reach outside the clip
    // cannot be hit there.
    if (mClipRect && !mClipRect->containsPoint(localPoint)) return nullptr;
    return DisplayObjectContainer::hitTest(localPoint, forTouch);
}

void Sprite::render(core::RenderSupport& support, double parentAlpha) {
    if (mClipRect) {
        // The clip is projected into stage space. If the rectangle the support returns is empty,
        // nothing could show, so the push is undone and drawing is skipped.
        const geom::Rectangle& clip =
            support.pushClipRect(*getClipRect(stage(), &sHelperRect), true);
        if (clip.isEmpty()) {
            support.popClipRect();
            return;
        }
    }
    if (mFlattenedContents || mFlattenRequested) {
        if (!mFlattenedContents) mFlattenedContents.emplace();
        auto& batches = *mFlattenedContents;
        if (mFlattenRequested) {
            try {
                // Fills the batches from this sprite's whole subtree.
                QuadBatch::compile(*this, batches);
            } catch (...) {
                // The request stays: the next render tries again.
                if (mClipRect) support.popClipRect();
                throw;
            }
            if (mFlattenOptimized) QuadBatch::optimize(batches);
            // A filter inside the subtree drew through the GPU's scissor.
            support.applyClipRect();
            // Later frames draw the stored batches without compiling again.
            mFlattenRequested = false;
        }

        // The batches carry this sprite's alpha times the parent's, for example 0.8 × 0.5 = 0.4.
        const double alpha = parentAlpha * this->alpha();
        const auto numBatches = static_cast<uint32_t>(batches.size());
        const geom::Matrix3D& mvpMatrix = support.mvpMatrix3D();
        // Quads already pending from earlier objects are flushed first, so they end up beneath the
        // batches. The draw count grows by one per batch.
        support.finishQuadBatch();
        support.raiseDrawCount(numBatches);
        for (auto& batch : batches) {
            // A batch marked "auto" takes the blend mode that is current on the support.
            const std::string& mode =
                batch->blendMode() == "auto" ? support.blendMode() : batch->blendMode();
            batch->renderCustom(mvpMatrix, alpha, mode);
        }
    } else {
        DisplayObjectContainer::render(support, parentAlpha);
    }
    // Matches the push at the top. The empty-clip path has already popped and returned.
    if (mClipRect) support.popClipRect();
}

}  // namespace engine::display
