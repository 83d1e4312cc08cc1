/*
 * Drives the feature-unlock module through the real save data: each test registers unlock rows as
 * sheet variants, starts the entry, sets level, tier and stars, and reads back which features are
 * open and which rows still wait. A row that meets its condition at launch or on a later save
 * event moves from its condition's waiting list to the opened records. Rows must be registered
 * before InitAndAdjustOpenDatas, which builds the records and lists that later events work on. A
 * separate countdown decides when an open feature is due to be shown.
 */
#include "game/progression/MOpenModule.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/game/progression/ProgressionFixture.h"

namespace progression_test {
namespace {

using platform::Json;

// Builds one sheet row as a JSON object. Condition 1 compares parameter[0] with the highest level;
// condition 2 takes a tier and a star count.
Json Unlock(int key, int condition, std::vector<int> parameter, int showCDcount = 0) {
    return {{"key", key}, {"condition", condition}, {"parameter", parameter}, {"showCDcount", showCDcount}};
}

// Keeps the list's order, so the comparisons below also pin the order in which rows wait.
std::vector<int> KeysOf(const std::vector<MOpenModule::DataPtr>& list) {
    std::vector<int> keys;
    for (const auto& d : list) keys.push_back(d->key());
    return keys;
}

class MOpenModuleTest : public ProgressionFixture {
protected:
    // Compares in the dictionary's own order, so callers list the expected keys in that order, and
    // a closed record is skipped rather than reported.
    void Opened(std::vector<int> keys) {
        std::vector<int> opened;
        for (const auto& d : save_->openDict().GetDatas())
            if (d->opened()) opened.push_back(d->key());
        EXPECT_EQ(opened, keys);
    }
};

// Tier and stars are compared separately: against {2, 3}, tier 3 with 4 stars opens, but tier 3
// with 1 star does not, since a higher tier doesn't make up for missing stars. A row with too few
// parameters stays closed however far the player is.
TEST_F(MOpenModuleTest, LaunchTest) {
    struct Case {
        const char* name;
        Json row;
        int highest, tier, stars;
        bool opens;
    } cases[] = {
        {"level reached", Unlock(10001, 1, {1}), 1, 1, 1, true},
        {"level above", Unlock(10001, 1, {5}), 4, 1, 1, false},
        {"level without a parameter", Unlock(10001, 1, {}), 9, 1, 1, false},
        {"tier and stars reached", Unlock(10004, 2, {2, 3}), 1, 2, 3, true},
        {"a higher tier with more stars", Unlock(10004, 2, {2, 3}), 1, 3, 4, true},
        {"stars short", Unlock(10004, 2, {2, 3}), 1, 2, 2, false},
        {"a higher tier with fewer stars", Unlock(10004, 2, {2, 3}), 1, 3, 1, false},
        {"one parameter", Unlock(10004, 2, {1}), 1, 5, 5, false},
        {"unknown condition", Unlock(10002, 7, {1}), 9, 9, 9, false},
    };
    StartEntry();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qelto::QSheetRegistry::Clear();
        RegisterSheet<OpenSheetData>("ad2", Json::array({c.row}));
        // Records left from the entry's start are removed, so the launch check builds this case's
        // record from the row just registered.
        for (const auto& d : save_->openDict().GetDatas()) save_->openDict().DelData(d);
        save_->SetHighestLevel(c.highest);
        save_->weaponLevel = c.tier;
        save_->SetCurrentStars(c.stars);
        open_->InitAndAdjustOpenDatas();
        const auto func = static_cast<EFunction>(c.row["key"].get<int>());
        EXPECT_EQ(open_->HasFunction(func), c.opens);
        const auto condition = static_cast<EOpenCondition>(c.row["condition"].get<int>());
        // A row that doesn't open must still be waiting under its own condition, even the unknown
        // condition 7.
        EXPECT_EQ(open_->Waiting(condition).size(), c.opens ? 0u : 1u);
        // Preferences are wiped between stopping and restarting the entry, so an unlock saved by
        // one case can't make the next one pass.
        save_ = nullptr;
        StopEntry();
        prefs().DeleteAll();
        StartEntry();
    }
}

TEST_F(MOpenModuleTest, LevelUpOpensExactlyTheWaitingRowsItReaches) {
    RegisterSheet<OpenSheetData>("ad2", {Unlock(10001, 1, {3}), Unlock(10002, 1, {5}), Unlock(10003, 1, {5}),
                                         Unlock(10004, 2, {1, 2}), Unlock(10005, 1, {7})});
    StartEntry();
    save_->SetHighestLevel(4);
    open_->InitAndAdjustOpenDatas();
    Opened({10001});
    EXPECT_EQ(KeysOf(open_->Waiting(EOpenCondition::GAMESTAGE)), (std::vector<int>{10002, 10003, 10005}));
    // Raising the level is enough, with no second InitAndAdjustOpenDatas: both rows asking for 5
    // open together, 10005 keeps waiting for 7, and the tier row 10004 is left in its own list.
    save_->SetHighestLevel(5);
    Opened({10001, 10002, 10003});
    EXPECT_EQ(KeysOf(open_->Waiting(EOpenCondition::GAMESTAGE)), std::vector<int>{10005});
    EXPECT_EQ(KeysOf(open_->Waiting(EOpenCondition::WEAPONLEVEL)), std::vector<int>{10004});
}

TEST_F(MOpenModuleTest, TheStarEventAppliesTheLaunchTest) {
    RegisterSheet<OpenSheetData>("ad2", {Unlock(10004, 2, {2, 2})});
    StartEntry();
    open_->InitAndAdjustOpenDatas();
    // Enough stars in all, but still on tier 1: not open.
    save_->SetCurrentStars(3);
    save_->SetAllWeaponStars(5);
    EXPECT_FALSE(open_->HasFunction(EFunction::WeaponAddStarVideo));
    // Tier 2 is now met but 1 current star is below 2. The total of 6 passed to the event doesn't
    // count towards the row's star parameter.
    save_->weaponLevel = 2;
    save_->SetCurrentStars(1);
    save_->SetAllWeaponStars(6);
    EXPECT_FALSE(open_->HasFunction(EFunction::WeaponAddStarVideo));
    save_->SetCurrentStars(2);
    save_->SetAllWeaponStars(7);
    EXPECT_TRUE(open_->HasFunction(EFunction::WeaponAddStarVideo));
    EXPECT_TRUE(open_->Waiting(EOpenCondition::WEAPONLEVEL).empty());
}

TEST_F(MOpenModuleTest, ShowCoolDown) {
    RegisterSheet<OpenSheetData>("ad2", {Unlock(10005, 1, {1}, 3)});
    StartEntry();
    open_->InitAndAdjustOpenDatas();
    EXPECT_TRUE(open_->HasOpen(EFunction::OverVideoReward));  // due at its first occasion
    // Loads the row's interval of 3. The four checks then see 3, 2, 1 and 0, and the feature is
    // due at 0; the fourth refresh takes the counter on to -1. HasFunction ignores the countdown.
    open_->InitShowCD(EFunction::OverVideoReward);
    std::vector<bool> due;
    for (int i = 0; i < 4; ++i) {
        due.push_back(open_->HasOpen(EFunction::OverVideoReward));
        open_->RefreshShowCD(EFunction::OverVideoReward, 1);
    }
    EXPECT_EQ(due, (std::vector<bool>{false, false, false, true}));
    EXPECT_EQ(save_->openDict().GetData(10005)->ShowCD(), -1);
    EXPECT_TRUE(open_->HasFunction(EFunction::OverVideoReward));
}

TEST_F(MOpenModuleTest, MissingRecordsAnswerFalseAndLogTheFeature) {
    RegisterSheet<OpenSheetData>("ad2", {Unlock(10005, 1, {1}, 3)});
    StartEntry();
    open_->InitAndAdjustOpenDatas();
    EXPECT_FALSE(open_->HasFunction(EFunction::SbTask));
    EXPECT_FALSE(open_->HasOpen(EFunction::SbTask));
    open_->RefreshShowCD(EFunction::SbTask, 1);
    open_->InitShowCD(EFunction::NewPlayerGuide);
    EXPECT_TRUE(log().Contains(platform::LogLevel::Error, "请检查你传入的方法SbTask"));
    EXPECT_TRUE(log().Contains(platform::LogLevel::Error, "请检查你传入的方法NewPlayerGuide"));
    // Neither the queries nor the two countdown calls may create a record for a feature that has
    // no row.
    EXPECT_EQ(save_->openDict().GetKeys(), std::vector<int>{10005});
}

TEST_F(MOpenModuleTest, RowsComeFromThePlayersVariantAndASwitchKeepsSharedRecords) {
    // "ad2" registers first, so it is the default variant the records themselves read.
    RegisterSheet<OpenSheetData>("ad2",
                                 {Unlock(10001, 1, {1}), Unlock(10002, 1, {1}), Unlock(10005, 1, {1})});
    RegisterSheet<OpenSheetData>("ad0",
                                 {Unlock(10001, 1, {9}), Unlock(10002, 1, {5}, 4), Unlock(10003, 1, {1})});
    StartEntry();
    open_->InitAndAdjustOpenDatas();
    Opened({10001, 10002, 10005});
    // Closed by hand, so the switch has to judge 10002 again by the new variant's row, while 10001
    // shows that an open record isn't closed by a stricter one.
    save_->openDict().GetData(10002)->_opened = false;

    save_->SetFullScreenConfig("ad0");
    save_->onConfigChange();
    EXPECT_EQ(open_->openSheet()->Name(), "ad0");
    // 10005 is not in "ad0": gone. 10001 stays open; 10002 waits for level 5 as "ad0" says; 10003 is new.
    EXPECT_EQ(save_->openDict().GetKeys(), (std::vector<int>{10001, 10002, 10003}));
    Opened({10001, 10003});
    EXPECT_EQ(KeysOf(open_->Waiting(EOpenCondition::GAMESTAGE)), std::vector<int>{10002});
    // The interval 4 stands only in the "ad0" row; the "ad2" row has 0, so this proves that the
    // countdown reads the player's variant.
    open_->InitShowCD(EFunction::NewPlayerGuide);
    EXPECT_EQ(save_->openDict().GetData(10002)->ShowCD(), 4);
}

}  // namespace
}  // namespace progression_test
