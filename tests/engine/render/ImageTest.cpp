#include <gtest/gtest.h>

#include <vector>

#include "engine/assets/textures/Texture.h"
#include "engine/render/display/Image.h"
#include "engine/render/display/Quad.h"
#include "engine/render/display/QuadBatch.h"
#include "engine/scene/display/Sprite.h"
#include "platform/display/BitmapData.h"
#include "tests/engine/render/RenderFixtures.h"

using engine::display::Image;
using engine::display::Quad;
using engine::display::Sprite;
using engine::geom::Rectangle;
using engine::textures::Texture;
using namespace rendertest;

namespace {

// A 2 × 2 texture: red, green / blue, white (the last half transparent).
std::shared_ptr<Texture> quadrants() {
    auto data = std::make_shared<platform::BitmapData>(2, 2, true, 0);
    data->setPixel32(0, 0, 0xFFFF0000);
    data->setPixel32(1, 0, 0xFF00FF00);
    data->setPixel32(0, 1, 0xFF0000FF);
    data->setPixel32(1, 1, 0x80FFFFFF);
    return Texture::fromBitmapData(data, false);
}

class ImagePixelTest : public GlEngineTest {};

TEST_F(ImagePixelTest, ImagesShowTheirTextureScaledRotatedAndInBlendModes) {
    auto image = std::make_shared<Image>(quadrants());
    image->smoothing("none");
    image->scaleX(16);
    image->scaleY(16);
    stage().addChild(image);

    auto turned = std::make_shared<Image>(quadrants());
    turned->smoothing("none");
    turned->scale(8);
    turned->pivotX(1);
    turned->pivotY(1);
    turned->x(48);
    turned->y(48);
    turned->rotation(3.141592653589793);  // upside down: white top left
    turned->blendMode("add");
    stage().addChild(turned);

    const auto frame = renderFrame();
    const Rgba background{0x10, 0x20, 0x30, 255};
    EXPECT_TRUE(near(pixel(frame, 8, 8), {255, 0, 0, 255}));
    EXPECT_TRUE(near(pixel(frame, 24, 8), {0, 255, 0, 255}));
    EXPECT_TRUE(near(pixel(frame, 8, 24), {0, 0, 255, 255}));
    // Half-transparent white over the background.
    EXPECT_TRUE(near(pixel(frame, 24, 24), {0x10 + 0x78, 0x20 + 0x70, 0x30 + 0x68, 255}, 4));
    // Added: the turned image's blue (now top right) on the background.
    EXPECT_TRUE(near(pixel(frame, 52, 44), {0x10, 0x20, 0xFF, 255}));
    EXPECT_TRUE(near(pixel(frame, 44, 52), {0x10, 0xFF, 0x30, 255}));
    EXPECT_TRUE(near(pixel(frame, 60, 4), background));
    EXPECT_EQ(mEngine->support().drawCount(), 2);  // the blend mode splits them
}

TEST_F(ImagePixelTest, ImageAlphaAndSubTextures) {
    auto atlas = quadrants();
    auto green = Texture::fromTexture(atlas, Rectangle(1, 0, 1, 1));
    auto image = std::make_shared<Image>(green);
    EXPECT_DOUBLE_EQ(image->width(), 1);
    image->smoothing("none");
    image->scale(32);
    image->alpha(0.5);
    stage().addChild(image);

    const auto frame = renderFrame();
    EXPECT_TRUE(near(pixel(frame, 16, 16), {0x08, 0x90, 0x18, 255}, 4));
    EXPECT_TRUE(near(pixel(frame, 48, 48), {0x10, 0x20, 0x30, 255}));
}

// The render support's batches write colours only from the first quad that
// needs them on: the quads before it stay white, tinted and faded ones show
// their colours, and the next frame starts without colours again. A new
// texture moves the drawn corners to its region.
TEST_F(ImagePixelTest, WhiteTintedAndFadedImagesShareABatchAndKeepTheirColours) {
    auto white = Texture::fromBitmapData(
        std::make_shared<platform::BitmapData>(2, 2, true, 0xFFFFFFFF), false);
    std::vector<std::shared_ptr<Image>> images;
    for (int i = 0; i < 4; ++i) {
        auto image = std::make_shared<Image>(white);
        image->smoothing("none");
        image->scale(8);
        image->x(16 * i);
        stage().addChild(image);
        images.push_back(image);
    }
    images[2]->color(0xFF0000);
    images[3]->alpha(0.5);

    auto frame = renderFrame();
    EXPECT_EQ(mEngine->support().drawCount(), 1);
    EXPECT_TRUE(near(pixel(frame, 8, 8), {255, 255, 255, 255}));
    EXPECT_TRUE(near(pixel(frame, 24, 8), {255, 255, 255, 255}));
    EXPECT_TRUE(near(pixel(frame, 40, 8), {255, 0, 0, 255}));
    EXPECT_TRUE(near(pixel(frame, 56, 8), {0x88, 0x90, 0x98, 255}, 2));

    images[2]->color(0xFFFFFF);
    images[3]->alpha(1.0);
    images[0]->texture(Texture::fromTexture(quadrants(), Rectangle(1, 0, 1, 1)));
    frame = renderFrame();
    EXPECT_TRUE(near(pixel(frame, 8, 8), {0, 255, 0, 255}));
    for (int x : {24, 40, 56}) EXPECT_TRUE(near(pixel(frame, x, 8), {255, 255, 255, 255})) << x;
    EXPECT_TRUE(near(pixel(frame, 8, 40), {0x10, 0x20, 0x30, 255}));
}

class ImageBatchingTest : public FakeEngineTest {
protected:
    void SetUp() override {
        FakeEngineTest::SetUp();
        // Baseline profiles do not force tinting, so untinted images get the cheaper program.
        makeEngine({}, std::string("baseline"));
        ASSERT_TRUE(pumpUntil([&] { return mEngine->contextValid(); }));
        auto data = std::make_shared<platform::BitmapData>(64, 64, true, 0xFFFFFFFF);
        mAtlas = Texture::fromBitmapData(data, false);
        mOther = Texture::fromBitmapData(data, false);
    }
    int drawCalls() {
        fake().clearCalls();
        mEngine->render();
        EXPECT_EQ(countCalls("drawTriangles"), mEngine->support().drawCount());
        return mEngine->support().drawCount();
    }
    std::shared_ptr<Image> add(const std::shared_ptr<Texture>& texture) {
        auto image = std::make_shared<Image>(texture);
        mEngine->stage().addChild(image);
        return image;
    }
    std::shared_ptr<Texture> mAtlas, mOther;
};

TEST_F(ImageBatchingTest, AHundredImagesOfOneTextureAreOneDrawCall) {
    for (int i = 0; i < 100; ++i) {
        // Regions of one atlas share its base texture.
        auto image = add(Texture::fromTexture(mAtlas, Rectangle(i % 8 * 8, i / 8 % 8 * 8, 8, 8)));
        image->x(i * 3);
        image->rotation(i * 0.05);
    }
    EXPECT_EQ(drawCalls(), 1);
    EXPECT_EQ(countCalls("setProgram"), 1);
}

TEST_F(ImageBatchingTest, TextureSmoothingTintAndKindBreakTheBatch) {
    add(mAtlas);
    add(mAtlas);
    add(mOther);                     // another base
    add(mOther)->smoothing("none");  // other smoothing
    add(mOther)->smoothing("none");
    auto tinted = add(mOther);  // tinted after untinted
    tinted->smoothing("none");
    tinted->alpha(0.5);
    mEngine->stage().addChild(std::make_shared<Quad>(4, 4));  // untextured
    add(mOther)->blendMode("add");                            // blend mode
    EXPECT_EQ(drawCalls(), 6);
    // Untinted images draw with the program that ignores vertex colours.
    EXPECT_TRUE(mEngine->hasProgram("QB_i.0"));
    EXPECT_TRUE(mEngine->hasProgram("QB_i.9"));
    EXPECT_TRUE(mEngine->hasProgram("QB_i.8"));
    EXPECT_TRUE(mEngine->hasProgram("QB_q"));
}

TEST_F(ImageBatchingTest, ImageRules) {
    try {
        Image bad(nullptr);
        FAIL();
    } catch (const platform::ArgumentError& e) {
        EXPECT_EQ(e.message(), "Texture cannot be null");
    }
    auto image = std::make_shared<Image>(mAtlas);
    try {
        image->smoothing("linear");
        FAIL();
    } catch (const platform::ArgumentError& e) {
        EXPECT_EQ(e.message(), "Invalid smoothing mode: linear");
    }
    auto small = Texture::fromTexture(mAtlas, Rectangle(0, 0, 8, 4));
    image->texture(small);
    EXPECT_DOUBLE_EQ(image->width(), 64);
    image->readjustSize();
    EXPECT_DOUBLE_EQ(image->width(), 8);
    EXPECT_DOUBLE_EQ(image->height(), 4);
    // Drawn vertices map into the base; the image's own coordinates stay 0..1.
    engine::utils::VertexData drawn(4);
    image->copyVertexDataTo(drawn);
    engine::geom::Point uv;
    drawn.getTexCoords(3, uv);
    EXPECT_DOUBLE_EQ(uv.x, 8.0 / 64);
    EXPECT_DOUBLE_EQ(image->getTexCoords(3).x, 1.0);
}

}  // namespace
