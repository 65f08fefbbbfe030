#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/Object.h"

namespace platform {

class BitmapData;
class NativeDisplayPainter;

// The platform's own display list, drawn above the engine's frame in
// window pixels: what the application shows before the engine can draw
// (the loading image and bar). Positions and sizes are pixels; scale applies
// about the object's top-left corner.
class NativeDisplayObject : public Object {
public:
    ~NativeDisplayObject() override = default;

    double x = 0.0;
    double y = 0.0;
    double scaleX = 1.0;
    double scaleY = 1.0;
    double alpha = 1.0;
    bool visible = true;

    class NativeSprite* parent() const {
        return mParent;
    }
    // Draws the object with the accumulated offset, scale and alpha.
    virtual void draw(NativeDisplayPainter& painter, double offsetX, double offsetY,
                      double parentScaleX, double parentScaleY, double parentAlpha) = 0;

private:
    friend class NativeSprite;
    class NativeSprite* mParent = nullptr;
};

class NativeSprite : public NativeDisplayObject {
public:
    ~NativeSprite() override;

    void addChild(std::shared_ptr<NativeDisplayObject> child);
    void removeChild(const NativeDisplayObject* child);
    bool contains(const NativeDisplayObject* child) const;
    std::size_t numChildren() const { return mChildren.size(); }

    void draw(NativeDisplayPainter& painter, double offsetX, double offsetY, double parentScaleX,
              double parentScaleY, double parentAlpha) override;

private:
    std::vector<std::shared_ptr<NativeDisplayObject>> mChildren;
};

// Filled rectangles in one colour each (0xRRGGBB), in the shape's own pixels.
class NativeShape : public NativeDisplayObject {
public:
    void fillRect(double x, double y, double width, double height, uint32_t color,
                  double alpha = 1.0);
    void clear() { mRects.clear(); }

    void draw(NativeDisplayPainter& painter, double offsetX, double offsetY, double parentScaleX,
              double parentScaleY, double parentAlpha) override;

private:
    struct Rect {
        double x, y, width, height;
        uint32_t color;
        double alpha;
    };
    std::vector<Rect> mRects;
};

// A bitmap on the platform's display list.
class NativeBitmap : public NativeDisplayObject {
public:
    explicit NativeBitmap(std::shared_ptr<BitmapData> bitmapData)
        : mBitmapData(std::move(bitmapData)) {}

    const std::shared_ptr<BitmapData>& bitmapData() const { return mBitmapData; }
    // Releases the pixels (the bitmap then draws nothing).
    void dispose();
    bool smoothing = false;
    double width() const;
    double height() const;

    void draw(NativeDisplayPainter& painter, double offsetX, double offsetY, double parentScaleX,
              double parentScaleY, double parentAlpha) override;

private:
    std::shared_ptr<BitmapData> mBitmapData;
};

// Draws rectangles and bitmaps into the window's back buffer with OpenGL,
// leaving the GL state as it found it.
class NativeDisplayPainter {
public:
    NativeDisplayPainter();
    ~NativeDisplayPainter();
    NativeDisplayPainter(const NativeDisplayPainter&) = delete;
    NativeDisplayPainter& operator=(const NativeDisplayPainter&) = delete;

    // Paints the list over a target of the given pixel size, its root at
    // (x, y) pixels and scaled by scaleX, scaleY pixels per unit.
    void paint(NativeDisplayObject& root, int width, int height, double x = 0.0, double y = 0.0,
               double scaleX = 1.0, double scaleY = 1.0);

    void fillRect(double x, double y, double width, double height, uint32_t color, double alpha);
    void drawBitmap(const BitmapData& bitmap, double x, double y, double width, double height,
                    double alpha, bool smoothing);

private:
    void ensureProgram();
    void drawQuad(double x, double y, double width, double height, const float color[4],
                  unsigned texture);

    unsigned mProgram = 0;
    unsigned mVao = 0;
    unsigned mVbo = 0;
    int mWidth = 0;
    int mHeight = 0;
    // Uploaded bitmaps by identity; a texture not drawn in a paint is
    // released at its end, so removed or disposed bitmaps free theirs.
    struct Cached {
        const BitmapData* bitmap;
        int width;
        int height;
        unsigned texture;
        bool used;
    };
    std::vector<Cached> mTextures;
};

}  // namespace platform
