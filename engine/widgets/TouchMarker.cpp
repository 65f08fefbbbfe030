/*
 * Draws the marker texture once, on a supersampled CPU canvas, and shares it between two images
 * pivoted at their centres. moveMarker puts the real image at the given point and mirrors the mock
 * one through mCenter. moveCenter moves the centre and mirrors again. Both accessors take children
 * 0 and 1, so those two images must stay first in the child list.
 */
#include "engine/widgets/TouchMarker.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/assets/textures/Texture.h"
#include "engine/render/core/Engine.h"
#include "engine/render/display/Image.h"
#include "platform/display/BitmapData.h"

namespace engine::events {

namespace {

// A premultiplied RGBA canvas onto which rings and discs are painted with
// 4 × 4 supersampled coverage, source over.
struct Canvas {
    int size;
    std::vector<double> rgba;  // premultiplied

    // All zeros is fully transparent, so paint() always composites onto an empty background.
    explicit Canvas(int s) : size(s), rgba(static_cast<std::size_t>(s) * s * 4, 0.0) {}

    // Paints the band of radii [inner, outer] around (c, c).
    void paint(double c, double inner, double outer, double grey, double alpha) {
        constexpr int N = 4;
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                int covered = 0;
                for (int sy = 0; sy < N; ++sy) {
                    for (int sx = 0; sx < N; ++sx) {
                        // The samples lie at sub-pixel centres, at 0.125, 0.375, 0.625 and 0.875
                        // into the pixel, measured from the centre c.
                        const double px = x + (sx + 0.5) / N - c;
                        const double py = y + (sy + 0.5) / N - c;
                        const double d = std::sqrt(px * px + py * py);
                        if (d >= inner && d <= outer) ++covered;
                    }
                }
                // A pixel that no sample hits is left untouched, so nothing outside the band
                // changes.
                if (covered == 0) continue;
                // Coverage scales alpha; e.g. 8 of 16 samples hit with alpha 0.4 gives a = 0.2.
                const double a = alpha * covered / (N * N);
                double* p = &rgba[(static_cast<std::size_t>(y) * size + x) * 4];
                // This is source-over in premultiplied form: grey × a is the premultiplied source
                // colour.
                for (int i = 0; i < 3; ++i) p[i] = grey * a + p[i] * (1.0 - a);
                p[3] = a + p[3] * (1.0 - a);
            }
        }
    }
};

}  // namespace

TouchMarker::TouchMarker() : mTexture(createTexture()) {
    for (int i = 0; i < 2; ++i) {
        auto marker = std::make_shared<display::Image>(mTexture);
        marker->pivotX(mTexture->width() / 2);
        marker->pivotY(mTexture->height() / 2);
        marker->touchable(false);
        addChild(marker);
    }
}

void TouchMarker::dispose() {
    mTexture->dispose();
    Sprite::dispose();
}

void TouchMarker::moveMarker(double x, double y, bool withCenter) {
    if (withCenter) {
        // The centre moves by the real pointer's offset, read before the marker moves, so the gap
        // between the pointers stays constant.
        mCenter.x += x - realX();
        mCenter.y += y - realY();
    }
    realMarker()->x(x);
    realMarker()->y(y);
    // The mock pointer is mirrored through the centre; e.g. centre (100, 100) and real (130, 90)
    // give mock (70, 110).
    mockMarker()->x(2 * mCenter.x - x);
    mockMarker()->y(2 * mCenter.y - y);
}

void TouchMarker::moveCenter(double x, double y) {
    mCenter.setTo(x, y);
    // The real pointer is placed again at its own position, so only the mock one follows the new
    // centre.
    moveMarker(realX(), realY());
}

std::shared_ptr<textures::Texture> TouchMarker::createTexture() {
    const double scale = core::Engine::currentContentScaleFactor();
    // Every size scales with the content scale factor; e.g. at scale 2 the radius is 24, the
    // thickness 3, the canvas 64 and the centre 32.
    const double radius = 12 * scale;
    const double thickness = 1.5 * scale;
    const int size = static_cast<int32_t>(32 * scale);
    const double centre = size / 2.0;

    Canvas canvas(size);
    // A faint dark ring around a translucent white disc with a white rim.
    const double shadowRadius = radius + thickness;
    // The layers are painted in order, shadow ring, then disc, then rim, so each later layer is
    // composited over the earlier ones.
    canvas.paint(centre, shadowRadius - thickness / 2, shadowRadius + thickness / 2, 0.0, 0.3);
    canvas.paint(centre, 0.0, radius, 1.0, 0.4);
    canvas.paint(centre, radius - thickness / 2, radius + thickness / 2, 1.0, 1.0);

    auto bitmap = std::make_shared<platform::BitmapData>(size, size, true, 0x00000000);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const double* p = &canvas.rgba[(static_cast<std::size_t>(y) * size + x) * 4];
            const double a = p[3];
            auto channel = [&](double premultiplied) {
                // Dividing by alpha turns premultiplied values into the straight colour a
                // BitmapData pixel stores; a fully transparent pixel gets black.
                const double straight = a > 0 ? premultiplied / a : 0.0;
                return static_cast<uint32_t>(std::lround(std::clamp(straight, 0.0, 1.0) * 255));
            };
            const uint32_t alpha =
                static_cast<uint32_t>(std::lround(std::clamp(a, 0.0, 1.0) * 255));
            bitmap->setPixel32(
                x, y, (alpha << 24) | (channel(p[0]) << 16) | (channel(p[1]) << 8) | channel(p[2]));
        }
    }
    // The texture receives the same scale factor that the sizes were multiplied by.
    return textures::Texture::fromBitmapData(bitmap, false, false, scale, "bgra", false);
}

display::Image* TouchMarker::realMarker() const {
    // The static cast relies on child 0 being the first image added by the constructor.
    return static_cast<display::Image*>(getChildAt(0).get());
}

display::Image* TouchMarker::mockMarker() const {
    return static_cast<display::Image*>(getChildAt(1).get());
}

double TouchMarker::realX() const {
    return realMarker()->x();
}

double TouchMarker::realY() const {
    return realMarker()->y();
}

double TouchMarker::mockX() const {
    return mockMarker()->x();
}

double TouchMarker::mockY() const {
    return mockMarker()->y();
}

}  // namespace engine::events
