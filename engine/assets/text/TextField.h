#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/scene/display/DisplayObjectContainer.h"
#include "engine/scene/geom/Matrix.h"
#include "engine/scene/geom/Point.h"
#include "engine/scene/geom/Rectangle.h"
#include "platform/Function.h"
#include "platform/display/BitmapData.h"
#include "platform/text/BitmapFilter.h"
#include "platform/text/NativeTextField.h"
#include "platform/text/TextFormat.h"

namespace engine::display {
class Image;
class QuadBatch;
class Sprite;
}  // namespace engine::display

namespace engine::text {

class BitmapFont;

// A string shown inside a rectangle. When a bitmap font is registered under
// the field's font name the text becomes glyph quads in one quad batch;
// otherwise our text engine draws it into a bitmap shown by one image.
// Property changes only mark the field: its contents are rebuilt once, when
// it is next rendered, measured or flattened. The class also keeps the
// registry of bitmap fonts (case-insensitive names), one per engine.
class TextField : public display::DisplayObjectContainer {
public:
    using FontMap = std::map<std::string, std::shared_ptr<BitmapFont>>;
    static constexpr const char* BITMAP_FONT_DATA_NAME = "engine.display.TextField.BitmapFonts";

    TextField(int32_t width, int32_t height, const std::string& text,
              const std::string& fontName = "Verdana", double fontSize = 12, uint32_t color = 0,
              bool bold = false);
    ~TextField() override;

    void dispose() override;
    using DisplayObject::getBounds;
    geom::Rectangle* getBounds(DisplayObject* targetSpace, geom::Rectangle* resultRect) override;
    DisplayObject* hitTest(const geom::Point& localPoint, bool forTouch = false) override;
    void render(core::RenderSupport& support, double parentAlpha) override;
    using DisplayObject::height;
    using DisplayObject::width;
    // The field is resized, never scaled.
    void width(double value) override;
    void height(double value) override;

    // The area the text covers, in the field's space (a copy).
    geom::Rectangle textBounds();

    const std::string& text() const { return mText; }
    void text(const std::string& value);
    const std::string& fontName() const { return mFontName; }
    void fontName(const std::string& value);
    double fontSize() const { return mFontSize; }
    void fontSize(double value);
    uint32_t color() const { return mColor; }
    void color(uint32_t value);
    const std::string& hAlign() const { return mHAlign; }
    void hAlign(const std::string& value);
    const std::string& vAlign() const { return mVAlign; }
    void vAlign(const std::string& value);
    bool border() const { return mBorder != nullptr; }
    void border(bool value);
    bool bold() const { return mBold; }
    void bold(bool value);
    bool italic() const { return mItalic; }
    void italic(bool value);
    bool underline() const { return mUnderline; }
    void underline(bool value);
    bool kerning() const { return mKerning; }
    void kerning(bool value);
    bool autoScale() const { return mAutoScale; }
    void autoScale(bool value);
    const std::string& autoSize() const { return mAutoSize; }
    void autoSize(const std::string& value);
    bool batchable() const { return mBatchable; }
    void batchable(bool value);
    const std::vector<platform::text::BitmapFilter>& nativeFilters() const {
        return mNativeFilters;
    }
    void nativeFilters(const std::vector<platform::text::BitmapFilter>& value);
    bool isHtmlText() const { return mIsHtmlText; }
    void isHtmlText(bool value);
    double leading() const { return mLeading; }
    void leading(double value);

    // The texture format of text drawn by the text engine.
    static const std::string& defaultTextureFormat();
    static void defaultTextureFormat(const std::string& value);
    // Stores the font under the lower-case name (default: the font's own
    // name), replacing without disposing; answers the name as given.
    static std::string registerBitmapFont(const std::shared_ptr<BitmapFont>& bitmapFont,
                                          const std::optional<std::string>& name = std::nullopt);
    static void unregisterBitmapFont(const std::string& name, bool dispose = true);
    static std::shared_ptr<BitmapFont> getBitmapFont(const std::string& name);
    // The current engine's registry; without an engine MissingContextError.
    static FontMap& bitmapFonts();
    static const std::string& convertToLowerCase(const std::string& string);

    // For tests: the contents of either path.
    const std::shared_ptr<display::Image>& image() const { return mImage; }
    const std::shared_ptr<display::QuadBatch>& quadBatch() const { return mQuadBatch; }

protected:
    // Called with the shared native field and its format after they are set
    // up and before auto-scale and the final measurement.
    virtual void formatText(platform::text::NativeTextField& textField,
                            platform::text::TextFormat& textFormat);

    void onFlatten();
    void redraw();
    void createRenderedContents();
    std::shared_ptr<platform::BitmapData> renderText(double scale,
                                                     geom::Rectangle& resultTextBounds);
    void autoScaleNativeTextField(platform::text::NativeTextField& textField);
    geom::Point calculateFilterOffset(platform::text::NativeTextField& textField,
                                      const std::string& hAlign, const std::string& vAlign);
    void createComposedContents();
    void updateBorder();
    bool isHorizontalAutoSize() const;
    bool isVerticalAutoSize() const;

private:
    void assignText(platform::text::NativeTextField& textField) const;

    std::string mText;
    std::string mFontName;
    double mFontSize;
    uint32_t mColor;
    std::string mHAlign = "center";
    std::string mVAlign = "center";
    bool mBold;
    bool mItalic = false;
    bool mUnderline = false;
    bool mAutoScale = false;
    std::string mAutoSize = "none";
    bool mKerning = true;
    double mLeading = 0;
    std::vector<platform::text::BitmapFilter> mNativeFilters;
    bool mIsHtmlText = false;
    bool mBatchable = false;
    bool mRequiresRedraw = false;
    geom::Rectangle mHitArea;
    std::optional<geom::Rectangle> mTextBounds;
    std::shared_ptr<display::Sprite> mBorder;
    std::shared_ptr<display::Image> mImage;
    std::shared_ptr<display::QuadBatch> mQuadBatch;
    platform::Function mFlattenListener;

    static std::string sDefaultTextureFormat;
    static geom::Matrix sHelperMatrix;
    static platform::text::NativeTextField sNativeTextField;
    static std::map<std::string, std::string> sStringCache;
};

}  // namespace engine::text
