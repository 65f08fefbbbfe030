/*
 * Keeps animatable objects as shared references in an ordered list and advances each by the same
 * time. It listens for removeFromJuggler on every dispatcher it holds. Removal empties the slot
 * and, while an advance runs, parks the reference in mReleased until the outermost advance ends;
 * advanceTime closes the empty slots as it goes. Delayed calls and tweens it creates come from
 * their pools and get a second listener that returns them to the pool when they dispatch
 * removeFromJuggler.
 */
#include "engine/scene/animation/Juggler.h"

#include "platform/Errors.h"

namespace engine::animation {

namespace {

// Numeric types a tween value may hold; any other value animates the property to 0.0.
bool isNumber(const std::any& value) {
    const auto& type = value.type();
    return type == typeid(double) || type == typeid(int32_t) || type == typeid(uint32_t) ||
           type == typeid(int64_t) || type == typeid(uint64_t) || type == typeid(float);
}

}  // namespace

// mOnRemove captures this, so the destructor unhooks it from every held dispatcher; the pool
// listeners capture nothing, act on the event's target and ignore targets of another type.
Juggler::Juggler()
    : mOnRemove([this](events::Event* event) { onRemove(*event); }),
      mOnPooledDelayedCallComplete([](events::Event* event) {
          auto* delayedCall = dynamic_cast<DelayedCall*>(event->target());
          if (delayedCall) DelayedCall::toPool(delayedCall->shared_from_this());
      }),
      mOnPooledTweenComplete([](events::Event* event) {
          auto* tween = dynamic_cast<Tween*>(event->target());
          if (tween) Tween::toPool(tween->shared_from_this());
      }) {}

Juggler::~Juggler() {
    // Held dispatchers must not call back into a juggler that is gone.
    for (auto& object : mObjects)
        if (auto* dispatcher = dynamic_cast<events::EventDispatcher*>(object.get()))
            dispatcher->removeEventListener(events::Event::REMOVE_FROM_JUGGLER, mOnRemove);
}

void Juggler::add(std::shared_ptr<IAnimatable> object) {
    // Null and already held objects are ignored; the dispatcher is looked up before the pointer is
    // moved into the list.
    if (!object || contains(object.get())) return;
    auto* dispatcher = dynamic_cast<events::EventDispatcher*>(object.get());
    mObjects.push_back(std::move(object));
    if (dispatcher) dispatcher->addEventListener(events::Event::REMOVE_FROM_JUGGLER, mOnRemove);
}

bool Juggler::contains(const IAnimatable* object) const {
    if (!object) return false;
    for (const auto& held : mObjects)
        if (held.get() == object) return true;
    return false;
}

// Either way the slot is left empty (a moved-from shared_ptr is null), and the next advance closes
// the hole.
void Juggler::release(std::shared_ptr<IAnimatable>& slot) {
    if (mAdvancing > 0)
        mReleased.push_back(std::move(slot));
    else
        slot.reset();
}

void Juggler::remove(IAnimatable* object) {
    if (!object) return;
    if (auto* dispatcher = dynamic_cast<events::EventDispatcher*>(object))
        dispatcher->removeEventListener(events::Event::REMOVE_FROM_JUGGLER, mOnRemove);
    // Only the first matching slot is emptied; if the object is not held, its listener is still
    // removed.
    for (auto& slot : mObjects) {
        if (slot.get() == object) {
            release(slot);
            return;
        }
    }
}

void Juggler::removeTweens(const platform::NamedProperties* target) {
    if (!target) return;
    // Walks from the end; emptied slots stay in place, so indices stay valid.
    for (auto i = mObjects.size(); i-- > 0;) {
        auto* tween = dynamic_cast<Tween*>(mObjects[i].get());
        if (tween && tween->target().get() == target) {
            tween->removeEventListener(events::Event::REMOVE_FROM_JUGGLER, mOnRemove);
            release(mObjects[i]);
        }
    }
}

bool Juggler::containsTweens(const platform::NamedProperties* target) const {
    if (!target) return false;
    for (auto i = mObjects.size(); i-- > 0;) {
        auto* tween = dynamic_cast<Tween*>(mObjects[i].get());
        if (tween && tween->target().get() == target) return true;
    }
    return false;
}

void Juggler::purge() {
    for (auto i = mObjects.size(); i-- > 0;) {
        // Slots emptied earlier are skipped.
        if (!mObjects[i]) continue;
        if (auto* dispatcher = dynamic_cast<events::EventDispatcher*>(mObjects[i].get()))
            dispatcher->removeEventListener(events::Event::REMOVE_FROM_JUGGLER, mOnRemove);
        release(mObjects[i]);
    }
}

std::shared_ptr<DelayedCall> Juggler::delayCallArgs(const platform::Function& call, double delay,
                                                    DelayedCall::Args args) {
    // Without a call nothing is taken from the pool or added.
    if (!call) return nullptr;
    auto delayedCall = DelayedCall::fromPool(call, delay, std::move(args));
    delayedCall->addEventListener(events::Event::REMOVE_FROM_JUGGLER, mOnPooledDelayedCallComplete);
    add(delayedCall);
    return delayedCall;
}

std::shared_ptr<DelayedCall> Juggler::repeatCallArgs(const platform::Function& call,
                                                     double interval, int32_t repeatCount,
                                                     DelayedCall::Args args) {
    if (!call) return nullptr;
    auto delayedCall = DelayedCall::fromPool(call, interval, std::move(args));
    // Set after fromPool, whose reset makes the repeat count 1.
    delayedCall->repeatCount(repeatCount);
    delayedCall->addEventListener(events::Event::REMOVE_FROM_JUGGLER, mOnPooledDelayedCallComplete);
    add(delayedCall);
    return delayedCall;
}

std::shared_ptr<Tween> Juggler::tween(Tween::Target target, double time,
                                      const PropertyMap& properties) {
    if (!target) throw platform::ArgumentError("target must not be null");

    std::shared_ptr<Tween> tween = Tween::fromPool(target, time, Transitions::LINEAR);
    for (const auto& [name, value] : properties) {
        if (tween->setTweenProperty(name, value)) continue;
        // Names that are neither tween settings nor target properties throw ArgumentError.
        if (target->hasProperty(Tween::getPropertyName(name)))
            tween->animate(name, isNumber(value) ? platform::fromAny<double>(value) : 0.0);
        else
            throw platform::ArgumentError("Invalid property: " + name);
    }
    tween->addEventListener(events::Event::REMOVE_FROM_JUGGLER, mOnPooledTweenComplete);
    add(tween);
    return tween;
}

void Juggler::advanceTime(double time) {
    // Objects appended during this advance lie past count and wait for the next call; elapsed time
    // grows even with nothing held.
    const std::size_t count = mObjects.size();
    mElapsedTime += time;
    if (count == 0) return;

    // Counts nested advances; when the outermost one ends, even by an exception, the parked
    // references are dropped, which may destroy objects removed during it.
    struct Advancing {
        Juggler& juggler;
        explicit Advancing(Juggler& j) : juggler(j) { ++juggler.mAdvancing; }
        ~Advancing() {
            if (--juggler.mAdvancing == 0) juggler.mReleased.clear();
        }
    } advancing(*this);

    std::size_t write = 0;
    for (std::size_t read = 0; read < count; ++read) {
        if (!mObjects[read]) continue;
        // Moved before it runs: an object that removes itself leaves its hole
        // at the new place.
        if (write != read) mObjects[write] = std::move(mObjects[read]);
        // The list may grow (and move) during the call; removal parks the
        // object in mReleased, so the pointer stays valid.
        IAnimatable* object = mObjects[write].get();
        object->advanceTime(time);
        // write advances even if the object removed itself, so that hole stays for the next
        // advance.
        ++write;
    }
    // No holes: appended objects already follow the advanced ones.
    if (write == count) return;

    // Objects appended during the loop (holes included) close up behind.
    const std::size_t length = mObjects.size();
    // Example: [A, empty, B] leaves write at 2; C, appended during the loop at index 3, moves to
    // index 2 and the list shrinks to 3.
    for (std::size_t read = count; read < length; ++read)
        mObjects[write + read - count] = std::move(mObjects[read]);
    mObjects.resize(write + length - count);
}

void Juggler::onRemove(events::Event& event) {
    // A target that is not animatable gives null, which remove ignores.
    auto* object = dynamic_cast<IAnimatable*>(event.target());
    // Held by the event's target for the length of this call.
    std::shared_ptr<Tween> tween;
    if (auto* asTween = dynamic_cast<Tween*>(object)) tween = asTween->shared_from_this();
    remove(object);
    // A finished tween hands over to its next tween, which joins this juggler; add ignores a null
    // one.
    if (tween && tween->isComplete()) add(tween->nextTween());
}

}  // namespace engine::animation
