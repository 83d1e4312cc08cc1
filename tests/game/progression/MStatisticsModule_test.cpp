/*
 * Checks the exact text that the statistics module queues in the save data, and the key and value
 * lists it fills for user properties. The fixture puts the player in a known state, each send call
 * appends a query-style string to the log cache, and the tests read the newest entries. Key order
 * is part of the expectation, because whole strings are compared. Level time has its own test,
 * since its text must not depend on the locale.
 */
#include "game/progression/MStatisticsModule.h"

#include <gtest/gtest.h>

#include <clocale>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "tests/game/progression/ProgressionFixture.h"

namespace progression_test {
namespace {

class MStatisticsModuleTest : public ProgressionFixture {
protected:
    // The sheets must be registered before the entry starts, and the player's values are set after
    // launch so that they are the ones reported. ModifyItemCount applies a change: 50 more coins
    // give the 250 in kCommon.
    void SetUp() override {
        ProgressionFixture::SetUp();
        UseContentSheets();
        StartEntry();
        Launch();
        ReleasedRecords();
        save_->SetHighestLevel(3);
        save_->playerConfig = "dataon_choose5_ad0";
        items_->ModifyItemCount(EItem::COIN, 50);
        save_->SetAllWeaponStars(4);
    }
    // Mirrors the state made in SetUp; changing a value there means changing it here.
    const std::string kCommon =
        "&highest_level=3&user_group=dataon_choose5_ad0&current_gem=10&current_coin=250&current_stars=4";
};

TEST_F(MStatisticsModuleTest, EventsCarryTheirKeysInOrderThenTheCommonKeys) {
    struct Case {
        const char* name;
        std::function<void(MStatisticsModule&)> send;
        std::string own, type;
    };
    LevelEventMsg msg;
    msg.levelID = 10003;
    msg.levelName = "level_003.prefab";
    msg.entryNum = 2;
    msg.winLose = 1;
    msg.shootTimes = 4;
    msg.suggestStars = 2;
    const std::vector<Case> cases = {
        {"level", [&](auto& s) { s.MSendEventData(msg); },
         "&level_id=10003&level_name=level_003.prefab&current_level=2&entry_num=2&level_time=12.5&win_lose=1"
         "&shoot_times=4&suggest_stars=2",
         "level"},
        {"ad", [](auto& s) { s.MSendADData("RewardVideo", "play_clue"); },
         "&ad_type=RewardVideo&ad_name=play_clue", "ad"},
        {"funnel", [](auto& s) { s.MSendFunnelData("forge3", 16); }, "&funnelName=forge3&funnelNum=16",
         "funnel"},
        {"pause", [](auto& s) { s.MSendPauseData("restart"); }, "&pause_level=2&button_name=restart",
         "pause"},
    };
    // The message carries neither the stage nor the time: current_level, pause_level and
    // level_time come from these two module fields.
    save_->SetCurrentStage(2);
    time_->startGameTime = 12.5f;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.send(*stats_);
        // The event type comes last, after the common keys.
        EXPECT_EQ(save_->logCacheList().back(), c.own + kCommon + "&event_type=" + c.type);
    }
}

TEST_F(MStatisticsModuleTest, ResourceRecordsHaveNoCommonKeys) {
    // The text puts the currency before the event name, unlike the argument order, and keeps the
    // sign of the amount. Of the common keys, highest_level alone appears, at the front, and no
    // event_type follows.
    stats_->MSendResourceData("standby_ad", 10002, "10001", 10);
    stats_->MSendResourceData("forge", 10001, "3", -50);
    const auto& queue = save_->logCacheList();
    EXPECT_EQ(queue[queue.size() - 2],
              "&highest_level=3&currency_id=10002&resource_event=standby_ad&parameter=10001&amount=10");
    EXPECT_EQ(queue.back(), "&highest_level=3&currency_id=10001&resource_event=forge&parameter=3&amount=-50");
}

TEST_F(MStatisticsModuleTest, TheTenUserProperties) {
    save_->SetFirstVideoLevel(2);
    save_->SetWatchVideoTimes(5);
    stats_->MSendUserData();
    const std::vector<std::string> keys = {"first_video_date", "first_video_highest_level",
                                           "highest_level",    "user_group",
                                           "last_login_date",  "current_gem",
                                           "current_coin",     "current_stars",
                                           "video_times",      "days_played"};
    // Matched to the keys by position. The first video date stays in the list as an empty string
    // until it is set.
    const std::vector<std::string> values = {
        "", "2", "3", "dataon_choose5_ad0", "2024-05-01 10:00:00", "10", "250", "4", "5", "2"};
    EXPECT_EQ(save_->userPropertiesKeyList(), keys);
    EXPECT_EQ(save_->userPropertiesValueList(), values);
    save_->SetFirstVideoDate("2024-05-01 10:30:00");
    // A second send replaces both lists instead of appending, so there are still ten keys.
    stats_->MSendUserData();
    EXPECT_EQ(save_->userPropertiesValueList().front(), "2024-05-01 10:30:00");
    EXPECT_EQ(save_->userPropertiesKeyList().size(), 10u);
}

TEST(MStatisticsLevelTime, PointDecimalSevenDigitsNoTrailingZeros) {
    struct Case {
        // Seven significant digits, not seven decimals: 1234567.9 loses its fraction and becomes
        // 1234568, and 59.999996 rounds up to 60. Negative zero loses its sign.
        float value;
        const char* text;
    } cases[] = {
        {0.f, "0"},      {12.5f, "12.5"},          {100.f, "100"},
        {0.02f, "0.02"}, {1.f / 3.f, "0.3333333"}, {1234567.9f, "1234568"},
        {-0.f, "0"},     {59.999996f, "60"},       {123.4f, "123.4"},
    };
    // A locale with a decimal comma, when the machine has one, changes nothing.
    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    for (const auto& c : cases) EXPECT_EQ(MStatisticsModule::FloatText(c.value), c.text) << c.value;
    std::setlocale(LC_NUMERIC, before.c_str());
}

}  // namespace
}  // namespace progression_test
