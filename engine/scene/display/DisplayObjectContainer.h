#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/scene/display/DisplayObject.h"

namespace engine::display {

// The abstract inner node of the display tree: an ordered list of children
// (index 0 is drawn first and hit-tested last). It keeps the list and the
// parent links consistent, tells children and subtrees when they join or
// leave the tree and the stage, broadcasts non-bubbling events over a
// subtree, and computes bounds and hit tests over its children.
//
// Listeners of "added", "addedToStage", "removed", "removedFromStage" and of
// broadcasts run in the middle of these operations and may change the tree;
// every operation re-reads the list after a dispatch.
class DisplayObjectContainer : public DisplayObject {
public:
    using DisplayObjectList = std::vector<std::shared_ptr<DisplayObject>>;
    using CompareFunction = std::function<double(DisplayObject* a, DisplayObject* b)>;

    ~DisplayObjectContainer() override;

    using DisplayObject::getBounds;
    void dispose() override;
    geom::Rectangle* getBounds(DisplayObject* targetSpace, geom::Rectangle* resultRect) override;
    DisplayObject* hitTest(const geom::Point& localPoint, bool forTouch = false) override;
    // Draws the children back to front; invisible ones cost no matrix work.
    void render(core::RenderSupport& support, double parentAlpha) override;

    std::shared_ptr<DisplayObject> addChild(std::shared_ptr<DisplayObject> child);
    virtual std::shared_ptr<DisplayObject> addChildAt(std::shared_ptr<DisplayObject> child,
                                                      int32_t index);
    // Answers the object it was given, whether or not it was a child.
    std::shared_ptr<DisplayObject> removeChild(DisplayObject* child, bool dispose = false);
    virtual std::shared_ptr<DisplayObject> removeChildAt(int32_t index, bool dispose = false);
    // From beginIndex to endIndex, both included; an endIndex below 0 or past
    // the end means the last child.
    void removeChildren(int32_t beginIndex = 0, int32_t endIndex = -1, bool dispose = false);

    // A negative index counts from the end (−1 is the last child).
    std::shared_ptr<DisplayObject> getChildAt(int32_t index) const;
    std::shared_ptr<DisplayObject> getChildByName(std::string_view name) const;
    int32_t getChildIndex(const DisplayObject* child) const;
    void setChildIndex(DisplayObject* child, int32_t index);
    void swapChildren(DisplayObject* child1, DisplayObject* child2);
    // Negative indices count from the end, as in getChildAt.
    void swapChildrenAt(int32_t index1, int32_t index2);
    // Stable: children that compare equal keep their order.
    void sortChildren(const CompareFunction& compareFunction);
    // True for this container and each of its descendants.
    bool contains(const DisplayObject* child) const;

    // Dispatches a non-bubbling event to this container and every descendant
    // that listens for its type at the moment of the call.
    void broadcastEvent(events::Event& event);
    void broadcastEventWith(std::string_view type, std::any data = {});

    int32_t numChildren() const { return static_cast<int32_t>(mChildren.size()); }
    bool touchGroup() const { return mTouchGroup; }
    void touchGroup(bool value) { mTouchGroup = value; }

    // For the engine: removes deleteCount children at startIndex and inserts
    // `insertee` there, in place; no events, no parent links.
    void spliceChildren(int32_t startIndex, uint32_t deleteCount = 0xFFFFFFFFu,
                        std::shared_ptr<DisplayObject> insertee = nullptr);
    // For the engine: appends every object of the subtree at `object` that
    // listens for eventType, container before children.
    virtual void getChildEventListeners(DisplayObject* object, std::string_view eventType,
                                        DisplayObjectList& listeners);

protected:
    DisplayObjectContainer() = default;

    DisplayObjectList mChildren;

    static geom::Matrix sHelperMatrix;
    static geom::Point sHelperPoint;
    static DisplayObjectList sBroadcastListeners;
    static DisplayObjectList sSortBuffer;

private:
    static void mergeSort(DisplayObjectList& input, const CompareFunction& compareFunc,
                          int32_t startIndex, int32_t length, DisplayObjectList& buffer);

    bool mTouchGroup = false;
};

}  // namespace engine::display
