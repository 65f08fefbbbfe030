#pragma once

#include <string>
#include <string_view>

namespace platform {

// The mouse cursor of the window: "auto" (the arrow) or "button" (a hand).
// Other names are kept and shown as the arrow. Without a video subsystem the
// name is only remembered.
class Mouse {
public:
    static const std::string& cursor();
    static void cursor(std::string_view name);
};

}  // namespace platform
