/*
 * Draws into a GPU context and reads the pixels back to check placement, texture sampling,
 * blending, scissoring, stencil masks, fragment instructions, relative addressing, refused
 * programs and padded uploads. The fixture gets its context from a Stage3D surface, which answers
 * only after due timers run. It then sets up a 64 × 64 back buffer, one two-triangle index buffer,
 * an 8-double vertex buffer, a pixel-to-clip matrix at vc1 and a colour multiplier at vc0. quad()
 * fills and binds that vertex buffer and draws, so a program and blend factors must be set first.
 * readBack() returns the back buffer, first drawing a target texture onto it if one is given.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/render/display/BlendMode.h"
#include "engine/render/utils/ShaderAssembler.h"
#include "platform/Timers.h"
#include "platform/gpu/Context3D.h"
#include "platform/gpu/Stage3D.h"
#include "tests/support/TestSupport.h"

using namespace platform::gpu;
using engine::utils::ShaderAssembler;

namespace {

// Sends va0 through the matrix that starts at vc1 to op, and passes the vertex colour va1, scaled
// by vc0, to v0 for the fragment stage to output.
const char* kColorVertex = "m44 op, va0, vc1 \nmul v0, va1, vc0 \n";
const char* kColorFragment = "mov oc, v0       \n";
// Also passes va2, the texture coordinates, in v1; the fragment stage samples fs0 (nearest, no
// mipmaps, clamped) and multiplies the texel by the vertex colour.
const char* kTexturedVertex = "m44 op, va0, vc1 \nmul v0, va1, vc0 \nmov v1, va2      \n";
const char* kTexturedFragment =
    "tex ft1,  v1, fs0 <2d, nearest, mipnone, clamp> \nmul  oc, ft1,  v0       \n";

// Channels run from 0 to 1; quad() uploads them unchanged, so callers pass colours already
// premultiplied by a.
struct Rgba {
    double r, g, b, a;
};

// Draws through a context obtained the way the engine obtains it: from a
// Stage3D surface, answered on a later pass of the main loop.
class GpuDrawTest : public testsupport::GlStageTest {
protected:
    void SetUp() override {
        GlStageTest::SetUp();
        // Stops here when the base surface failed, so no context is requested on a broken stage.
        if (HasFatalFailure()) return;
        // Clears earlier timers so that the next runDueTimers pass can only deliver this request's
        // answer.
        platform::clearAllTimers();
        bool created = false;
        mStage3D.addEventListener(Stage3DEvent::CONTEXT3D_CREATE,
                                  platform::Function([&] { created = true; }));
        mStage3D.requestContext3D("auto", "standardExtended");
        // The request must not answer synchronously; the context arrives on the timer pass that
        // follows.
        EXPECT_FALSE(created);
        platform::runDueTimers();
        ASSERT_TRUE(created);
        mContext = mStage3D.context3D();
        ASSERT_TRUE(mContext);
        EXPECT_EQ(mContext->profile(), "standardExtended");
        // With checking on, a bad GPU call fails at the call that caused it, not at a later draw.
        mContext->setEnableErrorChecking(true);
        mContext->configureBackBuffer(64, 64, 0, true);
        // With depth testing and culling off, the draws depend only on blending, scissor and
        // stencil, and the index winding does not matter.
        mContext->setDepthTest(false, "always");
        mContext->setCulling("none");
        mIndices = mContext->createIndexBuffer(6);
        // Two triangles over the vertex order quad() uses: top-left 0, top-right 1, bottom-left 2,
        // bottom-right 3.
        const uint32_t indices[] = {0, 1, 2, 1, 3, 2};
        mIndices->uploadFromVector(indices, 0, 6);
        // Four vertices of 8 doubles each: x, y, then r, g, b, a, then u, v.
        mVertices = mContext->createVertexBuffer(4, 8);
        // Stage pixels (y down) to clip space, as the engine's projection does.
        std::array<double, 16> raw{};
        // Traced through the draws: x_clip = x/32 − 1 and y_clip = 1 − y/32, so pixel (0, 0) lands
        // at clip (−1, 1), the top-left corner, and (64, 64) lands at (1, −1).
        raw[0] = 1.0 / 32;
        raw[12] = -1;
        raw[5] = -1.0 / 32;
        raw[13] = 1;
        raw[10] = 1;
        raw[15] = 1;
        mContext->setProgramConstantsFromMatrix("vertex", 1, raw, true);
        // An all-ones vc0 makes the vertex program's multiply leave each vertex colour unchanged.
        const double alpha[] = {1, 1, 1, 1};
        mContext->setProgramConstantsFromVector("vertex", 0, alpha, 1);
    }
    void TearDown() override {
        // Disposes the context before the base teardown removes the surface it was created from.
        if (mContext) mContext->dispose(false);
        mContext.reset();
        GlStageTest::TearDown();
    }

    // Assembles both stages and expects an empty error after each one, then uploads them into a
    // new program that the caller still has to bind.
    std::shared_ptr<Program3D> program(const std::string& vertex, const std::string& fragment) {
        ShaderAssembler assembler;
        auto vbytes = assembler.assemble("vertex", vertex);
        EXPECT_EQ(assembler.error(), "");
        auto fbytes = assembler.assemble("fragment", fragment);
        EXPECT_EQ(assembler.error(), "");
        auto p = mContext->createProgram();
        p->upload(vbytes, fbytes);
        return p;
    }

    // A quad from (x0, y0) to (x1, y1) in stage pixels, one premultiplied colour.
    void quad(double x0, double y0, double x1, double y1, Rgba c) {
        // Corner order TL, TR, BL, BR with uv (0,0), (1,0), (0,1), (1,1), so v = 0 is the top row
        // on screen.
        const double data[] = {x0, y0, c.r, c.g, c.b, c.a, 0, 0, x1, y0, c.r, c.g, c.b, c.a, 1, 0,
                               x0, y1, c.r, c.g, c.b, c.a, 0, 1, x1, y1, c.r, c.g, c.b, c.a, 1, 1};
        mVertices->uploadFromVector(data, 0, 4);
        // Offsets 0, 2 and 6 match the layout above; attribute 2 is bound even when the colour
        // program ignores it.
        mContext->setVertexBufferAt(0, mVertices, 0, "float2");
        mContext->setVertexBufferAt(1, mVertices, 2, "float4");
        mContext->setVertexBufferAt(2, mVertices, 6, "float2");
        // Starts at index 0 and draws two triangles, which is all six indices.
        mContext->drawTriangles(mIndices, 0, 2);
    }

    // What was drawn, read from the back buffer; a target texture is drawn
    // onto the back buffer first.
    platform::RgbaImage readBack(const std::shared_ptr<platform::gpu::TextureBase>& target) {
        if (target) {
            // Switches away from the target before sampling it, clears to opaque black, and draws
            // it over the whole buffer with white vertex colour.
            mContext->setRenderToBackBuffer();
            mContext->clear(0, 0, 0, 1);
            mContext->setProgram(program(kTexturedVertex, kTexturedFragment));
            mContext->setTextureAt(0, target);
            quad(0, 0, 64, 64, {1, 1, 1, 1});
            // Unbinds the texture so no later draw samples a texture that may be rendered into
            // again.
            mContext->setTextureAt(0, nullptr);
        }
        return readBack();
    }

    platform::RgbaImage readBack() {
        platform::RgbaImage image;
        mContext->drawToBitmapData(image);
        // The copy must match the 64 × 64 back buffer configured in SetUp.
        EXPECT_EQ(image.width, 64);
        EXPECT_EQ(image.height, 64);
        return image;
    }

    // rgb is packed 0xRRGGBB; only the first three bytes at offset (y·width + x)·4 are compared,
    // so alpha is never checked. For example, 0x00ff00 expects {0, 255, 0}, each within the
    // tolerance.
    static void expectPixel(const platform::RgbaImage& image, int x, int y, uint32_t rgb,
                            int tolerance = 2) {
        const uint8_t* p =
            image.pixels.data() + (static_cast<std::size_t>(y) * image.width + x) * 4;
        const int want[] = {static_cast<int>(rgb >> 16 & 0xff), static_cast<int>(rgb >> 8 & 0xff),
                            static_cast<int>(rgb & 0xff)};
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(p[k], want[k], tolerance) << "pixel " << x << "," << y << " channel " << k;
    }

    Stage3D mStage3D;
    std::shared_ptr<Context3D> mContext;
    std::shared_ptr<IndexBuffer3D> mIndices;
    std::shared_ptr<VertexBuffer3D> mVertices;
};

// Row-major 2 × 2 RGBA: red, green on the top row and blue, white on the bottom, all opaque; false
// where the render-target texture further down passes true.
std::shared_ptr<RectangleTexture> fourColours(Context3D& context) {
    platform::RgbaImage image{
        2, 2, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255}};
    auto texture = context.createRectangleTexture(2, 2, "bgra", false);
    texture->uploadFromBitmapData(image);
    return texture;
}

}  // namespace

// Red covers x 0..32 and y 0..16; (40, 4) right of it and (4, 20) below it must stay black, which
// proves y grows downward from the top-left corner.
TEST_F(GpuDrawTest, ColouredQuadLandsTopLeftOrigin) {
    mContext->setProgram(program(kColorVertex, kColorFragment));
    mContext->setBlendFactors("one", "zero");
    mContext->clear(0, 0, 0, 1);
    quad(0, 0, 32, 16, {1, 0, 0, 1});
    auto image = readBack();
    expectPixel(image, 4, 4, 0xff0000);
    expectPixel(image, 30, 14, 0xff0000);
    expectPixel(image, 40, 4, 0x000000);
    expectPixel(image, 4, 20, 0x000000);
    mContext->present();
}

// Over a 64 × 64 quad each texel covers 32 × 32 pixels, so (8, 8) must show texel (0, 0), the
// first image row, which is red.
TEST_F(GpuDrawTest, TexturedQuadSamplesTopRowAtVZero) {
    mContext->setProgram(program(kTexturedVertex, kTexturedFragment));
    mContext->setTextureAt(0, fourColours(*mContext));
    mContext->setBlendFactors("one", "oneMinusSourceAlpha");
    mContext->clear(0, 0, 0, 1);
    quad(0, 0, 64, 64, {1, 1, 1, 1});
    auto image = readBack();
    expectPixel(image, 8, 8, 0xff0000);
    expectPixel(image, 56, 8, 0x00ff00);
    expectPixel(image, 8, 56, 0x0000ff);
    expectPixel(image, 56, 56, 0xffffff);
}

// Blends src over dst with every factor pair and compares the centre pixel against the same sum
// computed on the CPU.
TEST_F(GpuDrawTest, BlendFactorsCombineSourceAndDestination) {
    mContext->setProgram(program(kColorVertex, kColorFragment));
    const Rgba dst{0.2, 0.4, 0.6, 0.8};
    const Rgba src{0.3, 0.1, 0.5, 0.5};
    // Mirrors each factor name for channel k; any name not listed falls through to
    // oneMinusDestinationColor.
    auto factor = [&](const std::string& name, int channel) {
        const double s[] = {src.r, src.g, src.b, src.a}, d[] = {dst.r, dst.g, dst.b, dst.a};
        if (name == "one") return 1.0;
        if (name == "zero") return 0.0;
        if (name == "sourceAlpha") return src.a;
        if (name == "oneMinusSourceAlpha") return 1 - src.a;
        if (name == "destinationAlpha") return dst.a;
        if (name == "oneMinusDestinationAlpha") return 1 - dst.a;
        if (name == "sourceColor") return s[channel];
        if (name == "oneMinusSourceColor") return 1 - s[channel];
        if (name == "destinationColor") return d[channel];
        return 1 - d[channel];
    };
    // Every blend mode's factors, both alpha kinds, and the two factors no mode uses.
    std::vector<std::pair<std::string, std::string>> pairs = {
        {"sourceColor", "oneMinusDestinationColor"}};
    // Eight modes times two alpha kinds give 16 pairs, plus the one seeded above, for 17 draws in
    // all.
    for (const char* mode :
         {"none", "normal", "add", "multiply", "screen", "erase", "mask", "below"})
        for (bool premultiplied : {true, false}) {
            const auto& f = engine::display::BlendMode::getBlendFactors(mode, premultiplied);
            pairs.emplace_back(f[0], f[1]);
        }
    for (auto [sf, df] : pairs) {
        SCOPED_TRACE(sf + " " + df);
        // The clear runs under one/zero so the buffer holds exactly dst; only the quad uses the
        // pair under test.
        mContext->setBlendFactors("one", "zero");
        mContext->clear(dst.r, dst.g, dst.b, dst.a);
        mContext->setBlendFactors(sf, df);
        quad(0, 0, 64, 64, src);
        // Raw back-buffer bytes: blends may leave colours above their alpha.
        auto image = mStage.readPixels();
        const double s[] = {src.r, src.g, src.b}, d[] = {dst.r, dst.g, dst.b};
        uint32_t expected = 0;
        for (int k = 0; k < 3; ++k) {
            // Worked example for one / oneMinusSourceAlpha: red 0.3 + 0.2·0.5 = 0.4 → 102, green
            // 0.1 + 0.4·0.5 = 0.3 → 77, blue 0.5 + 0.6·0.5 = 0.8 → 204, so expected is 0x664DCC;
            // clamping covers additive sums above 1.
            const double v = std::clamp(s[k] * factor(sf, k) + d[k] * factor(df, k), 0.0, 1.0);
            expected = expected << 8 | static_cast<uint32_t>(std::lround(v * 255));
        }
        // Read back un-premultiplies by the stored alpha; compare premultiplied.
        const uint8_t* p = image.pixels.data() + (32 * 64 + 32) * 4;
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(p[k], static_cast<double>(expected >> (16 - 8 * k) & 0xff), 2.0) << k;
    }
}

// Fractional scissor values must still cut on the pixels the checks expect, measured from the top
// in both a texture and the back buffer.
TEST_F(GpuDrawTest, ScissorRectangleIsTopLeftInBackBufferAndTexture) {
    auto colour = program(kColorVertex, kColorFragment);
    auto textured = program(kTexturedVertex, kTexturedFragment);
    auto target = mContext->createRectangleTexture(64, 64, "bgra", true);

    mContext->setRenderToTexture(target, true);
    mContext->setProgram(colour);
    mContext->setBlendFactors("one", "zero");
    mContext->clear(0, 0, 0, 1);
    // The checks expect green on x 8..23 and y 4..11; a rectangle measured from the bottom would
    // put it near y 64 − 4 − 8 = 52, which (10, 52) rules out.
    mContext->setScissorRectangle(ScissorRect{8.2, 4, 16, 8.4});
    quad(0, 0, 64, 64, {0, 1, 0, 1});
    // Removes the scissor so the texture is later copied over the whole back buffer.
    mContext->setScissorRectangle(std::nullopt);

    mContext->setRenderToBackBuffer();
    mContext->clear(0, 0, 0, 1);
    mContext->setProgram(textured);
    mContext->setTextureAt(0, target);
    quad(0, 0, 64, 64, {1, 1, 1, 1});
    mContext->setTextureAt(0, nullptr);
    mContext->setProgram(colour);
    // Red must cover x 40..47 and y 40..55; (44, 38) above and (44, 57) below stay black.
    mContext->setScissorRectangle(ScissorRect{40, 40, 8, 16});
    quad(0, 0, 64, 64, {1, 0, 0, 1});
    mContext->setScissorRectangle(std::nullopt);

    auto image = readBack();
    expectPixel(image, 8, 4, 0x00ff00);
    expectPixel(image, 23, 11, 0x00ff00);
    expectPixel(image, 7, 6, 0x000000);
    expectPixel(image, 10, 13, 0x000000);
    expectPixel(image, 10, 52, 0x000000);
    expectPixel(image, 40, 40, 0xff0000);
    expectPixel(image, 47, 55, 0xff0000);
    expectPixel(image, 44, 38, 0x000000);
    expectPixel(image, 44, 57, 0x000000);
}

// Runs once on the back buffer and once on a texture; the texture is created in both passes but
// bound only in the second.
TEST_F(GpuDrawTest, StencilMaskLimitsLaterDraws) {
    for (bool intoTexture : {false, true}) {
        SCOPED_TRACE(intoTexture);
        auto target = mContext->createTexture(64, 64, "bgra", true);
        if (intoTexture) mContext->setRenderToTexture(target, true);
        mContext->setProgram(program(kColorVertex, kColorFragment));
        mContext->setBlendFactors("one", "zero");
        // Clears colour to opaque black, depth to 1 and stencil to 0.
        mContext->clear(0, 0, 0, 1, 1, 0);
        // The mask: the left half raises the stencil to 1.
        mContext->setStencilActions("frontAndBack", "equal", "incrementSaturate");
        mContext->setStencilReferenceValue(0);
        quad(0, 0, 32, 64, {0, 0, 1, 1});
        // Only pixels whose stencil equals 1, the left half, take the red quad, so (56, 32) stays
        // black.
        mContext->setStencilActions("frontAndBack", "equal", "keep");
        mContext->setStencilReferenceValue(1);
        quad(0, 0, 64, 64, {1, 0, 0, 1});
        // Restores the stencil defaults so readBack's copy draw is not masked.
        mContext->setStencilActions();
        mContext->setStencilReferenceValue(0);
        auto image = readBack(intoTexture ? target : nullptr);
        expectPixel(image, 8, 32, 0xff0000);
        expectPixel(image, 56, 32, 0x000000);
    }
}

// The stencil part of a clear is carried out before the first draw that
// reads or writes the stencil, never skipped: a clear between two masks leaves
// nothing of the first one, for the cleared value asked for.
TEST_F(GpuDrawTest, StencilClearTakesEffectBeforeTheNextStencilDraw) {
    // Both clear values are needed: if the clear were skipped, a clear to 0 would leave the left
    // half at 1, and a clear to 1 would leave the right half at 0, so one of the two checks would
    // fail either way.
    for (bool intoTexture : {false, true})
        for (uint32_t clearValue : {0u, 1u}) {
            SCOPED_TRACE(std::to_string(intoTexture) + " " + std::to_string(clearValue));
            auto target = mContext->createTexture(64, 64, "bgra", true);
            if (intoTexture) mContext->setRenderToTexture(target, true);
            mContext->setProgram(program(kColorVertex, kColorFragment));
            mContext->setBlendFactors("one", "zero");
            mContext->clear(0, 0, 0, 1, 1, 0);
            // A mask over the left half.
            mContext->setStencilActions("frontAndBack", "equal", "incrementSaturate");
            mContext->setStencilReferenceValue(0);
            quad(0, 0, 32, 64, {0, 0, 1, 1});
            mContext->setStencilActions();
            mContext->clear(0, 0, 0, 1, 1, clearValue);
            // A draw that leaves the stencil alone, then one that tests it.
            quad(0, 0, 8, 8, {0, 1, 0, 1});
            mContext->setStencilActions("frontAndBack", "equal", "keep");
            mContext->setStencilReferenceValue(clearValue);
            quad(0, 0, 64, 64, {1, 0, 0, 1});
            mContext->setStencilActions();
            mContext->setStencilReferenceValue(0);
            auto image = readBack(intoTexture ? target : nullptr);
            expectPixel(image, 8, 32, 0xff0000);
            expectPixel(image, 56, 32, 0xff0000);
        }
}

// fc0 = (0.25, 0.5, 0.75, 1), fc1 = (0.5, 0.25, 0.5, 2), fc2 = (1.5, −0.5, 4, 0); three registers.
TEST_F(GpuDrawTest, FragmentOperationsFollowTheirPublishedMeaning) {
    const double fc[] = {0.25, 0.5, 0.75, 1.0, 0.5, 0.25, 0.5, 2.0, 1.5, -0.5, 4.0, 0.0};
    mContext->setProgramConstantsFromVector("fragment", 0, fc, 3);
    mContext->setBlendFactors("one", "zero");
    // Each case pairs a fragment snippet with the expected 0xRRGGBB; outputs are clamped to 0..1
    // when stored.
    struct Case {
        const char* source;
        uint32_t rgb;
    };
    // Each case leaves its result in ft0; the test makes it opaque and outputs it.
    const Case cases[] = {
        {"add ft0, fc0, fc1", 0xbfbfff},
        {"sub ft0, fc1, fc0\nabs ft0, ft0", 0x404040},
        {"mul ft0, fc0, fc1", 0x202060},
        {"min ft0, fc0, fc1", 0x404080},
        {"max ft0, fc0.zyx, fc1", 0xbf8080},
        {"frc ft0, fc2", 0x808000},
        {"sat ft0, fc2", 0xff00ff},
        {"dp3 ft0, fc0, fc1", 0xa0a0a0},
        {"sge ft0, fc0, fc1", 0x00ffff},
        {"slt ft0, fc0, fc1", 0xff0000},
        {"sqt ft0, fc0", 0x80b4dd},
        {"rcp ft0, fc2.z", 0x404040},
        {"mov ft0, fc0\nmov ft0.xz, fc1.yy", 0x408040},
        {"neg ft0, fc2.y", 0x808080},
        {"pow ft0, fc1, fc1.w", 0x401040},
        {"m33 ft0, fc0, fc0", 0xdfa0ff},
        {"kil fc2.y\nmov ft0, fc1", 0x000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        mContext->setProgram(
            program("mov op, va0\n", std::string(c.source) + "\nmov ft0.w, fc0.w\nmov oc, ft0"));
        mContext->clear(0, 0, 0, 1);
        // Clip-space corners: va0 feeds op unchanged.
        const double data[] = {-1, 1,  0, 0, 0, 0, 0, 0, 1, 1,  0, 0, 0, 0, 0, 0,
                               -1, -1, 0, 0, 0, 0, 0, 0, 1, -1, 0, 0, 0, 0, 0, 0};
        mVertices->uploadFromVector(data, 0, 4);
        mContext->setVertexBufferAt(0, mVertices, 0, "float2");
        // Only va0 is read, so attributes 1 and 2 are unbound for this program.
        mContext->setVertexBufferAt(1, nullptr);
        mContext->setVertexBufferAt(2, nullptr);
        // Draws with the default range, which covers all six indices.
        mContext->drawTriangles(mIndices);
        platform::RgbaImage image;
        mContext->drawToBitmapData(image);
        expectPixel(image, 32, 32, c.rgb);
    }
}

// The colours go in at vc5..vc7, after the matrix in vc1..vc4. The quad colour puts 2 in va1.x, so
// vc[2 + 5] = vc7, blue, is picked.
TEST_F(GpuDrawTest, RelativeAddressingPicksVertexConstants) {
    // Attribute 1 holds a register number; the colour comes from vc[va1.x + 5].
    const double colours[] = {1, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1, 1};
    mContext->setProgramConstantsFromVector("vertex", 5, colours, 3);
    mContext->setProgram(program("m44 op, va0, vc1\nmov v0, vc[va1.x+5]\n", "mov oc, v0\n"));
    mContext->setBlendFactors("one", "zero");
    mContext->clear(0, 0, 0, 1);
    quad(0, 0, 64, 64, {2, 0, 0, 0});
    expectPixel(readBack(), 32, 32, 0x0000ff);
}

// Bad bytecode is refused at upload time, and a program that never uploaded successfully cannot
// draw.
TEST_F(GpuDrawTest, FailedAssemblyNeverReachesTheGpu) {
    ShaderAssembler assembler;
    auto program = mContext->createProgram();
    // An instruction with no source operand; upload must refuse whatever assemble returns for it.
    auto bad = assembler.assemble("vertex", "mov vt0");
    auto good = assembler.assemble("fragment", "mov oc, v0");
    EXPECT_THROW(program->upload(bad, good), platform::ArgumentError);
    // Dropping the last byte of valid fragment bytecode must also be refused.
    std::vector<uint8_t> truncated = good;
    truncated.pop_back();
    EXPECT_THROW(program->upload(assembler.assemble("vertex", "mov op, va0"), truncated),
                 platform::ArgumentError);
    // A vertex program that writes only a temporary and never op is refused as well.
    EXPECT_THROW(program->upload(assembler.assemble("vertex", "mov vt0, va0"), good),
                 platform::ArgumentError);
    mContext->setProgram(program);
    // Every upload above threw, so the bound program still has no code and drawing must fail.
    EXPECT_THROW(mContext->drawTriangles(mIndices), platform::IllegalOperationError);
    EXPECT_THROW(assembler.assemble2(*mContext, 1, "mov vt0", "mov oc, v0"),
                 platform::ArgumentError);
    // An unknown texture format name is refused when the texture is created.
    EXPECT_THROW(mContext->createTexture(64, 64, "compressed", false), platform::ArgumentError);
}

// A bitmap smaller than its texture arrives in the top-left corner over
// several strips, premultiplied, and the rest of the texture is transparent.
TEST_F(GpuDrawTest, PaddedUploadFillsTheCornerAndClearsTheRest) {
    // 1000 × 300 pixels in four 75-row bands: red, green, blue, and white at alpha 128.
    platform::RgbaImage image{1000, 300, {}};
    image.pixels.resize(1000u * 300u * 4u);
    const uint8_t bands[4][4] = {
        {255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 128}};
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 1000; ++x)
            std::copy_n(bands[y / 75], 4, image.pixels.data() + (y * 1000 + x) * 4);
    auto texture = mContext->createTexture(1024, 512, "bgra", false, 0);
    texture->uploadFromBitmapDataPadded(image);

    mContext->setProgram(program(kTexturedVertex, kTexturedFragment));
    mContext->setTextureAt(0, texture);
    mContext->setBlendFactors("one", "oneMinusSourceAlpha");
    mContext->clear(0, 0, 0, 1);
    // Sampling 1024 × 512 texels over 64 pixels: row 2 reads texels 16..23 (red), 12 reads 96..103
    // (green), 22 reads 176..183 (blue), 30 reads 240..247 (white band), 50 reads about 400, past
    // row 300, and column 63 reads texels 1008..1023, past 1000.
    quad(0, 0, 64, 64, {1, 1, 1, 1});  // 16 x 8 texels a pixel
    mContext->setTextureAt(0, nullptr);
    auto shown = readBack();
    expectPixel(shown, 8, 2, 0xff0000);
    expectPixel(shown, 8, 12, 0x00ff00);
    expectPixel(shown, 8, 22, 0x0000ff);
    // White premultiplied by 128/255 is 128 per channel, and over black it stays 0x80.
    expectPixel(shown, 8, 30, 0x808080);  // half-transparent white, premultiplied
    expectPixel(shown, 8, 50, 0x000000);  // below the bitmap
    expectPixel(shown, 63, 2, 0x000000);  // right of it
}
