#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/scene/display/DisplayObjectContainer.h"
#include "engine/scene/events/EnterFrameEvent.h"
#include "platform/Png.h"

namespace engine::display {

// The root of the display tree: the logical screen size in points, the clear
// colour, the perspective parameters, and the list of objects that listen for
// "enterFrame", to which advanceTime sends the per-frame event. The stage
// cannot be moved, scaled, skewed, rotated, resized or filtered.
class Stage : public DisplayObjectContainer {
public:
    Stage(int32_t width, int32_t height, uint32_t color = 0);
    ~Stage() override;

    // Sends "enterFrame" to the registered objects, in registration order.
    void advanceTime(double passedTime);

    DisplayObject* hitTest(const geom::Point& localPoint, bool forTouch = false) override;
    void getChildEventListeners(DisplayObject* object, std::string_view eventType,
                                DisplayObjectList& listeners) override;

    // Renders the whole stage at the back buffer's resolution into the
    // destination (a new image of the back buffer's size when absent) and
    // answers it. Needs a current engine with a context.
    platform::RgbaImage drawToBitmapData(
        std::optional<platform::RgbaImage> destination = std::nullopt, bool transparent = true);

    void addEnterFrameListener(DisplayObject* listener);
    void removeEnterFrameListener(DisplayObject* listener);

    // The camera in the coordinates of `space` (the stage's own when absent).
    geom::Vector3D* getCameraPosition(DisplayObject* space, geom::Vector3D* result);

    // Each of these refuses with IllegalOperationError.
    using DisplayObject::filter;
    using DisplayObject::height;
    using DisplayObject::rotation;
    using DisplayObject::scaleX;
    using DisplayObject::scaleY;
    using DisplayObject::skewX;
    using DisplayObject::skewY;
    using DisplayObject::width;
    using DisplayObject::x;
    using DisplayObject::y;
    void width(double value) override;
    void height(double value) override;
    void x(double value) override;
    void y(double value) override;
    void scaleX(double value) override;
    void scaleY(double value) override;
    void skewX(double value) override;
    void skewY(double value) override;
    void rotation(double value) override;
    void filter(std::shared_ptr<filters::FragmentFilter> value) override;

    uint32_t color() const { return mColor; }
    void color(uint32_t value) { mColor = value; }
    int32_t stageWidth() const { return mWidth; }
    void stageWidth(int32_t value) { mWidth = value; }
    int32_t stageHeight() const { return mHeight; }
    void stageHeight(int32_t value) { mHeight = value; }
    double fieldOfView() const { return mFieldOfView; }
    void fieldOfView(double value) { mFieldOfView = value; }
    // Follows the stage width; not stored.
    double focalLength() const;
    void focalLength(double value);
    const geom::Point& projectionOffset() const { return mProjectionOffset; }
    void projectionOffset(const geom::Point& value) { mProjectionOffset.setTo(value.x, value.y); }
    // The same vector every time, refreshed by each call.
    const geom::Vector3D& cameraPosition();

protected:
    static geom::Matrix3D sHelperMatrix;

private:
    int32_t mWidth;
    int32_t mHeight;
    uint32_t mColor;
    double mFieldOfView = 1.0;
    geom::Point mProjectionOffset;
    geom::Vector3D mCameraPosition;
    events::EnterFrameEvent mEnterFrameEvent{events::Event::ENTER_FRAME, 0.0};
    // Raw: an object stands here only while it is on this stage, which owns it.
    std::vector<DisplayObject*> mEnterFrameListeners;
};

}  // namespace engine::display
