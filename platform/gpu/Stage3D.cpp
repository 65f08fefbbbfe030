/*
 * Keeps one GPU surface's context and its event listeners. requestContext3D checks its arguments
 * and makes the context at once, through the factory when one is set or else as an OpenGL context
 * of an open native stage. It hands the context over on a zero-delay timer, which installs it and
 * dispatches "context3DCreate", or "error" 3702 when none was made. A context disposed with
 * recreate set reaches contextDisposed, which requests a new one of the same profile.
 */
#include "platform/gpu/Stage3D.h"

#include <algorithm>

#include "platform/NativeStage.h"
#include "platform/Timers.h"
#include "platform/Trace.h"
#include "platform/gpu/Context3D.h"
#include "platform/gpu/GlContext3D.h"

namespace platform::gpu {

namespace {
constexpr const char* kProfiles[] = {"baselineConstrained", "baseline", "baselineExtended",
                                     "standardConstrained", "standard", "standardExtended"};
}

Stage3D::Stage3D() = default;

Stage3D::~Stage3D() {
    *mAlive = false;
    // A context may outlive this surface, so its back pointer to the surface is cleared here.
    if (mContext3D) mContext3D->mStage3D = nullptr;
}

const std::vector<std::shared_ptr<Stage3D>>& Stage3D::stage3Ds() {
    // The four surfaces are made on the first call and kept for the rest of the program.
    static const std::vector<std::shared_ptr<Stage3D>> surfaces = {
        std::make_shared<Stage3D>(), std::make_shared<Stage3D>(), std::make_shared<Stage3D>(),
        std::make_shared<Stage3D>()};
    return surfaces;
}

bool Stage3D::isKnownProfile(const std::string& profile) {
    return std::ranges::any_of(kProfiles, [&](const char* p) { return profile == p; });
}

void Stage3D::setContextFactory(ContextFactory factory) {
    mFactory = std::move(factory);
}

void Stage3D::requestContext3D(const std::string& renderMode, const std::string& profile) {
    // Only "auto" and "software" pass; the profile must then be one of the six names in kProfiles.
    if (renderMode != "auto" && renderMode != "software")
        throw ArgumentError("Invalid render mode: \"" + renderMode + "\"");
    if (!isKnownProfile(profile)) throw ArgumentError("Invalid profile: \"" + profile + "\"");
    // A factory may refuse a request at once by throwing; that reaches the caller.
    std::shared_ptr<Context3D> context;
    if (mFactory) {
        context = mFactory(renderMode, profile);
    } else {
        NativeStage* stage = NativeStage::current();
        if (stage && stage->isOpen()) context = GlContext3D::create(*stage, profile);
    }
    // The callback holds this weakly, so a callback still queued after the surface is destroyed
    // finds the pointer expired and returns without touching this.
    std::weak_ptr<bool> alive = mAlive;
    platform::setTimeout(
        [this, alive, context, renderMode, profile] {
            if (alive.expired()) return;
            if (!context) {
                Stage3DEvent event(Stage3DEvent::ERROR, this, 3702,
                                   "Error #3702: Context3D not available.");
                dispatchEvent(event);
                return;
            }
            // A different context already installed is unlinked and then disposed without
            // re-creation. Requesting the context that is already installed only sends the event
            // again.
            if (mContext3D && mContext3D != context) {
                mContext3D->mStage3D = nullptr;
                mContext3D->dispose(false);
            }
            mContext3D = context;
            context->mStage3D = this;
            Stage3DEvent event(Stage3DEvent::CONTEXT3D_CREATE, this);
            dispatchEvent(event);
        },
        0);
}

void Stage3D::contextDisposed(Context3D* context, bool recreate) {
    // Only the installed context, disposed with recreate set, leads to a new request; any other
    // call is ignored.
    if (context != mContext3D.get() || !recreate) return;
    // As after a device loss: the old context reads "Disposed" until the
    // new one arrives with another "context3DCreate".
    const std::string profile = context->profile();
    try {
        requestContext3D("auto", profile);
    } catch (const Error& e) {
        trace("[Stage3D] could not re-create the context:", e.message());
    }
}

void Stage3D::addEventListener(const std::string& type, const Function& listener, int priority) {
    for (const Listener& l : mListeners)
        if (l.type == type && l.function == listener) return;
    // The new listener goes before the first one of lower priority, so equal priorities keep the
    // order they were added in. With priorities 5, 0, 0, a new 3 lands second and a new 0 lands
    // last.
    auto at = std::find_if(mListeners.begin(), mListeners.end(),
                           [&](const Listener& l) { return l.priority < priority; });
    mListeners.insert(at, Listener{type, listener, priority});
}

void Stage3D::removeEventListener(const std::string& type, const Function& listener) {
    std::erase_if(mListeners,
                  [&](const Listener& l) { return l.type == type && l.function == listener; });
}

bool Stage3D::hasEventListener(const std::string& type) const {
    return std::ranges::any_of(mListeners, [&](const Listener& l) { return l.type == type; });
}

void Stage3D::dispatchEvent(Stage3DEvent& event) {
    // Listeners added or removed while the event travels take effect next time.
    const std::vector<Listener> listeners = mListeners;
    for (const Listener& l : listeners) {
        if (l.type != event.type()) continue;
        l.function(static_cast<Object*>(&event));
        if (event.stopped()) break;
    }
}

}  // namespace platform::gpu
