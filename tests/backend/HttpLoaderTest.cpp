/*
 * Checks the platform HTTP loader against a local test server, with every callback delivered only
 * while the test itself pumps (pumpUntil, pumpFor or pumpHttp). The post helper wires the status,
 * completion and error callbacks of a new loader into one Result, then starts the transfer. The
 * tests cover delivery only during a pump, status 0 with an error text for refused and timed-out
 * connections, and no callbacks at all after close(). They also check that under a fixed clock
 * step each pump delivers exactly the transfers posted before it, in the order they were posted.
 */
#include <gtest/gtest.h>

#include "platform/net/HttpLoader.h"

#include <string>
#include <vector>

#include "platform/Clock.h"
#include "tests/backend/TestServer.h"

using namespace backendtest;

namespace {

// What one transfer's callbacks report; status stays -1 and done stays false until a callback
// runs, so "never called" can be told apart from "called with 0".
struct Result {
    int status = -1;
    std::string body;
    std::string error;
    bool done = false;
};

// Returns the loader so that a caller can close it. The callbacks hold result by reference, so
// result must outlive every pump that can still deliver this transfer.
std::shared_ptr<platform::HttpLoader> post(const std::string& url, const std::string& body,
                                           Result& result) {
    auto loader = platform::HttpLoader::create();
    loader->onHttpStatus([&result](int status) { result.status = status; });
    loader->onComplete([&result](const std::string& text) {
        result.body = text;
        result.done = true;
    });
    loader->onIOError([&result](const std::string& text) {
        result.error = text;
        result.done = true;
    });
    loader->post(url, body);
    return loader;
}

}  // namespace

TEST(HttpLoader, DeliversStatusAndTextOnThePumpingThread) {
    TestServer server;
    Result result;
    // The returned handle is dropped at once, yet delivery is still expected below.
    post(server.baseURL(), "not an envelope", result);
    EXPECT_FALSE(result.done);  // nothing happens before the pump
    ASSERT_TRUE(pumpUntil([&] { return result.done; }));
    EXPECT_EQ(result.status, 200);
    // The transport status is 200 while the body carries its own status 400 for a body that is no
    // envelope; onHttpStatus reports the transport status.
    EXPECT_NE(result.body.find("\"status\":400"), std::string::npos) << result.body;
    // Once delivered, no transfer is counted as active any longer.
    EXPECT_EQ(platform::activeHttpCount(), 0u);
}

TEST(HttpLoader, RefusedAndSlowConnectionsReportStatusZero) {
    TestServer server;
    server.stop();
    Result refused;
    post(server.baseURL(), "{}", refused);
    ASSERT_TRUE(pumpUntil([&] { return refused.done; }));
    EXPECT_EQ(refused.status, 0);
    // rfind at position 0 tests for a prefix: the error text must start with "Error #2032".
    EXPECT_EQ(refused.error.rfind("Error #2032", 0), 0u) << refused.error;
    // The server's address must not appear in the error text.
    EXPECT_EQ(refused.error.find("127.0.0.1"), std::string::npos);

    server.start();
    server.setFault(TestServer::Fault::Slow);
    // Given up on long before it comes, however busy the machine.
    server.slowMilliseconds = 3000;
    // A 200 ms timeout against a 3000 ms answer, so the loader gives up first; the 30000 ms
    // default is set back right after the pump so that later tests keep it.
    platform::HttpLoader::setTimeoutMilliseconds(200);
    Result slow;
    post(server.baseURL(), "{}", slow);
    ASSERT_TRUE(pumpUntil([&] { return slow.done; }));
    platform::HttpLoader::setTimeoutMilliseconds(30000);
    EXPECT_EQ(slow.status, 0);
    EXPECT_FALSE(slow.error.empty());
}

TEST(HttpLoader, ClosingCancelsWithoutCallbacks) {
    TestServer server;
    server.setFault(TestServer::Fault::Slow);
    server.slowMilliseconds = 300;
    Result result;
    auto loader = post(server.baseURL(), "{}", result);
    // The request is under way before close(); pumping 500 ms afterwards outlasts the server's 300
    // ms answer.
    pumpFor(50);
    loader->close();
    pumpFor(500);
    EXPECT_FALSE(result.done);
    // -1 shows that not even the status callback ran.
    EXPECT_EQ(result.status, -1);
}

// A fixed-step run hears every transfer on the pass after its post, in the
// order of the posts, however fast the network answers: a refusal does not
// overtake a slow answer, and a slow answer is not a frame late.
TEST(HttpLoader, FixedStepRunsHearEveryTransferOnTheNextPass) {
    TestServer server, closed;
    closed.stop();
    server.setFault(TestServer::Fault::Slow);
    server.slowMilliseconds = 300;
    platform::Clock::setFixedStep(true);
    std::vector<std::string> heard;
    std::vector<std::shared_ptr<platform::HttpLoader>> loaders;
    const auto send = [&](const std::string& url, const std::string& name) {
        auto loader = platform::HttpLoader::create();
        loader->onHttpStatus(
            [&heard, name](int status) { heard.push_back(name + " " + std::to_string(status)); });
        loaders.push_back(loader);
        loader->post(url, "{}");
        return loader;
    };
    // The first slow answer's completion posts a fourth request while the pass is delivering; that
    // request must wait for the next pass.
    send(server.baseURL(), "slow")->onComplete([&](const std::string&) {
        send(closed.baseURL(), "posted while delivering");
    });
    send(closed.baseURL(), "refused");
    send(server.baseURL(), "slow again");

    // One pass delivers all three earlier posts, the slow ones included, and the refusal stays
    // second as it was posted, although it fails faster.
    EXPECT_EQ(platform::pumpHttp(), 3);
    EXPECT_EQ(heard, (std::vector<std::string>{"slow 200", "refused 0", "slow again 200"}));
    // Only the request posted during delivery is still active.
    EXPECT_EQ(platform::activeHttpCount(), 1u);
    EXPECT_EQ(platform::pumpHttp(), 1);
    EXPECT_EQ(heard.back(), "posted while delivering 0");
    // Both clock modes are reset so that later tests run on the real clock.
    platform::Clock::setFixedStep(false);
    platform::Clock::setManual(false);
}
