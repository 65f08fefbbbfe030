/*
 * Holds process-wide facts about the platform and the application's activation state, all in
 * static members. The first query calls initialize, which splits the capability version string
 * into a platform code and a version, hooks activate and deactivate listeners and reads
 * depthAndStencil from the application descriptor. While the application is inactive,
 * executeWhenApplicationIsActive queues calls, and onActivate runs them. reset unhooks the
 * listeners and puts every static back to the value of its definition.
 */
#include "engine/render/utils/SystemUtil.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cctype>
#include <regex>

#include "platform/Capabilities.h"
#include "platform/NativeApplication.h"
#include "platform/Numbers.h"
#include "platform/gpu/Context3D.h"

namespace engine::utils {

// These defaults are also what reset restores, so any change here must be matched there.
bool SystemUtil::sInitialized = false;
bool SystemUtil::sApplicationActive = true;
std::vector<std::pair<platform::Function, std::vector<std::any>>> SystemUtil::sWaitingCalls;
std::string SystemUtil::sPlatform;
std::string SystemUtil::sVersion;
bool SystemUtil::sAIR = false;
bool SystemUtil::sSupportsDepthAndStencil = true;

namespace {
// A function-local static returns the same object on each call, so reset removes the very listener
// that initialize added.
platform::Function& activateListener() {
    static platform::Function f([] { SystemUtil::onActivate(); });
    return f;
}
platform::Function& deactivateListener() {
    static platform::Function f([] { SystemUtil::onDeactivate(); });
    return f;
}
}  // namespace

void SystemUtil::initialize() {
    if (sInitialized) return;
    sInitialized = true;
    const std::string version = platform::Capabilities::version();
    // The first three characters give the platform. The version starts at index 4, skipping the
    // character at index 3, and a string of four or fewer characters gives an empty version.
    sPlatform = version.substr(0, 3);
    sVersion = version.size() > 4 ? version.substr(4) : "";

    auto& application = platform::NativeApplication::nativeApplication();
    application.addEventListener("activate", activateListener());
    application.addEventListener("deactivate", deactivateListener());
    pugi::xml_document descriptor;
    // If the descriptor fails to parse, sAIR stays false and depth-and-stencil support keeps its
    // default of true.
    if (!descriptor.load_string(application.applicationDescriptor().c_str())) {
        sAIR = false;
        return;
    }
    // If any element on the path is missing, pugixml gives an empty text, which compares unequal
    // to "true" and so reads as no support.
    std::string text =
        descriptor.document_element().child("initialWindow").child("depthAndStencil").text().get();
    // Lower-casing first makes the comparison case-insensitive, so "TRUE" also counts.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    sSupportsDepthAndStencil = text == "true";
    sAIR = true;
}

void SystemUtil::onActivate() {
    // This flag is set before the queue runs, so a queued call that schedules another runs it at
    // once instead of appending to the vector being iterated.
    sApplicationActive = true;
    // A call that throws leaves itself and the rest queued.
    for (auto& [call, args] : sWaitingCalls) call.apply(args);
    sWaitingCalls = {};
}

void SystemUtil::onDeactivate() {
    sApplicationActive = false;
}

void SystemUtil::executeWhenApplicationIsActive(const platform::Function& call,
                                                std::vector<std::any> args) {
    initialize();
    if (sApplicationActive)
        call.apply(args);
    else
        sWaitingCalls.emplace_back(call, std::move(args));
}

bool SystemUtil::isApplicationActive() {
    initialize();
    return sApplicationActive;
}
bool SystemUtil::isAIR() {
    initialize();
    return sAIR;
}
bool SystemUtil::isDesktop() {
    initialize();
    // regex_search matches any of the three codes anywhere in the platform string.
    static const std::regex desktop("(WIN|MAC|LNX)");
    return std::regex_search(sPlatform, desktop);
}
std::string SystemUtil::platform() {
    initialize();
    return sPlatform;
}
std::string SystemUtil::version() {
    initialize();
    return sVersion;
}

// This does not call initialize, so before the first initialization sVersion is empty and the
// answer is false.
bool SystemUtil::supportsRelaxedTargetClearRequirement() {
    static const std::regex digits("\\d+");
    std::smatch m;
    // Only the first run of digits counts: "14,2" gives 14 and false, while "15,0" gives 15 and
    // true.
    if (!std::regex_search(sVersion, m, digits)) return false;
    return ::platform::parseInt(m.str(0)) >= 15;
}

bool SystemUtil::supportsVideoTexture() {
    return platform::gpu::Context3D::supportsVideoTexture();
}

// Queued calls are dropped here and never run.
void SystemUtil::reset() {
    auto& application = platform::NativeApplication::nativeApplication();
    application.removeEventListener("activate", activateListener());
    application.removeEventListener("deactivate", deactivateListener());
    sInitialized = false;
    sApplicationActive = true;
    sWaitingCalls.clear();
    sPlatform.clear();
    sVersion.clear();
    sAIR = false;
    sSupportsDepthAndStencil = true;
}

}  // namespace engine::utils
