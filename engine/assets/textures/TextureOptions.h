#pragma once

#include <string>

#include "platform/Function.h"

namespace engine::textures {

// The settings with which the asset queue creates textures.
class TextureOptions {
public:
    // Keeps the scale as given, also 0 or below (unlike the setter).
    explicit TextureOptions(double scale = 1.0, bool mipMapping = false,
                            const std::string& format = "bgra", bool repeat = false)
        : mScale(scale), mFormat(format), mMipMapping(mipMapping), mRepeat(repeat) {}

    TextureOptions clone() const;

    double scale() const { return mScale; }
    // 0, negative or not a number stores the engine's content scale factor.
    void scale(double value);
    const std::string& format() const { return mFormat; }
    void format(const std::string& value) { mFormat = value; }
    bool mipMapping() const { return mMipMapping; }
    void mipMapping(bool value) { mMipMapping = value; }
    bool optimizeForRenderToTexture() const { return mOptimizeForRenderToTexture; }
    void optimizeForRenderToTexture(bool value) { mOptimizeForRenderToTexture = value; }
    bool repeat() const { return mRepeat; }
    void repeat(bool value) { mRepeat = value; }
    // Called with the texture once an asynchronous upload is done.
    const platform::Function& onReady() const { return mOnReady; }
    void onReady(const platform::Function& value) { mOnReady = value; }

private:
    double mScale;
    std::string mFormat;
    bool mMipMapping;
    bool mOptimizeForRenderToTexture = false;
    bool mRepeat;
    platform::Function mOnReady;
};

}  // namespace engine::textures
