// tests/platform/fixture.h: every test starts from the PC's state at power-on,
// optionally with the trace written into a file of its own.
#pragma once
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/testing.h"
#include "platform/trace_file.h"

class PlatformTest : public ::testing::Test {
protected:
    void SetUp() override { platform::reset(); }
    void TearDown() override { platform::reset(); }

    void start_trace() {
        trace_path_ = std::filesystem::temp_directory_path() /
                      ("platform-trace-" + std::to_string(::getpid()) + ".txt");
        std::string problem;
        ASSERT_TRUE(platform::trace_open(trace_path_, &problem)) << problem;
    }

    // The trace's lines so far (the trace is closed by this).
    std::vector<std::string> trace_lines() {
        platform::trace_close();
        std::ifstream in(trace_path_);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        std::filesystem::remove(trace_path_);
        return lines;
    }

private:
    std::string trace_path_;
};
