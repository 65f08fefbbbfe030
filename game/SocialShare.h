#pragma once

#include <memory>
#include <string>

namespace platform {
struct RgbaImage;
}

namespace delvaroon {

// The game's web address, ending every share message.
inline constexpr const char* GAME_WEB_ADDRESS = "https://delvaroon.tarnquistell.example/";

// The platform's social sharing as the game uses it: ask whether it is
// there, then hand over one request (a service name such as "Twitter", the
// message and one picture) that opens the platform's compose view. Nothing
// comes back. The application hands an implementation to the objects that
// share; without one (null) sharing counts as unsupported.
class SocialShare {
public:
    virtual ~SocialShare() = default;
    virtual bool isSupported() const = 0;
    virtual void share(const std::string& service, const std::string& message,
                       std::shared_ptr<const platform::RgbaImage> image) = 0;
};

}  // namespace delvaroon
