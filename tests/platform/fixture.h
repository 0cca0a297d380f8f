// tests/platform/fixture.h: every test starts from the PC's state at power-on,
// optionally with the trace written into a file of its own.
#pragma once
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/testing.h"
#include "tests/support/trace.h"

class PlatformTest : public ::testing::Test {
protected:
    void SetUp() override { platform::reset(); }
    void TearDown() override { platform::reset(); }

    void start_trace() {
        trace_.emplace();
        ASSERT_TRUE(trace_->opened()) << trace_->problem();
    }

    // The trace's lines so far (the trace is closed by this).
    std::vector<std::string> trace_lines() { return trace_->stamped_lines(); }

private:
    std::optional<TraceCapture> trace_;
};
