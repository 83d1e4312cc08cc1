/*
 * Drives the player's archive through a launch, a change of day, its setters and a JSON round
 * trip, and checks the values, events, log lines and queued reports that result. The launch cases
 * depend on order: sheets and seed are set up first, then StartEntry, then handlers on save_ where
 * a case needs them, then Launch, because an event raised during Launch reaches just the handlers
 * already added. Seed and clock are set by the tests, so group draws and time stamps can be
 * compared exactly. The setter and document cases mostly skip the launch and work on local
 * MArchive objects, which keeps their state apart.
 */
#include "game/progression/MArchive.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/core/EPrefsKey.h"
#include "tests/game/progression/ProgressionFixture.h"

namespace progression_test {
namespace {

using platform::DateTime;

class MArchiveTest : public ProgressionFixture {};

// ---- first launch ----

TEST_F(MArchiveTest, FirstLaunchRunsItsStepsInOrderAndEndsInTheFirstLaunchState) {
    UseContentSheets();
    // SeedDrawing(30) makes the group draw come out as 30, inside the 25 to 49 band that gives
    // dataon_choose0 with ad2. The group table case covers the band edges.
    engine().random().Seed(SeedDrawing(30));  // the second group
    StartEntry();
    auto audio = qelto::Q::AudioModule();
    ASSERT_TRUE(audio);
    // The volume starts at 1 so that the change to 0 during the launch can be seen. onFirstEnter
    // must still find 1, onConfigChange must find 0.
    audio->SetMusic_volume(1);
    std::vector<std::string> steps;
    save_->onFirstEnter += [&] {
        // The reports are out and the stamp is written; the volume, counters and group come after.
        EXPECT_EQ(stats_->waitingEventTypeList(), std::vector<std::string>{"funnel"});
        EXPECT_EQ(stats_->waitingResourceDataList().size(), 1u);
        EXPECT_EQ(save_->LoginTimeString(), "2024-05-01 10:00:00");
        EXPECT_EQ(audio->music_volume(), 1.f);
        // DaysPlayed rises twice in a first launch: it is 0 here, 1 when onConfigChange is raised
        // and 2 once Launch returns, the second rise coming with the daily reset.
        EXPECT_EQ(save_->DaysPlayed(), 0);
        steps.push_back("onFirstEnter");
    };
    save_->onConfigChange += [&] {
        EXPECT_EQ(audio->music_volume(), 0.f);
        EXPECT_EQ(save_->DaysPlayed(), 1);
        EXPECT_EQ(save_->GuideChapter, 1);
        steps.push_back("onConfigChange " + save_->playerConfig);
    };
    // The text is read inside the handler, so the step records the gift time as it stood when the
    // event was raised, not its value at the end of the launch.
    save_->OnlineSec += [&] { steps.push_back("OnlineSec " + *save_->OnlineGiftTimeText()); };
    save_->OnGetDailyVideoReward +=
        [&](bool on) { steps.push_back(std::string("video reward ") + (on ? "on" : "off")); };
    Launch();

    // The order matters as much as the content: the group is drawn before the daily reset starts
    // the gift time and turns the video reward on. Comparing the whole list also fails on an event
    // raised twice.
    EXPECT_EQ(steps, (std::vector<std::string>{"onFirstEnter", "onConfigChange dataon_choose0_ad2",
                                               "OnlineSec 00:05:00", "video reward on"}));
    EXPECT_EQ(save_->DaysPlayed(), 2);
    EXPECT_EQ(save_->GuideChapter, 1);
    EXPECT_EQ(save_->levelConfig(), "dataon_choose0");
    EXPECT_EQ(save_->fullScreenConfig(), "ad2");
    EXPECT_EQ(save_->getDailyReward, 1);
    EXPECT_EQ(save_->GetVideoDailyReward(), 1);
    EXPECT_EQ(save_->HasPopDailyReward, 1);
    EXPECT_EQ(save_->OnlineGiftState(), 1);
    EXPECT_EQ(save_->HighestLevel(), 1);
    EXPECT_EQ(save_->CurrentStage(), 1);
    EXPECT_EQ(audio->music_volume(), 0.f);
    // The daily reset reached the idle-task records made in this launch.
    for (const auto& task : save_->taskDict().GetDatas())
        EXPECT_EQ(task->getRemainTimes(), task->row()->getMaximum);
    // The level list follows the drawn variant.
    auto variant = qelto::QSheetRegistry::GetSheet<LevelSheetData>("dataon_choose0");
    // The size is asserted first because front() below needs a list with rows in it. The next
    // check compares pointers, so the level list must share the sheet's own row object; an equal
    // copy would fail.
    ASSERT_EQ(levels_->levelRowDatas().size(), variant->rows().size());
    EXPECT_EQ(levels_->levelRowDatas().front().get(), variant->rows().front().get());

    // The first records: the funnel step with the group not drawn yet, the coins, then the user record.
    // (The entry queued its own user record and session event before.)
    const auto& queue = ReleasedRecords();
    // An assert, since the lines below index up to 3 and would read past the end of a shorter
    // queue.
    ASSERT_EQ(queue.size(), 4u);
    EXPECT_EQ(queue[1], "&session_start=1&event_type=Session");
    // user_group is still "unknow", the value a new archive holds in playerConfig, because this
    // record is built before the draw. The gem and coin figures, 10 and 200, are the amounts
    // stored under item keys 10002 and 10001 further down.
    EXPECT_EQ(
        queue[2],
        "&funnelName=start&funnelNum=1&highest_level=1&user_group=unknow&current_gem=10&current_coin=200"
        "&current_stars=1&event_type=funnel");
    EXPECT_EQ(queue[3],
              "&highest_level=1&currency_id=10001&resource_event=default&parameter=unknow&amount=200");
    EXPECT_EQ(log().Count("玩家的配置是dataon_choose0_ad2"), 1);

    // The stored document holds the first-launch values after the framework's keys.
    save_->SaveAll();
    auto stored = platform::ParseJson(
        prefs().GetString(qelto::PrefsKey(qelto::EPrefsKey::Lnujzwc_Lcwd_d3f80z1ywa9z51r5038osk2760bj2)));
    ASSERT_TRUE(stored);
    // The first key shows that the document keeps the order in which fields are written. Sorted by
    // character, "GuideChapter" would come before "bind_platform_name".
    EXPECT_EQ(stored->begin().key(), "bind_platform_name");
    // A chosen subset: keys outside this table are not compared here. The nullptr entries are
    // values a first launch leaves unset.
    const platform::Json expected = {{"_daysPlayed", 2},
                                     {"GuideChapter", 1},
                                     {"_loginTimeString", "2024-05-01 10:00:00"},
                                     {"getDailyReward", 1},
                                     {"_getVideoDailyReward", 1},
                                     {"HasPopDailyReward", 1},
                                     {"playerConfig", "dataon_choose0_ad2"},
                                     {"_onlineGiftTime", "00:05:00"},
                                     {"_onlineGiftState", 1},
                                     {"_levelMsg", nullptr},
                                     {"LastGetTime", nullptr},
                                     {"_firstVideoDate", nullptr},
                                     {"_getUmbrellaTime", nullptr}};
    for (const auto& [key, value] : expected.items()) EXPECT_EQ((*stored)[key], value) << key;
    // Comparing the dumped text instead of the parsed value also fixes the order of the items and
    // of the keys inside them.
    EXPECT_EQ(
        (*stored)["_itemDict"].dump(),
        R"({"_dataList":[{"_key":10001,"_num":200},{"_key":10002,"_num":10},{"_key":10003,"_num":0}]})");

    // The next launch the same day changes nothing.
    Restart();
    steps.clear();
    Launch();
    // The stored stamp carries today's date, so the daily reset is skipped and the count stays at
    // 2. The log still holds the first launch's line, so a count of 1 means that the second launch
    // drew no new group.
    EXPECT_EQ(save_->DaysPlayed(), 2);
    EXPECT_EQ(save_->playerConfig, "dataon_choose0_ad2");
    EXPECT_EQ(log().Count("玩家的配置是"), 1);
}

// The draw falls into four bands of 25: 0 to 24, 25 to 49, 50 to 74 and 75 to 99. Both ends of
// each band are listed, so a boundary moved by one fails.
TEST_F(MArchiveTest, TheTestGroupTable) {
    struct Case {
        int draw;
        const char* level;
        const char* unlock;
    } cases[] = {
        {0, "dataon_choose5", "ad2"},   {24, "dataon_choose5", "ad2"},  {25, "dataon_choose0", "ad2"},
        {49, "dataon_choose0", "ad2"},  {50, "dataon_choose5", "ad0"},  {74, "dataon_choose5", "ad0"},
        {75, "dataoff_choose5", "ad2"}, {99, "dataoff_choose5", "ad2"},
    };
    // There is no Launch here. RandomPlayerLevelConfig is called directly, so a single draw can be
    // looked at without the other first-launch steps.
    StartEntry();
    int changes = 0;
    save_->onConfigChange += [&] { ++changes; };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.draw);
        // Seeding again for each case ties the result to this draw alone, whatever number of
        // values earlier cases consumed.
        engine().random().Seed(SeedDrawing(c.draw));
        // Log and counter are emptied per case, so the counts of 1 below belong to a single call.
        log().Clear();
        changes = 0;
        save_->RandomPlayerLevelConfig();
        // The label joins both parts with an underscore, so draw 75 gives "dataoff_choose5_ad2".
        // The same text goes into playerConfig and the log line.
        const std::string label = std::string(c.level) + "_" + c.unlock;
        EXPECT_EQ(save_->levelConfig(), c.level);
        EXPECT_EQ(save_->fullScreenConfig(), c.unlock);
        EXPECT_EQ(save_->playerConfig, label);
        EXPECT_EQ(log().Count("玩家的配置是"), 1);
        EXPECT_TRUE(log().Contains(platform::LogLevel::Info, "玩家的配置是" + label));
        // Draws 0 and 24 lead to the same label one after the other, and the event must still be
        // raised for the second: it reports a draw, not a difference.
        EXPECT_EQ(changes, 1);
    }
}

// ---- day rollover ----

TEST_F(MArchiveTest, DayRollover) {
    struct Case {
        const char* name;
        const char* stored;
        DateTime now;
        int guideChapter;
        bool resets;
    } cases[] = {
        {"later the same day", "2024-05-01 08:00:00", DateTime::FromParts(2024, 5, 1, 10), 3, false},
        {"clock back within the day", "2024-05-01 23:00:00", DateTime::FromParts(2024, 5, 1, 10), 3, false},
        {"next day", "2024-04-30 23:59:59", DateTime::FromParts(2024, 5, 1, 0, 0, 1), 3, true},
        {"a week later", "2024-04-24 10:00:00", DateTime::FromParts(2024, 5, 1, 10), 3, true},
        {"clock set back a day", "2024-05-02 09:00:00", DateTime::FromParts(2024, 5, 1, 10), 3, true},
        {"stamp far in the future", "2031-01-01 00:00:00", DateTime::FromParts(2024, 5, 1, 10), 3, true},
        {"unparsable stamp", "yesterday", DateTime::FromParts(2024, 5, 1, 10), 3, true},
        {"chapter 0 is raised to 2", "2024-04-30 10:00:00", DateTime::FromParts(2024, 5, 1, 10), 0, true},
        {"chapter 0 kept on the same day", "2024-05-01 09:00:00", DateTime::FromParts(2024, 5, 1, 10), 0,
         false},
    };
    UseContentSheets();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing the prefs makes the Launch below a first launch again, so no case starts from
        // values the previous one saved.
        prefs().DeleteAll();
        StartEntry();
        Launch();  // first launch
        // These values are written after the launch, which would otherwise overwrite them. They
        // differ from what a reset produces, so both outcomes show: DaysPlayed goes from 5 to 6 or
        // stays, the gift state goes from 3 to 1 or stays.
        save_->SetLoginTimeString(c.stored);
        save_->SetDaysPlayed(5);
        save_->GuideChapter = c.guideChapter;
        save_->getDailyReward = 0;
        save_->SetGetVideoDailyReward(0);
        save_->HasPopDailyReward = 0;
        save_->SetOnlineGiftState(3);
        // An empty span is stored as zero time, which reads back as "00:00:00" and not as null.
        // That is why the text can be dereferenced in the check below even without a reset.
        save_->SetOnlineGiftTime({});
        for (const auto& task : save_->taskDict().GetDatas()) task->set_getRemainTimes(0);
        // The clock moves after the first launch, so DoWhenPlayerLoginGame is the one call that
        // sees the new time.
        clock().Set(c.now);
        log().Clear();
        save_->DoWhenPlayerLoginGame();

        EXPECT_EQ(save_->DaysPlayed(), c.resets ? 6 : 5);
        // Without a reset the stamp keeps its old text and is not moved to the current time. With
        // one it becomes the time of this login, and an unparsable stamp is replaced the same way.
        EXPECT_EQ(save_->LoginTimeString(), c.resets ? c.now.Format() : std::string(c.stored));
        EXPECT_EQ(save_->getDailyReward, c.resets ? 1 : 0);
        EXPECT_EQ(save_->GetVideoDailyReward(), c.resets ? 1 : 0);
        EXPECT_EQ(save_->HasPopDailyReward, c.resets ? 1 : 0);
        EXPECT_EQ(save_->OnlineGiftState(), c.resets ? 1 : 3);
        EXPECT_EQ(*save_->OnlineGiftTimeText(), c.resets ? "00:05:00" : "00:00:00");
        // A reset lifts chapter 0 to 2 and leaves chapter 3 alone. On the same day chapter 0 stays
        // 0.
        EXPECT_EQ(save_->GuideChapter, c.resets && c.guideChapter <= 0 ? 2 : c.guideChapter);
        for (const auto& task : save_->taskDict().GetDatas())
            EXPECT_EQ(task->getRemainTimes(), c.resets ? task->row()->getMaximum : 0);
        // Checked in both directions: the unparsable stamp must leave a warning, and the readable
        // ones, even the one far in the future, must not.
        EXPECT_EQ(log().Contains(platform::LogLevel::Warning, "does not read"),
                  std::string(c.stored) == "yesterday");
        // Stopping the entry and putting the clock back gives the next case the same starting time
        // for its first launch.
        StopEntry();
        clock().Set(DateTime::FromParts(2024, 5, 1, 10));
    }
}

// ---- setters ----

TEST_F(MArchiveTest, GuardedSetters) {
    // Collects what the events delivered, in order. A vector shows both how often an event came
    // and with which value, so an extra raise fails the comparison.
    struct Raised {
        std::vector<int> stage, forge, task;
        std::vector<bool> video;
        int onlineSec = 0;
    };
    // act changes a new archive, and check then reads that archive together with the events
    // recorded while act ran.
    struct Case {
        const char* name;
        std::function<void(MArchive&)> act;
        std::function<void(MArchive&, const Raised&)> check;
    };
    const std::vector<Case> cases = {
        {"HighestLevel higher takes the level and raises", [](MArchive& a) { a.SetHighestLevel(4); },
         [](MArchive& a, const Raised& r) {
             // A higher level also moves the current stage to it, and the event carries the new
             // level.
             EXPECT_EQ(a.HighestLevel(), 4);
             EXPECT_EQ(a.CurrentStage(), 4);
             EXPECT_EQ(r.stage, std::vector<int>{4});
         }},
        {"HighestLevel the same or lower changes nothing",
         [](MArchive& a) {
             a.SetHighestLevel(4);
             // Moving the stage to 2 in between shows that an ignored SetHighestLevel does nothing
             // at all: setting 4 again or 3 leaves the stage at 2 instead of pulling it back to 4.
             // The single recorded 4 also shows that SetCurrentStage does not raise onStageChange.
             a.SetCurrentStage(2);
             a.SetHighestLevel(4);
             a.SetHighestLevel(3);
         },
         [](MArchive& a, const Raised& r) {
             EXPECT_EQ(a.HighestLevel(), 4);
             EXPECT_EQ(a.CurrentStage(), 2);
             EXPECT_EQ(r.stage, std::vector<int>{4});
         }},
        {"CurrentStars ignores 0, negatives and the same value",
         [](MArchive& a) {
             a.SetCurrentStars(3);
             a.SetCurrentStars(0);
             a.SetCurrentStars(-2);
         },
         [](MArchive& a, const Raised&) { EXPECT_EQ(a.CurrentStars(), 3); }},
        {"allWeaponStars stores and raises even unchanged",
         [](MArchive& a) {
             a.SetAllWeaponStars(1);
             // The second call stores the same 1 and is still expected to raise, unlike the
             // setters that compare with the old value first.
             a.SetAllWeaponStars(1);
         },
         [](MArchive& a, const Raised& r) {
             EXPECT_EQ(a.allWeaponStars(), 1);
             EXPECT_EQ(r.forge, (std::vector<int>{1, 1}));
         }},
        {"AllPlayTimes ignores 0 and below",
         [](MArchive& a) {
             a.SetAllPlayTimes(2);
             a.SetAllPlayTimes(0);
             a.SetAllPlayTimes(-1);
         },
         [](MArchive& a, const Raised&) { EXPECT_EQ(a.AllPlayTimes(), 2); }},
        {"GetTaskTimes raises only on a change",
         [](MArchive& a) {
             // A new archive already holds 0, so this first call is no change and raises nothing.
             // Of the three calls just the step from 0 to 2 is recorded.
             a.SetGetTaskTimes(0);
             a.SetGetTaskTimes(2);
             a.SetGetTaskTimes(2);
         },
         [](MArchive& a, const Raised& r) {
             EXPECT_EQ(a.GetTaskTimes(), 2);
             EXPECT_EQ(r.task, std::vector<int>{2});
         }},
        {"GetVideoDailyReward raises value == 1 on a change",
         [](MArchive& a) {
             // The event carries whether the new value equals 1, not the value itself. Setting 1
             // raises true, the repeat raises nothing, then 2 and 0 both raise false, so a
             // listener cannot tell those two apart.
             a.SetGetVideoDailyReward(1);
             a.SetGetVideoDailyReward(1);
             a.SetGetVideoDailyReward(2);
             a.SetGetVideoDailyReward(0);
         },
         [](MArchive& a, const Raised& r) {
             EXPECT_EQ(a.GetVideoDailyReward(), 0);
             EXPECT_EQ(r.video, (std::vector<bool>{true, false, false}));
         }},
        {"OnlineGiftTime drops whole days and raises",
         [](MArchive& a) { a.SetOnlineGiftTime(TimeSpan{25 * 3600 + 61}); },
         [](MArchive& a, const Raised& r) {
             EXPECT_EQ(*a.OnlineGiftTimeText(), "01:01:01");
             EXPECT_EQ(a.OnlineGiftTime().seconds, 3661);
             EXPECT_EQ(r.onlineSec, 1);
         }},
        {"OnlineGiftState ignores 0 and below",
         [](MArchive& a) {
             a.SetOnlineGiftState(2);
             // 0 and -5 are dropped without touching the stored 2, so this setter cannot bring the
             // state back to zero.
             a.SetOnlineGiftState(0);
             a.SetOnlineGiftState(-5);
         },
         [](MArchive& a, const Raised&) { EXPECT_EQ(a.OnlineGiftState(), 2); }},
        {"GetUmbrellaTime is stored as a local time text",
         [](MArchive& a) { a.SetGetUmbrellaTime(DateTime::FromParts(2024, 2, 29, 7, 5, 9)); },
         [](MArchive& a, const Raised&) {
             EXPECT_EQ(*a.GetUmbrellaTimeText(), "2024-02-29 07:05:09");
             EXPECT_EQ(a.GetUmbrellaTime(), DateTime::FromParts(2024, 2, 29, 7, 5, 9));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Archive and record are new for each case, so starting values are the class defaults and
        // no events carry over. The handlers hold references to both, which live until the end of
        // the iteration.
        MArchive a;
        Raised r;
        a.onStageChange += [&](int v) { r.stage.push_back(v); };
        a.forgeWeapon += [&](int v) { r.forge.push_back(v); };
        a.OnGetTask += [&](int v) { r.task.push_back(v); };
        // Listeners see the value before the change.
        a.OnGetDailyVideoReward += [&](bool v) {
            r.video.push_back(v);
            // For true, the getter must not return 1 yet, which shows that the event comes before
            // the store. For false the comparison is with -1, a number no case stores, so that
            // side sets no condition.
            EXPECT_NE(a.GetVideoDailyReward(), v ? 1 : -1);
        };
        a.OnlineSec += [&] { ++r.onlineSec; };
        c.act(a);
        c.check(a, r);
    }
}

// Covers two ways of having no usable time: a null text in a new archive and a text that does not
// parse. Both give kMinDate for the umbrella time and a zero span for the gift time.
TEST_F(MArchiveTest, UnreadableTimesReadAsTheirDefaults) {
    MArchive a;
    EXPECT_EQ(a.GetUmbrellaTime(), kMinDate);
    EXPECT_EQ(a.OnlineGiftTime(), TimeSpan{});
    platform::Json doc = {{"_getUmbrellaTime", "soon"}, {"_onlineGiftTime", "five minutes"}};
    // The bad texts do not make the document itself fail. They are loaded as plain strings, and
    // the fallback happens in the getters.
    ASSERT_EQ(qelto::QArchiveModule::ReadDocument(a, platform::DumpJson(doc)),
              qelto::QArchiveModule::ReadOutcome::Read);
    EXPECT_EQ(a.GetUmbrellaTime(), kMinDate);
    EXPECT_EQ(a.OnlineGiftTime(), TimeSpan{});
}

// Slots count from 1, so slot 2 reads the second entry. Slot 0, a slot past the end, a null list
// and a text that does not parse all give kMinDate.
TEST_F(MArchiveTest, GetTaskDateTime) {
    struct Case {
        const char* name;
        // Optional, because the list in the archive can be null, which is a different state from a
        // list with too few entries.
        std::optional<std::vector<std::string>> times;
        int slot;
        DateTime expected;
    } cases[] = {
        {"null list", std::nullopt, 1, kMinDate},
        {"shorter list", std::vector<std::string>{"2024-05-01 09:00:00"}, 2, kMinDate},
        {"unparsable text", std::vector<std::string>{"2024-05-01 09:00:00", "noon"}, 2, kMinDate},
        {"slot 0", std::vector<std::string>{"2024-05-01 09:00:00"}, 0, kMinDate},
        {"a stored time", std::vector<std::string>{"0001-01-01 00:00:00", "2024-05-01 09:30:00"}, 2,
         DateTime::FromParts(2024, 5, 1, 9, 30)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MArchive a;
        a.LastGetTime = c.times;
        EXPECT_EQ(a.GetTaskDateTime(c.slot), c.expected);
    }
    // This is the same text that stands in the first slot of the last case, so a slot filled with
    // it reads like one that holds no time.
    EXPECT_EQ(kMinDate.Format(), "0001-01-01 00:00:00");
}

// ---- the document ----

TEST_F(MArchiveTest, DocumentKeysFollowTheFrameworkKeysAndNullsRoundTrip) {
    MArchive fresh;
    platform::Json doc = platform::WriteFields(fresh);
    std::vector<std::string> keys;
    for (const auto& [key, value] : doc.items()) keys.push_back(key);
    const std::vector<std::string> expected = {"bind_platform_name",
                                               "bind_platform_id",
                                               "_request_asset_batch_index",
                                               "_firstLaunchVersion",
                                               "_firstLaunchDateTime",
                                               "_userPropertiesKeyList",
                                               "_userPropertiesValueList",
                                               "_logCacheList",
                                               "_levelMsg",
                                               "_currentStage",
                                               "_allPlayTimes",
                                               "weaponLevel",
                                               "_weaponStar",
                                               "_allWeaponStar",
                                               "ForgeVideoCD",
                                               "GuideChapter",
                                               "LastGetTime",
                                               "_getTaskTimes",
                                               "_daysPlayed",
                                               "_loginTimeString",
                                               "getDailyReward",
                                               "_getVideoDailyReward",
                                               "HasPopDailyReward",
                                               "_firstVideoDate",
                                               "_firstVideoLevel",
                                               "_highestLevel",
                                               "_watchVideoTimes",
                                               "playerConfig",
                                               "_levelConfig",
                                               "_fullScreenConfig",
                                               "_getUmbrellaTime",
                                               "_onlineGiftTime",
                                               "_onlineGiftState",
                                               "GetDailyTimes",
                                               "GetVideoDailyTimes",
                                               "_weaponDict",
                                               "_itemDict",
                                               "_sbTaskDict",
                                               "_openDict",
                                               "_levelDict",
                                               "_guideDict",
                                               "_onlineGiftDict",
                                               "_umbrellaDict",
                                               "_dailyDict"};
    // The lists are compared as sequences, so a key that is added, dropped, renamed or moved fails
    // here.
    EXPECT_EQ(keys, expected);
    // Unset values are written as an explicit null and not left out, so the key list above has the
    // same length for a new archive and a filled one.
    for (const char* nullable :
         {"_levelMsg", "LastGetTime", "_firstVideoDate", "_getUmbrellaTime", "_onlineGiftTime"})
        EXPECT_TRUE(doc[nullable].is_null()) << nullable;
    // Until a group is drawn, playerConfig says "unknow" while its two parts already hold usable
    // defaults. Code that needs a level sheet before the draw therefore gets dataoff_choose5.
    EXPECT_EQ(doc["playerConfig"], "unknow");
    EXPECT_EQ(doc["_levelConfig"], "dataoff_choose5");
    EXPECT_EQ(doc["_fullScreenConfig"], "ad2");
    EXPECT_EQ(platform::DumpJson(doc["_dailyDict"]), "{\"_dataList\":[]}");

    // Read back: nulls stay null, values stay values.
    MArchive read;
    // The target is given values beforehand so that the nulls in the document have something to
    // overwrite. If reading skipped nulls, both would survive and the checks below would fail.
    read.LastGetTime = std::vector<std::string>{"x"};
    read.SetFirstVideoDate("2024-01-01 00:00:00");
    ASSERT_EQ(qelto::QArchiveModule::ReadDocument(read, platform::DumpJson(doc)),
              qelto::QArchiveModule::ReadOutcome::Read);
    EXPECT_FALSE(read.LastGetTime);
    EXPECT_FALSE(read.FirstVideoDate());
    EXPECT_EQ(platform::WriteFields(read), doc);

    MArchive filled;
    filled.LastGetTime = std::vector<std::string>{"0001-01-01 00:00:00", "2024-05-01 10:00:00"};
    filled.SetFirstVideoDate("2024-05-01 10:00:00");
    filled.SetGetUmbrellaTime(DateTime::FromParts(2024, 5, 1));
    filled.SetOnlineGiftTime(TimeSpan{300});
    LevelEventMsg msg;
    msg.levelID = 10002;
    // The level record is kept as JSON text inside a string field, so the round trip below also
    // covers quotes escaped within the document.
    filled.SaveLevelMessageFromJsonUtility(std::make_shared<LevelEventMsg>(msg));
    auto level = std::make_shared<MLevelData>(10002);
    level->playTimes = 3;
    filled.levelDict().AddData(level);
    const std::string text = platform::DumpJson(platform::WriteFields(filled));
    MArchive again;
    ASSERT_EQ(qelto::QArchiveModule::ReadDocument(again, text), qelto::QArchiveModule::ReadOutcome::Read);
    // Writing, reading and writing again must give identical text, which catches lost values as
    // well as a changed order.
    EXPECT_EQ(platform::DumpJson(platform::WriteFields(again)), text);
    // Just playTimes was set on this record; isReward true and unlockClue false are what a new
    // MLevelData carries.
    EXPECT_EQ(platform::DumpJson(platform::WriteFields(again)["_levelDict"]),
              "{\"_dataList\":[{\"_key\":10002,\"playTimes\":3,\"isReward\":true,\"unlockClue\":false}]}");
}

// Follows the record through its states: none at first, stored as text, read back as an object,
// then cleared by saving null.
TEST_F(MArchiveTest, PendingLevelRecord) {
    MArchive a;
    EXPECT_EQ(a.GetLevelMessageFromJsonUtility(), nullptr);
    LevelEventMsg msg;
    msg.levelID = 10003;
    msg.levelName = "level_003.prefab";
    msg.entryNum = 2;
    msg.winLose = 2;
    msg.shootTimes = 7;
    msg.suggestStars = 2;
    a.SaveLevelMessageFromJsonUtility(std::make_shared<LevelEventMsg>(msg));
    // The exact text fixes field names and order, since it is this string that ends up in the
    // saved document.
    EXPECT_EQ(
        *a.levelMsgText(),
        "{\"levelID\":10003,\"levelName\":\"level_003.prefab\",\"entryNum\":2,\"winLose\":2,\"shootTimes\":7,"
        "\"suggestStars\":2}");
    auto back = a.GetLevelMessageFromJsonUtility();
    ASSERT_TRUE(back);
    // Comparing the written fields covers the whole stored record, where separate checks would
    // have to be extended with each new field.
    EXPECT_EQ(platform::WriteFields(*back), platform::WriteFields(msg));
    a.SaveLevelMessageFromJsonUtility(nullptr);
    EXPECT_FALSE(a.levelMsgText());

    // An empty text is no record; a broken one is dropped with a warning.
    for (const char* stored : {"", "{\"levelID\":"}) {
        SCOPED_TRACE(stored);
        platform::Json doc = {{"_levelMsg", stored}};
        ASSERT_EQ(qelto::QArchiveModule::ReadDocument(a, platform::DumpJson(doc)),
                  qelto::QArchiveModule::ReadOutcome::Read);
        // Cleared after the read, so a warning found below must come from
        // GetLevelMessageFromJsonUtility.
        log().Clear();
        EXPECT_EQ(a.GetLevelMessageFromJsonUtility(), nullptr);
        EXPECT_EQ(log().Contains(platform::LogLevel::Warning, "pending level record"),
                  std::string(stored) != "");
    }
}

TEST_F(MArchiveTest, LevelRecordTakesTheRowOfThePlayersVariant) {
    // The default (first registered) variant holds another level under the same key.
    const std::string base = "uiproject/assets/qbundles/levels/";
    // Both sheets hold key 10003 with different stars and paths, so the result shows which one was
    // used: 1 and plain.prefab, or 4 and choice.prefab.
    RegisterSheet<LevelSheetData>(
        "dataoff_choose5",
        {{{"key", 10003}, {"sortIndex", 3}, {"suggestStars", 1}, {"path", base + "plain.prefab"}}});
    RegisterSheet<LevelSheetData>(
        "dataon_choose0",
        {{{"key", 10003}, {"sortIndex", 3}, {"suggestStars", 4}, {"path", base + "choice.prefab"}}});
    StartEntry();
    // The variant is chosen before Init, so the level data is set up with the player's own sheet
    // already known.
    save_->SetLevelConfig("dataon_choose0");
    levels_->Init();
    auto data = save_->levelDict().GetData(10003);
    ASSERT_TRUE(data);
    data->playTimes = 5;
    auto msg = LevelEventMsg::FromLevelData(data);
    ASSERT_TRUE(msg);
    EXPECT_EQ(msg->levelID, 10003);
    // The name is the last part of the row's path, with the folders removed and the extension
    // kept.
    EXPECT_EQ(msg->levelName, "choice.prefab");
    EXPECT_EQ(msg->suggestStars, 4);
    // entryNum is taken from the play count set above. winLose and shootTimes start at 0, as
    // nothing in the level data supplies them.
    EXPECT_EQ(msg->entryNum, 5);
    EXPECT_EQ(msg->winLose, 0);
    EXPECT_EQ(msg->shootTimes, 0);
}

}  // namespace
}  // namespace progression_test
