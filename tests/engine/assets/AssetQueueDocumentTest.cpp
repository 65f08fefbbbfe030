/*
 * Checks that atlas and font documents which cannot be built fail under their entry's name, raise
 * parseError and appear in failedAssets. The check also requires that the run still reaches 1.0.
 * The queue runs on a manual clock that the loop advances one millisecond at a time.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "TextureFixtures.h"
#include "engine/assets/AssetManager.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/Timers.h"
#include "platform/Trace.h"
#include "tests/support/TestSupport.h"

namespace {

using AssetQueueDocumentTest = assetstest::FakeTextureTest;

// Atlas and font documents that cannot be built fail under their entry's
// name, and the run still ends.
TEST_F(AssetQueueDocumentTest, BrokenAtlasAndFontDocumentsFailByName) {
    testsupport::TempDir dir;
    platform::Files::setApplicationDirectory(dir.path());
    // An atlas without an imagePath attribute.
    std::ofstream(dir.path() / "pathless.xml") << "<TextureAtlas/>";
    // A font whose pages list is empty.
    std::ofstream(dir.path() / "pageless.fnt") << "<font><pages/></font>";
    platform::Clock::setManual(true);
    platform::clearAllTimers();

    engine::utils::AssetManager queue;
    std::vector<std::string> parseErrors;
    queue.addEventListener("parseError",
                           platform::Function([&](engine::events::Event*, std::string name) {
                               parseErrors.push_back(name);
                           }));
    queue.enqueue("pathless.xml", "pageless.fnt");
    platform::TraceCapture trace;
    bool done = false;
    queue.loadQueue([&](double p) { done = p == 1.0; });
    // Capped at 50 ticks so a run that stalls fails instead of hanging.
    for (int i = 0; i < 50 && !done; ++i) {
        platform::Clock::advance(1);
        platform::runDueTimers();
    }
    // Restored before the checks so a failing expectation cannot leave the clock manual.
    platform::Clock::setManual(false);

    EXPECT_TRUE(done);
    std::sort(parseErrors.begin(), parseErrors.end());
    EXPECT_EQ(parseErrors, (std::vector<std::string>{"pageless", "pathless"}));
    std::vector<std::string> failed = queue.failedAssets();
    std::sort(failed.begin(), failed.end());
    // Every entry that failed to build did so through a parse error.
    EXPECT_EQ(failed, parseErrors);
    EXPECT_TRUE(trace.contains("[AssetManager] Could not build from 'pathless': "));
}

}  // namespace
