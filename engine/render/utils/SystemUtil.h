#pragma once

#include <any>
#include <string>
#include <utility>
#include <vector>

#include "engine/scene/errors/AbstractClassError.h"
#include "platform/Function.h"

namespace engine::utils {

// What the platform is and can do, and whether the application is active,
// with calls that wait until it is active again.
class SystemUtil {
public:
    SystemUtil() { throw errors::AbstractClassError(); }

    // Reads the platform once; later calls do nothing.
    static void initialize();
    static void onActivate();
    static void onDeactivate();
    // Calls at once while active, otherwise on the next activation.
    static void executeWhenApplicationIsActive(const platform::Function& call,
                                               std::vector<std::any> args = {});

    static bool isApplicationActive();
    static bool isAIR();
    static bool isDesktop();
    static std::string platform();
    static std::string version();
    static bool supportsRelaxedTargetClearRequirement();
    static bool supportsDepthAndStencil() { return sSupportsDepthAndStencil; }
    static bool supportsVideoTexture();

    // Tests: forget everything read, as before the first use.
    static void reset();

private:
    static bool sInitialized;
    static bool sApplicationActive;
    static std::vector<std::pair<platform::Function, std::vector<std::any>>> sWaitingCalls;
    static std::string sPlatform;
    static std::string sVersion;
    static bool sAIR;
    static bool sSupportsDepthAndStencil;
};

}  // namespace engine::utils
