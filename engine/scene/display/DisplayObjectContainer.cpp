/*
 * Keeps an ordered list of shared child objects, in which a higher index draws later and is
 * hit-tested first, and keeps each child's parent link in step with that list. Adding and removing
 * fire "added"/"removed" on the child and, when this container is on a stage, broadcast the stage
 * events through the child's whole subtree. Reordering goes through one splice helper and a stable
 * merge sort. Bounds, hit tests and rendering walk the children with the shared static scratch
 * matrix and point, so a result must be read before the next call.
 */
#include "engine/scene/display/DisplayObjectContainer.h"

#include <algorithm>
#include <limits>

#include "engine/render/core/RenderSupport.h"
#include "engine/render/filters/FragmentFilter.h"
#include "engine/scene/utils/MatrixUtil.h"
#include "platform/Errors.h"

namespace engine::display {

using geom::Point;
using geom::Rectangle;
using utils::MatrixUtil;

geom::Matrix DisplayObjectContainer::sHelperMatrix;
Point DisplayObjectContainer::sHelperPoint;
// Shared by nested broadcasts: each one appends its own segment at the end and trims back to where
// it started.
DisplayObjectContainer::DisplayObjectList DisplayObjectContainer::sBroadcastListeners;
// Scratch space for mergeSort, sized to the child count during a sort and emptied afterwards.
DisplayObjectContainer::DisplayObjectList DisplayObjectContainer::sSortBuffer;

namespace {

[[noreturn]] void throwInvalidIndex() {
    throw platform::RangeError("Invalid child index");
}

[[noreturn]] void throwNotAChild() {
    throw platform::ArgumentError("Not a child of this container");
}

[[noreturn]] void throwNullReference() {
    throw platform::TypeError("Cannot access a property or method of a null object reference.",
                              1009);
}

}  // namespace

// Only links that still point here are cleared; a child already moved to another parent keeps its
// link.
DisplayObjectContainer::~DisplayObjectContainer() {
    // Children that outlive their container must not point back at it.
    for (auto& child : mChildren)
        if (child && child->parent() == this) child->setParent(nullptr);
}

// --- adding and removing --------------------------------------------------

std::shared_ptr<DisplayObject> DisplayObjectContainer::addChild(
    std::shared_ptr<DisplayObject> child) {
    return addChildAt(std::move(child), numChildren());
}

std::shared_ptr<DisplayObject> DisplayObjectContainer::addChildAt(
    std::shared_ptr<DisplayObject> child, int32_t index) {
    const int32_t count = numChildren();
    if (index < 0 || index > count) throwInvalidIndex();
    if (!child) throwNullReference();

    // A child already in this container is only moved, so it fires no removal or addition events.
    if (child->parent() == this) {
        setChildIndex(child.get(), index);
        return child;
    }
    // Walks up from this container, itself included, so adding an ancestor, which would close a
    // cycle in the tree, is rejected.
    for (const DisplayObject* ancestor = this; ancestor; ancestor = ancestor->parent()) {
        if (ancestor == child.get())
            throw platform::ArgumentError(
                "An object cannot be added as a child to itself or one of its children "
                "(or children's children, etc.)");
    }

    // Detaching first fires the old parent's removal events before this container's addition
    // events.
    child->removeFromParent(false);
    if (index == count)
        mChildren.push_back(child);
    else
        spliceChildren(index, 0, child);
    child->setParent(this);

    // "added" bubbles, so ancestors hear it; stage arrival goes to the whole subtree through a
    // broadcast.
    child->dispatchEventWith(events::Event::ADDED, true);
    if (stage()) {
        if (auto* container = dynamic_cast<DisplayObjectContainer*>(child.get()))
            container->broadcastEventWith(events::Event::ADDED_TO_STAGE);
        else
            child->dispatchEventWith(events::Event::ADDED_TO_STAGE);
    }
    return child;
}

std::shared_ptr<DisplayObject> DisplayObjectContainer::removeChild(DisplayObject* child,
                                                                   bool dispose) {
    const int32_t index = getChildIndex(child);
    if (index != -1) return removeChildAt(index, dispose);
    // For an object that is not a child, nothing changes and the same object comes back; for null,
    // an empty pointer.
    return child ? child->weak_from_this().lock() : nullptr;
}

std::shared_ptr<DisplayObject> DisplayObjectContainer::removeChildAt(int32_t index, bool dispose) {
    if (index < 0 || index >= numChildren()) throwInvalidIndex();

    std::shared_ptr<DisplayObject> child = mChildren[static_cast<std::size_t>(index)];
    // The events fire while the child is still in the list and still has its parent link, so
    // listeners can see where it was.
    child->dispatchEventWith(events::Event::REMOVED, true);
    if (stage()) {
        if (auto* container = dynamic_cast<DisplayObjectContainer*>(child.get()))
            container->broadcastEventWith(events::Event::REMOVED_FROM_STAGE);
        else
            child->dispatchEventWith(events::Event::REMOVED_FROM_STAGE);
    }
    child->setParent(nullptr);

    // Listeners may have moved the child meanwhile.
    const int32_t current = getChildIndex(child.get());
    if (current != -1) spliceChildren(current, 1);
    // The local shared pointer keeps the child alive through the splice and the disposal, even
    // when this container held the last other owner.
    if (dispose) child->dispose();
    return child;
}

void DisplayObjectContainer::removeChildren(int32_t beginIndex, int32_t endIndex, bool dispose) {
    // A negative or too-large end means the last child; removeChildren(1, 3) on five children
    // removes three, always at index 1 as the rest move down.
    if (endIndex < 0 || endIndex >= numChildren()) endIndex = numChildren() - 1;
    if (beginIndex > endIndex) return;
    const int64_t count = static_cast<int64_t>(endIndex) - beginIndex + 1;
    for (int64_t i = 0; i < count; ++i) removeChildAt(beginIndex, dispose);
}

// --- access and order -----------------------------------------------------

std::shared_ptr<DisplayObject> DisplayObjectContainer::getChildAt(int32_t index) const {
    const int32_t count = numChildren();
    // A negative index counts from the end: with five children, -1 gives index 4.
    if (index < 0) index += count;
    if (index < 0 || index >= count) throwInvalidIndex();
    return mChildren[static_cast<std::size_t>(index)];
}

std::shared_ptr<DisplayObject> DisplayObjectContainer::getChildByName(std::string_view name) const {
    // The first child with a matching name wins; later ones with the same name are never found.
    for (const auto& child : mChildren)
        if (child->name() == name) return child;
    return nullptr;
}

int32_t DisplayObjectContainer::getChildIndex(const DisplayObject* child) const {
    for (std::size_t i = 0; i < mChildren.size(); ++i)
        if (mChildren[i].get() == child) return static_cast<int32_t>(i);
    return -1;
}

void DisplayObjectContainer::setChildIndex(DisplayObject* child, int32_t index) {
    const int32_t oldIndex = getChildIndex(child);
    // Removing first and inserting second means index is read against the shortened list; an index
    // past its end lands at the end.
    if (oldIndex == index) return;
    if (oldIndex == -1) throwNotAChild();
    std::shared_ptr<DisplayObject> held = mChildren[static_cast<std::size_t>(oldIndex)];
    spliceChildren(oldIndex, 1);
    spliceChildren(index, 0, std::move(held));
}

void DisplayObjectContainer::swapChildren(DisplayObject* child1, DisplayObject* child2) {
    const int32_t index1 = getChildIndex(child1);
    const int32_t index2 = getChildIndex(child2);
    if (index1 == -1 || index2 == -1) throwNotAChild();
    swapChildrenAt(index1, index2);
}

void DisplayObjectContainer::swapChildrenAt(int32_t index1, int32_t index2) {
    // Both indices are resolved and checked before anything moves, so a bad
    // index never leaves a child standing in two places.
    const int32_t count = numChildren();
    if (index1 < 0) index1 += count;
    if (index2 < 0) index2 += count;
    if (index1 < 0 || index1 >= count || index2 < 0 || index2 >= count) throwInvalidIndex();
    std::swap(mChildren[static_cast<std::size_t>(index1)],
              mChildren[static_cast<std::size_t>(index2)]);
}

// A stable sort: children that compare equal keep their order, so their drawing order is
// unchanged.
void DisplayObjectContainer::sortChildren(const CompareFunction& compareFunction) {
    sSortBuffer.resize(mChildren.size());
    mergeSort(mChildren, compareFunction, 0, numChildren(), sSortBuffer);
    sSortBuffer.clear();
}

void DisplayObjectContainer::mergeSort(DisplayObjectList& input, const CompareFunction& compareFunc,
                                       int32_t startIndex, int32_t length,
                                       DisplayObjectList& buffer) {
    // Sorts input[startIndex, startIndex + length) by sorting both halves and merging them into
    // buffer slots 0..length-1.
    if (length < 2) return;
    const int32_t half = length / 2;
    const int32_t end = startIndex + length;
    mergeSort(input, compareFunc, startIndex, half, buffer);
    mergeSort(input, compareFunc, startIndex + half, length - half, buffer);

    int32_t l = startIndex;
    int32_t r = startIndex + half;
    for (int32_t i = 0; i < length; ++i) {
        // Taking from the left on a tie (compare <= 0) is what keeps the sort stable.
        if (l < startIndex + half &&
            (r == end || compareFunc(input[static_cast<std::size_t>(l)].get(),
                                     input[static_cast<std::size_t>(r)].get()) <= 0))
            buffer[static_cast<std::size_t>(i)] = input[static_cast<std::size_t>(l++)];
        else
            buffer[static_cast<std::size_t>(i)] = input[static_cast<std::size_t>(r++)];
    }
    for (int32_t i = 0; i < length; ++i)
        input[static_cast<std::size_t>(startIndex + i)] =
            std::move(buffer[static_cast<std::size_t>(i)]);
}

// True for the container itself and for any descendant, found by walking up the child's parent
// links.
bool DisplayObjectContainer::contains(const DisplayObject* child) const {
    for (; child; child = child->parent())
        if (child == this) return true;
    return false;
}

// Removes deleteCount children at startIndex and optionally inserts one there; a negative start
// counts from the end. Removing one of five at 1 moves slots 2, 3, 4 down to 1, 2, 3 and shrinks
// to four; inserting at 2 grows to six and moves 4, 3, 2 up to 5, 4, 3 before filling slot 2.
void DisplayObjectContainer::spliceChildren(int32_t startIndex, uint32_t deleteCount,
                                            std::shared_ptr<DisplayObject> insertee) {
    const int64_t length = static_cast<int64_t>(mChildren.size());
    int64_t start = startIndex;
    if (start < 0) start += length;
    start = std::clamp<int64_t>(start, 0, length);
    int64_t deletions = deleteCount;
    if (start + deletions > length) deletions = length - start;

    const int64_t insertCount = insertee ? 1 : 0;
    const int64_t delta = insertCount - deletions;
    const int64_t newLength = length + delta;
    const int64_t shiftCount = length - start - deletions;
    auto at = [this](int64_t i) -> std::shared_ptr<DisplayObject>& {
        return mChildren[static_cast<std::size_t>(i)];
    };

    if (delta < 0) {
        // Shifting down runs front to back so no slot is overwritten before it has been moved.
        for (int64_t k = 0; k < shiftCount; ++k)
            at(start + insertCount + k) = std::move(at(start + insertCount + k - delta));
        mChildren.resize(static_cast<std::size_t>(newLength));
    } else if (delta > 0) {
        mChildren.resize(static_cast<std::size_t>(newLength));
        // Shifting up runs back to front for the same reason.
        for (int64_t k = 1; k <= shiftCount; ++k) at(newLength - k) = std::move(at(length - k));
    }
    if (insertee) at(start) = std::move(insertee);
}

// --- broadcasts -------------------------------------------------------------

void DisplayObjectContainer::broadcastEvent(events::Event& event) {
    // A broadcast already reaches every object in the subtree, so a bubbling event is refused
    // rather than delivered more than once.
    if (event.bubbles())
        throw platform::ArgumentError("Broadcast of bubbling events is prohibited");

    // Nested broadcasts append their own segment after ours and trim back to
    // its start; ours is trimmed even when a listener throws.
    const std::size_t from = sBroadcastListeners.size();
    struct Trim {
        std::size_t size;
        ~Trim() {
            if (sBroadcastListeners.size() > size) sBroadcastListeners.resize(size);
        }
    } trim{from};

    // Receivers are collected before any dispatch, so listeners that change the tree do not change
    // who receives this event.
    getChildEventListeners(this, event.type(), sBroadcastListeners);
    const std::size_t to = sBroadcastListeners.size();
    for (std::size_t p = from; p < to; ++p) {
        // The list may grow (and move) during the call; the element keeps its object alive.
        DisplayObject* receiver = sBroadcastListeners[p].get();
        receiver->dispatchEvent(event);
    }
}

void DisplayObjectContainer::broadcastEventWith(std::string_view type, std::any data) {
    // The event comes from a pool and goes back after the broadcast; it does not bubble, as
    // broadcastEvent requires.
    std::shared_ptr<events::Event> event = events::Event::fromPool(type, false, std::move(data));
    broadcastEvent(*event);
    events::Event::toPool(std::move(event));
}

void DisplayObjectContainer::getChildEventListeners(DisplayObject* object,
                                                    std::string_view eventType,
                                                    DisplayObjectList& listeners) {
    // Depth-first order: the object itself, then each child's subtree from index 0 up.
    if (object->hasEventListener(eventType)) listeners.push_back(object->shared_from_this());
    if (auto* container = dynamic_cast<DisplayObjectContainer*>(object)) {
        const std::size_t count = container->mChildren.size();
        for (std::size_t i = 0; i < count; ++i)
            getChildEventListeners(container->mChildren[i].get(), eventType, listeners);
    }
}

// --- bounds, hit tests, disposal --------------------------------------------

Rectangle* DisplayObjectContainer::getBounds(DisplayObject* targetSpace, Rectangle* resultRect) {
    const std::size_t count = mChildren.size();
    // An empty container reports a zero-size rectangle at its own origin, mapped into targetSpace.
    if (count == 0) {
        getTransformationMatrix(targetSpace, &sHelperMatrix);
        MatrixUtil::transformCoords(sHelperMatrix, 0.0, 0.0, &sHelperPoint);
        resultRect->setTo(sHelperPoint.x, sHelperPoint.y, 0.0, 0.0);
    } else if (count == 1) {
        mChildren[0]->getBounds(targetSpace, resultRect);
    } else {
        // Children with (0,0,10,10) and (5,-2,10,4) give minX 0, maxX 15, minY -2, maxY 10, so the
        // union is (0,-2,15,12). resultRect serves as scratch for each child before it holds the
        // union.
        double minX = std::numeric_limits<double>::max(), maxX = -minX;
        double minY = minX, maxY = -minX;
        for (std::size_t i = 0; i < count; ++i) {
            mChildren[i]->getBounds(targetSpace, resultRect);
            if (minX > resultRect->x) minX = resultRect->x;
            if (maxX < resultRect->right()) maxX = resultRect->right();
            if (minY > resultRect->y) minY = resultRect->y;
            if (maxY < resultRect->bottom()) maxY = resultRect->bottom();
        }
        resultRect->setTo(minX, minY, maxX - minX, maxY - minY);
    }
    return resultRect;
}

DisplayObject* DisplayObjectContainer::hitTest(const Point& localPoint, bool forTouch) {
    // Invisible or untouchable containers block touches for their whole subtree; other hit tests
    // ignore these flags.
    if (forTouch && (!visible() || !touchable())) return nullptr;
    if (!hitTestMask(localPoint)) return nullptr;

    // Read before the scratch point is reused by the nested tests.
    const double localX = localPoint.x;
    const double localY = localPoint.y;
    // Front-most first: the child drawn last is tested first, so the top object under the point
    // wins.
    for (int32_t i = numChildren() - 1; i >= 0; --i) {
        // A nested hit test may have removed children, so an index past the current end is
        // skipped.
        if (i >= numChildren()) continue;
        DisplayObject* child = mChildren[static_cast<std::size_t>(i)].get();
        if (child->isMask()) continue;

        // The inverse of the child's matrix maps this container's coordinates into the child's.
        sHelperMatrix.copyFrom(child->transformationMatrix());
        sHelperMatrix.invert();
        MatrixUtil::transformCoords(sHelperMatrix, localX, localY, &sHelperPoint);
        // With mTouchGroup set, touches report the container itself rather than the descendant
        // that was hit.
        if (DisplayObject* target = child->hitTest(sHelperPoint, forTouch))
            return forTouch && mTouchGroup ? this : target;
    }
    return nullptr;
}

namespace {
// Children drawn in a row are apart in memory: asking for the lines of one a
// few places ahead overlaps their loads with the drawing of those before.
// An image's drawn state spans its first eight lines.
constexpr int32_t kPrefetchAhead = 6;
void prefetchForRender(const DisplayObject* object) {
    const char* bytes = reinterpret_cast<const char*>(object);
    for (int line = 0; line < 8; ++line) __builtin_prefetch(bytes + line * 64);
}
}  // namespace

void DisplayObjectContainer::render(core::RenderSupport& support, double parentAlpha) {
    // Alpha multiplies down the tree: 0.5 here under a parent at 0.8 draws children at 0.4.
    const double alpha = parentAlpha * this->alpha();
    const int32_t numChildren = this->numChildren();
    // Short names fit the string's own buffer: remembering one allocates nothing.
    const std::string blendMode = support.blendMode();

    for (int32_t i = 0; i < numChildren; ++i) {
        // A child's render may change the list: read each index afresh.
        if (i >= this->numChildren()) break;
        DisplayObject* child = mChildren[static_cast<std::size_t>(i)].get();
        if (i + kPrefetchAhead < numChildren)
            prefetchForRender(mChildren[static_cast<std::size_t>(i + kPrefetchAhead)].get());
        // Invisible, fully transparent, zero-scaled and mask children cost no state changes at
        // all.
        if (!child->hasVisibleArea()) continue;

        filters::FragmentFilter* filter = child->filter().get();
        DisplayObject* mask = child->mask().get();
        // Each child's matrix is pushed on top of this container's and popped afterwards, so
        // siblings never see each other's transform.
        support.pushMatrix();
        support.transformMatrix(*child);
        // The change counter tells whether the child, or anything it drew, switched blend mode, so
        // the container's mode is restored only then.
        const uint32_t blendModeChanges = support.blendModeChanges();
        support.blendMode(child->blendMode());
        // The mask is pushed before drawing and popped after, so it clips the child and its filter
        // output.
        if (mask) support.pushMask(*mask);
        // A filter draws the child itself, in place of the child's own render.
        if (filter)
            filter->render(*child, support, alpha);
        else
            child->render(support, alpha);
        if (mask) support.popMask();
        if (support.blendModeChanges() != blendModeChanges) support.blendMode(blendMode);
        support.popMatrix();
    }
}

void DisplayObjectContainer::dispose() {
    // Children are disposed from last to first and stay in the list; the container's own filter,
    // mask and listeners follow.
    for (auto i = mChildren.size(); i-- > 0;) mChildren[i]->dispose();
    DisplayObject::dispose();
}

}  // namespace engine::display
