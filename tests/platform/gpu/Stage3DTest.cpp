/*
 * Tests Stage3D context requests against FakeContext3D. A shared Device decides which profiles are
 * accepted, software-only or unavailable, and records each request it sees. requestContext3D
 * throws at once for a refused or unknown profile; otherwise it answers through a timer, so create
 * and error events reach listeners only when runDueTimers runs. The fixture turns each event into
 * a string in heard: the created context's profile and driver info, or the error ID.
 */
#include <gtest/gtest.h>

#include "platform/Timers.h"
#include "platform/gpu/FakeContext3D.h"
#include "platform/gpu/Stage3D.h"

using namespace platform::gpu;

namespace {

struct Stage3DFixture : ::testing::Test {
    void SetUp() override {
        platform::clearAllTimers();
        device = std::make_shared<FakeContext3D::Device>();
        // standardExtended is left out here, so the device refuses it at once in the first test.
        device->accepted = {"baseline", "baselineConstrained", "standard"};
        stage.setContextFactory(FakeContext3D::factory(device));
        stage.addEventListener(Stage3DEvent::CONTEXT3D_CREATE,
                               platform::Function([this](Stage3DEvent* e) {
                                   heard.push_back("create " + stage.context3D()->profile() + " " +
                                                   stage.context3D()->driverInfo());
                                   (void)e;
                               }));
        stage.addEventListener(Stage3DEvent::ERROR, platform::Function([this](Stage3DEvent* e) {
                                   heard.push_back("error " + std::to_string(e->errorID()));
                               }));
    }
    std::shared_ptr<FakeContext3D::Device> device;
    Stage3D stage;
    std::vector<std::string> heard;
};

}  // namespace

TEST_F(Stage3DFixture, AnswersOnALaterPassOrRefuses) {
    // standardExtended reaches the device (it appears in requests below) and is refused with
    // Error. The unknown name "ultra" is rejected as an argument before the device sees it.
    EXPECT_THROW(stage.requestContext3D("auto", "standardExtended"), platform::Error);
    EXPECT_THROW(stage.requestContext3D("auto", "ultra"), platform::ArgumentError);
    // A software-only profile shows up as "Fake (Software)" in the driver info.
    device->softwareProfiles = {"standard"};
    stage.requestContext3D("auto", "standard");
    EXPECT_TRUE(heard.empty());
    platform::runDueTimers();
    ASSERT_EQ(heard, std::vector<std::string>{"create standard Fake (Software)"});

    // A new request on the same surface replaces the context.
    auto first = stage.context3D();
    // An unavailable profile is not thrown; it comes back as error 3702 on a timer pass.
    device->unavailable = {"baseline"};
    stage.requestContext3D("auto", "baseline");
    platform::runDueTimers();
    EXPECT_EQ(heard.back(), "error 3702");
    stage.requestContext3D("auto", "baselineConstrained");
    platform::runDueTimers();
    EXPECT_EQ(heard.back(), "create baselineConstrained Fake (Hardware)");
    // By the time the replacement arrives, the first context reports itself disposed.
    EXPECT_EQ(first->driverInfo(), "Disposed");
    EXPECT_EQ(device->requests,
              (std::vector<std::string>{"auto standardExtended", "auto standard", "auto baseline",
                                        "auto baselineConstrained"}));
}

TEST_F(Stage3DFixture, DeviceLossDeliversANewContext) {
    stage.requestContext3D("auto", "baseline");
    platform::runDueTimers();
    auto lost = std::dynamic_pointer_cast<FakeContext3D>(stage.context3D());
    ASSERT_TRUE(lost);
    auto buffer = lost->createVertexBuffer(4, 8);
    // Losing the device disposes the context and its buffers. Uploads and clear then throw
    // IllegalOperationError, while dispose stays allowed. A new context with the same profile
    // comes on the next timer pass.
    lost->loseDevice();
    EXPECT_EQ(lost->driverInfo(), "Disposed");
    EXPECT_TRUE(buffer->disposed());
    EXPECT_THROW(buffer->uploadFromVector(std::vector<double>(32), 0, 4),
                 platform::IllegalOperationError);
    EXPECT_NO_THROW(buffer->dispose());
    EXPECT_THROW(lost->clear(), platform::IllegalOperationError);
    platform::runDueTimers();
    EXPECT_EQ(heard.back(), "create baseline Fake (Hardware)");
    EXPECT_NE(stage.context3D(), lost);
    // Only two create events: device loss reaches listeners as a fresh create, not as an error.
    EXPECT_EQ(heard.size(), 2u);
}

TEST_F(Stage3DFixture, ListenersRunByPriorityAndCanStopTheEvent) {
    std::vector<std::string> order;
    // Priority 100 runs before 10. Stopping immediate propagation also skips the fixture's
    // listener, which was added without a priority, so heard stays empty.
    platform::Function high([&](Stage3DEvent* e) {
        order.push_back("100");
        e->stopImmediatePropagation();
    });
    stage.addEventListener(Stage3DEvent::ERROR, platform::Function([&] { order.push_back("10"); }),
                           10);
    stage.addEventListener(Stage3DEvent::ERROR, high, 100);
    device->unavailable = {"baseline"};
    stage.requestContext3D("auto", "baseline");
    platform::runDueTimers();
    EXPECT_EQ(order, std::vector<std::string>{"100"});
    EXPECT_TRUE(heard.empty());

    // Removal matches the same Function object that was added.
    stage.removeEventListener(Stage3DEvent::ERROR, high);
    stage.requestContext3D("auto", "baseline");
    platform::runDueTimers();
    EXPECT_EQ(order, (std::vector<std::string>{"100", "10"}));
    // Without the stopper, the priority-10 listener runs and then the fixture's listener.
    EXPECT_EQ(heard, std::vector<std::string>{"error 3702"});
}

// The fake records each call as a string, fills omitted stencil actions with "keep keep", and
// throws ArgumentError for unknown names without recording them.
TEST(FakeContext3D, RecordsCallsAndChecksNames) {
    auto context = std::make_shared<FakeContext3D>("baseline");
    context->setBlendFactors("one", "oneMinusSourceAlpha");
    context->setStencilActions("frontAndBack", "equal", "incrementSaturate");
    context->setScissorRectangle(ScissorRect{1, 2, 3.5, 4});
    context->setScissorRectangle(std::nullopt);
    EXPECT_THROW(context->setBlendFactors("one", "half"), platform::ArgumentError);
    EXPECT_THROW(context->setStencilActions("frontAndBack", "equals"), platform::ArgumentError);
    EXPECT_EQ(context->calls(),
              (std::vector<std::string>{
                  "setBlendFactors one oneMinusSourceAlpha",
                  "setStencilActions frontAndBack equal incrementSaturate keep keep",
                  "setScissorRectangle 1 2 3.5 4", "setScissorRectangle none"}));

    std::array<double, 16> raw{};
    for (int i = 0; i < 16; ++i) raw[i] = i;
    // Register 2 starts at float 8, four floats per register. With transpose true, that register
    // gets raw's first column {0, 4, 8, 12}; with false, its first row {0, 1, 2, 3}.
    context->setProgramConstantsFromMatrix("vertex", 2, raw, true);
    auto vc = context->vertexConstants();
    EXPECT_EQ(std::vector<float>(vc.begin() + 8, vc.begin() + 12),
              (std::vector<float>{0, 4, 8, 12}));
    context->setProgramConstantsFromMatrix("vertex", 2, raw, false);
    EXPECT_EQ(std::vector<float>(vc.begin() + 8, vc.begin() + 12),
              (std::vector<float>{0, 1, 2, 3}));
}
