#pragma once

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/Function.h"
#include "platform/gpu/Context3D.h"

namespace engine::textures {

// What textures, fonts and text ask of the engine object: its GPU context,
// content scale factor, profile and "context3DCreate" announcements. The
// engine object installs these hooks when it starts and removes them when it
// is disposed; without hooks there is no engine (no context, scale 1,
// profile "baseline").
class EngineAccess {
public:
    struct Hooks {
        std::function<std::shared_ptr<platform::gpu::Context3D>()> context;
        std::function<std::string()> profile;
        std::function<double()> contentScaleFactor;
        std::function<bool()> handleLostContext;
        std::function<bool()> contextValid;
        // Listeners of the engine object's own events ("context3DCreate").
        std::function<void(const std::string&, const platform::Function&)> addEventListener;
        std::function<void(const std::string&, const platform::Function&)> removeEventListener;
        // The engine's data kept per GPU context (cleared with a new context).
        std::function<std::map<std::string, std::any>&()> contextData;
    };

    static void install(Hooks hooks);
    static void uninstall();

    static bool hasEngine();
    static std::shared_ptr<platform::gpu::Context3D> context();
    static std::string profile();
    static double contentScaleFactor();
    static bool handleLostContext();
    static bool contextValid();
    static void addEventListener(const std::string& type, const platform::Function& listener);
    static void removeEventListener(const std::string& type, const platform::Function& listener);
    // Throws MissingContextError without an engine.
    static std::map<std::string, std::any>& contextData();
};

}  // namespace engine::textures
