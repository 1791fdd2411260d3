/*
 * Checks that a LogCapture keeps the lines logged while logging is enabled, drops those logged
 * while it is disabled, and tells error lines from info lines.
 */
#include "platform/engine/log.h"

#include <gtest/gtest.h>

TEST(Log, CaptureSeesLinesOnlyWhileSwitchedOn) {
    engine::Log::setEcho(false);
    engine::LogCapture capture;
    engine::Log::info("hello");
    engine::Log::setEnabled(false);
    engine::Log::error("dropped");
    engine::Log::setEnabled(true);
    engine::Log::error("boom");
    ASSERT_EQ(capture.lines.size(), 2u);
    EXPECT_TRUE(capture.contains("hello"));
    EXPECT_FALSE(capture.contains("dropped"));
    EXPECT_TRUE(capture.containsError("boom"));
    EXPECT_FALSE(capture.containsError("hello"));
}
