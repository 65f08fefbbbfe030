#include "engine/scene/events/EventDispatcher.h"

#include <algorithm>

#include "engine/scene/display/DisplayObject.h"
#include "engine/scene/display/DisplayObjectContainer.h"

namespace engine::events {

std::vector<EventDispatcher::BubbleChain> EventDispatcher::sBubbleChains;

EventDispatcher::Entry* EventDispatcher::find(std::string_view type) {
    for (auto& entry : mEventListeners)
        if (entry.type == type) return &entry;
    return nullptr;
}

const EventDispatcher::Entry* EventDispatcher::find(std::string_view type) const {
    for (const auto& entry : mEventListeners)
        if (entry.type == type) return &entry;
    return nullptr;
}

void EventDispatcher::addEventListener(std::string_view type, const Listener& listener) {
    Entry* entry = find(type);
    if (!entry) {
        mEventListeners.push_back({std::string(type), std::make_shared<ListenerList>(1, listener)});
        return;
    }
    std::shared_ptr<ListenerList>& list = entry->listeners;
    if (std::find(list->begin(), list->end(), listener) != list->end()) return;
    // A dispatch in progress holds the list and calls its listeners by
    // reference: it gets a new list rather than one that moves under it.
    if (list.use_count() > 1) {
        auto grown = std::make_shared<ListenerList>();
        grown->reserve(list->size() + 1);
        grown->assign(list->begin(), list->end());
        grown->push_back(listener);
        list = std::move(grown);
    } else {
        list->push_back(listener);
    }
}

void EventDispatcher::removeEventListener(std::string_view type, const Listener& listener) {
    Entry* entry = find(type);
    if (!entry || entry->listeners->empty()) return;
    const auto& old = *entry->listeners;
    auto filtered = std::make_shared<ListenerList>();
    filtered->reserve(old.size() - 1);
    for (const auto& each : old)
        if (!(each == listener)) filtered->push_back(each);
    entry->listeners = std::move(filtered);
}

void EventDispatcher::removeEventListeners(std::string_view type) {
    if (!type.empty()) {
        std::erase_if(mEventListeners, [&](const Entry& entry) { return entry.type == type; });
    } else {
        mEventListeners.clear();
    }
}

bool EventDispatcher::hasEventListener(std::string_view type) const {
    const Entry* entry = find(type);
    return entry && !entry->listeners->empty();
}

void EventDispatcher::dispatchEvent(Event& event) {
    const bool bubbles = event.bubbles();
    if (!bubbles && !find(event.type())) return;

    EventDispatcher* previousTarget = event.target();
    event.setTarget(this);
    if (bubbles && asDisplayObject())
        bubbleEvent(event);
    else
        invokeEvent(event);
    if (previousTarget) event.setTarget(previousTarget);
}

bool EventDispatcher::invokeEvent(Event& event) {
    const Entry* entry = find(event.type());
    if (!entry) return false;
    // Holding the list keeps it alive if a listener replaces it; its length is
    // taken now, so listeners appended during the loop wait for the next one.
    const std::shared_ptr<ListenerList> list = entry->listeners;
    const std::size_t count = list->size();
    if (count == 0) return false;

    event.setCurrentTarget(this);
    for (std::size_t i = 0; i < count; ++i) {
        // Adding and removing swap in a new list while this one is held, so
        // the listener stays where it is during the call.
        const Listener& listener = (*list)[i];
        const int declared = listener.length();
        if (declared == 0) {
            listener.apply({});
        } else if (declared == 1) {
            const std::any argument(static_cast<platform::Object*>(&event));
            listener.apply({&argument, 1});
        } else {
            const std::any arguments[2] = {std::any(static_cast<platform::Object*>(&event)),
                                           event.data()};
            listener.apply(arguments);
        }
        if (event.stopsImmediatePropagation()) return true;
    }
    return event.stopsPropagation();
}

void EventDispatcher::bubbleEvent(Event& event) {
    display::DisplayObject* self = asDisplayObject();
    if (!self) {
        invokeEvent(event);
        return;
    }

    BubbleChain chain;
    if (!sBubbleChains.empty()) {
        chain = std::move(sBubbleChains.back());
        sBubbleChains.pop_back();
    }
    // The chain holds its elements: a listener may take an ancestor out of
    // the tree (and drop its last reference) while the event still travels.
    // An object still in its constructor (a widget adding its parts) has no
    // owner yet and nobody who could free it: it is referred to without one.
    auto hold = [](display::DisplayObject* object) {
        std::shared_ptr<display::DisplayObject> owned = object->weak_from_this().lock();
        return owned ? owned : std::shared_ptr<display::DisplayObject>(owned, object);
    };
    chain.push_back(hold(self));
    for (auto* ancestor = self->parent(); ancestor; ancestor = ancestor->parent())
        chain.push_back(hold(ancestor));

    for (const auto& element : chain)
        if (element->invokeEvent(event)) break;

    chain.clear();
    sBubbleChains.push_back(std::move(chain));
}

void EventDispatcher::dispatchEventWith(std::string_view type, bool bubbles, std::any data) {
    if (!bubbles && !hasEventListener(type)) return;
    std::shared_ptr<Event> event = Event::fromPool(type, bubbles, std::move(data));
    dispatchEvent(*event);
    Event::toPool(std::move(event));
}

}  // namespace engine::events
