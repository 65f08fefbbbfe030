#pragma once

#include <gtest/gtest.h>

#include <iostream>
#include <memory>
#include <optional>

#include "backend/Backend.h"
#include "backend/RestService.h"
#include "platform/Files.h"
#include "platform/Timers.h"
#include "platform/Trace.h"
#include "platform/net/HttpLoader.h"
#include "tests/backend/TestServer.h"
#include "tests/support/TestSupport.h"

namespace backendtest {

inline constexpr const char* GAME_ID = "tarnquistell-delvaroon";
inline constexpr const char* GAME_KEY = "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0";

// A fresh storage directory, a running local service and an uninitialised
// client for every test.
class BackendTest : public ::testing::Test {
protected:
    void SetUp() override {
        mPreviousStorage = platform::Files::storageDirectory();
        platform::Files::setStorageDirectory(mDir.path());
        backend::Backend::resetForRestart();
        platform::clearAllTimers();
        platform::HttpLoader::setTimeoutMilliseconds(30000);
        mTrace = std::make_unique<platform::TraceCapture>();
    }
    void TearDown() override {
        // Let nothing still in flight reach the next test.
        pumpUntil([] { return platform::activeHttpCount() == 0; });
        backend::Backend::resetForRestart();
        platform::clearAllTimers();
        if (HasFailure())
            for (const auto& line : mTrace->lines()) std::cerr << "trace: " << line << "\n";
        mTrace.reset();
        platform::Files::setStorageDirectory(mPreviousStorage);
    }

    // A new process: everything in memory is dropped, the disk stays.
    void restart() {
        pumpUntil([] { return platform::activeHttpCount() == 0; });
        backend::Backend::resetForRestart();
        platform::clearAllTimers();
    }

    void init(const std::string& url) {
        backend::Backend::initWithBaseURL(GAME_ID, GAME_KEY, "1.2.0", url);
    }

    // A URL where nothing listens.
    std::string offlineURL() const { return "http://127.0.0.1:1/api"; }

    int queueLength() { return backend::Backend::service()->queue().length(); }

    // Waits until the queue is idle: drained or stopped on a failure.
    bool waitForQueue(int timeout = kPatienceMilliseconds) {
        auto service = backend::Backend::service();
        auto stopped = std::make_shared<bool>(false);
        platform::Function listener([stopped] { *stopped = true; });
        service->addEventListener(backend::QueueEvent::QUEUE_PROCESSED, listener);
        const bool done = pumpUntil([&] { return *stopped; }, timeout);
        service->removeEventListener(backend::QueueEvent::QUEUE_PROCESSED, listener);
        return done;
    }

    testsupport::TempDir mDir;
    std::filesystem::path mPreviousStorage;
    std::unique_ptr<platform::TraceCapture> mTrace;
    TestServer mServer;
};

}  // namespace backendtest
