#include "foundation/core/ImageLoader.h"

#include "platform/Timers.h"
#include "platform/media/ImageFile.h"

namespace kel::core {

void ImageLoader::load(const std::string& path) {
    std::weak_ptr<ImageLoader> weak = weak_from_this();
    platform::setTimeout(
        [weak, path] {
            auto self = weak.lock();
            if (!self) return;
            std::string error;
            if (auto image = platform::readImageFile(path, &error)) {
                self->mContent = std::make_shared<const platform::RgbaImage>(std::move(*image));
                if (auto handler = self->onComplete) handler(*self);
            } else {
                self->mError = error.empty() ? "cannot decode the image" : error;
                if (auto handler = self->onError) handler(*self);
            }
        },
        0);
}

}  // namespace kel::core
