/*
 * A SubTexture holds its parent, region, optional frame and rotation flag. Its width and height
 * come from the region, swapped when rotated. Scale, format, flags, device texture and root are
 * taken from the parent, so a chain of sub-textures resolves to the root's device texture.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/assets/textures/Texture.h"
#include "engine/scene/geom/Matrix.h"
#include "engine/scene/geom/Point.h"
#include "engine/scene/geom/Rectangle.h"

namespace engine::textures {

// A rectangular region of a parent texture, possibly stored turned 90
// degrees clockwise and possibly with a trim frame. Sub-textures nest; the
// coordinate mappings compose.
class SubTexture : public Texture {
public:
    // `region` in the parent's points (the whole parent when absent).
    SubTexture(std::shared_ptr<Texture> parent,
               const std::optional<geom::Rectangle>& region = std::nullopt, bool ownsParent = false,
               const std::optional<geom::Rectangle>& frame = std::nullopt, bool rotated = false);

    void dispose() override;
    void adjustVertexData(utils::VertexData& vertexData, int32_t vertexID, int32_t count) override;
    void adjustTexCoords(std::vector<double>& texCoords, int32_t startIndex = 0, int32_t stride = 0,
                         int32_t count = -1) override;

    const geom::Rectangle* frame() const override { return mFrame ? &*mFrame : nullptr; }
    double width() const override { return mWidth; }
    double height() const override { return mHeight; }
    // Native size is the size in points times the parent's scale.
    double nativeWidth() const override { return mWidth * scale(); }
    double nativeHeight() const override { return mHeight * scale(); }
    double scale() const override { return mParent->scale(); }
    std::string format() const override { return mParent->format(); }
    bool mipMapping() const override { return mParent->mipMapping(); }
    bool premultipliedAlpha() const override { return mParent->premultipliedAlpha(); }
    bool repeat() const override { return mParent->repeat(); }
    std::shared_ptr<platform::gpu::TextureBase> base() const override { return mParent->base(); }
    std::shared_ptr<ConcreteTexture> root() const override { return mParent->root(); }

    const std::shared_ptr<Texture>& parent() const { return mParent; }
    bool ownsParent() const { return mOwnsParent; }
    bool rotated() const { return mRotated; }
    const geom::Rectangle& region() const { return mRegion; }
    // The region in the parent's unit square.
    geom::Rectangle clipping() const;
    const geom::Matrix& transformationMatrix() const { return mTransformationMatrix; }

private:
    // Shared with others; disposed only when mOwnsParent is set.
    std::shared_ptr<Texture> mParent;
    bool mOwnsParent;
    geom::Rectangle mRegion;
    // Trim frame in this texture's points; absent means untrimmed.
    std::optional<geom::Rectangle> mFrame;
    bool mRotated;
    // Size in points after the rotation swap.
    double mWidth;
    double mHeight;
    // Maps this texture's unit square into the parent's.
    geom::Matrix mTransformationMatrix;

    // Scratch values shared by all instances and overwritten by every adjustTexCoords call.
    static geom::Point sTexCoords;
    static geom::Matrix sMatrix;
};

}  // namespace engine::textures
