#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "engine/scene/events/EventDispatcher.h"
#include "engine/scene/geom/Rectangle.h"
#include "platform/Function.h"
#include "platform/NativeStage.h"

namespace platform::gpu {
class Context3D;
class Program3D;
class Stage3D;
}  // namespace platform::gpu
namespace engine::animation {
class Juggler;
}
namespace engine::display {
class DisplayObject;
class Sprite;
class Stage;
}  // namespace engine::display
namespace engine::events {
class TouchProcessor;
}

namespace engine::core {

class RenderSupport;
class StatsDisplay;

// The class of the application's root object: a name (its text form) and a
// way to make one without arguments.
struct RootClass {
    std::string name;
    std::function<std::shared_ptr<platform::Object>()> create;

    explicit operator bool() const { return static_cast<bool>(create); }
    template <class T>
    static RootClass of(std::string name) {
        return {std::move(name),
                [] { return std::static_pointer_cast<platform::Object>(std::make_shared<T>()); }};
    }
};

// A profile name, "auto", or a list of names tried from the front (the list
// is shared with the caller and emptied as the names are tried).
using ProfileList = std::shared_ptr<std::vector<std::string>>;
using Profile = std::variant<std::string, ProfileList>;

// The engine object: binds the engine to the native stage and one Stage3D
// surface. It owns the logical stage, the default juggler, the touch
// processor and the render support, obtains the GPU context (trying the
// profiles one after another), creates the root object once the context
// exists, survives device loss, and turns every native frame into touch
// processing, "enterFrame", juggler time and one batched render pass.
//
// The static accessors of the design become current(), all(),
// currentContext(), currentJuggler() and currentContentScaleFactor(), since
// C++ cannot overload a static and an instance member of the same name.
class Engine : public events::EventDispatcher {
public:
    static constexpr const char* VERSION = "1.7.1";
    static constexpr const char* PROGRAM_DATA_NAME = "Engine.programs";
    using ProgramMap = std::map<std::string, std::shared_ptr<platform::gpu::Program3D>>;
    using ContextData = std::map<std::string, std::any>;

    Engine(RootClass rootClass, platform::NativeStage* stage,
           std::optional<geom::Rectangle> viewPort = std::nullopt,
           std::shared_ptr<platform::gpu::Stage3D> stage3D = nullptr,
           std::string renderMode = "auto", Profile profile = std::string("baselineConstrained"));
    ~Engine() override;
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    void dispose();
    // After dispose(): the juggler and the stage are on their way out, so
    // display objects torn down with the stage must not reach for them.
    bool disposed() const { return mDisposed; }
    void makeCurrent() { sCurrent = this; }

    // --- running ---
    void start();
    void stop(bool suspendRendering = false);
    bool isStarted() const { return mStarted; }
    void nextFrame();
    void advanceTime(double passedTime);
    void render();

    // --- programs ---
    std::shared_ptr<platform::gpu::Program3D> registerProgram(
        const std::string& name, const std::vector<uint8_t>& vertexShader,
        const std::vector<uint8_t>& fragmentShader);
    std::shared_ptr<platform::gpu::Program3D> registerProgramFromSource(
        const std::string& name, const std::string& vertexShader,
        const std::string& fragmentShader);
    void deleteProgram(const std::string& name);
    std::shared_ptr<platform::gpu::Program3D> getProgram(const std::string& name) const;
    bool hasProgram(const std::string& name) const;
    ProgramMap& programs() const;

    // --- accessors ---
    const std::shared_ptr<platform::gpu::Context3D>& context() const { return mContext; }
    ContextData& contextData() const;
    const std::string& profile() const { return mProfile; }
    bool shareContext() const { return mShareContext; }
    void shareContext(bool value) { mShareContext = value; }
    display::Stage& stage() const { return *mStage; }
    const std::shared_ptr<display::Stage>& stagePtr() const { return mStage; }
    const std::shared_ptr<platform::gpu::Stage3D>& stage3D() const { return mStage3D; }
    platform::NativeStage* nativeStage() const { return mNativeStage; }
    display::Sprite& nativeOverlay() const { return *mNativeOverlay; }
    const std::shared_ptr<display::DisplayObject>& root() const { return mRoot; }
    const RootClass& rootClass() const { return mRootClass; }
    void rootClass(RootClass value);
    animation::Juggler& juggler() const { return *mJuggler; }
    RenderSupport& support() const { return *mSupport; }
    const std::shared_ptr<events::TouchProcessor>& touchProcessor() const {
        return mTouchProcessor;
    }
    void touchProcessor(std::shared_ptr<events::TouchProcessor> value);
    bool enableErrorChecking() const { return mEnableErrorChecking; }
    void enableErrorChecking(bool value);
    bool simulateMultitouch() const { return mSimulateMultitouch; }
    void simulateMultitouch(bool value);
    int32_t antiAliasing() const { return mAntiAliasing; }
    void antiAliasing(int32_t value);
    bool supportHighResolutions() const { return mSupportHighResolutions; }
    void supportHighResolutions(bool value);
    // The engine's own rectangle: changes made to it show at the next render.
    geom::Rectangle& viewPort() { return mViewPort; }
    void viewPort(const geom::Rectangle& value) { mViewPort = value; }
    double contentScaleFactor() const;
    int32_t backBufferWidth() const;
    int32_t backBufferHeight() const;
    int32_t backBufferPixelsPerPoint() const {
        return static_cast<int32_t>(mNativeStageContentScaleFactor);
    }
    bool contextValid() const;
    std::vector<std::string> touchEventTypes() const;

    // --- statistics overlay ---
    // True while the statistics display exists and is on a parent.
    bool showStats() const;
    // Shows the display again (or creates it top left); false removes it
    // from the stage and keeps it.
    void showStats(bool value);
    // Creates the display when needed, scales it and aligns it to the
    // logical stage; before a context exists this waits for the root.
    void showStatsAt(const std::string& hAlign = "left", const std::string& vAlign = "top",
                     double scale = 1.0);
    const std::shared_ptr<StatsDisplay>& statsDisplay() const { return mStatsDisplay; }

    // --- statics ---
    static Engine* current() { return sCurrent; }
    static const std::vector<Engine*>& all() { return sAll; }
    static std::shared_ptr<platform::gpu::Context3D> currentContext();
    static animation::Juggler* currentJuggler();
    static double currentContentScaleFactor();
    static bool multitouchEnabled();
    static void multitouchEnabled(bool value);
    static bool handleLostContext() { return sHandleLostContext; }
    static void handleLostContext(bool value);
    // With the accessors above, the one way from textures, text, the asset
    // queue, particles and the foundation to the running engine.
    static bool running();  // an engine (or a test's stand-in) exists
    static std::string currentProfile();
    static bool currentContextValid();
    static ContextData& currentContextData();  // throws MissingContextError without one
    static void addCurrentEventListener(const std::string& type,
                                        const platform::Function& listener);
    static void removeCurrentEventListener(const std::string& type,
                                           const platform::Function& listener);

    // Unit tests of textures and text stand in for the engine object over a
    // recording context: while no engine exists, the statics above answer
    // from the stand-in.
    struct StandIn {
        std::function<std::shared_ptr<platform::gpu::Context3D>()> context;
        std::function<std::string()> profile;
        std::function<double()> contentScaleFactor;
        std::function<void(const std::string&, const platform::Function&)> addEventListener;
        std::function<void(const std::string&, const platform::Function&)> removeEventListener;
        std::function<ContextData&()> contextData;
    };
    static void standIn(std::optional<StandIn> value);

    // --- internal steps, open for subclasses and tests ---
    virtual void updateViewPort(bool forceUpdate = false);
    void updateNativeOverlay();
    void stopWithFatalError(const std::string& message);

protected:
    virtual void initialize();
    virtual void initializeGraphicsAPI();
    virtual void initializeRoot();
    virtual void configureBackBuffer(int32_t width, int32_t height, int32_t antiAlias,
                                     bool enableDepthAndStencil, bool wantsBestResolution = false);
    void onEnterFrame();
    void onKey(const platform::NativeEvent& event);
    void onResize(const platform::NativeEvent& event);
    void onMouseLeave();
    void onTouch(const platform::NativeEvent& event);
    void onContextCreated(platform::Object* event);
    void onStage3DError(platform::Object* event);

private:
    struct ContextRequest;
    void requestContext3D(const std::string& renderMode, const Profile& profile);
    void removeRequestListeners();
    void schedule(double delay, std::function<void()> call);
    void renderNativeOverlay();
    void addFatalMessageBox(const std::string& message, double stageWidth, double stageHeight);

    std::shared_ptr<platform::gpu::Stage3D> mStage3D;
    std::shared_ptr<display::Stage> mStage;
    RootClass mRootClass;
    std::shared_ptr<display::DisplayObject> mRoot;
    std::shared_ptr<animation::Juggler> mJuggler;
    std::unique_ptr<RenderSupport> mSupport;
    std::shared_ptr<events::TouchProcessor> mTouchProcessor;
    int32_t mAntiAliasing = 0;
    bool mSimulateMultitouch = false;
    bool mEnableErrorChecking = false;
    double mLastFrameTimestamp = 0;
    bool mLeftMouseDown = false;
    bool mShareContext = false;
    std::string mProfile;
    std::shared_ptr<platform::gpu::Context3D> mContext;
    bool mStarted = false;
    bool mRendering = false;
    bool mSupportHighResolutions = false;
    geom::Rectangle mViewPort;
    geom::Rectangle mPreviousViewPort;
    std::optional<geom::Rectangle> mClippedViewPort;
    platform::NativeStage* mNativeStage;
    // The layer above the tree for the fatal-error display, in native stage
    // pixels; drawn by the engine after the stage.
    std::shared_ptr<display::Sprite> mNativeOverlay;
    std::shared_ptr<StatsDisplay> mStatsDisplay;
    platform::Function mShowStatsOnRoot;  // waits for the root when there is no context yet
    double mNativeStageContentScaleFactor = 1.0;
    bool mDisposed = false;

    std::vector<int> mNativeListenerTokens;
    platform::Function mContextCreatedListener;
    platform::Function mStage3DErrorListener;
    std::shared_ptr<ContextRequest> mRequest;
    // Timers and deferred calls check this before touching the engine.
    std::shared_ptr<bool> mAlive = std::make_shared<bool>(true);
    std::map<uint64_t, platform::Function> mPendingResizes;
    uint64_t mNextResizeID = 0;

    static Engine* sCurrent;
    static std::vector<Engine*> sAll;
    static bool sHandleLostContext;
    static std::map<const platform::gpu::Stage3D*, ContextData> sContextData;
};

}  // namespace engine::core
