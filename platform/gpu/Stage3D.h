#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Function.h"
#include "platform/Object.h"

namespace platform::gpu {

class Context3D;
class Stage3D;

// An event of a Stage3D surface: "context3DCreate" or "error".
class Stage3DEvent : public Object {
public:
    static constexpr const char* CONTEXT3D_CREATE = "context3DCreate";
    static constexpr const char* ERROR = "error";

    Stage3DEvent(std::string type, Stage3D* target, int errorID = 0, std::string text = "")
        : mType(std::move(type)), mTarget(target), mErrorID(errorID), mText(std::move(text)) {}
    const std::string& type() const { return mType; }
    Stage3D* target() const { return mTarget; }
    int errorID() const { return mErrorID; }
    const std::string& text() const { return mText; }
    // Listeners after the current one do not hear the event.
    void stopImmediatePropagation() { mStopped = true; }
    void stopPropagation() { mStopped = true; }
    bool stopped() const { return mStopped; }

private:
    std::string mType;
    Stage3D* mTarget;
    int mErrorID;
    std::string mText;
    bool mStopped = false;
};

// A GPU surface of the stage. requestContext3D answers on a later pass of
// the main loop with "context3DCreate" (again after every loss of the
// context) or with "error" (id 3702) when no context can be had.
class Stage3D : public Object {
public:
    // Makes a context for a render mode and profile: null when none can be
    // had ("error" 3702 follows); throws for requests refused at once.
    using ContextFactory = std::function<std::shared_ptr<Context3D>(const std::string& renderMode,
                                                                    const std::string& profile)>;

    Stage3D();
    ~Stage3D() override;

    // The surfaces of the stage; the engine uses the first.
    static const std::vector<std::shared_ptr<Stage3D>>& stage3Ds();

    void requestContext3D(const std::string& renderMode = "auto",
                          const std::string& profile = "baseline");
    const std::shared_ptr<Context3D>& context3D() const { return mContext3D; }

    double x() const { return mX; }
    double y() const { return mY; }
    void setX(double value) { mX = value; }
    void setY(double value) { mY = value; }

    // Higher priorities hear events first; equal ones in the order added.
    // Listeners receive the Stage3DEvent*. A listener added twice is kept once.
    void addEventListener(const std::string& type, const Function& listener, int priority = 0);
    void removeEventListener(const std::string& type, const Function& listener);
    bool hasEventListener(const std::string& type) const;
    void dispatchEvent(Stage3DEvent& event);

    // Replaces how contexts are made (tests: fake contexts). Null restores
    // the OpenGL contexts of the native stage.
    void setContextFactory(ContextFactory factory);
    static bool isKnownProfile(const std::string& profile);

private:
    friend class Context3D;
    void contextDisposed(Context3D* context, bool recreate);
    void deliver(const std::string& renderMode, const std::string& profile);

    struct Listener {
        std::string type;
        Function function;
        int priority;
    };
    std::vector<Listener> mListeners;
    std::shared_ptr<Context3D> mContext3D;
    ContextFactory mFactory;
    double mX = 0, mY = 0;
    std::shared_ptr<bool> mAlive = std::make_shared<bool>(true);
};

}  // namespace platform::gpu
