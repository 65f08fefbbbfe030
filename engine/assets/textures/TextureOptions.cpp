/*
 * Copies texture options and applies the scale setter's rule: a scale that is zero, negative or
 * not a number stands for the engine's content scale factor.
 */
#include "engine/assets/textures/TextureOptions.h"

#include "engine/render/core/Engine.h"

namespace engine::textures {

TextureOptions TextureOptions::clone() const {
    TextureOptions copy(mScale, mMipMapping, mFormat, mRepeat);
    copy.mOptimizeForRenderToTexture = mOptimizeForRenderToTexture;
    copy.mOnReady = mOnReady;
    return copy;
}

void TextureOptions::scale(double value) {
    mScale = value > 0 ? value : core::Engine::currentContentScaleFactor();
}

}  // namespace engine::textures
