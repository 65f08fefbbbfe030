#pragma once

#include <any>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/events/Event.h"
#include "platform/Function.h"
#include "platform/Object.h"

namespace engine::display {
class DisplayObject;
}

namespace engine::events {

// Keeps, per event type, an ordered list of listener functions and calls them
// when an event of that type is dispatched on it. On a display object a
// bubbling event travels on up through the ancestors.
//
// Listeners are platform::Functions compared by identity; each is called with
// as many of (event, event data) as it declares. A listener list is never
// shortened in place: removal stores a filtered copy, so a dispatch that is
// running keeps calling the list it started with.
class EventDispatcher : public platform::Object {
public:
    using Listener = platform::Function;
    using BubbleChain = std::vector<std::shared_ptr<display::DisplayObject>>;

    EventDispatcher() = default;
    ~EventDispatcher() override = default;

    virtual void addEventListener(std::string_view type, const Listener& listener);
    virtual void removeEventListener(std::string_view type, const Listener& listener);
    // Without a type (or with an empty one) every listener of every type goes.
    virtual void removeEventListeners(std::string_view type = {});
    virtual void dispatchEvent(Event& event);
    void dispatchEvent(const std::shared_ptr<Event>& event) { dispatchEvent(*event); }
    virtual void dispatchEventWith(std::string_view type, bool bubbles = false, std::any data = {});
    virtual bool hasEventListener(std::string_view type) const;

    // For the event classes: calls this dispatcher's listeners of the event's
    // type; answers whether propagation must stop.
    virtual bool invokeEvent(Event& event);
    // For the event classes: delivers a bubbling event along the ancestor
    // chain of this display object.
    virtual void bubbleEvent(Event& event);

    // Reusable bubble chains, shared by all dispatches.
    static std::vector<BubbleChain> sBubbleChains;

protected:
    // The display object this dispatcher is, if it is one: only those bubble.
    virtual display::DisplayObject* asDisplayObject() { return nullptr; }

private:
    using ListenerList = std::vector<Listener>;
    struct Entry {
        std::string type;
        std::shared_ptr<ListenerList> listeners;
    };

    Entry* find(std::string_view type);
    const Entry* find(std::string_view type) const;

    // Few types per dispatcher: a flat list beats a hash map here. Empty means
    // no listener was ever added (or all were dropped).
    std::vector<Entry> mEventListeners;
};

}  // namespace engine::events
