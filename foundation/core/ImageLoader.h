#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/Object.h"
#include "platform/Png.h"

namespace kel::core {

// Decodes an image file on a later pass of the main loop (a 0 ms timer) and
// reports "complete" or an error. Make it with std::make_shared.
class ImageLoader : public platform::Object, public std::enable_shared_from_this<ImageLoader> {
public:
    void load(const std::string& path);
    // The decoded pixels once they have arrived.
    const std::shared_ptr<const platform::RgbaImage>& content() const { return mContent; }
    const std::string& error() const { return mError; }

    std::function<void(ImageLoader&)> onComplete;
    std::function<void(ImageLoader&)> onError;

private:
    std::shared_ptr<const platform::RgbaImage> mContent;
    std::string mError;
};

}  // namespace kel::core
