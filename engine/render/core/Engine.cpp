#include "engine/render/core/Engine.h"

#include <algorithm>

#include "engine/assets/text/TextField.h"
#include "engine/assets/text/TextFieldAutoSize.h"
#include "engine/render/core/RenderSupport.h"
#include "engine/render/core/StatsDisplay.h"
#include "engine/render/display/Quad.h"
#include "engine/render/utils/SystemUtil.h"
#include "engine/scene/animation/Juggler.h"
#include "engine/scene/display/Sprite.h"
#include "engine/scene/display/Stage.h"
#include "engine/scene/errors/MissingContextError.h"
#include "engine/scene/events/KeyboardEvent.h"
#include "engine/scene/events/ResizeEvent.h"
#include "engine/scene/events/TouchProcessor.h"
#include "platform/Capabilities.h"
#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/Multitouch.h"
#include "platform/Timers.h"
#include "platform/Trace.h"
#include "platform/gpu/Context3D.h"
#include "platform/gpu/Stage3D.h"

namespace engine::core {

using platform::gpu::Stage3DEvent;

// The engine that the static accessors answer for; dispose clears it when it points at the
// disposed engine.
Engine* Engine::sCurrent = nullptr;
// Every live engine, in construction order; dispose removes an engine from the list.
std::vector<Engine*> Engine::sAll;
// Can be changed only while no engine is current; see handleLostContext().
bool Engine::sHandleLostContext = true;
// Keyed by Stage3D, so engines on the same Stage3D see the same program map and other context
// data.
std::map<const platform::gpu::Stage3D*, Engine::ContextData> Engine::sContextData;

namespace {

// The profiles tried for "auto", first to last.
constexpr const char* kAutoProfiles[] = {"standardExtended", "standard", "standardConstrained",
                                         "baselineExtended", "baseline", "baselineConstrained"};

// Divides the clock value by 1000; all frame timestamps and passed times here are in seconds.
double nowSeconds() {
    return platform::Clock::now() / 1000.0;
}

}  // namespace

// The state of one context request: the profiles left to try and the one
// being tried, shared by the listeners and the retry timers.
struct Engine::ContextRequest {
    std::string renderMode;
    // A shared list. A ProfileList given by the caller is used as is, not copied, and each tried
    // profile is erased from its front.
    ProfileList remaining;
    // The profile of the pending request; it becomes mProfile when the context is accepted.
    std::string current;
    platform::Function onCreated;
    platform::Function onError;
    // Stored here so that retry timers can reach it through mRequest.
    std::function<void()> requestNextProfile;
};

Engine::Engine(RootClass rootClass, platform::NativeStage* stage,
               std::optional<geom::Rectangle> viewPort,
               std::shared_ptr<platform::gpu::Stage3D> stage3D, std::string renderMode,
               Profile profile)
    : mNativeStage(stage) {
    // Defaults: the viewport covers the whole native stage, and the first Stage3D is used.
    if (!stage) throw platform::ArgumentError("Stage must not be null");
    if (!viewPort) viewPort = geom::Rectangle(0, 0, stage->stageWidth(), stage->stageHeight());
    if (!stage3D) stage3D = platform::gpu::Stage3D::stage3Ds().front();

    utils::SystemUtil::initialize();
    // The engine registers and becomes current before the stage and render support are built,
    // because the static accessors used by those objects answer for the current engine.
    sAll.push_back(this);
    makeCurrent();

    mRootClass = std::move(rootClass);
    mViewPort = *viewPort;
    mPreviousViewPort = geom::Rectangle();
    mStage3D = std::move(stage3D);

    // The stage size is the viewport size truncated to whole units; a viewport 1024.7 wide gives a
    // stage 1024 wide.
    mStage =
        std::make_shared<display::Stage>(static_cast<int32_t>(mViewPort.width),
                                         static_cast<int32_t>(mViewPort.height), stage->color());
    mNativeOverlay = std::make_shared<display::Sprite>();
    // Stays 1 until updateViewPort reads the native factor with high resolutions on.
    mNativeStageContentScaleFactor = 1.0;
    mTouchProcessor = std::make_shared<events::TouchProcessor>(mStage);
    mJuggler = std::make_shared<animation::Juggler>();

    mLastFrameTimestamp = nowSeconds();
    // The context data exists before the render support: its pooled batch
    // asks for the engine's surface.
    ContextData& data = sContextData[mStage3D.get()];
    // Clearing drops whatever an earlier engine on the same Stage3D left behind, including its
    // programs.
    data.clear();
    data[PROGRAM_DATA_NAME] = std::make_shared<ProgramMap>();
    mSupport = std::make_unique<RenderSupport>();

    // The engine places and scales its content itself, through the viewport.
    mNativeStage->scaleMode(platform::StageScaleMode::NO_SCALE);
    mNativeStage->align("TL");

    // Each token is kept so that dispose can remove exactly the listeners added here.
    auto listen = [this](const char* type, platform::NativeStage::Listener listener) {
        mNativeListenerTokens.push_back(mNativeStage->addEventListener(type, std::move(listener)));
    };
    // The touch event types are chosen once, here; multitouchEnabled cannot change while this
    // engine is current.
    for (const std::string& type : touchEventTypes())
        listen(type.c_str(), [this](const platform::NativeEvent& e) { onTouch(e); });
    listen(platform::NativeEventType::ENTER_FRAME,
           [this](const platform::NativeEvent&) { onEnterFrame(); });
    listen(platform::NativeEventType::KEY_DOWN,
           [this](const platform::NativeEvent& e) { onKey(e); });
    listen(platform::NativeEventType::KEY_UP, [this](const platform::NativeEvent& e) { onKey(e); });
    listen(platform::NativeEventType::RESIZE,
           [this](const platform::NativeEvent& e) { onResize(e); });
    listen(platform::NativeEventType::MOUSE_LEAVE,
           [this](const platform::NativeEvent&) { onMouseLeave(); });

    mContextCreatedListener =
        platform::Function([this](platform::Object* event) { onContextCreated(event); });
    mStage3DErrorListener =
        platform::Function([this](platform::Object* event) { onStage3DError(event); });
    // These listeners stay in place until dispose. The request listeners added later use priority
    // 100.
    mStage3D->addEventListener(Stage3DEvent::CONTEXT3D_CREATE, mContextCreatedListener, 10);
    mStage3D->addEventListener(Stage3DEvent::ERROR, mStage3DErrorListener, 10);

    // A context already on this Stage3D that is not disposed is shared. The engine then neither
    // configures the back buffer nor clears or presents, and it does not drive frames from
    // enter-frame. Because no profile is requested, the caller must name a concrete one, not
    // "auto" or a list.
    const auto& existing = mStage3D->context3D();
    if (existing && existing->driverInfo() != "Disposed") {
        if (!std::holds_alternative<std::string>(profile) ||
            std::get<std::string>(profile) == "auto")
            throw platform::ArgumentError(
                "When sharing the context3D, the actual profile has to be supplied");
        // The context's own profile wins when it reports one; otherwise the supplied name is used.
        mProfile =
            existing->profile().empty() ? std::get<std::string>(profile) : existing->profile();
        mShareContext = true;
        // initialize() runs after a short timeout rather than inside the constructor; schedule
        // drops the call if the engine is gone by then.
        schedule(1, [this] { initialize(); });
    } else {
        if (!utils::SystemUtil::supportsDepthAndStencil())
            platform::trace(
                "[Engine] Mask support requires 'depthAndStencil' to be enabled in the "
                "application descriptor.");
        mShareContext = false;
        requestContext3D(renderMode, profile);
    }
}

// Errors from dispose are traced, not thrown. Setting the alive flag to false cancels any
// scheduled calls that are still pending.
Engine::~Engine() {
    if (!mDisposed) {
        try {
            dispose();
        } catch (const platform::Error& e) {
            platform::trace("[Engine] disposal failed:", e.toString());
        }
    }
    *mAlive = false;
}

// The timer holds only a weak_ptr to mAlive. The call runs only if the engine still exists and has
// not set the flag to false in dispose or the destructor.
void Engine::schedule(double delay, std::function<void()> call) {
    std::weak_ptr<bool> alive = mAlive;
    platform::setTimeout(
        [alive, call = std::move(call)] {
            if (auto a = alive.lock(); a && *a) call();
        },
        delay);
}

// --- context request with profile fallback ---------------------------------------

void Engine::requestContext3D(const std::string& renderMode, const Profile& profile) {
    // A string "auto" expands to all six fallback profiles, and any other string is the only
    // profile tried. A list is used as given and must not be null.
    auto request = std::make_shared<ContextRequest>();
    request->renderMode = renderMode;
    if (const auto* name = std::get_if<std::string>(&profile)) {
        request->remaining = std::make_shared<std::vector<std::string>>();
        if (*name == "auto")
            request->remaining->assign(std::begin(kAutoProfiles), std::end(kAutoProfiles));
        else
            request->remaining->push_back(*name);
    } else {
        request->remaining = std::get<ProfileList>(profile);
        if (!request->remaining)
            throw platform::ArgumentError("Profile must be of type 'String' or 'Array'");
    }
    // mRequest owns the request; the callbacks below capture only the raw pointer r.
    mRequest = request;
    ContextRequest* r = request.get();

    auto onFinished = [this] { removeRequestListeners(); };
    // Takes the next profile off the list and asks the Stage3D for a context with it. If that call
    // throws and profiles remain, the next one is tried after a timeout. For the last profile the
    // exception propagates: on the first call, out of the constructor. For example, with "auto", a
    // throw for "standardExtended" leads to a retry with "standard".
    r->requestNextProfile = [this, r] {
        // An exhausted list requests nothing.
        if (r->remaining->empty()) return;
        r->current = r->remaining->front();
        r->remaining->erase(r->remaining->begin());
        try {
            mStage3D->requestContext3D(r->renderMode, r->current);
        } catch (const platform::Error&) {
            if (r->remaining->empty()) throw;
            // The retry goes through mRequest, so a request already removed, for example by
            // dispose, is not resumed.
            schedule(1, [this] {
                if (mRequest) {
                    try {
                        mRequest->requestNextProfile();
                    } catch (const platform::Error& e) {
                        // No caller is left to hand the failure to: stop as
                        // for any other device failure.
                        removeRequestListeners();
                        stopWithFatalError("Stage3D error: " + e.message());
                    }
                }
            });
        }
    };
    // While profiles remain, the error event is stopped from propagating and the next profile is
    // tried after a timeout. After the last profile it only removes the request listeners and lets
    // the event continue, so the engine's own onStage3DError stops the engine.
    r->onError = platform::Function([this, r, onFinished](platform::Object* object) {
        auto* event = dynamic_cast<Stage3DEvent*>(object);
        if (!r->remaining->empty()) {
            if (event) event->stopImmediatePropagation();
            schedule(1, [this] {
                if (!mRequest) return;
                try {
                    mRequest->requestNextProfile();
                } catch (const platform::Error& e) {
                    removeRequestListeners();
                    stopWithFatalError("Stage3D error: " + e.message());
                }
            });
        } else {
            onFinished();
        }
    });
    // With renderMode "auto", a driver whose info contains "Software" is handled as an error while
    // other profiles remain, so the next profile is requested instead. Otherwise the profile just
    // tried becomes mProfile.
    r->onCreated = platform::Function([this, r, onFinished](platform::Object* object) {
        const auto& context = mStage3D->context3D();
        if (r->renderMode == "auto" && !r->remaining->empty() && context &&
            context->driverInfo().find("Software") != std::string::npos) {
            r->onError(object);
        } else {
            mProfile = r->current;
            onFinished();
        }
    });

    // Registered at priority 100, above the engine's own listeners at 10, so that stopping
    // propagation in onError can keep an error with remaining profiles away from onStage3DError.
    mStage3D->addEventListener(Stage3DEvent::CONTEXT3D_CREATE, r->onCreated, 100);
    mStage3D->addEventListener(Stage3DEvent::ERROR, r->onError, 100);
    // The first attempt runs synchronously, so a failure on a single or last profile throws from
    // here.
    r->requestNextProfile();
}

// Does nothing when no request is pending, so dispose and both request listeners can all call it.
void Engine::removeRequestListeners() {
    if (!mRequest) return;
    mStage3D->removeEventListener(Stage3DEvent::CONTEXT3D_CREATE, mRequest->onCreated);
    mStage3D->removeEventListener(Stage3DEvent::ERROR, mRequest->onError);
    // The listener running now keeps its own copy; the request may go.
    platform::setTimeout([request = mRequest] {}, 0);
    mRequest.reset();
}

// --- context created, lost and failed ------------------------------------------------

void Engine::onContextCreated(platform::Object* object) {
    // With lost-context handling off, a creation event that arrives when mContext is already set
    // means the first context was lost: the event is stopped and the engine halts. Otherwise every
    // creation, first or after a loss, reruns initialize().
    if (!sHandleLostContext && mContext) {
        if (auto* event = dynamic_cast<Stage3DEvent*>(object)) event->stopImmediatePropagation();
        stopWithFatalError("The application lost the device context!");
        platform::trace("[Engine] Enable 'Engine.handleLostContext' to avoid this error.");
    } else {
        initialize();
    }
}

void Engine::onStage3DError(platform::Object* object) {
    auto* event = dynamic_cast<Stage3DEvent*>(object);
    // Error 3702 gets a message naming the setting to check: renderMode on desktop players, wmode
    // elsewhere. Any other error reports the event text.
    if (event && event->errorID() == 3702) {
        const std::string mode =
            platform::Capabilities::playerType() == "Desktop" ? "renderMode" : "wmode";
        stopWithFatalError("Context3D not available! Possible reasons: wrong " + mode +
                           " or missing device support.");
    } else {
        stopWithFatalError("Stage3D error: " + (event ? event->text() : std::string()));
    }
}

void Engine::initialize() {
    makeCurrent();
    // Must run before initializeRoot. ROOT_CREATED listeners such as the waiting showStatsAt
    // return early without mContext.
    initializeGraphicsAPI();
    initializeRoot();
    if (mTouchProcessor) mTouchProcessor->simulateMultitouch(mSimulateMultitouch);
    mLastFrameTimestamp = nowSeconds();
}

void Engine::initializeGraphicsAPI() {
    // After a context loss this is the new context. The program map is reset next, so programs
    // made for the old context are not reused.
    mContext = mStage3D->context3D();
    mContext->setEnableErrorChecking(mEnableErrorChecking);
    contextData()[PROGRAM_DATA_NAME] = std::make_shared<ProgramMap>();

    platform::trace("[Engine] Initialization complete.");
    platform::trace("[Engine] Display Driver: " + mContext->driverInfo());

    // Forced because the back buffer of a new context must be configured even when the viewport
    // has not moved.
    updateViewPort(true);
    // Dispatched after the viewport update, so listeners, including the pending resize deliveries,
    // see a configured back buffer.
    dispatchEventWith(events::Event::CONTEXT3D_CREATE, false,
                      platform::toAny(std::static_pointer_cast<platform::Object>(mContext)));
}

// Runs only once. It is a no-op while a root exists or no root class is set, so later contexts
// keep the same root. Throws if the created object is not a DisplayObject.
void Engine::initializeRoot() {
    if (mRoot || !mRootClass) return;
    auto object = mRootClass.create();
    auto root = std::dynamic_pointer_cast<display::DisplayObject>(object);
    if (!root) throw platform::Error("Invalid root class: " + mRootClass.name);
    mRoot = root;
    // Index 0 keeps the root below the stats display and any other stage children.
    mStage->addChildAt(mRoot, 0);
    dispatchEventWith(events::Event::ROOT_CREATED, false,
                      platform::toAny(std::static_pointer_cast<platform::Object>(mRoot)));
}

// Counts as shown only while the display has a parent.
bool Engine::showStats() const {
    return mStatsDisplay && mStatsDisplay->parent();
}

// If value is false past the first check, the display is shown, so mStatsDisplay is not null when
// it is removed.
void Engine::showStats(bool value) {
    if (value == showStats()) return;
    if (!value) {
        mStatsDisplay->removeFromParent();
    } else if (mStatsDisplay) {
        mStage->addChild(mStatsDisplay);
    } else {
        // On first use, the display is created through showStatsAt with its default alignment and
        // scale.
        showStatsAt();
    }
}

// "left", "right", "top" and "bottom" snap to the stage edges. Any other value centres the
// display, truncated to a whole number. For example, a stage 801 wide and a display 150 wide give
// x = (801 − 150) / 2 = 325.5 → 325.
void Engine::showStatsAt(const std::string& hAlign, const std::string& vAlign, double scale) {
    if (!mContext) {
        // Without a context there is nothing to draw with yet: try again
        // once the root exists.
        // A later call replaces a waiting one: its arguments win.
        if (mShowStatsOnRoot) removeEventListener(events::Event::ROOT_CREATED, mShowStatsOnRoot);
        // The listener removes itself before calling again, so it runs once.
        mShowStatsOnRoot = platform::Function([this, hAlign, vAlign, scale] {
            removeEventListener(events::Event::ROOT_CREATED, mShowStatsOnRoot);
            showStatsAt(hAlign, vAlign, scale);
        });
        addEventListener(events::Event::ROOT_CREATED, mShowStatsOnRoot);
        return;
    }
    // Created and added to the stage once; later calls only rescale and move it.
    if (!mStatsDisplay) {
        mStatsDisplay = std::make_shared<StatsDisplay>();
        mStatsDisplay->touchable(false);
        mStage->addChild(mStatsDisplay);
    }
    mStatsDisplay->scaleX(scale);
    mStatsDisplay->scaleY(scale);
    const double stageWidth = mStage->stageWidth();
    const double stageHeight = mStage->stageHeight();
    const double width = mStatsDisplay->width();
    const double height = mStatsDisplay->height();
    if (hAlign == "left")
        mStatsDisplay->x(0);
    else if (hAlign == "right")
        mStatsDisplay->x(stageWidth - width);
    else
        mStatsDisplay->x(static_cast<int32_t>((stageWidth - width) / 2));
    if (vAlign == "top")
        mStatsDisplay->y(0);
    else if (vAlign == "bottom")
        mStatsDisplay->y(stageHeight - height);
    else
        mStatsDisplay->y(static_cast<int32_t>((stageHeight - height) / 2));
}

// A root class can be set only once. A second call is ignored while no root exists and throws once
// one does. With a context already present, the root is created at once; otherwise initialize()
// creates it.
void Engine::rootClass(RootClass value) {
    if (mRootClass && mRoot)
        throw platform::Error("Root class may not change after root has been instantiated");
    if (mRootClass) return;
    mRootClass = std::move(value);
    if (mContext) initializeRoot();
}

// Darkens the view with an 80% opaque black quad in the native overlay. When the context still
// works, it adds the message box and renders one last frame. Then it stops rendering, traces the
// message and dispatches FATAL_ERROR with it. A stage with zero width or height skips the overlay.
void Engine::stopWithFatalError(const std::string& message) {
    const double width = mStage->stageWidth(), height = mStage->stageHeight();
    if (width != 0 && height != 0) {
        auto backdrop = std::make_shared<display::Quad>(width, height, 0x000000);
        backdrop->alpha(0.8);
        // Places and scales the overlay to the current viewport before the quad is added.
        updateNativeOverlay();
        mNativeOverlay->addChild(backdrop);
        if (contextValid()) {
            addFatalMessageBox(message, width, height);
            // Show it once: rendering stops right after.
            render();
        }
    }
    // stop(true) also suspends rendering, so the frame drawn above stays on screen.
    stop(true);
    platform::trace("[Engine] " + message);
    dispatchEventWith(events::Event::FATAL_ERROR, false, message);
}

// The text field is 75% of the stage width: on an 800-point stage it is 600 points wide. It grows
// vertically to fit the message and is centred, with a background quad of its size behind it.
void Engine::addFatalMessageBox(const std::string& message, double stageWidth, double stageHeight) {
    // The message is drawn with the engine's own text, which needs the
    // context; without one (or should the text fail) it stays in the log.
    try {
        auto text = std::make_shared<text::TextField>(static_cast<int32_t>(stageWidth * 0.75), 1,
                                                      message, "Verdana", 14, 0xFFFFFF);
        text->hAlign("center");
        text->autoSize(text::TextFieldAutoSize::VERTICAL);
        const double textWidth = text->width(), textHeight = text->height();
        text->x((stageWidth - textWidth) * 0.5);
        text->y((stageHeight - textHeight) * 0.5);
        auto background = std::make_shared<display::Quad>(textWidth, textHeight, 0x550000);
        background->x(text->x());
        background->y(text->y());
        mNativeOverlay->addChild(background);
        mNativeOverlay->addChild(text);
    } catch (const platform::Error& e) {
        platform::trace("[Engine] the message box could not be drawn:", e.toString());
    }
}

// --- disposal ----------------------------------------------------------------------------

void Engine::dispose() {
    if (mDisposed) return;
    mDisposed = true;
    stop(true);
    for (int token : mNativeListenerTokens) mNativeStage->removeEventListener(token);
    mNativeListenerTokens.clear();
    mStage3D->removeEventListener(Stage3DEvent::CONTEXT3D_CREATE, mContextCreatedListener);
    mStage3D->removeEventListener(Stage3DEvent::ERROR, mStage3DErrorListener);
    removeRequestListeners();
    for (const auto& [id, listener] : mPendingResizes)
        removeEventListener(events::Event::CONTEXT3D_CREATE, listener);
    mPendingResizes.clear();

    makeCurrent();  // the tree's batches unregister from this engine's surface
    if (mStage) mStage->dispose();
    if (mNativeOverlay) mNativeOverlay->dispose();
    if (mSupport) mSupport->dispose();
    if (mTouchProcessor) mTouchProcessor->dispose();
    if (sCurrent == this) sCurrent = nullptr;
    if (mContext && !mShareContext) mContext->dispose(false);
    // Removal affects running() and the "baseline" fallback in currentProfile().
    std::erase(sAll, this);
    *mAlive = false;
}

// --- programs ----------------------------------------------------------------------------

Engine::ContextData& Engine::contextData() const {
    // operator[] creates an empty entry for a Stage3D seen for the first time.
    return sContextData[mStage3D.get()];
}

// A missing or null entry is replaced by a new, empty map, so callers always get a usable map.
Engine::ProgramMap& Engine::programs() const {
    auto& data = contextData();
    auto* map = std::any_cast<std::shared_ptr<ProgramMap>>(&data[PROGRAM_DATA_NAME]);
    if (!map || !*map) {
        data[PROGRAM_DATA_NAME] = std::make_shared<ProgramMap>();
        map = std::any_cast<std::shared_ptr<ProgramMap>>(&data[PROGRAM_DATA_NAME]);
    }
    return **map;
}

std::shared_ptr<platform::gpu::Program3D> Engine::registerProgram(
    const std::string& name, const std::vector<uint8_t>& vertexShader,
    const std::vector<uint8_t>& fragmentShader) {
    // Any program with the same name is disposed first, even when there is no context and the call
    // then throws.
    deleteProgram(name);
    if (!mContext) throw errors::MissingContextError();
    auto program = mContext->createProgram();
    program->upload(vertexShader, fragmentShader);
    programs()[name] = program;
    return program;
}

std::shared_ptr<platform::gpu::Program3D> Engine::registerProgramFromSource(
    const std::string& name, const std::string& vertexShader, const std::string& fragmentShader) {
    deleteProgram(name);
    auto program = RenderSupport::assembleAgal(vertexShader, fragmentShader);
    programs()[name] = program;
    return program;
}

void Engine::deleteProgram(const std::string& name) {
    auto& map = programs();
    auto it = map.find(name);
    if (it == map.end()) return;
    // A null entry is erased without being disposed.
    if (it->second) it->second->dispose();
    map.erase(it);
}

std::shared_ptr<platform::gpu::Program3D> Engine::getProgram(const std::string& name) const {
    auto& map = programs();
    auto it = map.find(name);
    return it == map.end() ? nullptr : it->second;
}

bool Engine::hasProgram(const std::string& name) const {
    return programs().contains(name);
}

// --- accessors ---------------------------------------------------------------------------

bool Engine::contextValid() const {
    // A context counts as valid only while its driver info is non-empty and not "Disposed".
    if (!mContext) return false;
    const std::string info = mContext->driverInfo();
    return !info.empty() && info != "Disposed";
}

// Pixels per stage point. For example, a viewport 1024 wide with a native factor of 2 and a stage
// 512 wide gives 1024 × 2 / 512 = 4.
double Engine::contentScaleFactor() const {
    return mViewPort.width * mNativeStageContentScaleFactor / mStage->stageWidth();
}

// Zero until the first viewport update sets the clipped viewport.
int32_t Engine::backBufferWidth() const {
    return mClippedViewPort ? static_cast<int32_t>(mClippedViewPort->width) : 0;
}

int32_t Engine::backBufferHeight() const {
    return mClippedViewPort ? static_cast<int32_t>(mClippedViewPort->height) : 0;
}

// Setting the same processor again is ignored; a replaced processor is disposed.
void Engine::touchProcessor(std::shared_ptr<events::TouchProcessor> value) {
    if (value == mTouchProcessor) return;
    if (mTouchProcessor) mTouchProcessor->dispose();
    mTouchProcessor = std::move(value);
}

// The value is stored so that initializeGraphicsAPI applies it to any later context.
void Engine::enableErrorChecking(bool value) {
    mEnableErrorChecking = value;
    if (mContext) mContext->setEnableErrorChecking(value);
}

void Engine::simulateMultitouch(bool value) {
    mSimulateMultitouch = value;
    if (mContext && mTouchProcessor) mTouchProcessor->simulateMultitouch(value);
}

// With no valid context, the new value takes effect at the next forced viewport update in
// initializeGraphicsAPI.
void Engine::antiAliasing(int32_t value) {
    if (mAntiAliasing == value) return;
    mAntiAliasing = value;
    if (contextValid()) updateViewPort(true);
}

void Engine::supportHighResolutions(bool value) {
    if (mSupportHighResolutions == value) return;
    mSupportHighResolutions = value;
    if (contextValid()) updateViewPort(true);
}

// Touch types are used when multitouch is on, and mouse types when it is off or a cursor exists; a
// touch device with a cursor listens to both sets.
std::vector<std::string> Engine::touchEventTypes() const {
    std::vector<std::string> types;
    const bool multitouch = multitouchEnabled();
    if (multitouch)
        types = {platform::NativeEventType::TOUCH_BEGIN, platform::NativeEventType::TOUCH_MOVE,
                 platform::NativeEventType::TOUCH_END};
    if (!multitouch || platform::Capabilities::supportsCursor())
        types.insert(types.end(),
                     {platform::NativeEventType::MOUSE_DOWN, platform::NativeEventType::MOUSE_MOVE,
                      platform::NativeEventType::MOUSE_UP});
    return types;
}

namespace {
std::optional<Engine::StandIn>& standInSlot() {
    static std::optional<Engine::StandIn> slot;
    return slot;
}
// The stand-in answers only while no engine is current.
const Engine::StandIn* activeStandIn() {
    return !Engine::current() && standInSlot() ? &*standInSlot() : nullptr;
}
}  // namespace

void Engine::standIn(std::optional<StandIn> value) {
    standInSlot() = std::move(value);
}

std::shared_ptr<platform::gpu::Context3D> Engine::currentContext() {
    if (sCurrent) return sCurrent->mContext;
    const StandIn* s = activeStandIn();
    return s && s->context ? s->context() : nullptr;
}

bool Engine::running() {
    return !sAll.empty() || standInSlot().has_value();
}

std::string Engine::currentProfile() {
    if (sCurrent) return sCurrent->mProfile;
    const StandIn* s = activeStandIn();
    if (s && s->profile) return s->profile();
    return sAll.empty() ? "baseline" : "";
}

bool Engine::currentContextValid() {
    if (sCurrent) return sCurrent->contextValid();
    auto context = currentContext();
    return context && !context->isDisposed();
}

Engine::ContextData& Engine::currentContextData() {
    if (sCurrent) return sCurrent->contextData();
    const StandIn* s = activeStandIn();
    if (!s || !s->contextData) throw errors::MissingContextError();
    return s->contextData();
}

void Engine::addCurrentEventListener(const std::string& type, const platform::Function& listener) {
    if (sCurrent) {
        sCurrent->addEventListener(type, listener);
    } else if (const StandIn* s = activeStandIn(); s && s->addEventListener) {
        s->addEventListener(type, listener);
    }
}

void Engine::removeCurrentEventListener(const std::string& type,
                                        const platform::Function& listener) {
    if (sCurrent) {
        sCurrent->removeEventListener(type, listener);
    } else if (const StandIn* s = activeStandIn(); s && s->removeEventListener) {
        s->removeEventListener(type, listener);
    }
}

animation::Juggler* Engine::currentJuggler() {
    return sCurrent ? sCurrent->mJuggler.get() : nullptr;
}

double Engine::currentContentScaleFactor() {
    if (sCurrent) return sCurrent->contentScaleFactor();
    const StandIn* s = activeStandIn();
    return s && s->contentScaleFactor ? s->contentScaleFactor() : 1.0;
}

bool Engine::multitouchEnabled() {
    return platform::Multitouch::inputMode() == "touchPoint";
}

// Must be set before any engine is current, since the constructor chooses touch or mouse event
// types from it.
void Engine::multitouchEnabled(bool value) {
    if (sCurrent)
        throw platform::IllegalOperationError(
            "'multitouchEnabled' must be set before Engine instance is created");
    platform::Multitouch::inputMode(value ? "touchPoint" : "none");
}

void Engine::handleLostContext(bool value) {
    if (sCurrent)
        throw platform::IllegalOperationError(
            "'handleLostContext' must be set before Engine instance is created");
    sHandleLostContext = value;
}

// --- frame loop --------------------------------------------------------------------------

void Engine::start() {
    // Resetting the timestamp keeps the first frame after start from counting the time spent
    // stopped.
    mStarted = mRendering = true;
    mLastFrameTimestamp = nowSeconds();
}

// stop(false) keeps drawing frames without advancing time; stop(true) halts drawing too.
void Engine::stop(bool suspendRendering) {
    mStarted = false;
    mRendering = !suspendRendering;
}

void Engine::onEnterFrame() {
    // With a shared context, no frame is advanced or drawn here; only the overlay placement is
    // updated.
    if (!mShareContext) {
        if (mStarted)
            nextFrame();
        else if (mRendering)
            render();
    }
    updateNativeOverlay();
}

void Engine::nextFrame() {
    const double now = nowSeconds();
    double passedTime = now - mLastFrameTimestamp;
    mLastFrameTimestamp = now;
    // A gap of more than 1 second, for example after a stall, advances only 1 second. A clock that
    // went backwards advances one nominal frame, 1/60 s at 60 fps.
    if (passedTime > 1.0) passedTime = 1.0;
    if (passedTime < 0.0) passedTime = 1.0 / mNativeStage->frameRate();
    advanceTime(passedTime);
    render();
}

void Engine::advanceTime(double passedTime) {
    // Without a valid context, no time passes for touches, the stage or the juggler. nextFrame has
    // already moved the timestamp, so that time is never replayed.
    if (!contextValid()) return;
    makeCurrent();
    if (mTouchProcessor) mTouchProcessor->advanceTime(passedTime);
    mStage->advanceTime(passedTime);
    mJuggler->advanceTime(passedTime);
}

// Updates the viewport if it moved and fires RENDER. It then sets a projection over the visible
// part of the stage, clears the buffer unless the context is shared, draws the stage and the
// overlay, and presents unless shared.
void Engine::render() {
    if (!contextValid()) return;
    makeCurrent();
    updateViewPort();
    dispatchEventWith(events::Event::RENDER);

    const double scaleX = mViewPort.width / mStage->stageWidth();
    const double scaleY = mViewPort.height / mStage->stageHeight();
    mContext->setDepthTest(false, "always");
    mContext->setCulling("none");

    mSupport->nextFrame();
    mSupport->stencilReferenceValue(0);
    mSupport->renderTarget(nullptr);
    // The part of the viewport outside the native stage is skipped in stage coordinates. For
    // example, x = -50 with scaleX 2 starts the projection at 25 points.
    mSupport->setProjectionMatrix(mViewPort.x < 0 ? -mViewPort.x / scaleX : 0.0,
                                  mViewPort.y < 0 ? -mViewPort.y / scaleY : 0.0,
                                  mClippedViewPort->width / scaleX,
                                  mClippedViewPort->height / scaleY, mStage->stageWidth(),
                                  mStage->stageHeight(), &mStage->cameraPosition());

    if (!mShareContext) RenderSupport::clear(mStage->color(), 1.0);
    mStage->render(*mSupport, 1.0);
    mSupport->finishQuadBatch();
    // The count covers the stage batches flushed just above, not the overlay drawn after.
    if (mStatsDisplay) mStatsDisplay->drawCount(mSupport->drawCount());
    renderNativeOverlay();
    if (!mShareContext) mContext->present();
}

void Engine::renderNativeOverlay() {
    if (mNativeOverlay->numChildren() == 0) return;
    // The overlay lives in native stage pixels, over the part of the
    // viewport that the back buffer covers.
    const geom::Rectangle& area = *mClippedViewPort;
    mSupport->setProjectionMatrix(area.x, area.y, area.width, area.height);
    mSupport->pushMatrix();
    // Applies the overlay's own position and scale from updateNativeOverlay, so its children are
    // laid out in stage points.
    mSupport->transformMatrix(*mNativeOverlay);
    mNativeOverlay->render(*mSupport, 1.0);
    mSupport->popMatrix();
    mSupport->finishQuadBatch();
}

// Skips the update unless the viewport changed or forceUpdate is set. The clipped viewport is the
// part inside the native stage: a 1000×800 viewport at (-100, 0) on an 800×600 stage clips to (0,
// 0, 800, 600).
void Engine::updateViewPort(bool forceUpdate) {
    if (!forceUpdate && mViewPort == mPreviousViewPort) return;
    mPreviousViewPort = mViewPort;
    mClippedViewPort = mViewPort.intersection(
        geom::Rectangle(0, 0, mNativeStage->stageWidth(), mNativeStage->stageHeight()));
    if (mShareContext) return;

    if (mProfile == "baselineConstrained") configureBackBuffer(32, 32, mAntiAliasing, true, false);
    mStage3D->setX(mClippedViewPort->x);
    mStage3D->setY(mClippedViewPort->y);
    configureBackBuffer(static_cast<int32_t>(mClippedViewPort->width),
                        static_cast<int32_t>(mClippedViewPort->height), mAntiAliasing, true,
                        mSupportHighResolutions);
    // The native factor is used only with high resolutions on; otherwise it stays 1.
    mNativeStageContentScaleFactor =
        mSupportHighResolutions ? mNativeStage->contentsScaleFactor() : 1.0;
}

void Engine::configureBackBuffer(int32_t width, int32_t height, int32_t antiAlias,
                                 bool enableDepthAndStencil, bool wantsBestResolution) {
    // Without a context, or with a zero or negative size (a viewport wholly outside the stage),
    // the back buffer is left as it was.
    if (!mContext || width <= 0 || height <= 0) return;
    // Depth and stencil are requested only when the platform supports them.
    enableDepthAndStencil &= utils::SystemUtil::supportsDepthAndStencil();
    mContext->configureBackBuffer(width, height, antiAlias, enableDepthAndStencil,
                                  wantsBestResolution);
}

// Called on every enter-frame, also when stopped or sharing a context, so the overlay follows
// viewport changes.
void Engine::updateNativeOverlay() {
    mNativeOverlay->x(mViewPort.x);
    mNativeOverlay->y(mViewPort.y);
    mNativeOverlay->scaleX(mViewPort.width / mStage->stageWidth());
    mNativeOverlay->scaleY(mViewPort.height / mStage->stageHeight());
}

// --- native input ------------------------------------------------------------------------

void Engine::onTouch(const platform::NativeEvent& event) {
    // Input is ignored until start() is called.
    if (!mStarted) return;
    const std::string& type = event.type;
    const bool cursor = platform::Capabilities::supportsCursor();
    const bool touch = type == platform::NativeEventType::TOUCH_BEGIN ||
                       type == platform::NativeEventType::TOUCH_MOVE ||
                       type == platform::NativeEventType::TOUCH_END;
    int32_t touchID = 0;
    double pressure = 1.0, width = 1.0, height = 1.0;
    if (touch) {
        // The primary touch point comes as the mouse too; with a cursor the
        // mouse is the one that counts.
        if (cursor && event.isPrimaryTouchPoint) return;
        touchID = event.touchPointID;
        pressure = event.pressure;
        width = event.sizeX;
        height = event.sizeY;
    } else if (type == platform::NativeEventType::MOUSE_DOWN) {
        // Tracks the left button so that mouse moves become "moved" while it is held and "hover"
        // otherwise.
        mLeftMouseDown = true;
    } else if (type == platform::NativeEventType::MOUSE_UP) {
        mLeftMouseDown = false;
    }

    // Maps each native type to a touch phase; any unmatched type stays "hover".
    const char* phase = "hover";
    if (type == platform::NativeEventType::TOUCH_BEGIN ||
        type == platform::NativeEventType::MOUSE_DOWN)
        phase = "began";
    else if (type == platform::NativeEventType::TOUCH_END ||
             type == platform::NativeEventType::MOUSE_UP)
        phase = "ended";
    else if (type == platform::NativeEventType::TOUCH_MOVE)
        phase = "moved";
    else if (type == platform::NativeEventType::MOUSE_MOVE)
        phase = mLeftMouseDown ? "moved" : "hover";

    // Converts native stage pixels to stage points. For example, a viewport at x = 100 that is 800
    // wide, a stage 400 wide and a native x of 500 give 400 × (500 − 100) / 800 = 200.
    const double x = mStage->stageWidth() * (event.stageX - mViewPort.x) / mViewPort.width;
    const double y = mStage->stageHeight() * (event.stageY - mViewPort.y) / mViewPort.height;
    if (mTouchProcessor) {
        // Mouse input always uses touch ID 0 with unit pressure and size.
        mTouchProcessor->enqueue(touchID, phase, x, y, pressure, width, height);
        // With a cursor, a released button leaves the pointer hovering.
        if (cursor && type == platform::NativeEventType::MOUSE_UP)
            mTouchProcessor->enqueue(touchID, "hover", x, y, 1.0, 1.0, 1.0);
    }
}

void Engine::onMouseLeave() {
    // Passed on only when a touch processor exists.
    if (mTouchProcessor) mTouchProcessor->enqueueMouseLeftStage();
}

void Engine::onKey(const platform::NativeEvent& event) {
    if (!mStarted) return;
    // The key event is rebuilt from the native one and broadcast through the whole stage tree.
    events::KeyboardEvent keyEvent(event.type, event.charCode, event.keyCode, event.keyLocation,
                                   event.ctrlKey, event.altKey, event.shiftKey);
    makeCurrent();
    mStage->broadcastEvent(keyEvent);
    // The desktop platform gives keys no default action, so a prevented
    // default has nothing to cancel natively.
}

// With a valid context, the stage gets RESIZE at once with the native size. Otherwise each resize
// is delivered once, after the next context creation, through its own one-shot listener. The
// listeners are stored under increasing IDs so dispose can remove them all.
void Engine::onResize(const platform::NativeEvent&) {
    const int32_t width = mNativeStage->stageWidth();
    const int32_t height = mNativeStage->stageHeight();
    auto dispatchResize = [this, width, height] {
        makeCurrent();
        events::ResizeEvent event(events::Event::RESIZE, width, height, false);
        mStage->dispatchEvent(event);
    };
    if (contextValid()) {
        dispatchResize();
        return;
    }
    // Each resize that arrives without a context is delivered once, after
    // the next "context3DCreate".
    const uint64_t id = mNextResizeID++;
    platform::Function listener([this, id, dispatchResize] {
        auto it = mPendingResizes.find(id);
        // An ID that was already delivered, or cleared by dispose, does nothing.
        if (it == mPendingResizes.end()) return;
        removeEventListener(events::Event::CONTEXT3D_CREATE, it->second);
        mPendingResizes.erase(it);
        dispatchResize();
    });
    mPendingResizes.emplace(id, listener);
    addEventListener(events::Event::CONTEXT3D_CREATE, listener);
}

}  // namespace engine::core
