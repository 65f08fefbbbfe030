/*
 * Defers reading a text file to a zero-delay timer, stores the text or an error message, then
 * calls the matching handler, if set, with the loader.
 */
#include "foundation/core/TextLoader.h"

#include "platform/Files.h"
#include "platform/Timers.h"

namespace kel::core {

void TextLoader::load(const std::string& path) {
    // With a weak capture, a loader released before the timer fires skips the read.
    std::weak_ptr<TextLoader> weak = weak_from_this();
    platform::setTimeout(
        [weak, path] {
            auto self = weak.lock();
            if (!self) return;
            self->mData = platform::Files::readText(path);
            if (self->mData) {
                if (auto handler = self->onComplete) handler(*self);
            } else {
                self->mError = "cannot read the file";
                if (auto handler = self->onError) handler(*self);
            }
        },
        0);
}

}  // namespace kel::core
