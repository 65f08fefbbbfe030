/*
 * Loads an image file on a 0 ms timer and then calls either onComplete or onError. Under the
 * on-load policy it keeps the decoded pixels in mContent. Under on-demand it only checks that the
 * file can be read, and content() decodes later. Those later pixels are held weakly in mHeld until
 * keptContent promotes them to mContent.
 */
#include "foundation/core/ImageLoader.h"

#include "platform/Files.h"
#include "platform/Timers.h"
#include "platform/Trace.h"
#include "platform/media/ImageFile.h"

namespace kel::core {

void ImageLoader::load(const std::string& path, const platform::LoaderContext& context) {
    mPath = path;
    // Any policy other than on-demand is treated as on-load.
    mPolicy = context.imageDecodingPolicy == platform::ImageDecodingPolicy::ON_DEMAND
                  ? platform::ImageDecodingPolicy::ON_DEMAND
                  : platform::ImageDecodingPolicy::ON_LOAD;
    // The timer holds only a weak reference, so a loader that is destroyed before the timer fires
    // is skipped.
    std::weak_ptr<ImageLoader> weak = weak_from_this();
    platform::setTimeout(
        [weak, path] {
            auto self = weak.lock();
            if (!self) return;
            std::string error;
            if (self->mPolicy == platform::ImageDecodingPolicy::ON_DEMAND) {
                // Only the file is read now; a file that cannot be read fails
                // the load as it would have.
                if (!platform::Files::readBytes(path, platform::MAX_IMAGE_FILE_BYTES, &error))
                    error = "the file " + error;
            } else if (auto image = platform::readImageFile(path, &error)) {
                self->mContent = std::make_shared<const platform::RgbaImage>(std::move(*image));
            } else if (error.empty()) {
                error = "cannot decode the image";
            }
            // Flags and the error are set before the handler runs, so handlers see the final
            // state. Each handler is copied first, so it may reassign itself.
            if (error.empty()) {
                self->mLoaded = true;
                if (auto handler = self->onComplete) handler(*self);
            } else {
                self->mError = error;
                if (auto handler = self->onError) handler(*self);
            }
        },
        0);
}

std::shared_ptr<const platform::RgbaImage> ImageLoader::content() const {
    // Returns the kept pixels, or none while the load has not completed.
    if (mContent || !mLoaded) return mContent;
    // Reuses on-demand pixels that some caller still holds, instead of decoding again.
    if (auto held = mHeld.lock()) return held;
    std::string error;
    auto image = platform::readImageFile(mPath, &error);
    if (!image) {
        mError = error.empty() ? "cannot decode the image" : error;
        platform::trace("ImageLoader: ERROR >> cannot decode " + mPath + ": " + mError);
        return nullptr;
    }
    auto decoded = std::make_shared<const platform::RgbaImage>(std::move(*image));
    // Held only weakly, so the pixels are freed once every caller lets them go.
    mHeld = decoded;
    return decoded;
}

std::shared_ptr<const platform::RgbaImage> ImageLoader::keptContent() const {
    // Turns the weak, on-demand pixels into a strong hold that lasts as long as the loader.
    if (!mContent) mContent = content();
    return mContent;
}

}  // namespace kel::core
