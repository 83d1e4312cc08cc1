/*
 * Checks how item counts, the level list and weapon forging change the save, using small sheets
 * registered by the tests in place of the shipped ones. Each fixture registers its sheets before
 * it starts the entry, then initialises the modules it needs and records their events in vectors
 * or counters. The tests drive a module through its public calls and compare three things: the
 * saved records, the events raised and the log. The weapon tests also compare the calls that reach
 * the recording native bridge. Some tests write the save directly to reach a state quickly, then
 * ask the module to read it again.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "tests/game/progression/ProgressionFixture.h"

namespace progression_test {
namespace {

using platform::Json;

// `tier` goes into the weaponLevel column, which the save's weaponLevel is matched against. The
// promote rate is fixed at 0.1, so a star past the first multiplies the damage by 1.1 before
// rounding.
Json Weapon(int key, int tier, int maxStar, int updateExp, int forgeExp, int baseDamage = 100) {
    return {{"key", key},
            {"weaponLevel", tier},
            {"maxStar", maxStar},
            {"updateExp", updateExp},
            {"forgeExp", forgeExp},
            {"baseDamage", baseDamage},
            {"damagePromoteRate", 0.1}};
}

Json Level(int key, int sortIndex) {
    return {{"key", key},
            {"sortIndex", sortIndex},
            {"path", "uiproject/levels/l" + std::to_string(key) + ".prefab"}};
}

// ---- items ----

class ItemTest : public ProgressionFixture {
protected:
    // The three rows cover a large, a small and a zero initial count. The listener is added after
    // Init, so changes_ holds only what a test itself causes.
    void SetUp() override {
        ProgressionFixture::SetUp();
        RegisterSheet<ItemSheetData>("item", {{{"key", 10001}, {"initCount", 200}},
                                              {{"key", 10002}, {"initCount", 10}},
                                              {{"key", 10003}, {"initCount", 0}}});
        StartEntry();
        items_->Init();
        items_->ItemCountChange += [this](EItem item, int count) { changes_.emplace_back(item, count); };
    }
    std::vector<std::pair<EItem, int>> changes_;
};

// 200 coins less 150 leaves 50, and that must outlast both a second Init and a restart followed by
// another Init. Key 10004 has no row: it reads as 0, and asking for it adds no record, so the save
// still holds three.
TEST_F(ItemTest, InitGivesInitialCountsOnceAndNeverResets) {
    EXPECT_EQ(items_->GetItemCount(10001), 200);
    EXPECT_EQ(items_->GetItemCount(10002), 10);
    EXPECT_EQ(items_->GetItemCount(10003), 0);
    EXPECT_EQ(items_->GetItemCount(10004), 0);
    items_->ModifyItemCount(EItem::COIN, -150);
    items_->Init();
    Restart();
    items_->Init();
    EXPECT_EQ(items_->GetItemCount(10001), 50);
    EXPECT_EQ(save_->itemDict().GetDatas().size(), 3u);
}

TEST_F(ItemTest, EveryChangeRaisesOnceAndAMissingKeyChangesNothing) {
    items_->ModifyItemCount(EItem::DIAMOND, 5);
    items_->ModifyItemCount(EItem::DIAMOND, -20);  // no lower limit
    items_->ModifyItemCount(EItem::COIN, 0);
    // The event carries the new total, not the difference: 10 + 5 = 15, then 15 - 20 = -5. Adding
    // 0 coins still raises it, with the unchanged 200.
    EXPECT_EQ(changes_, (std::vector<std::pair<EItem, int>>{
                            {EItem::DIAMOND, 15}, {EItem::DIAMOND, -5}, {EItem::COIN, 200}}));
    // With its record deleted, the item is neither created again nor announced by a change; its
    // count reads as 0.
    auto record = save_->itemDict().GetData(10003);
    save_->itemDict().DelData(record);
    changes_.clear();
    items_->ModifyItemCount(EItem::EXP, 7);
    EXPECT_TRUE(changes_.empty());
    EXPECT_EQ(items_->GetItemCount(10003), 0);
}

TEST_F(ItemTest, ASumBeyondThe32BitRangeStopsAtItsEnd) {
    constexpr int kMax = std::numeric_limits<int>::max();
    constexpr int kMin = std::numeric_limits<int>::min();
    items_->ModifyItemCount(EItem::COIN, kMax);
    EXPECT_EQ(items_->GetItemCount(10001), kMax);
    EXPECT_TRUE(log().Contains(platform::LogLevel::Warning, "beyond the count's range"));
    // The first call stays in range, since 10 plus the minimum is still above the minimum. The
    // second would pass below it and is held there. The coins above reach the upper end in one
    // call, as 200 plus the maximum is already too large.
    items_->ModifyItemCount(EItem::DIAMOND, kMin);
    items_->ModifyItemCount(EItem::DIAMOND, kMin);
    EXPECT_EQ(items_->GetItemCount(10002), kMin);
    EXPECT_EQ(changes_.back(), std::make_pair(EItem::DIAMOND, kMin));
}

// ---- levels ----

class LevelTest : public ProgressionFixture {
protected:
    // The rows of the first sheet are out of order on purpose, so the list has to be sorted by
    // sortIndex to pass. The second sheet is loaded too but stays unused until a test switches the
    // save's level config.
    void SetUp() override {
        ProgressionFixture::SetUp();
        RegisterSheet<LevelSheetData>("dataoff_choose5", {Level(10003, 3), Level(10001, 1), Level(10002, 2)});
        RegisterSheet<LevelSheetData>("dataon_choose5", {Level(20001, 1), Level(20002, 2)});
        StartEntry();
        levels_->Init();
    }
    std::vector<int> Keys() const {
        std::vector<int> keys;
        for (const auto& row : levels_->levelRowDatas()) keys.push_back(row->key);
        return keys;
    }
};

TEST_F(LevelTest, TheListFollowsTheVariantInSortOrderAndKeepsOtherRecords) {
    EXPECT_EQ(Keys(), (std::vector<int>{10001, 10002, 10003}));
    ASSERT_TRUE(save_->levelDict().GetData(10002));
    EXPECT_TRUE(save_->levelDict().GetData(10002)->isReward);
    // Setting the config name is followed by raising onConfigChange by hand, after which the list
    // must come from the other sheet. The records of the old list stay in the save, so five keys
    // remain although the list has two levels.
    save_->SetLevelConfig("dataon_choose5");
    save_->onConfigChange();
    EXPECT_EQ(Keys(), (std::vector<int>{20001, 20002}));
    EXPECT_EQ(save_->levelDict().GetKeys(), (std::vector<int>{10001, 10002, 10003, 20001, 20002}));
    EXPECT_EQ(levels_->getGameDataByKey(20002)->sortIndex, 2);
}

// Indexes count from 1. With three levels, 1 and 3 are in range and leave the stage at 2, while 4,
// 0 and -3 answer with level 10001.
TEST_F(LevelTest, IndexesOutsideTheListFallBackToTheFirstLevel) {
    struct Case {
        int index;
        int key;
        int stageAfter;
    } cases[] = {{1, 10001, 2}, {3, 10003, 2}, {4, 10001, 1}, {0, 10001, 1}, {-3, 10001, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        // The stage is put back to 2 before each lookup because getGameData and getGameKey set it
        // to 1 when they fall back. GetLevelData uses the same fallback level but must leave the
        // stage alone.
        save_->SetCurrentStage(2);
        EXPECT_EQ(levels_->getGameData(c.index)->key, c.key);
        EXPECT_EQ(save_->CurrentStage(), c.stageAfter);
        save_->SetCurrentStage(2);
        EXPECT_EQ(levels_->getGameKey(c.index), c.key);
        EXPECT_EQ(save_->CurrentStage(), c.stageAfter);
        save_->SetCurrentStage(2);
        EXPECT_EQ(levels_->GetLevelData(c.index)->key(), c.key);
        EXPECT_EQ(save_->CurrentStage(), 2);
    }
    // Three lookups are made with -3, yet the warning is expected twice. Running past the end, as
    // with index 4, logs nothing of the kind.
    EXPECT_EQ(log().Count("level index -3 is below 1"), 2);
    EXPECT_FALSE(log().Contains("level index 4"));
    save_->levelDict().GetData(10002)->isReward = false;
    EXPECT_FALSE(levels_->HasReward(10002));
    EXPECT_TRUE(levels_->HasReward(10003));
    EXPECT_FALSE(levels_->HasReward(99999));
}

TEST_F(LevelTest, AnEmptyListAnswersNothingAndTheFallbackKey) {
    save_->SetLevelConfig("dataon_choose0");  // not loaded
    levels_->Init();
    EXPECT_TRUE(levels_->levelRowDatas().empty());
    save_->SetCurrentStage(3);
    // Cleared here so that the error looked for below comes from the lookup and not from Init.
    log().Clear();
    EXPECT_EQ(levels_->getGameData(1), nullptr);
    EXPECT_TRUE(log().Contains(platform::LogLevel::Error, "no level list"));
    // Even with no list a key is still returned, 10001, while the two calls that return data give
    // null. The stage drops from 3 to 1 as in the other fallbacks.
    EXPECT_EQ(levels_->getGameKey(1), 10001);
    EXPECT_EQ(levels_->GetLevelData(1), nullptr);
    EXPECT_EQ(save_->CurrentStage(), 1);
}

// ---- weapons ----

TEST(WeaponDamage, SinglePrecisionRule) {
    // Growth compounds per star past the first and the result is cut down to a multiple of ten:
    // 950 at 0.1 and five stars is 950 * 1.1^4 = 1390.9, so 1390. At one star or none the base is
    // returned uncut, as 105 shows. 200 at 0.05 would be 210 exactly, but single precision lands
    // just below and the cut gives 200. The last case would exceed an int, so it stops at the
    // largest multiple of ten that fits.
    struct Case {
        int base;
        float rate;
        int stars;
        int damage;
    } cases[] = {
        {200, 0.05f, 2, 200}, {200, 0.15f, 2, 230}, {100, 0.1f, 1, 100},
        {100, 0.1f, 2, 110},  {100, 0.1f, 3, 120},  {105, 0.1f, 1, 105},
        {105, 0.1f, 0, 105},  {950, 0.1f, 5, 1390}, {2000000000, 1.f, 3, 2147483640},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WeaponDamage(c.base, c.rate, c.stars), c.damage)
            << c.base << " " << c.rate << " " << c.stars;
}

class WeaponTest : public ProgressionFixture {
protected:
    // The tiers are sized so that one forge has a known effect. Tier 1 gains 60 exp a forge and
    // needs 100 for a star, with two stars at most; tier 2 gains 100 and needs 50, with three at
    // most; tier 3 is the last. The forgeWeapon listener is added at the end, after the modules
    // are initialised.
    void SetUp() override {
        ProgressionFixture::SetUp();
        RegisterSheet<WeaponSheetData>("weapon",
                                       {Weapon(10001, 1, 2, 100, 60), Weapon(10002, 2, 3, 50, 100, 200),
                                        Weapon(10003, 3, 2, 100, 10, 360)});
        // The star video opens at level 1; idle tasks never.
        RegisterSheet<OpenSheetData>("ad2", {{{"key", 10004}, {"condition", 1}, {"parameter", {1}}}});
        StartEntry();
        weapons_->onStarVideoOffer = [this](const std::shared_ptr<MWeaponData>& d) {
            offers_.push_back(d->key());
        };
        weapons_->onTierFull = [this] { ++tierFull_; };
        rangers_->Init();
        weapons_->Init();
        open_->InitAndAdjustOpenDatas();
        save_->forgeWeapon += [this](int total) { forgeEvents_.push_back(total); };
    }
    // Gives one string per bridge call, its arguments in order as JSON. A space follows each
    // argument, the last one too, which is why the expected strings end with a space.
    std::vector<std::string> ForgeCalls() const {
        std::vector<std::string> out;
        for (const auto& call : bridge_->CallsTo("OnForgeWeapon")) {
            std::string line;
            for (const auto& arg : call.args) line += platform::JavaValueToJson(arg).dump() + " ";
            out.push_back(line);
        }
        return out;
    }
    std::vector<int> offers_;
    std::vector<int> forgeEvents_;
    int tierFull_ = 0;
};

// Six calls carry the weapon from tier 1 with one star to tier 3. UpdateWeapon adds exp while the
// tier has stars to gain, and moves to the next tier once it is full.
TEST_F(WeaponTest, ForgeRun) {
    ASSERT_EQ(weapons_->WeaponData()->key(), 10001);
    EXPECT_EQ(save_->weaponDict().GetDatas().size(), 3u);
    int panels = 0;
    auto panel = [&](bool v) {
        EXPECT_FALSE(v);
        ++panels;
    };
    // Keeps hold of the tier 1 record, because WeaponData() answers with the tier 2 record after
    // the upgrade and the old exp could not be checked through it.
    auto old = weapons_->WeaponData();
    weapons_->UpdateWeapon(panel);  // 60 exp
    EXPECT_EQ(old->nowExp, 60);
    EXPECT_EQ(save_->CurrentStars(), 1);
    weapons_->UpdateWeapon(panel);  // 120: a star, 20 kept, the tier full
    EXPECT_EQ(old->nowExp, 20);
    EXPECT_EQ(save_->CurrentStars(), 2);
    EXPECT_EQ(save_->allWeaponStars(), 2);
    EXPECT_EQ(tierFull_, 1);
    EXPECT_TRUE(offers_.empty());   // no star left to add
    weapons_->UpdateWeapon(panel);  // the upgrade
    EXPECT_EQ(old->nowExp, 0);
    EXPECT_EQ(save_->weaponLevel, 2);
    EXPECT_EQ(save_->CurrentStars(), 1);
    EXPECT_EQ(save_->allWeaponStars(), 2);
    EXPECT_EQ(weapons_->WeaponData()->key(), 10002);
    weapons_->UpdateWeapon(panel);  // 100 exp, worth two stars, gains one
    EXPECT_EQ(weapons_->WeaponData()->nowExp, 50);
    EXPECT_EQ(save_->CurrentStars(), 2);
    EXPECT_EQ(offers_, std::vector<int>{10002});
    weapons_->UpdateWeapon(panel);  // 150: the last star
    EXPECT_EQ(save_->CurrentStars(), 3);
    EXPECT_EQ(tierFull_, 2);
    EXPECT_EQ(offers_.size(), 1u);
    weapons_->UpdateWeapon(panel);  // upgrade from tier 2: by video
    EXPECT_EQ(save_->weaponLevel, 3);
    EXPECT_EQ(panels, 6);
    // Only the three gained stars raise the event, with the running total over all tiers. The two
    // upgrades raise none, as the total does not change with them.
    EXPECT_EQ(forgeEvents_, (std::vector<int>{2, 3, 4}));
    // The last two numbers are the tier before and after the call, so they differ only for
    // upgrades, which also report 0 exp. Leaving tier 1 is reported as coin_update and leaving
    // tier 2 as video_update.
    EXPECT_EQ(
        ForgeCalls(),
        (std::vector<std::string>{
            R"({"type":"int","value":60} {"type":"String","value":"coin_exp"} {"type":"int","value":1} {"type":"int","value":1} )",
            R"({"type":"int","value":60} {"type":"String","value":"coin_exp"} {"type":"int","value":1} {"type":"int","value":1} )",
            R"({"type":"int","value":0} {"type":"String","value":"coin_update"} {"type":"int","value":1} {"type":"int","value":2} )",
            R"({"type":"int","value":100} {"type":"String","value":"coin_exp"} {"type":"int","value":2} {"type":"int","value":2} )",
            R"({"type":"int","value":100} {"type":"String","value":"coin_exp"} {"type":"int","value":2} {"type":"int","value":2} )",
            R"({"type":"int","value":0} {"type":"String","value":"video_update"} {"type":"int","value":2} {"type":"int","value":3} )",
        }));
    EXPECT_EQ(log().Count("调用java端的OnForgeWeapon"), 6);
    // Damage follows the save's stars on the current tier's record.
    EXPECT_EQ(weapons_->WeaponData()->weaponDamage(), 360);
    EXPECT_EQ(weapons_->WeaponData()->_weaponDamage, 360);
}

TEST_F(WeaponTest, TheUpgradePastTheLastTierIsRefused) {
    save_->weaponLevel = 3;
    // Two stars is the maximum of tier 3, so the next UpdateWeapon asks for an upgrade and not for
    // exp.
    save_->SetCurrentStars(2);
    weapons_->ReceiveWeaponData();
    ASSERT_EQ(weapons_->WeaponData()->key(), 10003);
    bridge_->ClearCalls();
    // The whole save is compared as text before and after, so a refusal that changed any written
    // field would be noticed.
    const std::string before = platform::DumpJson(platform::WriteFields(*save_));
    bool called = false;
    EXPECT_FALSE(weapons_->UpdateWeapon([&](bool) { called = true; }));
    EXPECT_FALSE(called);
    EXPECT_EQ(platform::DumpJson(platform::WriteFields(*save_)), before);
    EXPECT_TRUE(bridge_->CallsTo("OnForgeWeapon").empty());
    EXPECT_TRUE(log().Contains(platform::LogLevel::Warning, "last one"));
    EXPECT_EQ(weapons_->WeaponData()->key(), 10003);
}

TEST_F(WeaponTest, StarVideoOffer) {
    struct Case {
        const char* name;
        bool featureOpen;
        int videoStarTimes;
        bool offered;
    } cases[] = {{"open, a video star left", true, 1, true},
                 {"feature closed", false, 1, false},
                 {"no video star left", true, 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        offers_.clear();
        // The cases share one save, so the state is set again in each round: tier 2, one star, no
        // exp. The forge then gains the second of three stars, which leaves one that a video could
        // offer. Without the reset a later round would start fuller and could reach the last star,
        // where no offer is made anyway.
        save_->weaponLevel = 2;
        save_->SetCurrentStars(1);
        weapons_->ReceiveWeaponData();
        auto data = weapons_->WeaponData();
        data->nowExp = 0;
        data->SetVideoStarTimes(c.videoStarTimes);
        save_->openDict().GetData(10004)->_opened = c.featureOpen;
        weapons_->UpdateWeapon();
        EXPECT_EQ(save_->CurrentStars(), 2);
        EXPECT_EQ(offers_.size(), c.offered ? 1u : 0u);
    }
}

TEST_F(WeaponTest, ASavedTierWithoutARowKeepsTheRecord) {
    // No row has tier 9, so reading the save again must leave the tier 1 record in place instead
    // of giving null.
    save_->weaponLevel = 9;
    weapons_->ReceiveWeaponData();
    EXPECT_EQ(weapons_->WeaponData()->key(), 10001);
}

}  // namespace
}  // namespace progression_test
