#pragma once

#include <cstdint>
#include <vector>

#include "platform/Png.h"
#include "platform/text/BitmapFilter.h"

namespace platform::text {

// Text drawn aside so that filters can work on it before it joins the
// bitmap: a rectangle of the bitmap's pixels, premultiplied colour in
// floats.
//
// Filters are applied in turn, each to the result of the ones before:
//
// - "glow" (color 0xFF0000, alpha 1, blurX 6, blurY 6, strength 2,
//   quality 1, inner, knockout) and "dropShadow" (distance 4, angle 45 in
//   degrees, color 0, alpha 1, blurX 4, blurY 4, strength 1, quality 1,
//   inner, knockout, hideObject); settings not given take these values and
//   flags are on when not 0;
// - the effect is the text's coverage blurred by `quality` passes of a box
//   `blurX` × `blurY` pixels wide, multiplied by `strength` (up to opaque)
//   and `alpha`, in `color`, moved by `distance` along `angle`;
// - an outer effect lies under the text, an inner one (the coverage of what
//   is not text, blurred, kept within the text) over it; knockout leaves
//   only the effect and hideObject draws the shadow without the text.
//
// Any other kind of filter is left out of the drawing.
class TextLayer {
public:
    // How far the filters' effects may reach beyond the text, in pixels
    // (at most MAX_REACH).
    static int reach(const std::vector<BitmapFilter>& filters);
    static constexpr int MAX_REACH = 256;

    TextLayer(int left, int top, int width, int height);

    int left() const { return mLeft; }
    int top() const { return mTop; }
    int width() const { return mWidth; }
    int height() const { return mHeight; }

    // Lays colour over a pixel (in the bitmap's coordinates) with a coverage
    // of 0..1; pixels outside the layer are skipped.
    void blend(int x, int y, uint32_t rgb, double coverage);
    void apply(const BitmapFilter& filter);
    // Lays the layer over the image where they overlap.
    void drawOnto(RgbaImage& image) const;

private:
    float* at(int x, int y) {
        return mPixels.data() + (static_cast<std::size_t>(y) * mWidth + x) * 4;
    }

    int mLeft;
    int mTop;
    int mWidth;
    int mHeight;
    std::vector<float> mPixels;
};

}  // namespace platform::text
