#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/Object.h"
#include "platform/Png.h"
#include "platform/media/LoaderContext.h"

namespace kel::core {

// Loads an image file on a later pass of the main loop (a 0 ms timer) and
// reports "complete" or an error. With the decoding policy "onLoad" the
// pixels are decoded then; with "onDemand" the load only reads the file, and
// the pixels are decoded when first asked for, and again whenever they are
// asked for after every holder let them go. Make it with std::make_shared.
class ImageLoader : public platform::Object, public std::enable_shared_from_this<ImageLoader> {
public:
    void load(const std::string& path, const platform::LoaderContext& context = {});
    // The decoded pixels once the load has completed; none before, or when
    // decoding failed (error() says why; the failure is logged).
    std::shared_ptr<const platform::RgbaImage> content() const;
    // The same, kept by the loader from now on, for callers that hold a
    // reference rather than the pixels.
    std::shared_ptr<const platform::RgbaImage> keptContent() const;
    // Whether the pixels are in memory now.
    bool decoded() const { return mContent || !mHeld.expired(); }
    const std::string& decodingPolicy() const { return mPolicy; }
    const std::string& error() const { return mError; }

    std::function<void(ImageLoader&)> onComplete;
    std::function<void(ImageLoader&)> onError;

private:
    std::string mPath;
    std::string mPolicy = platform::ImageDecodingPolicy::ON_LOAD;
    bool mLoaded = false;
    // Decoded at the load, or kept once asked for.
    mutable std::shared_ptr<const platform::RgbaImage> mContent;
    // Decoded on demand and handed out.
    mutable std::weak_ptr<const platform::RgbaImage> mHeld;
    mutable std::string mError;
};

}  // namespace kel::core
