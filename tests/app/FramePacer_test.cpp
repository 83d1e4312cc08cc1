#include "app/FramePacer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace archery {
namespace {

using namespace std::chrono_literals;
using Clock = FramePacer::Clock;

// A clock that moves only when the pacer sleeps or a frame "works".
class FakeTime {
public:
    FramePacer Pacer() {
        return FramePacer([this] { return now; },
                          [this](Clock::time_point t) {
                              sleeps.push_back(t - now);
                              if (t > now) now = t;
                          });
    }
    Clock::time_point now = Clock::time_point(1000s);
    std::vector<Clock::duration> sleeps;
};

TEST(FramePacerTest, FramesKeepAGridWithoutDrift) {
    // Work of any length below a frame; 16.666... ms does not divide evenly into ticks, so summing
    // rounded periods would drift.
    for (auto work : {Clock::duration(0), Clock::duration(3ms), Clock::duration(16ms)}) {
        SCOPED_TRACE(std::chrono::duration_cast<std::chrono::microseconds>(work).count());
        FakeTime time;
        auto pacer = time.Pacer();
        pacer.EndFrame(60);  // the first frame lays the grid
        const auto start = time.now;
        for (int i = 0; i < 36000; ++i) {
            time.now += work;
            pacer.EndFrame(60);
        }
        EXPECT_LE(std::chrono::abs(time.now - start - 600s), 1us) << "36000 frames at 60 take 600 s";
    }
}

TEST(FramePacerTest, ALateFrameIsMadeUpWhileALongStallStartsANewGrid) {
    FakeTime time;
    auto pacer = time.Pacer();
    pacer.EndFrame(60);
    const auto start = time.now;
    const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / 60));

    // Late by half a frame: the next frame is shorter, the grid holds.
    time.now += period + period / 2;
    pacer.EndFrame(60);
    pacer.EndFrame(60);
    EXPECT_LE(std::chrono::abs(time.now - start - 2 * period), 1us);

    // Stalled for five frames: no burst of frames without sleep, the next one is a whole frame later.
    const auto stalled = time.now + 5 * period;
    time.now = stalled;
    time.sleeps.clear();
    pacer.EndFrame(60);
    EXPECT_TRUE(time.sleeps.empty()) << "the stalled frame itself does not wait";
    pacer.EndFrame(60);
    pacer.EndFrame(60);
    ASSERT_EQ(time.sleeps.size(), 2u);
    EXPECT_LE(std::chrono::abs(time.sleeps[0] - period), 1us);
    EXPECT_LE(std::chrono::abs(time.sleeps[1] - period), 1us);
    EXPECT_LE(std::chrono::abs(time.now - stalled - 2 * period), 1us);
}

TEST(FramePacerTest, TheRateFollowsTheTargetAndDefaultsToSixty) {
    struct Case {
        int fps;
        std::chrono::milliseconds tenFrames;
    } cases[] = {{30, 333ms}, {60, 166ms}, {0, 166ms}, {-1, 166ms}, {120, 83ms}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fps);
        FakeTime time;
        auto pacer = time.Pacer();
        pacer.EndFrame(c.fps);
        const auto start = time.now;
        for (int i = 0; i < 10; ++i) pacer.EndFrame(c.fps);
        EXPECT_EQ(std::chrono::duration_cast<std::chrono::milliseconds>(time.now - start), c.tenFrames);
    }
}

}  // namespace
}  // namespace archery
