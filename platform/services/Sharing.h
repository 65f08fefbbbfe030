#pragma once

#include <string>

namespace platform {
class BitmapData;
}

namespace platform::services {

// The device's social-sharing extension: a request with a service name, a
// message and one picture, launched and forgotten.
class Sharing {
public:
    virtual ~Sharing() = default;
    virtual bool isSupported() const = 0;
    virtual void share(const std::string& service, const std::string& message,
                       const BitmapData& image) = 0;
};

}  // namespace platform::services
