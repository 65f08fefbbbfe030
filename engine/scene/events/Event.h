#pragma once

#include <any>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Object.h"

namespace engine::events {

class EventDispatcher;

// A string type, a bubbling flag and an optional payload. Events are plain
// objects that are usually taken from a pool (`fromPool`), dispatched once and
// handed back (`toPool`), so raising an event allocates nothing in the steady
// state. A listener must not keep the event beyond its call.
class Event : public platform::Object {
public:
    static constexpr const char* ADDED = "added";
    static constexpr const char* ADDED_TO_STAGE = "addedToStage";
    static constexpr const char* ENTER_FRAME = "enterFrame";
    static constexpr const char* REMOVED = "removed";
    static constexpr const char* REMOVED_FROM_STAGE = "removedFromStage";
    static constexpr const char* TRIGGERED = "triggered";
    static constexpr const char* FLATTEN = "flatten";
    static constexpr const char* RESIZE = "resize";
    static constexpr const char* COMPLETE = "complete";
    static constexpr const char* CONTEXT3D_CREATE = "context3DCreate";
    static constexpr const char* RENDER = "render";
    static constexpr const char* ROOT_CREATED = "rootCreated";
    static constexpr const char* REMOVE_FROM_JUGGLER = "removeFromJuggler";
    static constexpr const char* TEXTURES_RESTORED = "texturesRestored";
    static constexpr const char* IO_ERROR = "ioError";
    static constexpr const char* SECURITY_ERROR = "securityError";
    static constexpr const char* PARSE_ERROR = "parseError";
    static constexpr const char* FATAL_ERROR = "fatalError";
    static constexpr const char* CHANGE = "change";
    static constexpr const char* CANCEL = "cancel";
    static constexpr const char* SCROLL = "scroll";
    static constexpr const char* OPEN = "open";
    static constexpr const char* CLOSE = "close";
    static constexpr const char* SELECT = "select";
    static constexpr const char* READY = "ready";

    explicit Event(std::string_view type, bool bubbles = false, std::any data = {});

    void stopPropagation() { mStopsPropagation = true; }
    void stopImmediatePropagation() { mStopsPropagation = mStopsImmediatePropagation = true; }
    // "[Event type="added" bubbles=false]", with the class name of the event.
    virtual std::string toString() const;

    bool bubbles() const { return mBubbles; }
    EventDispatcher* target() const { return mTarget; }
    EventDispatcher* currentTarget() const { return mCurrentTarget; }
    const std::string& type() const { return mType; }
    const std::any& data() const { return mData; }

    // For the event classes and dispatchers of the engine.
    void setTarget(EventDispatcher* value) { mTarget = value; }
    void setCurrentTarget(EventDispatcher* value) { mCurrentTarget = value; }
    void setData(std::any value) { mData = std::move(value); }
    bool stopsPropagation() const { return mStopsPropagation; }
    bool stopsImmediatePropagation() const { return mStopsImmediatePropagation; }

    // Re-arms the event for another use; answers the event itself.
    Event* reset(std::string_view type, bool bubbles = false, std::any data = {});

    // A plain Event from the pool (the most recently pooled one first), or a
    // new one when the pool is empty.
    static std::shared_ptr<Event> fromPool(std::string_view type, bool bubbles = false,
                                           std::any data = {});
    // Drops the event's references and keeps it for the next fromPool.
    static void toPool(std::shared_ptr<Event> event);

    static std::vector<std::shared_ptr<Event>> sEventPool;

private:
    EventDispatcher* mTarget = nullptr;
    EventDispatcher* mCurrentTarget = nullptr;
    std::string mType;
    bool mBubbles = false;
    bool mStopsPropagation = false;
    bool mStopsImmediatePropagation = false;
    std::any mData;
};

}  // namespace engine::events
