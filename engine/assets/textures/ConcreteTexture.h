#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/assets/textures/Texture.h"

namespace engine::textures {

// The one kind of texture that owns a device texture. It uploads bitmaps
// (with generated mip levels) and compressed data, clears itself, and after
// a lost GPU device recreates its device texture and refills it through its
// restore function.
class ConcreteTexture : public Texture {
public:
    static constexpr const char* TEXTURE_READY = "textureReady";

    // A scale of 0 or below becomes 1.
    ConcreteTexture(std::shared_ptr<platform::gpu::TextureBase> base, const std::string& format,
                    int32_t width, int32_t height, bool mipMapping, bool premultipliedAlpha,
                    bool optimizedForRenderTexture = false, double scale = 1, bool repeat = false);
    ~ConcreteTexture() override;

    void dispose() override;

    double width() const override { return mWidth / mScale; }
    double height() const override { return mHeight / mScale; }
    double nativeWidth() const override { return mWidth; }
    double nativeHeight() const override { return mHeight; }
    double scale() const override { return mScale; }
    std::shared_ptr<platform::gpu::TextureBase> base() const override { return mBase; }
    std::shared_ptr<ConcreteTexture> root() const override;
    std::string format() const override { return mFormat; }
    bool mipMapping() const override { return mMipMapping; }
    bool premultipliedAlpha() const override { return mPremultipliedAlpha; }
    bool repeat() const override { return mRepeat; }

    void uploadBitmap(const platform::Bitmap& bitmap);
    // The bitmap lands in the top-left corner of the device texture; the rest
    // stays transparent. Mip levels are generated from it when asked for.
    void uploadBitmapData(const platform::BitmapData& data);
    // The same for pixels held elsewhere; nothing is copied unless the
    // texture has mip maps to draw.
    void uploadImage(const platform::RgbaImage& image);
    // `async`: a callback taking the texture, called once the upload is done
    // (on a later pass of the main loop); null uploads at once.
    void uploadAtfData(const std::shared_ptr<const AtfData::Bytes>& data, int32_t offset = 0,
                       const platform::Function& async = nullptr,
                       bool asyncWithoutCallback = false);
    // Fills the whole texture with one colour (only its RGB bits count).
    void clear(uint32_t color = 0, double alpha = 0.0);

    bool optimizedForRenderTexture() const { return mOptimizedForRenderTexture; }
    // Called without arguments after a lost device, once the device texture
    // has been recreated. Null takes the texture out of the restore.
    const platform::Function& onRestore() const { return mOnRestore; }
    void onRestore(const platform::Function& value);

    // Handler of the engine's "context3DCreate".
    void onContextCreated();
    // Recreates the device texture like the lost one, in the current context.
    void createBase();

private:
    void onTextureReady();

    std::shared_ptr<platform::gpu::TextureBase> mBase;
    std::string mFormat;
    int32_t mWidth;
    int32_t mHeight;
    bool mMipMapping;
    bool mPremultipliedAlpha;
    bool mOptimizedForRenderTexture;
    bool mRepeat;
    double mScale;
    platform::Function mOnRestore;
    bool mDataUploaded = false;
    platform::Function mTextureReadyCallback;
    uint32_t mTextureReadyTimer = 0;
    // The engine's listener; one identity for adding and removing it.
    platform::Function mContextCreatedListener;
};

}  // namespace engine::textures
