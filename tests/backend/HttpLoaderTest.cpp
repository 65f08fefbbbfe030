#include <gtest/gtest.h>

#include "platform/net/HttpLoader.h"
#include "tests/backend/TestServer.h"

using namespace backendtest;

namespace {

struct Result {
    int status = -1;
    std::string body;
    std::string error;
    bool done = false;
};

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
    post(server.baseURL(), "not an envelope", result);
    EXPECT_FALSE(result.done);  // nothing happens before the pump
    ASSERT_TRUE(pumpUntil([&] { return result.done; }));
    EXPECT_EQ(result.status, 200);
    EXPECT_NE(result.body.find("\"status\":400"), std::string::npos) << result.body;
    EXPECT_EQ(platform::activeHttpCount(), 0u);
}

TEST(HttpLoader, RefusedAndSlowConnectionsReportStatusZero) {
    TestServer server;
    server.stop();
    Result refused;
    post(server.baseURL(), "{}", refused);
    ASSERT_TRUE(pumpUntil([&] { return refused.done; }));
    EXPECT_EQ(refused.status, 0);
    EXPECT_EQ(refused.error.rfind("Error #2032", 0), 0u) << refused.error;
    EXPECT_EQ(refused.error.find("127.0.0.1"), std::string::npos);

    server.start();
    server.setFault(TestServer::Fault::Slow);
    server.slowMilliseconds = 800;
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
    pumpFor(50);
    loader->close();
    pumpFor(500);
    EXPECT_FALSE(result.done);
    EXPECT_EQ(result.status, -1);
}
