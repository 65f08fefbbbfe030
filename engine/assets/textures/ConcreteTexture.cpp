/*
 * Wraps one device texture with its size, format and flags, fills it in one of three ways, and
 * rebuilds it after a lost device. The three ways are a bitmap upload with mip levels drawn on the
 * CPU, a compressed ATF upload, or a colour clear. Every fill sets mDataUploaded and createBase
 * resets it, so onContextCreated can clear a recreated texture that its restore function left
 * empty. onRestore registers mContextCreatedListener for "context3DCreate" only while the engine
 * handles lost contexts and a function is set; dispose and the destructor take it out again. An
 * ATF upload with a callback schedules onTextureReady on a zero-delay timer, which dispose and the
 * destructor cancel.
 */
#include "engine/assets/textures/ConcreteTexture.h"

#include <algorithm>

#include "engine/render/core/Engine.h"
#include "engine/scene/errors/MissingContextError.h"
#include "engine/scene/utils/Color.h"
#include "engine/scene/utils/Functions.h"
#include "platform/Errors.h"
#include "platform/Timers.h"

namespace engine::textures {

namespace {
// The same name is used to add and to remove the listener, so both must match exactly.
constexpr const char* CONTEXT3D_CREATE = "context3DCreate";

// The top-left width × height pixels of a bitmap, as an image of that size.
platform::RgbaImage topLeft(const platform::BitmapData& source, int width, int height) {
    platform::BitmapData part(width, height, true, 0);
    part.copyPixels(source, 0, 0, width, height, 0, 0);
    return part.image();
}
}  // namespace

// The listener captures this, so it has to be removed from the engine before the object dies; the
// destructor does that whenever a restore function is set.
ConcreteTexture::ConcreteTexture(std::shared_ptr<platform::gpu::TextureBase> base,
                                 const std::string& format, int32_t width, int32_t height,
                                 bool mipMapping, bool premultipliedAlpha,
                                 bool optimizedForRenderTexture, double scale, bool repeat)
    : mBase(std::move(base)),
      mFormat(format),
      mWidth(width),
      mHeight(height),
      mMipMapping(mipMapping),
      mPremultipliedAlpha(premultipliedAlpha),
      mOptimizedForRenderTexture(optimizedForRenderTexture),
      mRepeat(repeat),
      mScale(scale <= 0 ? 1.0 : scale),
      mContextCreatedListener([this] { onContextCreated(); }) {}

ConcreteTexture::~ConcreteTexture() {
    // The engine must not call back into a texture that is gone.
    if (mOnRestore)
        core::Engine::removeCurrentEventListener(CONTEXT3D_CREATE, mContextCreatedListener);
    // The timer's lambda captures this; cancelling it keeps it from firing on a destroyed texture.
    if (mTextureReadyTimer) platform::clearTimeout(mTextureReadyTimer);
}

// A concrete texture is its own root; shared_from_this gives a const pointer in this const method,
// so constness is cast away. The object must be owned by a shared_ptr.
std::shared_ptr<ConcreteTexture> ConcreteTexture::root() const {
    return std::const_pointer_cast<ConcreteTexture>(
        std::static_pointer_cast<const ConcreteTexture>(shared_from_this()));
}

void ConcreteTexture::dispose() {
    if (mBase) {
        // A pending ready callback would otherwise run after the device texture is gone.
        if (mTextureReadyTimer) platform::clearTimeout(mTextureReadyTimer);
        mTextureReadyTimer = 0;
        mBase->dispose();
    }
    // Null removes the engine listener and clears mOnRestore, so a later device creation does not
    // rebuild a disposed texture.
    onRestore(nullptr);
    Texture::dispose();
}

void ConcreteTexture::uploadBitmap(const platform::Bitmap& bitmap) {
    if (bitmap.bitmapData()) uploadBitmapData(*bitmap.bitmapData());
}

void ConcreteTexture::uploadBitmapData(const platform::BitmapData& data) {
    // The first level takes the pixels as they are (the upload pads them with
    // transparent pixels or crops them to the texture); only mip levels are
    // drawn from a padded copy.
    mBase->uploadFromBitmapDataPadded(data.image(), 0);
    // Mip levels are only made for non-rectangle textures with mip mapping whose sides are both
    // above 1.
    if (!mBase->isRectangle() && mMipMapping && mWidth > 1 && mHeight > 1) {
        const platform::BitmapData* source = &data;
        std::unique_ptr<platform::BitmapData> padded;
        // The copy makes the source exactly texture-sized, so halving follows the texture: 100×60
        // data in a 128×64 texture becomes a 128×64 copy with levels 64×32, 32×16 and so on.
        if (data.width() != mWidth || data.height() != mHeight) {
            padded = std::make_unique<platform::BitmapData>(mWidth, mHeight, true, 0);
            padded->copyPixels(data, 0, 0, data.width(), data.height(), 0, 0);
            source = padded.get();
        }
        int currentWidth = source->width() >> 1;
        int currentHeight = source->height() >> 1;
        uint32_t level = 1;
        double factor = 0.5;
        // One canvas the size of level 1 is reused; each smaller level is drawn into its top-left
        // corner after that corner is cleared.
        platform::BitmapData canvas(currentWidth, currentHeight, true, 0);
        // Every level is drawn from the full first level.
        while (currentWidth >= 1 || currentHeight >= 1) {
            const int levelWidth = std::max(1, currentWidth);
            const int levelHeight = std::max(1, currentHeight);
            canvas.fillRect(0, 0, levelWidth, levelHeight, 0);
            canvas.drawScaled(*source, factor, factor, true);
            mBase->uploadFromBitmapData(topLeft(canvas, levelWidth, levelHeight), level);
            ++level;
            factor *= 0.5;
            currentWidth >>= 1;
            currentHeight >>= 1;
        }
    }
    // Marks the texture as filled, so onContextCreated will not clear it after a restore.
    mDataUploaded = true;
}

void ConcreteTexture::uploadImage(const platform::RgbaImage& image) {
    // With mip maps the pixels must be copied into a BitmapData to go through the mip path;
    // otherwise they are uploaded directly.
    if (mMipMapping && !mBase->isRectangle()) {
        uploadBitmapData(platform::BitmapData(image));
        return;
    }
    mBase->uploadFromBitmapDataPadded(image, 0);
    mDataUploaded = true;
}

void ConcreteTexture::uploadAtfData(const std::shared_ptr<const AtfData::Bytes>& data,
                                    int32_t offset, const platform::Function& async,
                                    bool asyncWithoutCallback) {
    // The device upload runs async when a callback is given or when async is asked for without
    // one.
    const bool isAsync = static_cast<bool>(async) || asyncWithoutCallback;
    if (mBase->isRectangle()) throw platform::Error("This texture type does not support ATF data");
    if (!data) throw platform::ArgumentError("Invalid ATF data");
    // A negative offset is treated as 0.
    mBase->uploadCompressedTextureFromByteArray(*data, static_cast<uint32_t>(std::max(0, offset)),
                                                isAsync);
    if (async) {
        // The upload has finished by now; the device's "textureReady" comes
        // on the next pass of the main loop, as from a background upload.
        mTextureReadyCallback = async;
        // A second upload replaces the stored callback and restarts the timer, so only the latest
        // callback runs.
        if (mTextureReadyTimer) platform::clearTimeout(mTextureReadyTimer);
        mTextureReadyTimer = platform::setTimeout(
            [this] {
                mTextureReadyTimer = 0;
                onTextureReady();
            },
            0);
    }
    mDataUploaded = true;
}

void ConcreteTexture::onTextureReady() {
    // The callback is taken out before it runs, so it can start another upload that stores a new
    // callback without that one being wiped.
    platform::Function callback = mTextureReadyCallback;
    mTextureReadyCallback = nullptr;
    if (callback) utils::execute(callback, std::static_pointer_cast<Texture>(shared_from_this()));
}

void ConcreteTexture::clear(uint32_t color, double alpha) {
    auto context = core::Engine::currentContext();
    if (!context) throw errors::MissingContextError();
    // With premultiplied alpha the RGB channels are scaled by alpha: 0xFF8000 at 0.5 gives red
    // 127, green 64, blue 0.
    if (mPremultipliedAlpha && alpha < 1.0)
        color = utils::Color::rgb(static_cast<int32_t>(utils::Color::getRed(color) * alpha),
                                  static_cast<int32_t>(utils::Color::getGreen(color) * alpha),
                                  static_cast<int32_t>(utils::Color::getBlue(color) * alpha));
    context->setRenderToTexture(mBase, false, 0, 0);
    try {
        context->clear(utils::Color::getRed(color) / 255.0, utils::Color::getGreen(color) / 255.0,
                       utils::Color::getBlue(color) / 255.0, alpha, 1.0, 0);
    } catch (const platform::Error&) {
        // Some devices cannot clear compressed textures; the texture counts as filled.
    }
    // The back buffer is bound again even when the clear threw, because the error is caught above.
    context->setRenderToBackBuffer();
    mDataUploaded = true;
}

void ConcreteTexture::onRestore(const platform::Function& value) {
    // Removing first keeps the listener from being added twice.
    core::Engine::removeCurrentEventListener(CONTEXT3D_CREATE, mContextCreatedListener);
    if (core::Engine::handleLostContext() && value) {
        mOnRestore = value;
        core::Engine::addCurrentEventListener(CONTEXT3D_CREATE, mContextCreatedListener);
    } else {
        mOnRestore = nullptr;
    }
}

void ConcreteTexture::onContextCreated() {
    // First a new device texture, then the restore function fills it, then a clear if nothing was
    // uploaded, since createBase reset the flag.
    createBase();
    if (mOnRestore) utils::execute(mOnRestore);
    if (!mDataUploaded) clear();
}

void ConcreteTexture::createBase() {
    auto context = core::Engine::currentContext();
    if (!context) throw errors::MissingContextError();
    // A rectangle base is recreated as a rectangle; any other base, or no base, becomes a regular
    // texture.
    if (mBase && mBase->isRectangle())
        mBase =
            context->createRectangleTexture(mWidth, mHeight, mFormat, mOptimizedForRenderTexture);
    else
        mBase = context->createTexture(mWidth, mHeight, mFormat, mOptimizedForRenderTexture, 0);
    mDataUploaded = false;
}

}  // namespace engine::textures
