/*
 * Implements a four-vertex rectangle held in mVertexData. The colour and alpha setters write the
 * vertices and call onVertexDataChanged, so the cached corners are rebuilt on their next read.
 * They also recompute mTinted from the new value, the vertex data's own tint check and, for color,
 * the object's alpha. The copy methods write the drawn vertices into a batch's vertex data,
 * optionally moved by a 2D matrix. getBounds chooses one of four ways to compute bounds, depending
 * on the target space.
 */
#include "engine/render/display/Quad.h"

#include "engine/render/core/RenderSupport.h"
#include "engine/scene/display/DisplayObjectContainer.h"
#include "engine/scene/display/Stage.h"
#include "platform/Errors.h"

namespace engine::display {

using utils::VertexData;

Quad::Quad(double width, double height, uint32_t color, bool premultipliedAlpha)
    : mVertexData(4, premultipliedAlpha), mTinted(color != 0xFFFFFF) {
    // Zero in either dimension throws, but negative sizes pass this check.
    if (width == 0.0 || height == 0.0)
        throw platform::ArgumentError("Invalid size: width and height must not be zero");
    mVertexData.setPosition(0, 0.0, 0.0);
    mVertexData.setPosition(1, width, 0.0);
    mVertexData.setPosition(2, 0.0, height);
    mVertexData.setPosition(3, width, height);
    mVertexData.setUniformColor(color);
    // This marks the corners stale, so the first drawnCorners call fills them.
    onVertexDataChanged();
}

void Quad::setVertexColor(int32_t vertexID, uint32_t color) {
    mVertexData.setColor(vertexID, color);
    onVertexDataChanged();
    // The flag is computed after the write, so the vertex data's own tint check already includes
    // the new colour.
    mTinted = color != 0xFFFFFF || mVertexData.tinted();
}

void Quad::setVertexAlpha(int32_t vertexID, double alpha) {
    mVertexData.setAlpha(vertexID, alpha);
    onVertexDataChanged();
    mTinted = alpha != 1.0 || mVertexData.tinted();
}

void Quad::color(uint32_t value) {
    mVertexData.setUniformColor(value);
    onVertexDataChanged();
    // Unlike setVertexColor, this also considers the object's alpha, so a white quad at half alpha
    // stays tinted.
    mTinted = value != 0xFFFFFF || alpha() != 1.0 || mVertexData.tinted();
}

void Quad::alpha(double value) {
    DisplayObject::alpha(value);
    // Example: alpha 0.5 sets mTinted, and going back to 1.0 clears it unless the vertex data
    // reports a tint.
    mTinted = value < 1.0 || mVertexData.tinted();
}

void Quad::copyVertexDataTo(VertexData& targetData, int32_t targetVertexID) {
    // Both copy methods read drawnVertexData, so Image supplies its mapped vertices here.
    copyQuadTransformed(drawnVertexData(), targetData, targetVertexID, nullptr);
}

void Quad::copyVertexDataTransformedTo(VertexData& targetData, int32_t targetVertexID,
                                       const geom::Matrix* matrix) {
    copyQuadTransformed(drawnVertexData(), targetData, targetVertexID, matrix);
}

void Quad::copyQuadTransformed(const VertexData& source, VertexData& target, int32_t targetVertexID,
                               const geom::Matrix* matrix) {
    constexpr int32_t n = VertexData::ELEMENTS_PER_VERTEX;
    // Example: a target with 8 vertices accepts targetVertexID 0 to 4. An ID of 5 would need
    // vertices 5 to 8, so it takes the checked path.
    if (targetVertexID < 0 || targetVertexID + 4 > target.numVertices()) {
        // Out of range: the vertex data reports it in its own terms.
        source.copyTransformedTo(target, targetVertexID, matrix, 0, 4);
        return;
    }
    const double* s = source.rawData().data();
    double* t = target.rawData().data() + static_cast<std::ptrdiff_t>(targetVertexID) * n;
    if (!matrix) {
        // With no matrix, all elements of the four vertices are copied one by one.
        for (int32_t i = 0; i < 4 * n; ++i) t[i] = s[i];
        return;
    }
    const double a = matrix->a, b = matrix->b, c = matrix->c, d = matrix->d, tx = matrix->tx,
                 ty = matrix->ty;
    for (int32_t v = 0; v < 4; ++v, s += n, t += n) {
        const double x = s[0], y = s[1];
        // Only the first two elements of each vertex are transformed (x' = a·x + c·y + tx, y' =
        // b·x + d·y + ty); the rest are copied unchanged.
        t[0] = a * x + c * y + tx;
        t[1] = b * x + d * y + ty;
        for (int32_t k = 2; k < n; ++k) t[k] = s[k];
    }
}

void Quad::setCorners(const VertexData& drawn) {
    const double* s = drawn.rawData().data();
    for (int32_t v = 0; v < 4; ++v, s += VertexData::ELEMENTS_PER_VERTEX) {
        mCorners.x[v] = s[VertexData::POSITION_OFFSET];
        mCorners.y[v] = s[VertexData::POSITION_OFFSET + 1];
        // Texture coordinates are narrowed to float here, when the corners are rebuilt.
        mCorners.u[v] = static_cast<float>(s[VertexData::TEXCOORD_OFFSET]);
        mCorners.v[v] = static_cast<float>(s[VertexData::TEXCOORD_OFFSET + 1]);
    }
}

void Quad::render(core::RenderSupport& support, double parentAlpha) {
    support.batchQuad(*this, parentAlpha);
}

geom::Rectangle* Quad::getBounds(DisplayObject* targetSpace, geom::Rectangle* resultRect) {
    if (targetSpace == this) {
        // In the quad's own space, the bounds run from the origin to vertex 3, the bottom-right
        // corner.
        mVertexData.getPosition(3, sHelperPoint);
        resultRect->setTo(0.0, 0.0, sHelperPoint.x, sHelperPoint.y);
    } else if (targetSpace && targetSpace == parent() && rotation() == 0.0) {
        const double sx = scaleX(), sy = scaleY();
        mVertexData.getPosition(3, sHelperPoint);
        resultRect->setTo(x() - pivotX() * sx, y() - pivotY() * sy, sHelperPoint.x * sx,
                          sHelperPoint.y * sy);
        // Example: width 50, x 10, scaleX -2 and pivot 0 give a width of -100, which is flipped to
        // 100 with x moved to -90.
        if (sx < 0) {
            resultRect->width *= -1;
            resultRect->x -= resultRect->width;
        }
        if (sy < 0) {
            resultRect->height *= -1;
            resultRect->y -= resultRect->height;
        }
    } else if (is3D() && stage()) {
        // 3D objects on a stage are projected using the camera position as seen from the target
        // space.
        stage()->getCameraPosition(targetSpace, &sHelperPoint3D);
        getTransformationMatrix3D(targetSpace, &sHelperMatrix3D);
        mVertexData.getBoundsProjected(&sHelperMatrix3D, &sHelperPoint3D, 0, 4, resultRect);
    } else {
        // In every other case, the full transform to targetSpace is applied to all four vertices.
        getTransformationMatrix(targetSpace, &sHelperMatrix);
        mVertexData.getBounds(&sHelperMatrix, 0, 4, resultRect);
    }
    return resultRect;
}

}  // namespace engine::display
