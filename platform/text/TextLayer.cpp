/*
 * Draws text into a float buffer of premultiplied RGBA covering one rectangle of a bitmap, runs
 * glow and drop-shadow filters over it, then lays it onto an 8-bit image. Glyph coverage goes in
 * through blend, filters through apply in turn, and drawOnto composites the result last. effectOf
 * turns a filter's properties into an Effect with defaults and clamped ranges; reach and apply
 * both read it, so a filter counts toward the margin exactly as it is drawn. apply blurs a
 * coverage mask with separable box passes, shifts it and mixes it with the pixels.
 */
#include "platform/text/TextLayer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace platform::text {

namespace {

// A filter's settings, its defaults filled in and held to sane ranges.
struct Effect {
    bool known = false;
    uint32_t color = 0;
    double alpha = 1;
    int boxX = 0;
    int boxY = 0;
    int passes = 1;
    double strength = 1;
    int dx = 0;
    int dy = 0;
    bool inner = false;
    bool knockout = false;
    bool hideObject = false;
};

// A missing property takes the fallback, and so does NaN; anything else is clamped, so quality 40
// becomes 15.
double setting(const BitmapFilter& filter, const char* name, double fallback, double low,
               double high) {
    const double value = filter.property(name).value_or(fallback);
    if (std::isnan(value)) return fallback;
    return std::clamp(value, low, high);
}

Effect effectOf(const BitmapFilter& filter) {
    Effect e;
    const bool glow = filter.kind == "glow";
    // Any other kind stays unknown, and reach and apply skip it.
    if (!glow && filter.kind != "dropShadow") return e;
    e.known = true;
    const double blur = glow ? 6 : 4;
    e.color = static_cast<uint32_t>(setting(filter, "color", glow ? 0xFF0000 : 0, 0, 0xFFFFFF));
    e.alpha = setting(filter, "alpha", 1, 0, 1);
    e.boxX = static_cast<int>(std::lround(setting(filter, "blurX", blur, 0, 255)));
    e.boxY = static_cast<int>(std::lround(setting(filter, "blurY", blur, 0, 255)));
    // Quality 0 is kept: apply then does nothing, and reach adds only the offset.
    e.passes = static_cast<int>(std::lround(setting(filter, "quality", 1, 0, 15)));
    e.strength = setting(filter, "strength", glow ? 2 : 1, 0, 255);
    if (!glow) {
        const double distance =
            setting(filter, "distance", 4, -TextLayer::MAX_REACH, TextLayer::MAX_REACH);
        // Degrees become radians; the default distance 4 at 45° gives dx = dy = lround(2.83) = 3.
        const double angle = setting(filter, "angle", 45, -1e6, 1e6) * std::numbers::pi / 180;
        e.dx = static_cast<int>(std::lround(distance * std::cos(angle)));
        e.dy = static_cast<int>(std::lround(distance * std::sin(angle)));
        // A flag is on for any nonzero value once clamped to -1..1.
        e.hideObject = setting(filter, "hideObject", 0, -1, 1) != 0;
    }
    e.inner = setting(filter, "inner", 0, -1, 1) != 0;
    e.knockout = setting(filter, "knockout", 0, -1, 1) != 0;
    return e;
}

// One pass of a box blur along a row or column of `count` values `stride`
// apart; values beyond the ends are `outside`.
void boxPass(float* values, int count, std::ptrdiff_t stride, int box, float outside,
             std::vector<float>& scratch) {
    if (box <= 1 || count <= 0) return;
    // The window holds `box` values around each one; box 4 gives before 1 and after 2, so an even
    // box leans forward.
    const int before = (box - 1) / 2, after = box / 2;
    scratch.resize(static_cast<std::size_t>(count));
    // The originals are copied out because the loop below overwrites `values` while the running
    // sum still needs them.
    for (int i = 0; i < count; ++i) scratch[static_cast<std::size_t>(i)] = values[i * stride];
    auto value = [&](int i) {
        return i < 0 || i >= count ? outside : scratch[static_cast<std::size_t>(i)];
    };
    double sum = 0;
    // A running window sum: each step adds the value entering and drops the one leaving, so the
    // cost does not grow with the box.
    for (int i = -before; i <= after; ++i) sum += value(i);
    for (int i = 0; i < count; ++i) {
        values[i * stride] = static_cast<float>(sum / box);
        sum += value(i + after + 1) - value(i - before);
    }
}

}  // namespace

int TextLayer::reach(const std::vector<BitmapFilter>& filters) {
    long total = 0;
    for (const BitmapFilter& filter : filters) {
        const Effect e = effectOf(filter);
        if (!e.known) continue;
        // Each filter adds passes × half its larger box, rounded up, plus its larger offset; a
        // default glow gives 1 × 3 + 0 = 3 and a default shadow 1 × 2 + 3 = 5.
        total += static_cast<long>(e.passes) * ((std::max(e.boxX, e.boxY) + 1) / 2) +
                 std::max(std::abs(e.dx), std::abs(e.dy));
    }
    return static_cast<int>(std::min<long>(total, MAX_REACH));
}

// Negative sizes become 0, leaving an empty buffer that apply and drawOnto pass over.
TextLayer::TextLayer(int left, int top, int width, int height)
    : mLeft(left),
      mTop(top),
      mWidth(std::max(0, width)),
      mHeight(std::max(0, height)),
      mPixels(static_cast<std::size_t>(mWidth) * static_cast<std::size_t>(mHeight) * 4, 0.0f) {}

void TextLayer::blend(int x, int y, uint32_t rgb, double coverage) {
    x -= mLeft;
    y -= mTop;
    // Coverage above 1 is treated as 1; the colour goes over the pixel in premultiplied form.
    if (coverage <= 0 || x < 0 || y < 0 || x >= mWidth || y >= mHeight) return;
    const auto c = static_cast<float>(std::min(coverage, 1.0));
    float* p = at(x, y);
    const float source[3] = {static_cast<float>((rgb >> 16) & 0xFF) / 255.0f,
                             static_cast<float>((rgb >> 8) & 0xFF) / 255.0f,
                             static_cast<float>(rgb & 0xFF) / 255.0f};
    for (int i = 0; i < 3; ++i) p[i] = source[i] * c + p[i] * (1 - c);
    p[3] = c + p[3] * (1 - c);
}

void TextLayer::apply(const BitmapFilter& filter) {
    const Effect e = effectOf(filter);
    if (!e.known || e.passes == 0 || mWidth == 0 || mHeight == 0) return;
    const std::size_t count = static_cast<std::size_t>(mWidth) * mHeight;

    // The coverage the effect grows from: the text's, or for an inner
    // effect what is not text (so also everything beyond the layer).
    const float outside = e.inner ? 1.0f : 0.0f;
    std::vector<float> mask(count);
    // The mask is the alpha channel, inverted for an inner effect.
    for (std::size_t i = 0; i < count; ++i)
        mask[i] = e.inner ? 1.0f - mPixels[i * 4 + 3] : mPixels[i * 4 + 3];
    std::vector<float> scratch;
    // Rows then columns in each pass; repeated box passes give a smoother falloff.
    for (int pass = 0; pass < e.passes; ++pass) {
        for (int y = 0; y < mHeight; ++y)
            boxPass(mask.data() + static_cast<std::ptrdiff_t>(y) * mWidth, mWidth, 1, e.boxX,
                    outside, scratch);
        for (int x = 0; x < mWidth; ++x)
            boxPass(mask.data() + x, mHeight, mWidth, e.boxY, outside, scratch);
    }

    const float rgb[3] = {static_cast<float>((e.color >> 16) & 0xFF) / 255.0f,
                          static_cast<float>((e.color >> 8) & 0xFF) / 255.0f,
                          static_cast<float>(e.color & 0xFF) / 255.0f};
    // A new buffer, since every output pixel reads the unchanged source pixel.
    std::vector<float> result(mPixels.size());
    for (int y = 0; y < mHeight; ++y)
        for (int x = 0; x < mWidth; ++x) {
            // Reading from (x − dx, y − dy) moves the effect by +dx, +dy; samples beyond the layer
            // take `outside`.
            const int sx = x - e.dx, sy = y - e.dy;
            float m = sx < 0 || sy < 0 || sx >= mWidth || sy >= mHeight
                          ? outside
                          : mask[static_cast<std::size_t>(sy) * mWidth + sx];
            // Strength scales before the cap at 1, then alpha: strength 2 on 0.4 gives 0.8.
            m = static_cast<float>(std::min(1.0, m * e.strength) * e.alpha);
            const std::size_t i = (static_cast<std::size_t>(y) * mWidth + x) * 4;
            const float* s = mPixels.data() + i;
            float* out = result.data() + i;
            const float a = s[3];
            for (int c = 0; c < 4; ++c) {
                const float effect = c < 3 ? rgb[c] * m : m;
                if (e.inner) {
                    // Over the text and only where it is.
                    out[c] = e.knockout ? effect * a : effect * a + s[c] * (1 - m);
                } else if (e.hideObject || e.knockout) {
                    // hideObject alone leaves only the effect; knockout keeps the effect just
                    // where there is no text.
                    out[c] = e.knockout ? effect * (1 - a) : effect;
                } else {
                    // The text stays as it is and the effect shows through where the text is not
                    // opaque.
                    out[c] = s[c] + effect * (1 - a);
                }
            }
        }
    mPixels = std::move(result);
}

void TextLayer::drawOnto(RgbaImage& image) const {
    // Only the overlap of the layer and the image is visited.
    const int fromX = std::max(0, mLeft), toX = std::min(image.width, mLeft + mWidth);
    const int fromY = std::max(0, mTop), toY = std::min(image.height, mTop + mHeight);
    for (int y = fromY; y < toY; ++y)
        for (int x = fromX; x < toX; ++x) {
            const float* s =
                mPixels.data() + (static_cast<std::size_t>(y - mTop) * mWidth + (x - mLeft)) * 4;
            if (s[3] <= 0) continue;
            uint8_t* d = image.pixels.data() + (static_cast<std::size_t>(y) * image.width + x) * 4;
            // Image pixels are stored straight, not premultiplied, so the destination colour is
            // weighted by its alpha here.
            const double destAlpha = d[3] / 255.0;
            const double outAlpha = s[3] + destAlpha * (1 - s[3]);
            if (outAlpha <= 0) continue;
            for (int c = 0; c < 3; ++c) {
                // The sum is premultiplied, and dividing by the combined alpha stores it straight
                // again.
                const double value = (s[c] * 255.0 + d[c] * destAlpha * (1 - s[3])) / outAlpha;
                d[c] = static_cast<uint8_t>(std::lround(std::clamp(value, 0.0, 255.0)));
            }
            d[3] = static_cast<uint8_t>(std::lround(std::clamp(outAlpha, 0.0, 1.0) * 255));
        }
}

}  // namespace platform::text
