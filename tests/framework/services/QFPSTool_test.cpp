/*
 * Checks a frame-rate meter by running an exact number of engine frames and reading what the
 * component holds afterwards. The meter works in runs of ten frames: a run in which game time has
 * passed sets currentRate and adds to the history queue. The time scale is global state, so
 * teardown puts it back to 1.
 */
#include "framework/services/QFPSTool.h"

#include <gtest/gtest.h>

#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/gui/GuiSystem.h"
#include "platform/gui/HeadlessGui.h"
#include "platform/ui/Screen.h"
#include "tests/support/EngineFixture.h"

namespace qelto {
namespace {

class QFPSToolTest : public testing_support::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        gui_ = platform::GuiSystem::Install(engine());
        go_ = platform::GameObject::Create("fps");
        tool_ = go_->AddComponent<QFPSTool>();
    }
    void TearDown() override {
        platform::Time::SetTimeScale(1);
        EngineFixture::TearDown();
    }
    std::shared_ptr<platform::GuiSystem> gui_;
    std::shared_ptr<platform::GameObject> go_;
    std::shared_ptr<QFPSTool> tool_;
};

TEST_F(QFPSToolTest, MeasuresGameTimeOverRunsOfTenFrames) {
    struct Case {
        float timeScale;
        int expected;
    };
    // 60 real frames a second: the meter reads game time, so a doubled clock halves the rate.
    for (Case c : {Case{1, 60}, Case{2, 30}, Case{0.5f, 120}}) {
        SCOPED_TRACE(c.timeScale);
        platform::Time::SetTimeScale(c.timeScale);
        // The rate is read after the second run, which lies wholly under the new scale. At scale
        // 2, ten frames take 10/60 real seconds but 20/60 game seconds, and 10 / (20/60) is 30.
        Frames(10);
        Frames(10);
        EXPECT_EQ(tool_->currentRate, c.expected);
    }
}

TEST_F(QFPSToolTest, NothingBeforeTenFramesThenFromTheStartOfTheGame) {
    Frames(9);
    EXPECT_EQ(tool_->currentRate, 0);
    EXPECT_TRUE(tool_->cacheFrameRateQueue().empty());
    Frames(1);
    EXPECT_EQ(tool_->currentRate, 60);
    EXPECT_EQ(tool_->cacheFrameRateQueue().size(), 1u);
}

TEST_F(QFPSToolTest, StandingClockKeepsTheLastRate) {
    Frames(10);
    ASSERT_EQ(tool_->currentRate, 60);
    platform::Time::SetTimeScale(0);
    Frames(30);
    EXPECT_EQ(tool_->currentRate, 60);
    EXPECT_EQ(tool_->cacheFrameRateQueue().size(), 1u);  // no rate was measured meanwhile
    platform::Time::SetTimeScale(1);
    Frames(10);
    EXPECT_EQ(tool_->currentRate, 60);
}

TEST_F(QFPSToolTest, HistoryKeepsTheNewestRatesUpToItsLength) {
    tool_->SetCacheLength(3);
    Frames(50);
    EXPECT_EQ(tool_->cacheFrameRateQueue().size(), 3u);
    tool_->SetCacheLength(0);  // unbounded
    Frames(50);
    // Fifty frames are five runs. The limit of 3 has already dropped the older entries, so the
    // queue grows from 3 to 3 + 5 = 8.
    EXPECT_EQ(tool_->cacheFrameRateQueue().size(), 8u);
}

TEST_F(QFPSToolTest, DrawsTheRateInRedAtTheLowerLeft) {
    Frames(10);
    auto* rec = gui_->headless();
    ASSERT_NE(rec, nullptr);
    const auto* label = rec->Find(platform::GuiRecordKind::Label, "FPS: 60");
    ASSERT_NE(label, nullptr) << rec->Dump();
    EXPECT_EQ(label->fontSize, 40);
    const float h = static_cast<float>(platform::Screen::height());
    // y counts down from the top, so a box 40 high starting at h - 40 ends on the bottom edge.
    EXPECT_EQ(label->rect, (platform::Rect{0, h - 40, 160, 40}));
}

}  // namespace
}  // namespace qelto
