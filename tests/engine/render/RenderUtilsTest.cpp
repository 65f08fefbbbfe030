/*
 * Unit tests of three static-style helpers, without rendering: blend-factor lookup and
 * registration, platform and application-state queries, and the double-precision vertex store with
 * its float-stream writers. Each vertex holds 8 numbers, with x and y first and the colour
 * channels from index 2, alpha at 5, as the indices checked show. SystemUtil's state is global, so
 * the test resets it at its start and end and puts the application descriptor back.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/render/display/BlendMode.h"
#include "engine/render/utils/SystemUtil.h"
#include "engine/render/utils/VertexData.h"
#include "platform/Capabilities.h"
#include "platform/Errors.h"
#include "platform/NativeApplication.h"

using engine::display::BlendMode;
using engine::utils::SystemUtil;
using engine::utils::VertexData;

TEST(BlendMode, LooksUpAndRegistersFactors) {
    using F = BlendMode::Factors;
    // Without the second argument the premultiplied factors are returned; false gives the
    // straight-alpha ones.
    EXPECT_EQ(BlendMode::getBlendFactors("normal"), (F{"one", "oneMinusSourceAlpha"}));
    EXPECT_EQ(BlendMode::getBlendFactors("normal", false),
              (F{"sourceAlpha", "oneMinusSourceAlpha"}));
    EXPECT_EQ(BlendMode::getBlendFactors("add"), (F{"one", "one"}));
    EXPECT_EQ(BlendMode::getBlendFactors("add", false), (F{"sourceAlpha", "destinationAlpha"}));
    // Neither "auto" nor an empty name is a registered mode; both throw ArgumentError with this
    // message.
    for (const char* name : {"auto", ""}) {
        try {
            BlendMode::getBlendFactors(name);
            ADD_FAILURE() << name;
        } catch (const platform::ArgumentError& e) {
            EXPECT_EQ(e.message(), "Invalid blend mode");
        }
    }
    // Only static use is allowed; constructing one throws.
    EXPECT_THROW(BlendMode(), engine::errors::AbstractClassError);

    BlendMode::registerMode("testGlow", "one", "one");
    EXPECT_EQ(BlendMode::getBlendFactors("testGlow", false), (F{"one", "one"}));
    // A registration without the flag shows in both lookups; one with false changes only the
    // straight-alpha lookup, so the premultiplied one stays one, one.
    BlendMode::registerMode("testGlow", "sourceAlpha", "one", false);
    EXPECT_EQ(BlendMode::getBlendFactors("testGlow", false), (F{"sourceAlpha", "one"}));
    EXPECT_EQ(BlendMode::getBlendFactors("testGlow", true), (F{"one", "one"}));
}

TEST(SystemUtil, ReadsThePlatformAndQueuesCallsWhileInactive) {
    // The platform code is set after the reset and read back as given.
    SystemUtil::reset();
    EXPECT_TRUE(SystemUtil::supportsDepthAndStencil());
    platform::Capabilities::setPlatformCode("IOS");
    EXPECT_EQ(SystemUtil::platform(), "IOS");
    EXPECT_FALSE(SystemUtil::isDesktop());
    EXPECT_EQ(SystemUtil::version(), "1,0,0,0");
    EXPECT_FALSE(SystemUtil::supportsRelaxedTargetClearRequirement());
    EXPECT_TRUE(SystemUtil::isAIR());
    platform::Capabilities::setPlatformCode("LNX");
    // Reset after the code changes, so the desktop check is made for LNX.
    SystemUtil::reset();
    EXPECT_EQ(SystemUtil::platform(), "LNX");
    EXPECT_TRUE(SystemUtil::isDesktop());
    EXPECT_TRUE(SystemUtil::supportsDepthAndStencil());
    EXPECT_THROW(SystemUtil(), engine::errors::AbstractClassError);

    auto& app = platform::NativeApplication::nativeApplication();
    std::vector<std::string> calls;
    platform::Function record(
        [&](std::string a, int b) { calls.push_back(a + std::to_string(b)); });
    // While deactivated, calls are held with their arguments and run in order on activate; once
    // active, a call runs at once.
    app.dispatchEvent("deactivate");
    EXPECT_FALSE(SystemUtil::isApplicationActive());
    SystemUtil::executeWhenApplicationIsActive(record, {std::string("a"), 1});
    SystemUtil::executeWhenApplicationIsActive(record, {std::string("b"), 2});
    EXPECT_TRUE(calls.empty());
    app.dispatchEvent("activate");
    EXPECT_EQ(calls, (std::vector<std::string>{"a1", "b2"}));
    SystemUtil::executeWhenApplicationIsActive(record, {std::string("c"), 3});
    EXPECT_EQ(calls.back(), "c3");

    const std::string descriptor = app.applicationDescriptor();
    // TRUE counts as true, while false and yes do not. Each pass resets and initialises again so
    // the new descriptor is read.
    for (auto [text, expected] : {std::pair{"TRUE", true}, {"false", false}, {"yes", false}}) {
        SystemUtil::reset();
        app.setApplicationDescriptor(
            std::string("<application xmlns=\"urn:x\"><initialWindow><depthAndStencil>") + text +
            "</depthAndStencil></initialWindow></application>");
        SystemUtil::initialize();
        EXPECT_EQ(SystemUtil::supportsDepthAndStencil(), expected) << text;
    }
    // The descriptor and SystemUtil are put back so later tests see the start state.
    app.setApplicationDescriptor(descriptor);
    SystemUtil::reset();
}

TEST(VertexData, StoresColoursAndResizes) {
    VertexData fresh(4);
    ASSERT_EQ(fresh.rawData().size(), 32u);
    // A new vertex has every number 0 except alpha, index 5 of each 8, which is 1; black at full
    // alpha counts as tinted.
    for (std::size_t i = 0; i < 32; ++i) EXPECT_EQ(fresh.rawData()[i], i % 8 == 5 ? 1.0 : 0.0) << i;
    EXPECT_TRUE(fresh.tinted());

    VertexData grow(2);
    grow.setPosition(1, 3, 4);
    // Growing keeps vertex 1's x at index 8 and gives the new vertex 2 alpha 1 at index 16 + 5 =
    // 21; shrinking to 1 vertex leaves 8 numbers.
    grow.setNumVertices(3);
    EXPECT_EQ(grow.rawData()[8], 3.0);
    EXPECT_EQ(grow.rawData()[21], 1.0);
    grow.setNumVertices(1);
    EXPECT_EQ(grow.rawData().size(), 8u);

    VertexData pma(1, true);
    // Premultiplied storage: red is 1 × 0.5 = 0.5 and green 128 / 255 × 0.5, while getColor
    // divides alpha back out to 0xff8000.
    pma.setColorAndAlpha(0, 0xff8000, 0.5);
    EXPECT_DOUBLE_EQ(pma.rawData()[2], 0.5);
    EXPECT_DOUBLE_EQ(pma.rawData()[3], 0.5 * 128 / 255);
    EXPECT_EQ(pma.getColor(0), 0xff8000u);
    pma.setColorAndAlpha(0, 0x070707, 0.3);
    // After the round trip through alpha 0.3, 0x070707 reads back one lower per channel.
    EXPECT_EQ(pma.getColor(0), 0x060606u);
    pma.setColorAndAlpha(0, 0xffffff, 0);
    // Alpha 0 is stored as 0.001, and alpha 2 is clamped to 1.
    EXPECT_DOUBLE_EQ(pma.getAlpha(0), 0.001);
    pma.setColorAndAlpha(0, 0xffffff, 2);
    EXPECT_DOUBLE_EQ(pma.getAlpha(0), 1.0);
    // Scaling alpha by 0.5 also halves the stored red, from 1 to 0.5.
    pma.scaleAlpha(0, 0.5);
    EXPECT_DOUBLE_EQ(pma.rawData()[2], 0.5);
    EXPECT_DOUBLE_EQ(pma.getAlpha(0), 0.5);

    VertexData straight(2);
    straight.setUniformColor(0xffffff);
    // Straight storage: scaling the alpha of both vertices from index 0 leaves red at 1, and alpha
    // 0 is stored exactly with the colour kept.
    straight.scaleAlpha(0, 0.5, 2);
    EXPECT_DOUBLE_EQ(straight.rawData()[2], 1.0);
    EXPECT_DOUBLE_EQ(straight.getAlpha(1), 0.5);
    straight.setAlpha(0, 0);
    EXPECT_EQ(straight.getAlpha(0), 0.0);
    EXPECT_EQ(straight.getColor(0), 0xffffffu);
    // Back to premultiplied and straight again: the alpha-0 vertex keeps its numbers.
    straight.setPremultipliedAlpha(true);
    // Premultiplying turns vertex 1's red of 1 at alpha 0.5 into 0.5 and back into 1; vertex 0, at
    // alpha 0, has red 0 after the round trip.
    EXPECT_DOUBLE_EQ(straight.rawData()[8 + 2], 0.5);
    straight.setPremultipliedAlpha(false);
    EXPECT_DOUBLE_EQ(straight.rawData()[8 + 2], 1.0);
    EXPECT_DOUBLE_EQ(straight.rawData()[2], 0.0);
}

TEST(VertexData, CopiesBoundsAndText) {
    VertexData data(4);
    for (int i = 0; i < 4; ++i) data.setPosition(i, i * 10, i * 5);
    // Vertices 1 and 2 only, so the x values are 10 and 20, at indices 0 and 8.
    auto part = data.clone(1, 2);
    ASSERT_EQ(part->numVertices(), 2);
    EXPECT_EQ(part->rawData()[0], 10.0);
    EXPECT_EQ(part->rawData()[8], 20.0);

    VertexData small(2);
    // Four vertices do not fit into two.
    EXPECT_THROW(data.copyTo(small), platform::RangeError);
    EXPECT_THROW(data.setPosition(4, 0, 0), platform::RangeError);
    engine::geom::Matrix shift(1, 0, 0, 1, 10, 20);
    // Copies from vertex 2 with a count of 5, cut to the 2 that exist, shifted by (10, 20): vertex
    // 2's x becomes 30, and vertex 3's y becomes 15 + 20 = 35.
    data.copyTransformedTo(small, 0, &shift, 2, 5);
    EXPECT_EQ(small.rawData()[0], 30.0);
    EXPECT_EQ(small.rawData()[9], 35.0);
    data.append(small);
    EXPECT_EQ(data.numVertices(), 6);

    VertexData empty(0);
    // An empty store has zero bounds at the origin, or at the matrix's translation (10, 20) when
    // one is given.
    auto bounds = empty.getBounds();
    EXPECT_EQ(bounds.width, 0.0);
    EXPECT_EQ(bounds.x, 0.0);
    bounds = empty.getBounds(&shift);
    EXPECT_EQ(bounds.x, 10.0);
    EXPECT_EQ(bounds.y, 20.0);
    // Vertices 0 to 3 span x 0..30 and y 0..15.
    bounds = data.getBounds(nullptr, 0, 4);
    EXPECT_EQ(bounds.width, 30.0);
    EXPECT_EQ(bounds.height, 15.0);
    try {
        data.getBoundsProjected(nullptr, nullptr);
        ADD_FAILURE();
    } catch (const platform::ArgumentError& e) {
        EXPECT_EQ(e.message(), "camPos must not be null");
    }

    VertexData one(1);
    one.setPosition(0, 1, 2);
    one.setColor(0, 0x00ff00);
    one.setTexCoords(0, 0, 1);
    // The colour prints as lower-case hex without leading zeros, alpha with two decimals, and
    // texture coordinates with four.
    EXPECT_EQ(one.toString(),
              "[VertexData \n  [Vertex 0: x=1.0, y=2.0, rgb=ff00, a=1.00, u=0.0000, v=1.0000]\n]");
}

// The render support's batches write floats directly, in two streams; they
// must come out as the double-precision copy, alpha scaling and conversion
// would have made them.
TEST(VertexData, WritesStreamsAsCopyScaleAndConvertWould) {
    // Each case sets whether source and target are premultiplied, the alpha factor and the source
    // alpha; the cases include factor 3, a tiny factor, alpha 0 and conversion in both directions.
    struct Case {
        bool sourcePma, targetPma;
        double factor;
        double alpha;  // of the source's vertices
    };
    const Case cases[] = {
        {true, true, 1.0, 0.7},  {true, true, 0.5, 0.7},  {true, true, 0.0001, 0.3},
        {true, true, 3.0, 0.6},  {true, true, 0.5, 0.0},  {false, false, 0.25, 0.8},
        {false, true, 0.5, 0.4}, {true, false, 0.5, 0.4},
    };
    engine::geom::Matrix matrix(0.8, 0.6, -0.6, 0.8, 12.5, -3.25);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.sourcePma << c.targetPma << " " << c.factor << " " << c.alpha);
        VertexData source(4, c.sourcePma);
        for (int i = 0; i < 4; ++i) {
            source.setPosition(i, 10.1 * i, 7.3 - i);
            source.setColorAndAlpha(i, 0x123456u * (i + 1), c.alpha);
            source.setTexCoords(i, 0.1 * i, 1 - 0.2 * i);
        }
        VertexData expected(6, c.targetPma);
        // The reference path copies with the matrix into vertices 2..5 of a 6-vertex store, then
        // scales the alpha of those 4.
        source.copyTransformedTo(expected, 2, &matrix);
        expected.scaleAlpha(2, c.factor, 4);

        // Both buffers start at −1 so that an untouched float would show.
        std::vector<float> geometry(4 * VertexData::GEOMETRY_PER_VERTEX, -1.0f);
        std::vector<float> colors(4 * VertexData::COLORS_PER_VERTEX, -1.0f);
        source.writeGeometry(geometry.data(), &matrix);
        source.writeColors(colors.data(), c.factor, c.targetPma);
        for (int v = 0; v < 4; ++v) {
            const double* e = expected.rawData().data() + (2 + v) * VertexData::ELEMENTS_PER_VERTEX;
            const float* g = geometry.data() + v * VertexData::GEOMETRY_PER_VERTEX;
            // The geometry stream holds x, y, u, v per vertex, and each float must equal the
            // double result cast to float.
            EXPECT_EQ(g[0], static_cast<float>(e[0])) << v;
            EXPECT_EQ(g[1], static_cast<float>(e[1])) << v;
            EXPECT_EQ(g[2], static_cast<float>(e[VertexData::TEXCOORD_OFFSET])) << v;
            EXPECT_EQ(g[3], static_cast<float>(e[VertexData::TEXCOORD_OFFSET + 1])) << v;
            for (int k = 0; k < 4; ++k)
                EXPECT_EQ(colors[v * VertexData::COLORS_PER_VERTEX + k],
                          static_cast<float>(e[VertexData::COLOR_OFFSET + k]))
                    << v << " " << k;
        }
    }
    // Without a matrix the positions are copied; a count past the end is cut
    // as in the other copies, and a range outside the array is refused.
    VertexData plain(4, true);
    plain.setPosition(3, 5.5, 6.5);
    std::vector<float> floats(8, -1.0f);
    // Starting at vertex 3 with a count of 2 writes only vertex 3, so floats[4], where the next
    // vertex's x would go, stays −1.
    plain.writeGeometry(floats.data(), nullptr, 3, 2);
    EXPECT_EQ(floats[0], 5.5f);
    EXPECT_EQ(floats[1], 6.5f);
    EXPECT_EQ(floats[4], -1.0f);
    // A negative start vertex is refused.
    EXPECT_THROW(plain.writeColors(floats.data(), 1.0, true, -1, 2), platform::RangeError);
}
