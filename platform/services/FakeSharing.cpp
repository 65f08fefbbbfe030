/*
 * Records a share request with the picture's width and height instead of the picture, so tests
 * compare sizes only.
 */
#include "platform/services/FakeSharing.h"

#include "platform/display/BitmapData.h"

namespace platform::services {

void FakeSharing::share(const std::string& service, const std::string& message,
                        const BitmapData& image) {
    requests.push_back({service, message, static_cast<int>(image.image().width),
                        static_cast<int>(image.image().height)});
}

}  // namespace platform::services
