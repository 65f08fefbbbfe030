/*
 * Checks that trace joins its arguments with single spaces, that a TraceCapture takes the sink's
 * lines while it lives, and that the earlier sink gets lines again once it is gone.
 */
#include "platform/Trace.h"

#include <gtest/gtest.h>

TEST(Trace, JoinsPartsWithSpacesAndCaptureRestoresSink) {
    std::vector<std::string> outer;
    auto previous = platform::setTraceSink([&](const std::string& line) { outer.push_back(line); });
    {
        platform::TraceCapture capture;
        platform::trace("[Engine]", "frame", 3, 1.5);
        ASSERT_EQ(capture.lines().size(), 1u);
        EXPECT_EQ(capture.lines()[0], "[Engine] frame 3 1.5");
    }
    platform::trace("after");
    platform::setTraceSink(previous);
    EXPECT_EQ(outer, (std::vector<std::string>{"after"}));
}
