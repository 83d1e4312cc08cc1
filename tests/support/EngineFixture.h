#pragma once
// Drives an engine frame by frame: a temporary data folder, a fixed clock and seed, and a log capture.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "tests/support/TestFiles.h"

namespace testing_support {

class EngineFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs n frames of the default frame time (1/60 s).
    void Frames(int n = 1);
    platform::Engine& engine() { return *engine_; }
    platform::CaptureLogSink& log() { return *log_; }
    // The test's own folder, there from construction and removed with the fixture.
    const std::filesystem::path& dataDir() const { return dataDir_.path(); }
    platform::FixedClock& clock() { return *clock_; }

    std::unique_ptr<platform::Engine> engine_;
    std::shared_ptr<platform::CaptureLogSink> log_;
    std::shared_ptr<platform::FixedClock> clock_;
    TempDir dataDir_;
};

}  // namespace testing_support
