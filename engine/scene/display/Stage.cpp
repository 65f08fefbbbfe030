/*
 * Implements the display tree's root. advanceTime sends each frame's time to registered objects
 * through one reused event, and hit tests are limited to the stage's own rectangle.
 * drawToBitmapData renders the stage into an image through the current engine's context. The
 * perspective camera is derived from the stage size, field of view and projection offset. Setting
 * position, size, scale, skew, rotation or filter throws. broadcastEvent gathers its targets
 * through getChildEventListeners, which answers the stage's enterFrame lookup from the
 * registration list.
 */
#include "engine/scene/display/Stage.h"

#include <algorithm>
#include <cmath>

#include "engine/render/core/Engine.h"
#include "engine/render/core/RenderSupport.h"
#include "engine/scene/utils/MatrixUtil.h"
#include "platform/Errors.h"
#include "platform/gpu/Context3D.h"

namespace engine::display {

// Scratch matrix shared by every stage; each getCameraPosition call overwrites it, so its contents
// only hold until the next call.
geom::Matrix3D Stage::sHelperMatrix;

namespace {
// Marked noreturn so the setters below need no return path; each call throws IllegalOperationError
// with the given text.
[[noreturn]] void refuse(const char* message) {
    throw platform::IllegalOperationError(message);
}
}  // namespace

Stage::Stage(int32_t width, int32_t height, uint32_t color)
    : mWidth(width), mHeight(height), mColor(color) {}

Stage::~Stage() = default;

void Stage::advanceTime(double passedTime) {
    // Reuses the one member event rather than a pooled one; reset clears last frame's target and
    // stop flags and stores passedTime as the data.
    mEnterFrameEvent.reset(events::Event::ENTER_FRAME, false, passedTime);
    broadcastEvent(mEnterFrameEvent);
}

DisplayObject* Stage::hitTest(const geom::Point& localPoint, bool forTouch) {
    // Only touch hit tests honour visibility and touchability; a plain hit test still reaches an
    // invisible stage.
    if (forTouch && (!visible() || !touchable())) return nullptr;
    // The edges belong to the stage.
    if (localPoint.x < 0 || localPoint.x > mWidth || localPoint.y < 0 || localPoint.y > mHeight)
        return nullptr;
    // Bounds are inclusive: on a 320x480 stage, (320, 480) passes the check above and (320.5, 0)
    // does not. A point in bounds that no child claims lands on the stage itself.
    DisplayObject* target = DisplayObjectContainer::hitTest(localPoint, forTouch);
    return target ? target : this;
}

void Stage::getChildEventListeners(DisplayObject* object, std::string_view eventType,
                                   DisplayObjectList& listeners) {
    // Only the stage's own enterFrame lookup is answered from the registrations; any other type or
    // object goes the container's way. shared_from_this requires each registered object to be
    // owned by a shared_ptr.
    if (eventType == events::Event::ENTER_FRAME && object == this) {
        // The registrations stand in for a walk over the whole tree.
        for (DisplayObject* listener : mEnterFrameListeners)
            listeners.push_back(listener->shared_from_this());
    } else {
        DisplayObjectContainer::getChildEventListeners(object, eventType, listeners);
    }
}

platform::RgbaImage Stage::drawToBitmapData(std::optional<platform::RgbaImage> destination,
                                            bool transparent) {
    // Error 1009 is raised when there is no current engine or it has no context yet.
    core::Engine* engine = core::Engine::current();
    if (!engine || !engine->context())
        throw platform::TypeError("Cannot access a property or method of a null object reference.",
                                  1009);
    core::RenderSupport support;
    if (!destination) {
        platform::RgbaImage image;
        // A new destination is sized in pixels, not points: a 320x480 back buffer at 2 pixels per
        // point gives 640x960, and 640*960*4 bytes all set to 0xFF.
        image.width = engine->backBufferWidth() * engine->backBufferPixelsPerPoint();
        image.height = engine->backBufferHeight() * engine->backBufferPixelsPerPoint();
        image.pixels.assign(static_cast<std::size_t>(image.width) * image.height * 4, 0xFF);
        destination = std::move(image);
    }
    support.renderTarget(nullptr);
    // The projection covers exactly the stage's logical size and passes the camera refreshed from
    // the current field of view and offset.
    support.setProjectionMatrix(0, 0, mWidth, mHeight, mWidth, mHeight, &cameraPosition());
    // A transparent snapshot clears to colour 0 at alpha 0; otherwise the stage colour is laid
    // down fully opaque.
    if (transparent)
        support.clear(0, 0.0);
    else
        support.clear(mColor, 1.0);
    render(support, 1.0);
    // Pending quads are flushed before the support is disposed and the pixels are read, so the
    // last batch is in the image.
    support.finishQuadBatch();
    support.dispose();

    // Pixels are read before present is called; the destination, given or new, is moved out as the
    // result.
    engine->context()->drawToBitmapData(*destination);
    engine->context()->present();
    return std::move(*destination);
}

void Stage::addEnterFrameListener(DisplayObject* listener) {
    // No duplicate check: adding an object twice makes it receive enterFrame twice, and one remove
    // call takes out only the first entry.
    mEnterFrameListeners.push_back(listener);
}

void Stage::removeEnterFrameListener(DisplayObject* listener) {
    auto it = std::find(mEnterFrameListeners.begin(), mEnterFrameListeners.end(), listener);
    if (it != mEnterFrameListeners.end()) mEnterFrameListeners.erase(it);
}

geom::Vector3D* Stage::getCameraPosition(DisplayObject* space, geom::Vector3D* result) {
    getTransformationMatrix3D(space, &sHelperMatrix);
    return utils::MatrixUtil::transformCoords3D(sHelperMatrix, mWidth / 2.0 + mProjectionOffset.x,
                                                mHeight / 2.0 + mProjectionOffset.y, -focalLength(),
                                                result);
}

const geom::Vector3D& Stage::cameraPosition() {
    return *getCameraPosition(nullptr, &mCameraPosition);
}

double Stage::focalLength() const {
    // Width 320 with the default field of view 1.0 gives 320 / (2 * tan 0.5), about 292.9;
    // resizing the stage changes this while the angle stays.
    return mWidth / (2.0 * std::tan(mFieldOfView / 2.0));
}

void Stage::focalLength(double value) {
    // Inverts the formula above for the current width; a later width change keeps the resulting
    // angle, not this focal length.
    mFieldOfView = 2.0 * std::atan(mWidth / (2.0 * value));
}

void Stage::width(double) {
    refuse("Cannot set width of stage");
}
void Stage::height(double) {
    refuse("Cannot set height of stage");
}
void Stage::x(double) {
    refuse("Cannot set x-coordinate of stage");
}
void Stage::y(double) {
    refuse("Cannot set y-coordinate of stage");
}
void Stage::scaleX(double) {
    refuse("Cannot scale stage");
}
void Stage::scaleY(double) {
    refuse("Cannot scale stage");
}
void Stage::skewX(double) {
    refuse("Cannot skew stage");
}
void Stage::skewY(double) {
    refuse("Cannot skew stage");
}
void Stage::rotation(double) {
    refuse("Cannot rotate stage");
}
void Stage::filter(std::shared_ptr<filters::FragmentFilter>) {
    refuse("Cannot add filter to stage. Add it to 'root' instead!");
}

}  // namespace engine::display
