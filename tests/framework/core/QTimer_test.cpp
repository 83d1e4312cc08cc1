/*
 * Steps game time in whole frames and checks a timer's expiry, remaining time and elapsed time.
 * The frame counts stay clear of the exact boundary, such as 29 or 31 frames for half a second, so
 * float rounding cannot decide a result.
 */
#include "framework/core/QTimer.h"

#include <gtest/gtest.h>

#include "platform/core/Time.h"
#include "tests/support/EngineFixture.h"

namespace {

using qelto::QTimer;

// Game time moves 1/60 s a frame; 30 frames are half a second.
class TimerTest : public testing_support::EngineFixture {};

TEST_F(TimerTest, StoppedTimerNeverExpiresUntilSet) {
    QTimer timer(-1);
    Frames(120);
    EXPECT_FALSE(timer.isStart());
    EXPECT_FALSE(timer.IsExpired(false));
    EXPECT_FLOAT_EQ(timer.remaindTime(), 0);
    EXPECT_FLOAT_EQ(timer.lastTime(), 0);
    EXPECT_FLOAT_EQ(timer.intervalTime(), 0);
    timer.SetTimer(0.5f);
    EXPECT_FALSE(timer.IsExpired(false));
    EXPECT_NEAR(timer.remaindTime(), 0.5f, 1e-5);
    Frames(31);
    EXPECT_TRUE(timer.IsExpired(false));
}

TEST_F(TimerTest, RemainingAndElapsedTime) {
    QTimer timer(1);
    Frames(15);
    EXPECT_NEAR(timer.remaindTime(), 0.75f, 1e-4);
    EXPECT_NEAR(timer.lastTime(), 0.25f, 1e-4);
    EXPECT_FALSE(timer.IsExpired(false));
    // 75 frames make 1.25 s, past the 1 s interval, so elapsed time stops at the interval.
    Frames(60);
    EXPECT_FLOAT_EQ(timer.remaindTime(), 0);  // never negative
    EXPECT_FLOAT_EQ(timer.lastTime(), 1);
}

TEST_F(TimerTest, ExpiredKeepsReportingUnlessRestarted) {
    QTimer timer(0.5f);
    Frames(31);
    EXPECT_TRUE(timer.IsExpired(false));
    EXPECT_TRUE(timer.IsExpired(false));
    // Restarts one more interval from now.
    EXPECT_TRUE(timer.IsExpired(true));
    EXPECT_FALSE(timer.IsExpired(false));
    EXPECT_NEAR(timer.remaindTime(), 0.5f, 1e-4);
    Frames(29);
    // Asking for a restart before expiry changes nothing, otherwise two more frames could not
    // expire it.
    EXPECT_FALSE(timer.IsExpired(true));
    Frames(2);
    EXPECT_TRUE(timer.IsExpired(true));
}

TEST_F(TimerTest, AddTimerMovesTheExpiryOnly) {
    QTimer timer(0.5f);
    timer.AddTimer(0.5f);
    EXPECT_FLOAT_EQ(timer.intervalTime(), 0.5f);
    // Expiry has moved to 1 s: 31 frames fall short, 61 pass it.
    Frames(31);
    EXPECT_FALSE(timer.IsExpired(false));
    Frames(30);
    EXPECT_TRUE(timer.IsExpired(false));
}

TEST_F(TimerTest, TimeScaleZeroFreezesTheTimer) {
    QTimer timer(0.5f);
    platform::Time::SetTimeScale(0);
    // These frames add no game time, so the full interval remains afterwards.
    Frames(120);
    EXPECT_FALSE(timer.IsExpired(false));
    EXPECT_NEAR(timer.remaindTime(), 0.5f, 1e-5);
    platform::Time::SetTimeScale(1);
    Frames(31);
    EXPECT_TRUE(timer.IsExpired(false));
}

}  // namespace
