/*
 * Tests text fields in two settings. On a real GL engine, it covers the shared bitmap-font
 * registry, fonts loaded through the asset queue, auto-sizing, the border sprite, batching, hit
 * testing, alignment errors and the pixels of drawn text. Over a recording context, it covers how
 * system-font text becomes a bitmap texture: when that texture is rebuilt, its size under content
 * scaling and limits, auto-scaling, registered fonts and redraws after device loss. The registry
 * is static and needs an engine, so the GL fixture empties it after each test, and one engine-free
 * test expects an error.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "engine/assets/AssetManager.h"
#include "engine/assets/text/BitmapFont.h"
#include "engine/assets/text/TextField.h"
#include "engine/assets/text/TextFieldAutoSize.h"
#include "engine/assets/textures/ConcreteTexture.h"
#include "engine/assets/textures/Texture.h"
#include "engine/render/display/Image.h"
#include "engine/render/display/Quad.h"
#include "engine/render/display/QuadBatch.h"
#include "engine/scene/display/Sprite.h"
#include "engine/scene/errors/AbstractClassError.h"
#include "engine/scene/errors/MissingContextError.h"
#include "platform/Errors.h"
#include "platform/Png.h"
#include "platform/text/Font.h"
#include "tests/engine/assets/TextureFixtures.h"
#include "tests/engine/render/RenderFixtures.h"

using engine::display::Quad;
using engine::geom::Point;
using engine::geom::Rectangle;
using engine::text::BitmapFont;
using engine::text::TextField;

namespace {

// --- bitmap-font text, on a real engine ---

class TextFieldTest : public rendertest::GlEngineTest {
protected:
    void TearDown() override {
        // The registry outlives each test. It is emptied only while an engine exists, since
        // touching it without one throws.
        if (mEngine) TextField::bitmapFonts().clear();
        GlEngineTest::TearDown();
    }
};

TEST_F(TextFieldTest, MiniFontRegistersOnceAndComposesQuads) {
    // No font is registered yet. Making a field with the "mini" font registers it, and the lookup
    // ignores case.
    EXPECT_FALSE(TextField::getBitmapFont("mini"));
    auto first = std::make_shared<TextField>(100, 20, "A B", "mini", -1);
    auto font = TextField::getBitmapFont("MINI");
    ASSERT_TRUE(font);
    auto second = std::make_shared<TextField>(100, 20, "AB", "mini");
    // The second field finds the font already registered instead of registering another.
    EXPECT_EQ(TextField::getBitmapFont("mini"), font);

    // Asking for bounds makes the field build its glyphs: a bitmap font gives a quad batch and no
    // image.
    first->getBounds(nullptr);
    ASSERT_TRUE(first->quadBatch());
    EXPECT_FALSE(first->image());
    // The space in "A B" adds no quad, so the two letters make two quads.
    EXPECT_EQ(first->quadBatch()->numQuads(), 2);
    EXPECT_FALSE(first->quadBatch()->touchable());
}

TEST_F(TextFieldTest, RegistryIsCaseInsensitiveAndReplacesWithoutDisposing) {
    auto one = std::make_shared<BitmapFont>();
    auto two = std::make_shared<BitmapFont>();
    // registerBitmapFont returns the name it used, and lookups match that name in any case.
    EXPECT_EQ(TextField::registerBitmapFont(one, std::string("Mini")), "Mini");
    for (const char* name : {"mini", "MINI", "Mini"})
        EXPECT_EQ(TextField::getBitmapFont(name), one);
    // Registering under the same name in other case replaces the first font and leaves its texture
    // undisposed.
    EXPECT_EQ(TextField::registerBitmapFont(two, std::string("MINI")), "MINI");
    EXPECT_EQ(TextField::getBitmapFont("mini"), two);
    EXPECT_FALSE(one->texture()->base()->disposed());
    EXPECT_EQ(TextField::registerBitmapFont(one), "mini");  // its own name

    // Unregistering with false keeps the texture. The default call below disposes it, as shown by
    // "x" being removed through "X".
    TextField::unregisterBitmapFont("Mini", false);
    EXPECT_FALSE(TextField::getBitmapFont("mini"));
    EXPECT_FALSE(one->texture()->base()->disposed());
    TextField::registerBitmapFont(two, std::string("x"));
    TextField::unregisterBitmapFont("X");
    EXPECT_TRUE(two->texture()->base()->disposed());
}

TEST_F(TextFieldTest, FontsOfTheAssetQueueRegisterUnderTheirPageName) {
    // Writes an 8 × 8 opaque white page and a font file with a single glyph, "A" (id 65), into a
    // temporary folder.
    testsupport::TempDir dir;
    platform::RgbaImage page;
    page.width = page.height = 8;
    page.pixels.assign(8 * 8 * 4, 0xFF);
    ASSERT_TRUE(platform::savePng(dir.path() / "dots.png", page));
    std::ofstream(dir.path() / "dots.fnt")
        << "<font><info face='Dots' size='8'/><common lineHeight='8' base='7'/><pages><page "
           "id='0' file='dots.png'/></pages><chars count='1'><char id='65' x='0' y='0' width='4' "
           "height='8' xoffset='0' yoffset='0' xadvance='5'/></chars></font>";
    engine::utils::AssetManager queue;
    queue.verbose(false);
    queue.enqueue((dir.path() / "dots.png").string(), (dir.path() / "dots.fnt").string());
    double progress = 0;
    // Loading has finished once progress reaches 1.0; events are pumped until then.
    queue.loadQueue([&](double p) { progress = p; });
    ASSERT_TRUE(rendertest::pumpUntil([&] { return progress == 1.0; }));
    // Once the queue is done, the font is found as "dots".
    auto font = TextField::getBitmapFont("dots");
    ASSERT_TRUE(font);
    EXPECT_TRUE(font->getChar('A'));
}

TEST_F(TextFieldTest, AutoSizeBoundsBorderAndBatchable) {
    TextField::registerBitmapFont(std::make_shared<BitmapFont>());
    auto field = std::make_shared<TextField>(100, 30, "AB", "mini", -1);
    field->hAlign("right");
    // No auto-size: the area keeps its size, the text bounds are the glyphs'.
    Rectangle bounds = field->textBounds();
    EXPECT_EQ(field->width(), 100);
    EXPECT_EQ(bounds.width, 11);  // "A" 6 + "B" 5
    // Right-aligned in 100 points, the 11-point text ends at 99.
    EXPECT_EQ(bounds.right(), 99);

    // Horizontal auto-size shrinks the width to the text's 11 and leaves the height at 30.
    field->autoSize(engine::text::TextFieldAutoSize::HORIZONTAL);
    bounds = field->textBounds();
    EXPECT_EQ(bounds.x, 0);  // left-aligned whatever hAlign says
    EXPECT_EQ(field->width(), 11);
    EXPECT_EQ(field->height(), 30);

    field->border(true);
    field->color(0x00FF00);
    // The border is built along with the other children when bounds are asked for.
    field->getBounds(nullptr);
    ASSERT_TRUE(field->border());
    // Child 1 is the border sprite with four quads. Its right line sits at x 10, one less than the
    // width of 11, and its bottom line at y 29, one less than the height of 30.
    auto* lines = dynamic_cast<engine::display::Sprite*>(field->getChildAt(1).get());
    ASSERT_TRUE(lines);
    ASSERT_EQ(lines->numChildren(), 4);
    auto* right = dynamic_cast<Quad*>(lines->getChildAt(1).get());
    auto* bottom = dynamic_cast<Quad*>(lines->getChildAt(2).get());
    EXPECT_EQ(right->x(), 10);
    EXPECT_EQ(right->height(), 30);
    EXPECT_EQ(bottom->y(), 29);
    EXPECT_EQ(bottom->width(), 11);
    // Border lines take the text colour.
    EXPECT_EQ(bottom->color(), 0x00FF00u);
    field->border(false);
    // Turning the border off removes its sprite, leaving only one child.
    EXPECT_EQ(field->numChildren(), 1);

    auto* batch = field->quadBatch().get();
    // The batchable flag is passed to the existing batch; no new batch is made.
    field->batchable(true);
    EXPECT_TRUE(batch->batchable());
    EXPECT_EQ(field->quadBatch().get(), batch);
}

TEST_F(TextFieldTest, UnregisteredFontKeepsQuadsUntilTheNextChange) {
    auto font = std::make_shared<BitmapFont>();
    TextField::registerBitmapFont(font, std::string("pixel"));
    auto field = std::make_shared<TextField>(100, 30, "AB", "pixel", -1);
    field->getBounds(nullptr);
    ASSERT_TRUE(field->quadBatch());
    // Removing the font from the registry leaves glyphs already built alone: the batch survives
    // another bounds call.
    TextField::unregisterBitmapFont("pixel", false);
    field->getBounds(nullptr);
    EXPECT_TRUE(field->quadBatch());
    // A text change redraws the field, and with "pixel" no longer registered, the text engine
    // draws it into an image.
    field->text("ABC");
    field->getBounds(nullptr);
    EXPECT_FALSE(field->quadBatch());
    ASSERT_TRUE(field->image());  // now drawn by the text engine
}

TEST_F(TextFieldTest, HitTestsAndAlignmentErrors) {
    auto field = std::make_shared<TextField>(50, 20, "x");
    EXPECT_EQ(field->hitTest(Point(10, 10), true), field.get());
    // Point (60, 10) lies outside the 50-point width.
    EXPECT_EQ(field->hitTest(Point(60, 10)), nullptr);
    field->visible(false);
    // With true, an invisible field is not hit; with false, it still is.
    EXPECT_EQ(field->hitTest(Point(10, 10), true), nullptr);
    EXPECT_EQ(field->hitTest(Point(10, 10), false), field.get());

    try {
        // An unknown value throws ArgumentError naming that value and leaves the alignment at
        // "center".
        field->hAlign("middle");
        FAIL();
    } catch (const platform::ArgumentError& e) {
        EXPECT_EQ(e.message(), "Invalid horizontal align: middle");
    }
    EXPECT_EQ(field->hAlign(), "center");
    EXPECT_THROW(field->vAlign("middle"), platform::ArgumentError);
    // TextFieldAutoSize cannot be constructed; doing so throws AbstractClassError.
    EXPECT_THROW(engine::text::TextFieldAutoSize(), engine::errors::AbstractClassError);
}

// Red mini-font text and a system-font line, drawn and read back.
TEST_F(TextFieldTest, DrawsBitmapAndSystemFontText) {
    // At scale 4, frame pixel (2, 14) is glyph unit (0.5, 3.5), a filled cell of "A", and (2, 10)
    // is (0.5, 2.5), an empty cell left at the background colour.
    auto mini = std::make_shared<TextField>(16, 8, "A", "mini", -1, 0xFF0000);
    mini->hAlign("left");
    mini->vAlign("top");
    mini->scaleX(4);
    mini->scaleY(4);
    stage().addChild(mini);
    auto system = std::make_shared<TextField>(64, 24, "HHH", "Verdana", 16, 0xFFFFFF);
    system->y(36);
    stage().addChild(system);

    const auto frame = renderFrame();
    EXPECT_TRUE(rendertest::near(rendertest::pixel(frame, 2, 14), {255, 0, 0, 255}));
    EXPECT_TRUE(rendertest::near(rendertest::pixel(frame, 2, 10), {0x10, 0x20, 0x30, 255}));
    int white = 0;
    // The system-font line covers rows 36 to 59 and columns 0 to 63; more than 30 white pixels
    // there show its glyphs were drawn.
    for (int y = 36; y < 60; ++y)
        for (int x = 0; x < 64; ++x) {
            const auto p = rendertest::pixel(frame, x, y);
            white += p.r > 240 && p.g > 240 && p.b > 240;
        }
    EXPECT_GT(white, 30);
}

// --- system-font text, over a recording context ---

class SystemTextTest : public assetstest::FakeTextureTest {
protected:
    // Pixel width of the texture behind the field's image.
    static double nativeWidthOf(const TextField& field) {
        return field.image()->texture()->root()->nativeWidth();
    }
};

TEST_F(SystemTextTest, RebuildsOnlyAfterRealChanges) {
    auto field = std::make_shared<TextField>(100, 20, "hello");
    EXPECT_FALSE(field->image());  // nothing is built before it is needed
    // The "flatten" event makes the field build its image.
    field->dispatchEventWith("flatten");
    ASSERT_TRUE(field->image());
    auto texture = field->image()->texture();
    // Setting the same text, colour 0 and "center" alignment leaves the texture as it was.
    field->text("hello");
    field->color(0);
    field->hAlign("center");
    field->getBounds(nullptr);
    EXPECT_EQ(field->image()->texture(), texture);
    // Setting the width, even to its present 100, builds a new texture and disposes the old one.
    field->width(100);
    field->getBounds(nullptr);
    EXPECT_NE(field->image()->texture(), texture);
    EXPECT_TRUE(texture->base()->disposed());
    EXPECT_FALSE(field->image()->touchable());
    auto last = field->image()->texture();
    // Disposing the field also disposes its last texture.
    field->dispose();
    EXPECT_TRUE(last->base()->disposed());
}

TEST_F(SystemTextTest, BitmapSizeFollowsContentScaleAndTruncation) {
    // At content scale 2, the 100 × 20 field gets a 200 × 40 texture of scale 2 and keeps its size
    // in points.
    mEngine.mContentScaleFactor = 2;
    auto field = std::make_shared<TextField>(100, 20, "Size", "Verdana", 12);
    field->getBounds(nullptr);
    EXPECT_EQ(nativeWidthOf(*field), 200);
    EXPECT_EQ(field->image()->texture()->root()->nativeHeight(), 40);
    EXPECT_EQ(field->image()->texture()->scale(), 2);
    EXPECT_EQ(field->width(), 100);
    EXPECT_EQ(field->height(), 20);

    mEngine.mContentScaleFactor = 1;
    // A width of 0 becomes 1, and 100.7 is cut down to 100, not rounded.
    auto empty = std::make_shared<TextField>(0, 20, "x");
    EXPECT_EQ(empty->width(), 1);
    auto odd = std::make_shared<TextField>(100, 20, "x");
    odd->width(100.7);
    EXPECT_EQ(odd->width(), 100);
    // Sizes that are no number of pixels give the smallest bitmap.
    for (double size : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
        auto unsized = std::make_shared<TextField>(size, size, "x");
        EXPECT_EQ(unsized->width(), 1) << size;
        EXPECT_EQ(unsized->height(), 1) << size;
    }
}

TEST_F(SystemTextTest, AutoSizeAndFilterOffsetsMoveTheTextBounds) {
    mEngine.mContentScaleFactor = 2;
    // A native field laid out at 24 pixels with kerning gives the width to compare against at
    // scale 2.
    platform::text::NativeTextField measure;
    measure.width(10000);
    platform::text::TextFormat format{"Verdana", 24};
    format.kerning = true;
    measure.defaultTextFormat(format);
    measure.text("Wide text");

    // The auto-sized width is the measured pixel width plus 5, rounded up and halved back to
    // points. For example, a width of 120.3 gives ceil(125.3) = 126 pixels, so 63 points.
    auto field = std::make_shared<TextField>(10, 20, "Wide text");
    field->autoSize("horizontal");
    EXPECT_DOUBLE_EQ(field->width(), std::ceil(measure.textWidth() + 5) / 2);
    // The text starts 1 point in from the left.
    EXPECT_DOUBLE_EQ(field->textBounds().x, 1);

    auto glowing = std::make_shared<TextField>(200, 20, "Glow");
    glowing->hAlign("left");
    glowing->nativeFilters({{"glow", {{"blurX", 6}, {"blurY", 6}}}});
    // A glow with blur 6 moves left-aligned text right by (2 + 3.99) / 2 points.
    EXPECT_NEAR(glowing->textBounds().x, (2 + 3.99) / 2, 1e-9);

    auto shadowed = std::make_shared<TextField>(200, 20, "Shadow");
    shadowed->hAlign("right");
    shadowed->nativeFilters({{"dropShadow", {{"distance", 4}, {"angle", 0}}}});
    auto plain = std::make_shared<TextField>(200, 20, "Shadow");
    plain->hAlign("right");
    EXPECT_NEAR(shadowed->textBounds().x, plain->textBounds().x - 2, 1e-9);  // 4 px at scale 2
}

TEST_F(SystemTextTest, OversizedTextShrinksToTheMaximumTextureSize) {
    // The texture is kept at most 2048 pixels wide and its scale drops below 1, so native width
    // divided by scale still gives the field's width.
    auto field = std::make_shared<TextField>(3000, 20, "far too wide");
    field->getBounds(nullptr);
    EXPECT_LE(nativeWidthOf(*field), 2048);
    EXPECT_LT(field->image()->texture()->scale(), 1);
    EXPECT_NEAR(field->width(), nativeWidthOf(*field) / field->image()->texture()->scale(), 1e-9);
}

TEST_F(SystemTextTest, AutoScaleShrinksToFitButNotBelowFive) {
    // The text engine's height of the text at a size, wrapped at a width.
    auto measureAt = [](double size, double width, const std::string& text) {
        platform::text::NativeTextField f;
        f.width(width);
        f.multiline(true);
        f.wordWrap(true);
        platform::text::TextFormat format{"Verdana", size};
        format.kerning = true;
        f.defaultTextFormat(format);
        f.text(text);
        return f.textHeight();
    };
    auto fits = std::make_shared<TextField>(200, 40, "ok", "Verdana", 12);
    // Text that already fits keeps size 12.
    fits->autoScale(true);
    EXPECT_DOUBLE_EQ(fits->textBounds().height, measureAt(12, 200, "ok"));

    auto never = std::make_shared<TextField>(6, 6, "never fits", "Verdana", 12);
    // Text that fits at no size stops at 5.
    never->autoScale(true);
    EXPECT_DOUBLE_EQ(never->textBounds().height, measureAt(5, 6, "never fits"));

    auto tiny = std::make_shared<TextField>(6, 6, "never fits", "Verdana", 4);
    // A size already under 5 is kept, not raised to 5.
    tiny->autoScale(true);
    EXPECT_DOUBLE_EQ(tiny->textBounds().height, measureAt(4, 6, "never fits"));
}

// A size set from code far beyond any field ends where shrinking one step
// at a time would: at the largest size that fits.
TEST_F(SystemTextTest, AutoScaleFromAHugeSizeEndsAtTheLargestThatFits) {
    struct Case {
        double width;
        double height;
        bool autoSizeVertically;
        const char* text;
    };
    const Case cases[] = {
        {200, 40, false, "fits when small"},
        {300, 300, false, "many words that wrap over a few lines of the field"},
        {100, 40, true, "Autoscaled"},  // no height to bound it: one glyph per line at most
    };
    constexpr double LARGEST_INT = 2147483647;
    // For each case, the expected size comes from trying every size from 400 down and taking the
    // first whose text fits within 4 points of both width and height, or 5 if none does.
    for (const Case& c : cases) {
        auto measure = [&](double size) {
            platform::text::NativeTextField f;
            f.width(c.width);
            f.height(c.autoSizeVertically ? LARGEST_INT : c.height);
            f.multiline(true);
            f.wordWrap(true);
            platform::text::TextFormat format{"Verdana", size};
            format.kerning = true;
            f.defaultTextFormat(format);
            f.text(c.text);
            return std::pair{f.textWidth(), f.textHeight()};
        };
        // No size above 400 fits any of these fields.
        const double maxHeight = c.autoSizeVertically ? LARGEST_INT - 4 : c.height - 4;
        double expected = 5;
        for (double size = 400; size > 4; --size) {
            const auto [w, h] = measure(size);
            if (w <= c.width - 4 && h <= maxHeight) {
                expected = size;
                break;
            }
        }
        // Each case must fit at some size above 5; otherwise it would test only the floor.
        ASSERT_GT(expected, 5) << c.text;
        // Starting from 1e9, the field must end at the same size the step-by-step search found;
        // its text bounds are compared with the measure taken at that size.
        auto field = std::make_shared<TextField>(c.width, c.height, c.text, "Verdana", 1e9);
        if (c.autoSizeVertically) field->autoSize("vertical");
        field->autoScale(true);
        const auto [w, h] = measure(expected);
        EXPECT_DOUBLE_EQ(field->textBounds().width, w) << c.text;
        EXPECT_DOUBLE_EQ(field->textBounds().height, h) << c.text;
    }
}

// A font the application registered is the one an engine text field uses;
// one it did not register falls back to the platform's fonts.
TEST_F(SystemTextTest, RegisteredFontsAreTheEmbeddedOnes) {
    const auto dir = platform::text::NativeTextField::fontDirectory();
    // Registers a bold serif font file under a name of the test's own.
    ASSERT_TRUE(platform::text::Font::registerFont("Engine Own Face", "regular",
                                                   dir / "DejaVuSerif-Bold.ttf"));
    auto widthIn = [](const std::string& font, bool bold) {
        platform::text::NativeTextField f;
        f.width(1000);
        platform::text::TextFormat format{font, 20, 0, bold};
        format.kerning = true;
        f.defaultTextFormat(format);
        f.text("Embedded words");
        return f.textWidth();
    };
    auto own = std::make_shared<TextField>(300, 40, "Embedded words", "Engine Own Face", 20);
    // The registered name measures like the bold Serif face, while an unknown name measures like
    // the native field with that same name, not bold.
    EXPECT_DOUBLE_EQ(own->textBounds().width, widthIn("Serif", true));
    auto device = std::make_shared<TextField>(300, 40, "Embedded words", "Not Registered", 20);
    EXPECT_DOUBLE_EQ(device->textBounds().width, widthIn("Not Registered", false));
}

TEST_F(SystemTextTest, DeviceLossRedrawsTheCurrentText) {
    auto field = std::make_shared<TextField>(100, 20, "before");
    field->getBounds(nullptr);
    mContext->loseDevice();
    // The engine is restored on a fresh recording context.
    auto fresh = newContext("baseline");
    mEngine.restore(fresh);
    EXPECT_FALSE(field->image()->texture()->base()->disposed());
    EXPECT_EQ(countCalls("uploadTexture"), 1);  // the first upload, on the lost context
    int uploads = 0;
    // Counts the calls on the fresh context that begin with "uploadTexture": the text is uploaded
    // there once, and the same texture object is kept.
    for (const auto& line : fresh->calls()) uploads += line.rfind("uploadTexture", 0) == 0;
    EXPECT_EQ(uploads, 1);
}

TEST(TextFieldRegistryTest, NeedsAnEngine) {
    // With no engine present, using the registry throws MissingContextError.
    EXPECT_THROW(TextField::getBitmapFont("mini"), engine::errors::MissingContextError);
}

}  // namespace
