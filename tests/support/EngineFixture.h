#pragma once
// Drives an engine frame by frame: a temporary data folder, a fixed clock and seed, and a log capture.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"

namespace testing_support {

class EngineFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs n frames of the default frame time (1/60 s).
    void Frames(int n = 1);
    platform::Engine& engine() { return *engine_; }
    platform::CaptureLogSink& log() { return *log_; }
    const std::filesystem::path& dataDir() const { return dataDir_; }
    platform::FixedClock& clock() { return *clock_; }

    std::unique_ptr<platform::Engine> engine_;
    std::shared_ptr<platform::CaptureLogSink> log_;
    std::shared_ptr<platform::FixedClock> clock_;
    std::filesystem::path dataDir_;
};

// A fresh, empty temporary folder removed when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace testing_support
