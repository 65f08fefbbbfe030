/*
 * Shows a string inside a rectangle, the hit area, either as glyph quads from a registered bitmap
 * font or as a bitmap drawn by the runtime's native text field. Setters only store a value and
 * raise mRequiresRedraw. Render, the flatten event, getBounds and textBounds call redraw, which
 * builds one kind of child, drops the other and then resizes the border. All fields draw through
 * one static native text field and share one static helper matrix, so renderText sets the shared
 * field up again on every call. Bitmap fonts are kept in a map stored in the current engine's
 * context data, keyed by lower-case name.
 */
#include "engine/assets/text/TextField.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

#include "engine/assets/text/BitmapFont.h"
#include "engine/assets/textures/ConcreteTexture.h"
#include "engine/assets/textures/Texture.h"
#include "engine/render/core/Engine.h"
#include "engine/render/display/Image.h"
#include "engine/render/display/Quad.h"
#include "engine/render/display/QuadBatch.h"
#include "engine/scene/display/Sprite.h"
#include "engine/scene/events/Event.h"
#include "engine/scene/utils/Align.h"
#include "engine/scene/utils/MathUtil.h"
#include "engine/scene/utils/RectangleUtil.h"
#include "platform/Errors.h"

namespace engine::text {

// The runtime offers no 16-bit texture format here, so text uses "bgra".
std::string TextField::sDefaultTextureFormat = "bgra";
// Scratch matrix reused by every getBounds call.
geom::Matrix TextField::sHelperMatrix;
// The one native field every text field draws with; renderText sets its format, size, flags, text
// and filters before each drawing.
platform::text::NativeTextField TextField::sNativeTextField;
// Maps a name to its lower-case form so repeated registry lookups skip the conversion; entries are
// never removed.
std::map<std::string, std::string> TextField::sStringCache;

namespace {

// Size given to an auto-sized dimension while laying out, so the text is never wrapped or clipped
// along it.
constexpr double LARGEST_INT = std::numeric_limits<int32_t>::max();

}  // namespace

TextField::TextField(int32_t width, int32_t height, const std::string& text,
                     const std::string& fontName, double fontSize, uint32_t color, bool bold)
    : mText(text), mFontSize(fontSize), mColor(color), mBold(bold), mHitArea(0, 0, width, height) {
    // Goes through the setter so the mini font is registered on first use and the field is marked
    // for its first redraw; mFontName is still empty here, so any non-empty name counts as a
    // change.
    this->fontName(fontName);
    // Kept in a member so dispose can pass the same object to removeEventListener.
    mFlattenListener = platform::Function([this] { onFlatten(); });
    addEventListener(events::Event::FLATTEN, mFlattenListener);
}

TextField::~TextField() = default;

void TextField::dispose() {
    removeEventListener(events::Event::FLATTEN, mFlattenListener);
    // The image's texture was made for this field alone by createRenderedContents, so it is
    // disposed along with the field.
    if (mImage) mImage->texture()->dispose();
    if (mQuadBatch) mQuadBatch->dispose();
    DisplayObjectContainer::dispose();
}

void TextField::onFlatten() {
    // Brings the contents up to date before a parent is flattened, so the flattened copy shows
    // current text.
    if (mRequiresRedraw) redraw();
}

void TextField::render(core::RenderSupport& support, double parentAlpha) {
    if (mRequiresRedraw) redraw();
    DisplayObjectContainer::render(support, parentAlpha);
}

// The path is chosen on every redraw: a font registered under the field's font name gives glyph
// quads, otherwise the native engine draws. Registering or removing a font therefore switches the
// path only at the next marked redraw.
void TextField::redraw() {
    if (!mRequiresRedraw) return;
    if (getBitmapFont(mFontName))
        createComposedContents();
    else
        createRenderedContents();
    // Comes after the contents because auto-size may just have changed the hit area.
    updateBorder();
    mRequiresRedraw = false;
}

// --- text drawn by the text engine ---

void TextField::createRenderedContents() {
    // Leaving the quad-batch path: the batch is removed both as a child and as a member.
    if (mQuadBatch) {
        mQuadBatch->removeFromParent(true);
        mQuadBatch.reset();
    }
    if (!mTextBounds) mTextBounds.emplace();

    // The content scale factor makes the bitmap hold one pixel per device pixel; the hit area
    // below divides by it again.
    double scale = core::Engine::currentContentScaleFactor();
    auto bitmap = renderText(scale, *mTextBounds);
    const std::string format = sDefaultTextureFormat;
    const int32_t maxSize = textures::Texture::maxSize();
    double shrink = 0;
    // Lowers the scale until both sides fit the largest texture. Example: maxSize 2048 and a
    // 4096-pixel-wide bitmap multiply the scale by 0.5. Padding and rounding can leave the new
    // bitmap a pixel too large, so each retry aims one more pixel lower.
    while (bitmap->width() > maxSize || bitmap->height() > maxSize) {
        scale *=
            std::min((maxSize - shrink) / bitmap->width(), (maxSize - shrink) / bitmap->height());
        bitmap->dispose();
        bitmap = renderText(scale, *mTextBounds);
        shrink += 1;
    }

    // The hit area follows the bitmap in points, which also applies auto-sized dimensions; e.g. a
    // 206-pixel bitmap at scale 2 gives a width of 103.
    mHitArea.width = bitmap->width() / scale;
    mHitArea.height = bitmap->height() / scale;

    auto texture = textures::Texture::fromBitmapData(bitmap, false, false, scale, format, false);
    // The restore function lives in the root, which never outlives its
    // texture; the field may be gone by then.
    textures::ConcreteTexture* root = texture->root().get();
    std::weak_ptr<display::DisplayObject> weakSelf = weak_from_this();
    root->onRestore(platform::Function([root, weakSelf, scale] {
        auto self = std::static_pointer_cast<TextField>(weakSelf.lock());
        if (!self) return;
        // The restore draws again at the scale captured here and also refreshes the field's text
        // bounds.
        if (!self->mTextBounds) self->mTextBounds.emplace();
        auto fresh = self->renderText(scale, *self->mTextBounds);
        root->uploadBitmapData(*fresh);
        fresh->dispose();
    }));
    // The texture has been made from this bitmap, so it can be released; a restore renders a fresh
    // bitmap instead.
    bitmap->dispose();

    // The first render adds the image; later renders swap in the new texture, dispose the old one
    // and resize the image to match.
    if (!mImage) {
        mImage = std::make_shared<display::Image>(texture);
        mImage->touchable(false);
        addChild(mImage);
    } else {
        mImage->texture()->dispose();
        mImage->texture(texture);
        mImage->readjustSize();
    }
}

// Empty by default; a subclass can override it to restyle the shared field.
void TextField::formatText(platform::text::NativeTextField&, platform::text::TextFormat&) {}

void TextField::assignText(platform::text::NativeTextField& textField) const {
    // HTML text goes through htmlText so its markup is interpreted rather than shown.
    if (mIsHtmlText)
        textField.htmlText(mText);
    else
        textField.text(mText);
}

std::shared_ptr<platform::BitmapData> TextField::renderText(double scale,
                                                            geom::Rectangle& resultTextBounds) {
    double width = mHitArea.width;
    double height = mHitArea.height;
    std::string hAlign = mHAlign, vAlign = mVAlign;
    // An auto-sized direction is laid out without limit and aligned to the left or top; its final
    // size is taken from the measured text below. Fixed sizes are turned from points into pixels.
    if (isHorizontalAutoSize()) {
        hAlign = utils::HAlign::LEFT;
        width = LARGEST_INT;
    } else {
        width *= scale;
    }
    if (isVerticalAutoSize()) {
        vAlign = utils::VAlign::TOP;
        height = LARGEST_INT;
    } else {
        height *= scale;
    }

    platform::text::TextFormat textFormat(mFontName, mFontSize * scale, mColor, mBold, mItalic,
                                          mUnderline, "", "", hAlign);
    textFormat.kerning = mKerning;
    textFormat.leading = mLeading;

    platform::text::NativeTextField& field = sNativeTextField;
    // The default format is set before the text, so text assigned afterwards takes it.
    field.defaultTextFormat(textFormat);
    field.width(width);
    field.height(height);
    field.antiAliasType("advanced");
    field.selectable(false);
    field.multiline(true);
    field.wordWrap(true);
    assignText(field);
    field.embedFonts(true);
    field.filters(mNativeFilters);

    // Our engine has no embedded fonts of its own; the flag follows the runtime.
    if (field.textWidth() == 0.0 || field.textHeight() == 0.0) field.embedFonts(false);

    formatText(field, textFormat);
    // Auto-scale may lower the format's size and reassign the text, so the measurements below see
    // the final size.
    if (mAutoScale) autoScaleNativeTextField(field);

    const double textWidth = field.textWidth();
    const double textHeight = field.textHeight();

    if (isHorizontalAutoSize()) {
        // Adds room for the 2-pixel gutters; e.g. a text 97.3 wide gives ceil(102.3) = 103 and one
        // 30.2 tall gives ceil(34.2) = 35.
        width = std::ceil(textWidth + 5);
        field.width(width);
    }
    if (isVerticalAutoSize()) {
        height = std::ceil(textHeight + 4);
        field.height(height);
    }
    // A size that is not a number, or endless, gives the smallest bitmap, as
    // a size below one pixel does.
    if (!(width >= 1) || !std::isfinite(width)) width = 1;
    if (!(height >= 1) || !std::isfinite(height)) height = 1;

    // These offsets place the reported text bounds, keeping a 2-pixel gutter at an aligned edge;
    // e.g. width 200, text 100, centred gives 50.
    double xOffset = 0;
    if (hAlign == utils::HAlign::LEFT)
        xOffset = 2;
    else if (hAlign == utils::HAlign::CENTER)
        xOffset = (width - textWidth) / 2.0;
    else if (hAlign == utils::HAlign::RIGHT)
        xOffset = width - textWidth - 2;

    double yOffset = 0;
    if (vAlign == utils::VAlign::TOP)
        yOffset = 2;
    else if (vAlign == utils::VAlign::CENTER)
        yOffset = (height - textHeight) / 2.0;
    else if (vAlign == utils::VAlign::BOTTOM)
        yOffset = height - textHeight - 2;

    // Moves the drawing so that filter effects spreading past the aligned edge stay inside the
    // bitmap.
    const geom::Point filterOffset = calculateFilterOffset(field, hAlign, vAlign);

    auto bitmap = std::make_shared<platform::BitmapData>(
        static_cast<int>(std::trunc(width)), static_cast<int>(std::trunc(height)), true, 0x0);
    // The field aligns each line itself; the vertical placement is ours.
    field.drawTo(*bitmap, filterOffset.x, filterOffset.y + std::trunc(yOffset) - 2);
    // Clears the shared field so it keeps none of this field's text between renders.
    field.text("");

    // Reported in points: pixel positions and sizes divided by scale.
    resultTextBounds.setTo((xOffset + filterOffset.x) / scale, (yOffset + filterOffset.y) / scale,
                           textWidth / scale, textHeight / scale);
    return bitmap;
}

void TextField::autoScaleNativeTextField(platform::text::NativeTextField& textField) {
    // The sizes tried run down from the starting size in steps of one while
    // above 4; the first that fits is kept, else the smallest.
    platform::text::TextFormat format = textField.defaultTextFormat();
    double start = format.size;
    // The 4 pixels leave a 2-pixel gutter on each side.
    const double maxWidth = std::trunc(textField.width() - 4);
    const double maxHeight = std::trunc(textField.height() - 4);
    auto fits = [&] {
        return textField.textWidth() <= maxWidth && textField.textHeight() <= maxHeight;
    };
    // Nothing to do when the text already fits or the size is 4 or less.
    if (fits() || !(start > 4)) return;
    auto apply = [&](double size) {
        format.size = size;
        textField.defaultTextFormat(format);
        assignText(textField);
    };

    // Sizes at which a line of the field's font is taller than the field
    // never fit: start at the largest step that may.
    platform::text::NativeTextField probe;
    probe.embedFonts(textField.embedFonts());
    probe.defaultTextFormat(format);
    probe.text("");
    const platform::text::TextLineMetrics line = probe.getLineMetrics(0);
    // Line height per point at the starting size, with height assumed to grow linearly with size;
    // e.g. ascent plus descent of 14.4 at size 12 gives 1.2.
    const double perPoint = (line.ascent + line.descent) / start;
    if (perPoint > 0 && std::isfinite(perPoint)) {
        // Example: start 72, perPoint 1.2 and maxHeight 20 give stop ≈ 17.67 and stepped = 72 −
        // floor(54.33) = 18. That keeps 72's fraction and lies in [17.67, 18.67), so the steps
        // become 18, 17, … 5.
        const double stop = std::max(maxHeight / perPoint + 1, 4.0);
        if (start > stop + 1) {
            const double stepped = start - std::floor(start - stop);
            start = stepped >= stop && stepped < stop + 1 ? stepped : stop;
            if (start <= 4) start += 1;  // the smallest step above 4
        }
    }
    // The steps are start - k for k = 0 … last.
    const double last = std::max(0.0, std::ceil(start - 4) - 1);
    auto fitsAt = [&](double k) {
        apply(start - k);
        return fits();
    };

    // Step by step first, as far as sizes go in a field of sensible size;
    // beyond, the text's extent grows with its size, so halve the range.
    constexpr double STEPS = 32;
    // Each failed try leaves its size applied, so when none fits the field ends at the smallest
    // size tried.
    for (double k = 0; k <= last && k < STEPS; ++k)
        if (fitsAt(k)) return;
    // With more than 32 steps, the search runs only if the smallest size fits; otherwise that size
    // stays applied.
    if (last < STEPS || !fitsAt(last)) return;
    double low = STEPS, high = last;  // the first fitting step is in [low, high]
    while (low < high) {
        const double middle = std::floor((low + high) / 2);
        if (fitsAt(middle))
            high = middle;
        else
            low = middle + 1;
    }
    // The search's last try may have been another size, so the found one is applied again only
    // when needed.
    if (format.size != start - low) apply(start - low);
}

geom::Point TextField::calculateFilterOffset(platform::text::NativeTextField& textField,
                                             const std::string& hAlign, const std::string& vAlign) {
    geom::Point offset;
    const auto& filters = textField.filters();
    if (filters.empty()) return offset;

    const double textWidth = textField.textWidth();
    const double textHeight = textField.textHeight();
    geom::Rectangle bounds;
    for (const platform::text::BitmapFilter& filter : filters) {
        const double blurX = filter.property("blurX").value_or(0);
        const double blurY = filter.property("blurY").value_or(0);
        const double angle = utils::deg2rad(filter.property("angle").value_or(0));
        const double distance = filter.property("distance").value_or(0);
        // Each filter reaches 1.33 times its blur beyond the text, half on each side, and is
        // shifted by its distance along its angle. E.g. blurX 6, distance 4, angle 180° give a
        // margin of 7.98 and offsetX −4 − 3.99 = −7.99. Missing properties count as 0.
        const double marginX = blurX * 1.33;
        const double marginY = blurY * 1.33;
        const double offsetX = distance * std::cos(angle) - marginX / 2.0;
        const double offsetY = distance * std::sin(angle) - marginY / 2.0;
        const geom::Rectangle reach(offsetX, offsetY, textWidth + marginX, textHeight + marginY);
        // The reaches of all filters are joined into one rectangle.
        if (bounds.isEmpty()) {
            bounds = reach;
        } else {
            const double left = std::min(bounds.x, reach.x), top = std::min(bounds.y, reach.y);
            bounds.setTo(left, top, std::max(bounds.right(), reach.right()) - left,
                         std::max(bounds.bottom(), reach.bottom()) - top);
        }
    }

    // Only the edge the text is aligned to is corrected; e.g. a left-aligned reach starting at
    // −7.99 draws the text 7.99 to the right.
    if (hAlign == utils::HAlign::LEFT && bounds.x < 0)
        offset.x = -bounds.x;
    else if (hAlign == utils::HAlign::RIGHT && bounds.x > 0)
        offset.x = -(bounds.right() - textWidth);
    if (vAlign == utils::VAlign::TOP && bounds.y < 0)
        offset.y = -bounds.y;
    else if (vAlign == utils::VAlign::BOTTOM && bounds.y > 0)
        offset.y = -(bounds.bottom() - textHeight);
    return offset;
}

// --- text in a bitmap font ---

void TextField::createComposedContents() {
    if (mImage) {
        mImage->removeFromParent(true);
        // Leaving the native path: the image's texture belongs to this field, so it is disposed
        // here.
        mImage->texture()->dispose();
        mImage.reset();
    }
    if (!mQuadBatch) {
        mQuadBatch = std::make_shared<display::QuadBatch>();
        mQuadBatch->touchable(false);
        addChild(mQuadBatch);
    } else {
        // A batch that is kept is emptied and refilled.
        mQuadBatch->reset();
    }

    const std::shared_ptr<BitmapFont> font = getBitmapFont(mFontName);
    double width = mHitArea.width;
    double height = mHitArea.height;
    std::string hAlign = mHAlign, vAlign = mVAlign;
    if (isHorizontalAutoSize()) {
        hAlign = utils::HAlign::LEFT;
        width = LARGEST_INT;
    }
    if (isVerticalAutoSize()) {
        vAlign = utils::VAlign::TOP;
        height = LARGEST_INT;
    }
    // The font lays out, wraps, aligns and, with auto-scale, shrinks the glyphs within width and
    // height.
    font->fillQuadBatch(*mQuadBatch, width, height, mText, mFontSize, mColor, hAlign, vAlign,
                        mAutoScale, mKerning, mLeading);
    mQuadBatch->batchable(mBatchable);

    if (mAutoSize != "none") {
        mTextBounds = mQuadBatch->getBounds(mQuadBatch.get());
        // The hit area reaches the right and bottom edges of the glyphs, so their offset counts;
        // e.g. x 2 and width 50 give 52.
        if (isHorizontalAutoSize()) mHitArea.width = mTextBounds->x + mTextBounds->width;
        if (isVerticalAutoSize()) mHitArea.height = mTextBounds->y + mTextBounds->height;
    } else {
        // Without auto-size, textBounds measures the batch on demand.
        mTextBounds.reset();
    }
}

void TextField::updateBorder() {
    if (!mBorder) return;
    const double width = mHitArea.width, height = mHitArea.height;
    auto line = [this](int32_t index) {
        return static_cast<display::Quad*>(mBorder->getChildAt(index).get());
    };
    // The four quads, in the order border adds them, become 1-pixel lines inside the hit area in
    // the text colour, with right and bottom on its last column and row.
    display::Quad *top = line(0), *right = line(1), *bottom = line(2), *left = line(3);
    top->width(width);
    top->height(1);
    bottom->width(width);
    bottom->height(1);
    left->width(1);
    left->height(height);
    right->width(1);
    right->height(height);
    right->x(width - 1);
    bottom->y(height - 1);
    top->color(mColor);
    right->color(mColor);
    bottom->color(mColor);
    left->color(mColor);
}

bool TextField::isHorizontalAutoSize() const {
    return mAutoSize == "horizontal" || mAutoSize == "bothDirections";
}

bool TextField::isVerticalAutoSize() const {
    return mAutoSize == "vertical" || mAutoSize == "bothDirections";
}

// --- display object ---

geom::Rectangle* TextField::getBounds(display::DisplayObject* targetSpace,
                                      geom::Rectangle* resultRect) {
    // Redraws first so an auto-sized hit area is current; the result is the hit area in the target
    // space, not the children's extent.
    if (mRequiresRedraw) redraw();
    getTransformationMatrix(targetSpace, &sHelperMatrix);
    return utils::RectangleUtil::getBounds(mHitArea, sHelperMatrix, resultRect);
}

display::DisplayObject* TextField::hitTest(const geom::Point& localPoint, bool forTouch) {
    if (forTouch && (!visible() || !touchable())) return nullptr;
    // Only the hit area and mask are tested; the children are added untouchable.
    if (mHitArea.containsPoint(localPoint) && hitTestMask(localPoint)) return this;
    return nullptr;
}

void TextField::width(double value) {
    mHitArea.width = value;
    mRequiresRedraw = true;
}

void TextField::height(double value) {
    mHitArea.height = value;
    mRequiresRedraw = true;
}

geom::Rectangle TextField::textBounds() {
    if (mRequiresRedraw) redraw();
    // The native path always sets the bounds; in the batch path without auto-size they are
    // measured here and kept until the next redraw.
    if (!mTextBounds) mTextBounds = mQuadBatch->getBounds(mQuadBatch.get());
    return *mTextBounds;
}

// --- properties ---

void TextField::text(const std::string& value) {
    // Setting the same text again marks nothing.
    if (mText != value) {
        mText = value;
        mRequiresRedraw = true;
    }
}

void TextField::fontName(const std::string& value) {
    if (mFontName == value) return;
    // The mini font is registered the first time a field in this engine uses its name.
    if (value == BitmapFont::MINI && !getBitmapFont(value))
        registerBitmapFont(std::make_shared<BitmapFont>());
    mFontName = value;
    mRequiresRedraw = true;
}

namespace {

// Assigns and marks only on a real change, so setting an unchanged value never rebuilds the
// contents.
template <class T>
void change(T& field, const T& value, bool& requiresRedraw) {
    if (field != value) {
        field = value;
        requiresRedraw = true;
    }
}

}  // namespace

void TextField::fontSize(double value) {
    change(mFontSize, value, mRequiresRedraw);
}
void TextField::color(uint32_t value) {
    change(mColor, value, mRequiresRedraw);
}
void TextField::bold(bool value) {
    change(mBold, value, mRequiresRedraw);
}
void TextField::italic(bool value) {
    change(mItalic, value, mRequiresRedraw);
}
void TextField::underline(bool value) {
    change(mUnderline, value, mRequiresRedraw);
}
void TextField::kerning(bool value) {
    change(mKerning, value, mRequiresRedraw);
}
void TextField::autoScale(bool value) {
    change(mAutoScale, value, mRequiresRedraw);
}
void TextField::autoSize(const std::string& value) {
    change(mAutoSize, value, mRequiresRedraw);
}
void TextField::isHtmlText(bool value) {
    change(mIsHtmlText, value, mRequiresRedraw);
}
void TextField::leading(double value) {
    change(mLeading, value, mRequiresRedraw);
}

void TextField::hAlign(const std::string& value) {
    // Validated first, so an invalid name throws and leaves the field unchanged.
    if (!utils::HAlign::isValid(value))
        throw platform::ArgumentError("Invalid horizontal align: " + value);
    change(mHAlign, value, mRequiresRedraw);
}

void TextField::vAlign(const std::string& value) {
    if (!utils::VAlign::isValid(value))
        throw platform::ArgumentError("Invalid vertical align: " + value);
    change(mVAlign, value, mRequiresRedraw);
}

void TextField::border(bool value) {
    if (value && !mBorder) {
        mBorder = std::make_shared<display::Sprite>();
        addChild(mBorder);
        // updateBorder reads these four quads by index as top, right, bottom and left.
        for (int i = 0; i < 4; ++i) mBorder->addChild(std::make_shared<display::Quad>(1.0, 1.0));
        updateBorder();
    } else if (!value && mBorder) {
        mBorder->removeFromParent(true);
        mBorder.reset();
    }
}

void TextField::batchable(bool value) {
    mBatchable = value;
    // Needs no redraw: passed straight to the existing batch and kept for later ones.
    if (mQuadBatch) mQuadBatch->batchable(value);
}

void TextField::nativeFilters(const std::vector<platform::text::BitmapFilter>& value) {
    // Marks the field even when the filters are equal.
    mNativeFilters = value;
    mRequiresRedraw = true;
}

// --- the font registry ---

const std::string& TextField::defaultTextureFormat() {
    return sDefaultTextureFormat;
}

void TextField::defaultTextureFormat(const std::string& value) {
    // Only textures made at later redraws use the new format.
    sDefaultTextureFormat = value;
}

TextField::FontMap& TextField::bitmapFonts() {
    // The map is made on first use and stored in std::any as a shared_ptr under
    // BITMAP_FONT_DATA_NAME, so each engine context has its own registry.
    auto& data = core::Engine::currentContextData();
    auto it = data.find(BITMAP_FONT_DATA_NAME);
    if (it == data.end())
        it = data.emplace(BITMAP_FONT_DATA_NAME, std::make_shared<FontMap>()).first;
    return *std::any_cast<std::shared_ptr<FontMap>&>(it->second);
}

const std::string& TextField::convertToLowerCase(const std::string& string) {
    auto it = sStringCache.find(string);
    if (it == sStringCache.end()) {
        std::string lower = string;
        // Lower-cases byte by byte; the returned reference points into the cache, whose std::map
        // nodes do not move as entries are added.
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        it = sStringCache.emplace(string, std::move(lower)).first;
    }
    return it->second;
}

std::string TextField::registerBitmapFont(const std::shared_ptr<BitmapFont>& bitmapFont,
                                          const std::optional<std::string>& name) {
    const std::string key = name ? *name : bitmapFont->name();
    bitmapFonts()[convertToLowerCase(key)] = bitmapFont;
    return key;
}

void TextField::unregisterBitmapFont(const std::string& name, bool dispose) {
    FontMap& fonts = bitmapFonts();
    const auto it = fonts.find(convertToLowerCase(name));
    if (it == fonts.end()) return;
    // Disposes only when asked and when the stored pointer is not null.
    if (dispose && it->second) it->second->dispose();
    fonts.erase(it);
}

std::shared_ptr<BitmapFont> TextField::getBitmapFont(const std::string& name) {
    FontMap& fonts = bitmapFonts();
    const auto it = fonts.find(convertToLowerCase(name));
    return it == fonts.end() ? nullptr : it->second;
}

}  // namespace engine::text
