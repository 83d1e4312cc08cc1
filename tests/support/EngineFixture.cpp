/*
 * Builds a fresh engine for each test. The log sink is added before the engine exists and removed
 * after it is destroyed, so it is in place for messages from both ends of its life.
 */
#include "tests/support/EngineFixture.h"

namespace testing_support {

void EngineFixture::SetUp() {
    log_ = std::make_shared<platform::CaptureLogSink>();
    platform::Log::SetFilter(platform::LogLevel::Info);
    platform::Log::AddSink(log_);
    engine_ = std::make_unique<platform::Engine>();
    clock_ = std::make_shared<platform::FixedClock>(platform::DateTime::FromParts(2024, 5, 1, 10, 0, 0));
    engine_->SetClock(clock_);
    engine_->random().Seed(12345);
}

void EngineFixture::TearDown() {
    engine_.reset();
    platform::Log::RemoveSink(log_);
}

void EngineFixture::Frames(int n) {
    for (int i = 0; i < n; ++i) engine_->Step();
}

}  // namespace testing_support
