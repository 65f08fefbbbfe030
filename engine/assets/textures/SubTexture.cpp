/*
 * Each sub-texture builds a matrix that maps its own unit square into its parent's unit square,
 * applying rotation first, then the region's scale and offset. adjustTexCoords concatenates these
 * matrices up the chain of sub-textures and moves each coordinate pair through the result.
 * adjustVertexData does the same for a quad and then shifts its corners by the trim frame.
 * sTexCoords and sMatrix are static scratch values shared by all instances and overwritten on each
 * call.
 */
#include "engine/assets/textures/SubTexture.h"

#include <numbers>

#include "engine/render/utils/VertexData.h"
#include "engine/scene/utils/MatrixUtil.h"
#include "engine/scene/utils/RectangleUtil.h"
#include "platform/Errors.h"
#include "platform/Trace.h"

namespace engine::textures {

geom::Point SubTexture::sTexCoords;
geom::Matrix SubTexture::sMatrix;

SubTexture::SubTexture(std::shared_ptr<Texture> parent,
                       const std::optional<geom::Rectangle>& region, bool ownsParent,
                       const std::optional<geom::Rectangle>& frame, bool rotated)
    : mParent(std::move(parent)), mOwnsParent(ownsParent), mFrame(frame), mRotated(rotated) {
    if (!mParent) throw platform::ArgumentError("Parent texture must not be null");
    mRegion = region ? *region : geom::Rectangle(0, 0, mParent->width(), mParent->height());
    // A rotated region is stored turned, so its width and height swap.
    mWidth = rotated ? mRegion.height : mRegion.width;
    mHeight = rotated ? mRegion.width : mRegion.height;

    if (rotated) {
        mTransformationMatrix.translate(0, -1);
        mTransformationMatrix.rotate(std::numbers::pi / 2.0);
    }
    // Only a warning; the frame is still applied.
    if (mFrame &&
        (mFrame->x > 0 || mFrame->y > 0 || mFrame->right() < mWidth || mFrame->bottom() < mHeight))
        platform::trace("[Engine] Warning: frames inside the texture's region are unsupported.");

    // A region (64, 32, 128, 64) in a 256×128 parent scales by 0.5 and 0.5 and moves by 0.25 and
    // 0.25, so (0, 0) maps to (0.25, 0.25) and (1, 1) to (0.75, 0.75).
    mTransformationMatrix.scale(mRegion.width / mParent->width(),
                                mRegion.height / mParent->height());
    mTransformationMatrix.translate(mRegion.x / mParent->width(), mRegion.y / mParent->height());
}

void SubTexture::dispose() {
    // The parent is disposed only when owned; shared parents are left alone.
    if (mOwnsParent) mParent->dispose();
    Texture::dispose();
}

void SubTexture::adjustTexCoords(std::vector<double>& texCoords, int32_t startIndex, int32_t stride,
                                 int32_t count) {
    const auto length = static_cast<int64_t>(texCoords.size());
    // A negative count covers the rest of the list: 8 values from 0 with stride 0 give (8 - 0 - 2)
    // / 2 + 1 = 4 pairs.
    if (count < 0) count = static_cast<int32_t>((length - startIndex - 2) / (stride + 2) + 1);
    const int64_t endIndex = startIndex + static_cast<int64_t>(count) * (stride + 2);

    sMatrix.identity();
    const Texture* texture = this;
    // Concatenates this texture's matrix first, then each parent's, stopping at the first texture
    // that is not a sub-texture.
    while (auto sub = dynamic_cast<const SubTexture*>(texture)) {
        sMatrix.concat(sub->mTransformationMatrix);
        texture = sub->mParent.get();
    }
    // Never past the end of the list, whatever the count says.
    for (int64_t i = startIndex; i < endIndex && i + 1 < length; i += stride + 2) {
        utils::MatrixUtil::transformCoords(sMatrix, texCoords[i], texCoords[i + 1], &sTexCoords);
        texCoords[i] = sTexCoords.x;
        texCoords[i + 1] = sTexCoords.y;
    }
}

void SubTexture::adjustVertexData(utils::VertexData& vertexData, int32_t vertexID, int32_t count) {
    // Starts at the vertex's texture coordinates; the stride skips the other elements between
    // pairs.
    adjustTexCoords(
        vertexData.rawData(),
        vertexID * utils::VertexData::ELEMENTS_PER_VERTEX + utils::VertexData::TEXCOORD_OFFSET,
        utils::VertexData::ELEMENTS_PER_VERTEX - 2, count);
    if (!mFrame) return;
    if (count != 4)
        throw platform::ArgumentError("Textures with a frame can only be used on quads");
    // Frame (-2, -3, 20, 30) on a 16×24 texture gives deltaRight 2 and deltaBottom 3; the shifts
    // below move the left and top corners out by 2 and 3 and the right and bottom ones by -2 and
    // -3.
    const double deltaRight = mFrame->width + mFrame->x - mWidth;
    const double deltaBottom = mFrame->height + mFrame->y - mHeight;
    vertexData.translateVertex(vertexID, -mFrame->x, -mFrame->y);
    vertexData.translateVertex(vertexID + 1, -deltaRight, -mFrame->y);
    vertexData.translateVertex(vertexID + 2, -mFrame->x, -deltaBottom);
    vertexData.translateVertex(vertexID + 3, -deltaRight, -deltaBottom);
}

geom::Rectangle SubTexture::clipping() const {
    geom::Point topLeft = utils::MatrixUtil::transformCoords(mTransformationMatrix, 0, 0);
    geom::Point bottomRight = utils::MatrixUtil::transformCoords(mTransformationMatrix, 1, 1);
    geom::Rectangle result(topLeft.x, topLeft.y, bottomRight.x - topLeft.x,
                           bottomRight.y - topLeft.y);
    // Rotation can leave the width or height negative; normalising turns it back into an ordinary
    // rectangle.
    utils::RectangleUtil::normalize(result);
    return result;
}

}  // namespace engine::textures
