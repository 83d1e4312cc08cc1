#include "tests/support/EngineFixture.h"

#include <unistd.h>

#include <atomic>
#include <random>

namespace testing_support {

TempDir::TempDir() {
    static std::atomic<int> counter{0};
    std::random_device rd;
    path_ = std::filesystem::temp_directory_path() / ("archery-test-" + std::to_string(getpid()) + "-" +
                                                      std::to_string(counter++) + "-" + std::to_string(rd()));
    std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

void EngineFixture::SetUp() {
    log_ = std::make_shared<platform::CaptureLogSink>();
    platform::Log::SetFilter(platform::LogLevel::Info);
    platform::Log::AddSink(log_);
    engine_ = std::make_unique<platform::Engine>();
    clock_ = std::make_shared<platform::FixedClock>(platform::DateTime::FromParts(2024, 5, 1, 10, 0, 0));
    engine_->SetClock(clock_);
    engine_->random().Seed(12345);
    static std::atomic<int> counter{0};
    dataDir_ = std::filesystem::temp_directory_path() /
               ("archery-engine-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(dataDir_);
    std::filesystem::create_directories(dataDir_);
}

void EngineFixture::TearDown() {
    engine_.reset();
    platform::Log::RemoveSink(log_);
    std::error_code ec;
    std::filesystem::remove_all(dataDir_, ec);
}

void EngineFixture::Frames(int n) {
    for (int i = 0; i < n; ++i) engine_->Step();
}

}  // namespace testing_support
