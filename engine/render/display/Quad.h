#pragma once

#include <cstdint>

#include "engine/render/utils/VertexData.h"
#include "engine/scene/display/DisplayObject.h"

namespace engine::display {

// An axis-aligned rectangle with a colour and an alpha per corner. Corners
// are numbered top left, top right, bottom left, bottom right. It does not
// draw itself: render hands it to the render support, which copies its
// vertices into the current batch.
class Quad : public DisplayObject {
public:
    Quad(double width, double height, uint32_t color = 0xFFFFFF, bool premultipliedAlpha = true);

    using DisplayObject::alpha;
    using DisplayObject::getBounds;
    geom::Rectangle* getBounds(DisplayObject* targetSpace, geom::Rectangle* resultRect) override;
    void render(core::RenderSupport& support, double parentAlpha) override;
    void alpha(double value) override;

    uint32_t getVertexColor(int32_t vertexID) const { return mVertexData.getColor(vertexID); }
    void setVertexColor(int32_t vertexID, uint32_t color);
    double getVertexAlpha(int32_t vertexID) const { return mVertexData.getAlpha(vertexID); }
    void setVertexAlpha(int32_t vertexID, double alpha);
    uint32_t color() const { return mVertexData.getColor(0); }
    void color(uint32_t value);

    virtual void copyVertexDataTo(utils::VertexData& targetData, int32_t targetVertexID = 0);
    virtual void copyVertexDataTransformedTo(utils::VertexData& targetData,
                                             int32_t targetVertexID = 0,
                                             const geom::Matrix* matrix = nullptr);
    bool tinted() const { return mTinted; }
    bool premultipliedAlpha() const { return mVertexData.premultipliedAlpha(); }
    // The four vertices as they are drawn, before the object's transformation.
    virtual const utils::VertexData& drawnVertexData() { return mVertexData; }

    // The drawn corners as batches write them on every draw: positions in
    // doubles (a matrix moves them), texture coordinates already as the
    // floats uploaded. Kept in the object and rebuilt after a change.
    struct Corners {
        double x[4], y[4];
        float u[4], v[4];
    };
    const Corners& drawnCorners() {
        if (mCornersInvalid) {
            updateCorners();
            mCornersInvalid = false;
        }
        return mCorners;
    }

protected:
    // Every change of the vertices (and of what the drawn vertices derive
    // from) calls this; overrides call it too.
    virtual void onVertexDataChanged() { mCornersInvalid = true; }
    // Fills the corners (setCorners) from the drawn vertices.
    virtual void updateCorners() { setCorners(drawnVertexData()); }
    void setCorners(const utils::VertexData& drawn);
    // Copies the four vertices of `source` with the matrix into `target`:
    // one range check, then plain writes.
    static void copyQuadTransformed(const utils::VertexData& source, utils::VertexData& target,
                                    int32_t targetVertexID, const geom::Matrix* matrix);

    utils::VertexData mVertexData;

private:
    friend class QuadBatch;  // writes the colours of mVertexData, the drawn ones

    bool mTinted;
    bool mCornersInvalid = true;
    Corners mCorners{};
};

}  // namespace engine::display
