/*
 * Drives the modules that hand out rewards over time: the online second, the online gift chain,
 * the umbrella gift, the daily gift and the idle tasks. Sheets are registered before StartEntry,
 * whose first frame brings the modules up. Launch, or a single module's Init, then does the
 * launch-time work that StartEntry leaves out. Time moves in three separate ways: fixed steps feed
 * the online second, frames feed the level timer and idle checks, and the settable clock feeds the
 * umbrella interval. Results are read from the modules, their events and the shared save.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Time.h"
#include "tests/game/progression/ProgressionFixture.h"

namespace progression_test {
namespace {

using platform::DateTime;
using platform::Json;

// The level band goes into levelStage as {from, to}, and its lower end belongs to it: {16, 99}
// already applies at level 16. taskTime is in minutes, so 5 shows as 00:05:00.
Json Gift(int key, int taskIndex, std::vector<int> band, int coins = 100, int diamonds = 0,
          int taskTime = 0) {
    return {{"key", key},          {"taskIndex", taskIndex},    {"levelStage", band},
            {"coinReward", coins}, {"diamondReward", diamonds}, {"taskTime", taskTime}};
}

// Reuses the gift columns, with the slot stored as taskIndex. The minutes come third here but last
// in Gift, so the two argument lists must not be mixed up.
Json Task(int key, int slot, int minutes, std::vector<int> band, int coins = 100, int diamonds = 0) {
    Json row = Gift(key, slot, std::move(band), coins, diamonds, minutes);
    row["getMaximum"] = 2;
    return row;
}

class TimersTest : public ProgressionFixture {
protected:
    // The text has whole seconds, so comparing it with a stored time holds only while the clock
    // stays within the same second.
    std::string Now() const { return MArchive::Now().Format(); }
    std::string MinutesAgo(int m) const { return MArchive::Now().AddSeconds(-60.0 * m).Format(); }
};

// ---- time module ----

TEST_F(TimersTest, TheOnlineSecondComesOnThe51stFixedStep) {
    StartEntry();
    int ticks = 0;
    time_->onlinePassSec += [&] { ++ticks; };
    // A step adds 0.02 in single precision, so fifty of them add up to 0.9999996 and just miss the
    // full second.
    for (int i = 0; i < 50; ++i) time_->DoFixedUpdate();
    EXPECT_EQ(ticks, 0);
    EXPECT_FLOAT_EQ(time_->onlineSec, 0.9999996f);
    time_->DoFixedUpdate();
    EXPECT_EQ(ticks, 1);
    // The count restarts at zero and drops the surplus of about 0.02, so every online second takes
    // 51 steps.
    EXPECT_EQ(time_->onlineSec, 0.f);
}

TEST_F(TimersTest, TheLevelTimerRunsOnUnscaledTimeWhileItsFlagIsSet) {
    StartEntry();
    time_->HasStartGTime = true;
    // With the scale at zero, scaled time would add nothing. Three unscaled frames of 1/60 s give
    // 0.05, and the two frames after the flag is cleared must not add to it.
    platform::Time::SetTimeScale(0);
    Frames(3);
    time_->HasStartGTime = false;
    Frames(2);
    platform::Time::SetTimeScale(1);
    EXPECT_NEAR(time_->startGameTime, 3.0 / 60.0, 1e-6);
}

TEST_F(TimersTest, IdleTaskReadinessIsCheckedEvery50thFrame) {
    RegisterSheet<StandbySheetData>(
        "standby", {Task(1, 1, 30, {1, 10}), Task(2, 2, 60, {1, 10}), Task(3, 3, 120, {1, 10})});
    StartEntry();
    // Entry n-1 holds the last claim of slot n. Slot 1 has waited 10 of its 30 minutes, slot 2 has
    // waited 61 of 60, and slot 3 none of 120.
    save_->LastGetTime = std::vector<std::string>{MinutesAgo(10), MinutesAgo(61), Now()};
    std::vector<std::pair<int, bool>> raised;
    time_->OnTaskTime += [&](bool ready) { raised.emplace_back(platform::Time::frameCount(), ready); };
    while (platform::Time::frameCount() < 100) Frames(1);
    // Slot 1 is not due yet, slot 2 is: the check stops there.
    EXPECT_EQ(raised,
              (std::vector<std::pair<int, bool>>{{50, false}, {50, true}, {100, false}, {100, true}}));
    // The rows are all held, even though the readiness check never got as far as slot 3.
    ASSERT_EQ(time_->allTask.size(), 3u);
}

// ---- online gift ----

class OnlineGiftTest : public TimersTest {
protected:
    void SetUp() override {
        TimersTest::SetUp();
        // Keys 1 to 3 form the chain for the low band through taskIndex 1, 2 and 3. Key 4 is
        // another first step, for players from level 16 on.
        RegisterSheet<OnlineStandbySheetData>(
            "online", {Gift(1, 1, {1, 15}, 100, 0, 5), Gift(2, 2, {1, 15}, 150, 2, 10),
                       Gift(3, 3, {1, 15}, 200, 3, 15), Gift(4, 1, {16, 99}, 1, 1, 7)});
        StartEntry();
        Launch();
        online_->OnGetReward += [this] { ++rewards_; };
    }
    int rewards_ = 0;
};

// A claim moves the saved state to the next taskIndex and loads that gift's time, without waiting
// for the current countdown: the first claim is made with 00:05:00 still showing. State 4 matches
// no row in this band, which ends the chain.
TEST_F(OnlineGiftTest, TheChainRunsToItsEnd) {
    EXPECT_EQ(online_->onlineGifts().size(), 4u);
    ASSERT_TRUE(online_->GetNowGiftMsg());
    EXPECT_EQ(online_->GetNowGiftMsg()->key(), 1);
    EXPECT_EQ(*save_->OnlineGiftTimeText(), "00:05:00");
    online_->GetReward();
    EXPECT_EQ(save_->OnlineGiftState(), 2);
    EXPECT_EQ(*save_->OnlineGiftTimeText(), "00:10:00");
    online_->GetReward();
    EXPECT_EQ(*save_->OnlineGiftTimeText(), "00:15:00");
    // The last claim has no following gift to load a time from, so the countdown is cleared first
    // to show that it stays at zero.
    save_->SetOnlineGiftTime({});
    online_->GetReward();  // the last gift: the countdown stays at zero
    EXPECT_EQ(save_->OnlineGiftState(), 4);
    EXPECT_EQ(*save_->OnlineGiftTimeText(), "00:00:00");
    EXPECT_EQ(online_->GetNowGiftMsg(), nullptr);
    online_->GetReward();  // nothing left
    EXPECT_EQ(save_->OnlineGiftState(), 4);
    // OnGetReward is raised on each of the four calls, including the last one, which found no
    // gift.
    EXPECT_EQ(rewards_, 4);
}

TEST_F(OnlineGiftTest, TheCountdownFollowsTheOnlineSecondAndStopsAtZero) {
    // 51 fixed steps make one online second, which takes the first gift from 05:00 to 04:59.
    for (int i = 0; i < 51; ++i) time_->DoFixedUpdate();
    EXPECT_EQ(*save_->OnlineGiftTimeText(), "00:04:59");
    save_->SetOnlineGiftTime(TimeSpan{1});
    online_->CountdownTime();
    EXPECT_EQ(*save_->OnlineGiftTimeText(), "00:00:00");
    int raised = 0;
    // Subscribed only after zero has been reached, so a single notification from the next call
    // would be counted.
    save_->OnlineSec += [&] { ++raised; };
    online_->CountdownTime();
    EXPECT_EQ(*save_->OnlineGiftTimeText(), "00:00:00");
    EXPECT_EQ(raised, 0);
}

TEST_F(OnlineGiftTest, TheGiftFollowsThePlayersBand) {
    // The state is still 1, which keys 1 and 4 both match, so the band alone decides. The level is
    // read at each lookup and no new Init is needed.
    save_->SetHighestLevel(16);
    EXPECT_EQ(online_->GetNowGiftMsg()->key(), 4);
    save_->SetHighestLevel(100);
    EXPECT_EQ(online_->GetNowGiftMsg(), nullptr);
}

// ---- umbrella gift ----

class UmbrellaTest : public TimersTest {
protected:
    void SetUp() override {
        TimersTest::SetUp();
        // Groups 1 and 2 have a gift at level 1; group 3 only from level 16.
        RegisterSheet<UmbrellaGiftSheetData>("umbrella", {Gift(11, 1, {1, 15}), Gift(12, 1, {16, 99}),
                                                          Gift(21, 2, {1, 99}), Gift(31, 3, {16, 99})});
        StartEntry();
        Launch();
        umbrella_->OnGetGift += [this] { ++claims_; };
    }
    // Seeds the engine so that its next draw over the current groups gives this position. Call it
    // right before the draw, and again after a claim, as the list size is part of the search. The
    // index must be below that size, or the search for a seed never ends.
    int DrawIndex(int index) {
        engine().random().Seed(SeedDrawing(index, static_cast<int>(umbrella_->keys().size())));
        return index;
    }
    int claims_ = 0;
};

TEST_F(UmbrellaTest, DrawsAndClaimsWithASeededRandomSource) {
    EXPECT_EQ(umbrella_->keys(), (std::vector<int>{1, 2, 3}));
    // Position 1 of {1, 2, 3} is group 2, and the claim removes that group from the list.
    DrawIndex(1);
    EXPECT_TRUE(umbrella_->HasUmbrella());  // never claimed: due at once
    EXPECT_EQ(umbrella_->randomIndex(), 1);
    umbrella_->GetReward();
    EXPECT_EQ(claims_, 1);
    EXPECT_EQ(umbrella_->keys(), (std::vector<int>{1, 3}));
    EXPECT_EQ(*save_->GetUmbrellaTimeText(), Now());
    // Less than a minute later: nothing, and no draw.
    clock().Set(MArchive::Now().AddSeconds(59));
    EXPECT_FALSE(umbrella_->HasUmbrella());
    // 59 + 1 seconds make the full minute, so the umbrella is due again and a draw takes place.
    clock().Set(MArchive::Now().AddSeconds(1));
    DrawIndex(1);  // group 3: nothing at level 1
    EXPECT_FALSE(umbrella_->HasUmbrella());
    umbrella_->GetReward();  // nothing on offer: ignored
    EXPECT_EQ(claims_, 1);
    EXPECT_EQ(umbrella_->keys(), (std::vector<int>{1, 3}));
    DrawIndex(0);
    auto gift = umbrella_->GetUmbrellaMessge();
    ASSERT_TRUE(gift);
    EXPECT_EQ(gift->key(), 11);
    umbrella_->GetReward();
    umbrella_->GetReward();  // a repeated claim takes nothing more
    EXPECT_EQ(claims_, 2);
    EXPECT_EQ(umbrella_->keys(), std::vector<int>{3});
}

TEST_F(UmbrellaTest, AClaimAfterTheListShrankTakesTheGroupThatWasShown) {
    // At level 20 each group has a gift: 12, 21 and 31.
    save_->SetHighestLevel(20);
    DrawIndex(2);
    auto shown = umbrella_->GetUmbrellaMessge();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->key(), 31);
    umbrella_->GetReward();
    EXPECT_EQ(umbrella_->keys(), (std::vector<int>{1, 2}));
    // The drawn position (2) is now past the end: a repeated claim must take nothing.
    umbrella_->GetReward();
    EXPECT_EQ(umbrella_->keys(), (std::vector<int>{1, 2}));
    // Position 1 of {1, 2} is group 2, hence key 21. The clock has not moved since the last claim,
    // so GetUmbrellaMessge does not wait for the minute that HasUmbrella observes.
    DrawIndex(1);
    shown = umbrella_->GetUmbrellaMessge();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->key(), 21);
    umbrella_->GetReward();
    EXPECT_EQ(umbrella_->keys(), std::vector<int>{1});
    EXPECT_EQ(claims_, 2);
}

TEST_F(UmbrellaTest, NoGroupLeftMeansNoGiftUntilTheNextLaunch) {
    save_->SetHighestLevel(20);
    for (int i = 0; i < 3; ++i) {
        DrawIndex(0);
        ASSERT_TRUE(umbrella_->GetUmbrellaMessge());
        umbrella_->GetReward();
    }
    // An hour later the interval cannot be the reason for a refusal, which leaves the empty list.
    clock().Set(MArchive::Now().AddSeconds(3600));
    EXPECT_TRUE(umbrella_->keys().empty());
    EXPECT_FALSE(umbrella_->HasUmbrella());
    // Init fills the list again. At level 20 each group has a gift, so the unseeded draw cannot
    // change the result.
    umbrella_->Init();  // the next launch
    EXPECT_TRUE(umbrella_->HasUmbrella());
}

// ---- daily gift ----

TEST_F(TimersTest, DailyGiftOfThePlayersBand) {
    // The first two bands overlap from 5 to 10, so level 7 matches both rows, level 15 only the
    // second, and level 31 none.
    RegisterSheet<DailyGiftSheetData>("daily",
                                      {Gift(1, 1, {1, 10}), Gift(2, 1, {5, 20}), Gift(3, 1, {21, 30})});
    StartEntry();
    daily_->Init();
    EXPECT_EQ(daily_->GetDailyGiftData()->key(), 1);
    save_->SetHighestLevel(7);
    EXPECT_EQ(daily_->GetDailyGiftData()->key(), 1);  // the first in save order
    save_->SetHighestLevel(15);
    EXPECT_EQ(daily_->GetDailyGiftData()->key(), 2);
    save_->SetHighestLevel(31);
    EXPECT_EQ(daily_->GetDailyGiftData(), nullptr);
}

// ---- idle tasks ----

TEST_F(TimersTest, IdleTaskListFiltersByBandAndRewardAndSortsBySlot) {
    // At level 1 key 3 drops out because it has neither coins nor diamonds, and keys 2, 4 and 1
    // remain for slots 1, 2 and 3. At level 11 four rows match, two of them for slot 1.
    RegisterSheet<StandbySheetData>(
        "standby", {Task(1, 3, 30, {1, 10}), Task(2, 1, 30, {1, 10}), Task(3, 2, 30, {1, 10}, 0, 0),
                    Task(4, 2, 30, {1, 10}, 0, 5), Task(5, 1, 30, {11, 20}), Task(6, 3, 30, {11, 20}),
                    Task(7, 2, 30, {11, 20}), Task(8, 1, 30, {11, 20})});
    StartEntry();
    auto keys = [&] {
        std::vector<int> out;
        for (const auto& row : tasks_->getAllTask()) out.push_back(row->key);
        return out;
    };
    EXPECT_EQ(keys(), (std::vector<int>{2, 4, 1}));
    EXPECT_FALSE(log().Contains("为什么会超过三个任务？"));
    save_->SetHighestLevel(11);
    auto fourth = keys();
    ASSERT_EQ(fourth.size(), 4u);
    // Only the last key is checked, because keys 5 and 8 tie on slot 1. The list is not cut to
    // three; the surplus is just logged as an error.
    EXPECT_EQ(fourth.back(), 6);
    EXPECT_TRUE(log().Contains(platform::LogLevel::Error, "为什么会超过三个任务？"));
    tasks_->Init();
    EXPECT_EQ(tasks_->getTaskMsg(3)->getRemainTimes(), 0);  // no claims until the next daily reset
}

TEST_F(TimersTest, IdleTaskSlotsAreSeededWhenALevelUpOpensTheFeature) {
    RegisterSheet<StandbySheetData>(
        "standby", {Task(1, 1, 30, {1, 10}), Task(2, 2, 60, {1, 10}), Task(3, 3, 120, {1, 10})});
    // The parameter is the level that opens the feature, so it is still closed when Launch runs at
    // level 1.
    RegisterSheet<OpenSheetData>("ad2", {{{"key", 10001}, {"condition", 1}, {"parameter", {2}}}});
    StartEntry();
    Launch();
    EXPECT_FALSE(save_->LastGetTime);
    bool ready = false;
    // Slots that are not due raise false, so the results are gathered with "or" instead of keeping
    // the last one.
    time_->OnTaskTime += [&](bool r) { ready = ready || r; };
    save_->SetHighestLevel(2);
    ASSERT_TRUE(save_->LastGetTime);
    EXPECT_EQ(*save_->LastGetTime, (std::vector<std::string>{"0001-01-01 00:00:00", Now(), Now()}));
    while (platform::Time::frameCount() % 50 != 0) Frames(1);
    EXPECT_TRUE(ready);  // slot 1 at once
    // Seeded once: a later level-up leaves the times alone.
    tasks_->setLastReceiveMsg(1);
    // The claim has replaced slot 1's year-one time with the current one, so a second seeding
    // would show by bringing the old value back.
    save_->SetHighestLevel(3);
    EXPECT_EQ((*save_->LastGetTime)[0], Now());
}

TEST_F(TimersTest, IdleTaskSeedingWaitsForALevelUpWhenTheFeatureOpensAtLaunch) {
    RegisterSheet<StandbySheetData>("standby", {Task(1, 1, 30, {1, 10})});
    RegisterSheet<OpenSheetData>("ad2", {{{"key", 10001}, {"condition", 1}, {"parameter", {1}}}});
    StartEntry();
    Launch();
    // The feature is already open here, yet the times stay unset: the level-up does the seeding,
    // not the launch.
    EXPECT_TRUE(open_->HasFunction(EFunction::SbTask));
    EXPECT_FALSE(save_->LastGetTime);
    save_->SetHighestLevel(2);
    EXPECT_TRUE(save_->LastGetTime);
}

TEST_F(TimersTest, AClaimForASlotWithoutATimeIsAnError) {
    StartEntry();
    tasks_->setLastReceiveMsg(1);
    EXPECT_TRUE(log().Contains(platform::LogLevel::Error, "错误 taskindex值为1"));
    // Two entries cover slots 1 and 2 only. Slot 3 lies past the end and is logged without growing
    // the list, while slot 2 writes entry 1.
    save_->LastGetTime = std::vector<std::string>{"0001-01-01 00:00:00", "0001-01-01 00:00:00"};
    tasks_->setLastReceiveMsg(3);
    EXPECT_TRUE(log().Contains(platform::LogLevel::Error, "错误 taskindex值为3"));
    tasks_->setLastReceiveMsg(2);
    EXPECT_EQ(*save_->LastGetTime, (std::vector<std::string>{"0001-01-01 00:00:00", Now()}));
}

}  // namespace
}  // namespace progression_test
